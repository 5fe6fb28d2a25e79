/*
 * Keeps the process-wide application pointer, runs the game's launch and passes control to the
 * director caller, and answers questions about the platform. Constructing the game's delegate sets
 * the pointer, so this must happen before the engine asks for the instance. Both language queries
 * read the environment through the same two helpers, but one maps the result to the enumeration
 * and the other returns its letters. URLs go through a replaceable function held outside the
 * object.
 */
#include "Platform/Application.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "Foundation/Core/AutoreleasePool.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZCDirectorCaller.h"

namespace zcore {

namespace {

// In the order the language lookup compares them; the value is the enumeration's.
struct LanguageCode {
    const char* code;
    AppLanguage language;
};
constexpr LanguageCode kLanguageCodes[] = {
    {"zh", AppLanguage::CHINESE},   {"en", AppLanguage::ENGLISH},    {"fr", AppLanguage::FRENCH},
    {"it", AppLanguage::ITALIAN},   {"de", AppLanguage::GERMAN},     {"es", AppLanguage::SPANISH},
    {"nl", AppLanguage::DUTCH},     {"ru", AppLanguage::RUSSIAN},    {"ko", AppLanguage::KOREAN},
    {"ja", AppLanguage::JAPANESE},  {"hu", AppLanguage::HUNGARIAN},  {"pt", AppLanguage::PORTUGUESE},
    {"ar", AppLanguage::ARABIC},    {"nb", AppLanguage::NORWEGIAN},  {"pl", AppLanguage::POLISH},
    {"tr", AppLanguage::TURKISH},   {"uk", AppLanguage::UKRAINIAN},  {"ro", AppLanguage::ROMANIAN},
    {"bg", AppLanguage::BULGARIAN},
};

// A function-local static is built on first use, so an opener can be installed before other
// file-level objects are ready.
Application::URLOpener& urlOpener()
{
    static Application::URLOpener opener;
    return opener;
}

// The user's first preferred language as a locale identifier: the message locale the
// C library would use ("pt_BR.UTF-8", "sv_SE", "C").
std::string preferredLocale()
{
    // A variable that is set but empty counts as unset: with an empty LC_ALL and LANG=fr_FR the
    // result is "fr_FR".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return std::string();
}

// The language part of a locale identifier: "pt" of "pt_BR.UTF-8", "zh" of "zh-Hans-CN".
// The C locale has no language of its own and reads as English.
std::string languagePart(const std::string& locale)
{
    // Without a separator the search gives npos and the whole text is kept. "C.UTF-8" is cut to
    // "C" first, so it too reads as English.
    std::string language = locale.substr(0, locale.find_first_of("_-.@"));
    if (language.empty() || language == "C" || language == "POSIX")
        return "en";
    return language;
}

}  // namespace

ApplicationProtocol::~ApplicationProtocol()
{
    // Base destructors run last, so the pool manager still exists while the game's delegate
    // destroys its own members.
    PoolManager::destroyInstance();
}

void ApplicationProtocol::onTouchesBegan(const std::vector<Touch*>&) {}
void ApplicationProtocol::onTouchesMoved(const std::vector<Touch*>&) {}
void ApplicationProtocol::onTouchesEnded(const std::vector<Touch*>&) {}
void ApplicationProtocol::onTouchesCancelled(const std::vector<Touch*>&) {}
void ApplicationProtocol::drawScreen() {}
void ApplicationProtocol::initGLContextAttrs() {}

Application* Application::sm_pSharedApplication = nullptr;

Application::Application()
{
    sm_pSharedApplication = this;
}

Application::~Application()
{
    sm_pSharedApplication = nullptr;
}

Application* Application::getInstance()
{
    return sm_pSharedApplication;
}

Application* Application::sharedApplication()
{
    return sm_pSharedApplication;
}

void Application::setURLOpener(URLOpener opener)
{
    urlOpener() = std::move(opener);
}

int Application::run()
{
    // A refused launch skips the loop but still returns 0, so the caller cannot tell the two
    // apart.
    if (applicationDidFinishLaunching())
        ZCDirectorCaller::sharedDirectorCaller()->startMainLoop();
    return 0;
}

void Application::setAnimationInterval(float interval)
{
    ZCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(static_cast<double>(interval));
}

void Application::setAnimationInterval(float interval, SetIntervalReason)
{
    // The reason is dropped. The call is virtual, so a subclass overriding the one-argument form
    // receives both.
    setAnimationInterval(interval);
}

AppLanguage Application::getCurrentLanguage()
{
    const std::string language = languagePart(preferredLocale());
    // Matches the whole code exactly: "sv_SE" gives "sv", which has no entry and becomes ENGLISH,
    // while getCurrentLanguageCode still answers "sv".
    for (const auto& entry : kLanguageCodes) {
        if (language == entry.code)
            return entry.language;
    }
    return AppLanguage::ENGLISH;
}

const char* Application::getCurrentLanguageCode()
{
    static char code[3] = {};
    const std::string language = languagePart(preferredLocale());
    // Bounded copy: a longer code keeps its first two letters.
    std::memset(code, 0, sizeof code);
    std::strncpy(code, language.c_str(), sizeof code - 1);
    code[2] = '\0';
    return code;
}

int Application::getTargetPlatform()
{
    const auto& device = zhost::services().deviceInfo;
    // With no device service or no known idiom, the answer falls back to the phone.
    const std::optional<int> idiom = device ? device->interfaceIdiom() : std::nullopt;
    return idiom && *idiom == zhost::kIdiomTablet ? kPlatformIPad : kPlatformIPhone;
}

std::string Application::getVersion()
{
#ifdef ZP_APP_VERSION
    return ZP_APP_VERSION;
#else
    return std::string();
#endif
}

bool Application::openURL(const std::string& url)
{
    const URLOpener& opener = urlOpener();
    // Calling an empty std::function would throw, hence the test first.
    return opener ? opener(url) : false;
}

void Application::applicationScreenSizeChanged(int, int) {}

}  // namespace zcore
