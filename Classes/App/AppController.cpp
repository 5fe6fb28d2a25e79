/*
 * Brings the application up once and then turns system events into calls on the engine and the
 * game. didFinishLaunching is a chain in which a failed step answers false and leaves the later
 * ones undone: options, application object, root view, the director's view, stage watch, run, push
 * client. Both link entries end in processURL, which splits the link, walks its query and passes a
 * clan tag on. Push events depend on state: a token without a user is parked, and a notice before
 * the running stage is dropped.
 */
#include "App/AppController.h"

#include <GLES2/gl2.h>

#include <optional>

#include <nlohmann/json.hpp>

#include "App/KaloDemoGun.h"
#include "App/KaloDemoRange.h"
#include "App/KaloDemoInput.h"
#include "Product/KaloPopupManager.h"
#include "App/RootViewController.h"
#include "Product/ZPProductUserManager.h"
#include "Foundation/Core/Director.h"
#include "Foundation/ZPHexDigit.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPDownloadManager.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPLocalGameServer.h"
#include "Networking/ZPServerCommand.h"
#include "Platform/Application.h"
#include "Platform/GLViewImpl.h"
#include "Platform/Host/HostCrashReporter.h"
#include "Platform/Host/HostPushClient.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZCEAGLView.h"
#include "Platform/ZPLifecycleManager.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Screens/ZPScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Skinning/ZPPreviewManager.h"

