#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Foundation/Core/DirectorHooks.h"

namespace zcore {

class Touch;

// Languages the application reports; every code not listed is ENGLISH.
enum class AppLanguage : int {
    ENGLISH = 0,
    CHINESE,
    FRENCH,
    ITALIAN,
    GERMAN,
    SPANISH,
    DUTCH,
    RUSSIAN,
    KOREAN,
    JAPANESE,
    HUNGARIAN,
    PORTUGUESE,
    ARABIC,
    NORWEGIAN,
    POLISH,
    TURKISH,
    UKRAINIAN,
    ROMANIAN,
    BULGARIAN,
};

// Target platform numbers of getTargetPlatform.
constexpr int kPlatformIPhone = 4;
constexpr int kPlatformIPad = 5;

// What the engine calls on the game: per-touch and per-frame entries first, then launch,
// background and foreground hooks, then platform facts.
class ApplicationProtocol {
public:
    // Tears down the autorelease pool manager.
    virtual ~ApplicationProtocol();

    virtual void onTouchesBegan(const std::vector<Touch*>& touches);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches);
    // Draws one frame; called by the Director on every tick it is running.
    virtual void drawScreen();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(float interval) = 0;
    virtual void setAnimationInterval(float interval, SetIntervalReason reason) = 0;
    virtual void initGLContextAttrs();
    virtual AppLanguage getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual int getTargetPlatform() = 0;
    virtual std::string getVersion() = 0;
    virtual bool openURL(const std::string& url) = 0;
};

// The one process-wide application object; the game's delegate derives from it and the
// engine reaches it only through getInstance(), never owning it.
class Application : public ApplicationProtocol {
public:
    // Hands a URL to the system; true when it was opened.
    using URLOpener = std::function<bool(const std::string& url)>;

    // The last application constructed and not yet destroyed, or null.
    static Application* getInstance();
    static Application* sharedApplication();

    // The path openURL takes to the system; until one is installed nothing opens and
    // openURL answers false.
    static void setURLOpener(URLOpener opener);

    Application();
    ~Application() override;

    // Runs the game's launch and, when it succeeds, starts the display-link loop. Always 0.
    int run();

    void setAnimationInterval(float interval) override;
    void setAnimationInterval(float interval, SetIntervalReason reason) override;

    // From the user's preferred language (LC_ALL, LC_MESSAGES, then LANG here).
    AppLanguage getCurrentLanguage() override;
    // The two-letter language code, in one static buffer shared by every call.
    const char* getCurrentLanguageCode() override;
    // kPlatformIPad on a tablet, otherwise kPlatformIPhone.
    int getTargetPlatform() override;
    // The app's short version text; "" when the build does not name one.
    std::string getVersion() override;
    bool openURL(const std::string& url) override;

    // Called after an interface rotation with the GL view's size in pixels; no action.
    virtual void applicationScreenSizeChanged(int width, int height);

protected:
    static Application* sm_pSharedApplication;
};

}  // namespace zcore
