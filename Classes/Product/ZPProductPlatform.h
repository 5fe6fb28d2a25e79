#pragma once

#include <string>

#include "Platform/ZPProductPlatformBase.h"

// The game's product services: the chat service link, the crash-report breadcrumbs, the push
// client's view of the player, the store review page and the ad attribution token. The chat
// service's app scheme and the store pages are settings (environment values); without them the
// calls that need them do nothing but log. The chat service's client ID and redirect page are
// our own, and settings of those keys replace them.
class ZPProductPlatform : public ZPProductPlatformBase {
public:
    // The instance; every call also installs it as the engine's platform hook.
    static ZPProductPlatform* sharedManager();

    static constexpr const char* kChatClientIDKey = "ZP_Chat_Client_ID";
    static constexpr const char* kChatRedirectKey = "ZP_Chat_Redirect_URL";
    static constexpr const char* kChatAppSchemeKey = "ZP_Chat_App_Scheme";
    static constexpr const char* kChatStorePageKey = "ZP_Chat_Store_Page";
    static constexpr const char* kReviewPageKey = "ZP_Review_Page";
    // The game's application at the chat service, and the page of the game's web site that the
    // authorisation sends the player on to.
    static constexpr const char* kChatClientID = "1187736521953214464";
    static constexpr const char* kChatRedirectPage = "https://www.kalovex.com/discord-linked.htm";
    // Where the chat service's authorisation page lives.
    static constexpr const char* kChatAuthorizeEndpoint = "https://discord.com/api/oauth2/authorize";

    void openChatApp(std::string url) override;
    // Ends in "state=": the caller appends the state the server issued for this link.
    std::string getChatAuthorizeURL() override;
    void logCrashlytics(std::string line) override;
    void setCrashReportUserID(std::string userID) override;
    void loginPushUser(std::string userID) override;
    void setPushEmail(std::string email) override;
    void setPushSubscribedTag(bool subscribed) override;
    void setPushSplitTestTag(std::string splitTest) override;
    void openWriteReviewPage() override;
    std::string getPendingPushText() override;
    void setup() override;
    void productSpecificSetup() override;
    void productSpecificSetupAfterLaunchOnce() override;

    // This machine has no ad attribution service: "" unless KALOVEX_AD_TOKEN is set.
    std::string getAdAttributionToken();
};
