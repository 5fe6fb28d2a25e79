#pragma once

#include <string>

#include "Platform/ZPProductHook.h"

// The game's product services: crash reporter, push service, chat and store review page.
// Operations the engine never calls belong to the interface too; the game calls them itself.
// The bodies here do nothing and return empty texts, so a product without a service
// overrides only what it has.
class ZPProductPlatformBase : public ZPProductHook<ZPProductPlatformBase> {
public:
    virtual void openChatApp(std::string url) { (void)url; }
    virtual std::string getChatAuthorizeURL() { return {}; }
    // A breadcrumb line for the crash reporter.
    virtual void logCrashlytics(std::string line) { (void)line; }
    virtual void setCrashReportUserID(std::string userID) { (void)userID; }
    virtual void loginPushUser(std::string userID) { (void)userID; }
    virtual void setPushEmail(std::string email) { (void)email; }
    virtual void setPushSubscribedTag(bool subscribed) { (void)subscribed; }
    virtual void setPushSplitTestTag(std::string splitTest) { (void)splitTest; }
    // The review prompt's confirm button.
    virtual void openWriteReviewPage() {}
    virtual std::string getPendingPushText() { return {}; }
    // The game calls this right after creating the object.
    virtual void setup() {}
    // From the platform set-up at launch.
    virtual void productSpecificSetup() {}
    // From a once-only pre-launch block.
    virtual void productSpecificSetupAfterLaunchOnce() {}

protected:
    ZPProductPlatformBase() = default;
    ZPProductPlatformBase(const ZPProductPlatformBase&) = default;
    ZPProductPlatformBase& operator=(const ZPProductPlatformBase&) = default;
    // Instances live until the process ends and are never deleted through the hook.
    ~ZPProductPlatformBase() = default;
};