namespace app_controller_detail {

// The text with its %XX escapes decoded; nothing when an escape is malformed.
std::optional<std::string> removePercentEncoding(const std::string& text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Two characters must follow the percent sign. In "abc%4" i is 3 and the size is 5, so 5
        // >= 5 rejects the text; in "%41" 2 >= 3 is false and decoding goes on.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = ZPHexDigitValue(text[i + 1]);
        const int low = ZPHexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // "%4B" gives 4 * 16 + 11 = 75, the letter K. A plus sign is not an escape here and stays
        // a plus.
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

// The parts of a link that the link handling reads.
struct LinkParts {
    std::string scheme;
    std::string host;
    // Tells a link with no question mark from one that ends in a bare "?", where query is empty in
    // both cases.
    bool hasQuery = false;
    std::string query;
};

LinkParts splitLink(const std::string& url)
{
    LinkParts parts;
    const std::size_t colon = url.find(':');
    const std::size_t firstDelimiter = url.find_first_of("/?#");
    // A colon counts as the end of the scheme only before the first delimiter. In "a/b:c" the
    // slash at 1 precedes the colon at 3, so all parts stay empty and processURL reports an
    // unknown scheme.
    if (colon == std::string::npos || colon == 0 || (firstDelimiter != std::string::npos && firstDelimiter < colon))
        return parts;
    parts.scheme = url.substr(0, colon);
    std::string rest = url.substr(colon + 1);
    // The fragment goes first, because a question mark after the hash belongs to the fragment and
    // must not start a query.
    if (const std::size_t hash = rest.find('#'); hash != std::string::npos)
        rest.erase(hash);
    if (const std::size_t question = rest.find('?'); question != std::string::npos) {
        parts.hasQuery = true;
        parts.query = rest.substr(question + 1);
        rest.erase(question);
    }
    // Without the two slashes there is no authority, and the host stays empty. For "//OpenClan/x"
    // the next slash is at 10, so 10 - 2 = 8 characters are taken from index 2.
    if (rest.rfind("//", 0) == 0) {
        std::string authority =
            rest.substr(2, rest.find('/', 2) == std::string::npos ? std::string::npos : rest.find('/', 2) - 2);
        // User information is cut before the port, since it may hold a colon of its own:
        // "me:pw@OpenClan:80" becomes "OpenClan:80" and then "OpenClan".
        if (const std::size_t at = authority.rfind('@'); at != std::string::npos)
            authority.erase(0, at + 1);
        if (const std::size_t port = authority.rfind(':'); port != std::string::npos)
            authority.erase(port);
        parts.host = authority;
    }
    return parts;
}

}  // namespace app_controller_detail

AppController::AppController() = default;

AppController::~AppController()
{
    // Zero means that watchStages registered nothing. The observer captures this, so it must be
    // gone before the controller is.
    if (stageObserver_ != 0)
        zhost::HostApplication::removeFrameObserver(stageObserver_);
}

bool AppController::didFinishLaunching(const zhost::LaunchOptions& options)
{
    // A local game server named on the command line serves this run.
    if (options.has("game-server")) {
        std::string error;
        if (!ZPLocalGameServer::useDescriptorFile(options.value("game-server"), error)) {
            ZPLogMessage("Kalovex: " + error);
            return false;
        }
    }

    // Our own debug hook: the start-up ends on the firing screen of this gun.
    KaloDemoGun::request(options.value("demo-gun"));
    // And one that ends it on the input form (--demo-input <title>).
    KaloDemoInput::request(options.value("demo-input"));
    // And one that starts practice on a range (--demo-range <rangeKey>).
    KaloDemoRange::request(options.value("demo-range"));

    // 1. The crash-report client reads its own configuration.
    zhost::HostCrashReporter::install();

    // 2. The game application exists before main runs.
    zcore::Application* application = zcore::Application::getInstance();
    if (application == nullptr) {
        ZPLogMessage("AppController: there is no application object to launch");
        return false;
    }
    application->initGLContextAttrs();
    zcore::GLViewImpl::convertAttrs();

    // 3-6. The root view controller and its view, put in the window.
    viewController_ = std::make_unique<RootViewController>();
    if (!viewController_->loadView())
        return false;
    viewController_->view()->addToWindow();

    // 7. The director draws into that view.
    zcore::GLViewImpl* glView = zcore::GLViewImpl::createWithEAGLView(viewController_->view());
    if (glView == nullptr) {
        ZPLogMessage("AppController: the GL view could not be wrapped for the director");
        return false;
    }
    // Set before run, so that the game's launch already has a view to draw into.
    zcore::Director::getInstance()->setOpenGLView(glView);

    // Placed before run so that the stage in force ahead of the game's launch is journalled as
    // well.
    watchStages(options);

    // 8. The game's launch and the frame loop.
    application->run();

    // 9. The push client, which reports the device token when there is one.
    zhost::HostPushClient::start(kPushAppID, options);
    return true;
}

void AppController::watchStages(const zhost::LaunchOptions& options)
{
    // -1 stands for no limit, and it also remains after a rejected value. Only a single digit
    // passes: "3" gives 3, while "12", "-1" and an empty value are logged and ignored.
    int untilStage = -1;
    if (options.has("until-stage")) {
        const std::string text = options.value("until-stage");
        if (text.size() == 1 && text[0] >= '0' && text[0] <= '5') {
            untilStage = text[0] - '0';
        } else {
            ZPLogMessage("AppController: --until-stage takes a stage from 0 to 5, not \"" + text +
                         "\"; the run does not stop at a stage");
        }
    }
    auto journalStage = [](int stage) {
        // The journal is looked up at each use, and without one the stage change goes unrecorded.
        if (const auto& journal = zhost::services().journal)
            journal->append({{"event", "lifecycle.stage"}, {"stage", stage}});
    };
    // The stage last journalled lives here: the host calls a copy of the observer each time.
    journalledStage_ = ZPLifecycleManager::sharedManager()->currentStage;
    journalStage(journalledStage_);
    stageObserver_ = zhost::HostApplication::addFrameObserver([this, journalStage, untilStage](std::uint64_t) {
        const int stage = ZPLifecycleManager::sharedManager()->currentStage;
        if (stage != journalledStage_) {
            journalledStage_ = stage;
            journalStage(stage);
        }
        // The test is >= because the stage is read once a frame and may move by more than one in
        // between: with a limit of 3, a step from 2 to 4 still ends the run.
        if (untilStage >= 0 && stage >= untilStage)
            zhost::HostApplication::requestQuit(zhost::HostApplication::kExitOk);
    });
}

void AppController::willResignActive()
{
    // Paired with didBecomeActive, which restarts both the downloads and the preview generation
    // paused here.
    ZPDownloadManager::sharedManager()->requestDownloadPause();
    ZPPreviewManager::sharedManager()->requestGenerationPause();
}

void AppController::didBecomeActive()
{
    ZPDownloadManager::sharedManager()->restartDownload();
    ZPPreviewManager::sharedManager()->restartGeneration();
}

void AppController::didEnterBackground()
{
    ZPDynamicTextureDrawer::sharedManager()->flushAll();
    // Blocks until the GL commands issued so far, those of the flush included, are complete. It
    // has to come before the application is told of the background, as iOS does not let an app go
    // on using the GPU there.
    glFinish();
    if (zcore::Application* application = zcore::Application::getInstance())
        application->applicationDidEnterBackground();
}

void AppController::willEnterForeground()
{
    // Only preview generation is restarted here; downloads wait for didBecomeActive.
    ZPPreviewManager::sharedManager()->restartGeneration();
    if (zcore::Application* application = zcore::Application::getInstance())
        application->applicationWillEnterForeground();
}

void AppController::willTerminate() {}

void AppController::didReceiveMemoryWarning() {}

bool AppController::openURL(const std::string& url)
{
    processURL(url);
    return true;
}

bool AppController::openURLFromSourceApplication(const std::string& url, const std::string&)
{
    processURL(url);
    return false;
}

void AppController::didRegisterForRemoteNotifications(const std::vector<std::uint8_t>& token)
{
    const std::string text = getHexStringFromData(token);
    if (ZPIdentityManager::sharedManager()->currentUser) {
        // Both callbacks are empty, so neither success nor failure of the send changes anything
        // here.
        ZPServerCommand::setPushToken(
            text, [](auto&&...) {}, [](auto&&...) {});
        return;
    }
    // Sent by the start-up once a user exists.
    ZPProductUserManager::sharedManager()->pendingPushToken = text;
}

void AppController::didReceiveLocalNotification(const std::string&)
{
    zhost::HostApplication::setApplicationIconBadgeNumber(0);
}

void AppController::didReceiveRemoteNotification(const nlohmann::json&)
{
    // Before the start-up has finished no screen is ready to hear it.
    if (ZPLifecycleManager::sharedManager()->currentStage != ZPLifecycleManager::kRunningStage) {
        ZPLogMessage(
            "AppController didReceiveRemoteNotification: the start-up has not finished; the notice is dropped");
        return;
    }
    // Deferred to the next frame. The block captures nothing: the payload is not passed on, and
    // screens receive just the name with an empty object.
    ZPScreenManager::sharedManager()->addNextFrameBlock([] {
        nlohmann::json data = nlohmann::json::object();
        ZPScreen::sendScreenNotification("PushReceived", data);
        if (const auto& journal = zhost::services().journal)
            journal->append({{"event", "screen.notification"}, {"name", "PushReceived"}});
    });
}

std::string AppController::getHexStringFromData(const std::vector<std::uint8_t>& data)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(data.size() * 2);
    for (const std::uint8_t byte : data) {
        // The high half comes first, so the byte 0xa7 becomes "a7". The byte is unsigned, which
        // keeps both indexes between 0 and 15.
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

void AppController::processURL(const std::string& url)
{
    using namespace app_controller_detail;
    const LinkParts parts = splitLink(url);
    if (parts.scheme != kLinkScheme) {
        ZPLogMessage("Unknown scheme: " + parts.scheme);
        return;
    }
    // The comparison is exact, letter case included. An empty host, from a link without an
    // authority, is turned away here too.
    if (parts.host != kOpenClanHost) {
        ZPLogMessage("Unknown host: " + parts.host);
        return;
    }
    if (!parts.hasQuery)
        return;
    std::optional<std::string> clanTag;
    std::optional<std::string> inviteCode;
    std::size_t start = 0;
    // With <= an empty query or a trailing "&" yields one last empty item, which matches no name.
    // For "ClanTag=X1&InviteCode=9", 23 characters long, start goes 0, 11, 24 and the loop ends.
    while (start <= parts.query.size()) {
        std::size_t end = parts.query.find('&', start);
        if (end == std::string::npos)
            end = parts.query.size();
        const std::string item = parts.query.substr(start, end - start);
        const std::size_t equals = item.find('=');
        // Splitting comes before decoding, so an escaped separator stays inside its value:
        // "ClanTag=A%26B" gives the tag "A&B". An item without "=" is all name, because substr
        // takes npos as the rest of the text.
        const std::optional<std::string> name = removePercentEncoding(item.substr(0, equals));
        std::optional<std::string> value;
        if (equals != std::string::npos)
            value = removePercentEncoding(item.substr(equals + 1));
        // A name with a malformed escape is empty and equals neither text. The last item of a name
        // wins, so a later "ClanTag" without a value, or with a malformed one, clears an earlier
        // tag.
        if (name == "ClanTag")
            clanTag = value;
        else if (name == "InviteCode")
            inviteCode = value;
        start = end + 1;
    }
    // Runs after the whole query is read, so the order of the items does not matter. "ClanTag="
    // still counts as a tag, an empty one, while an invite code alone does nothing.
    if (clanTag)
        handleOpenClanWithClanTag(*clanTag, inviteCode.value_or(std::string()));
}

void AppController::handleOpenClanWithClanTag(const std::string& clanTag, const std::string& inviteCode)
{
    KaloPopupManager::sharedManager()->externalClanRequested(clanTag, inviteCode);
}
