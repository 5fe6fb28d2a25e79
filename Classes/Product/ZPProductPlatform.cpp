/*
 * Passes the game's requests on to the platform layer, the crash reporter and the push client.
 * Settings are read from the environment manager at each call and nothing is cached here, so an
 * unset one arrives as empty text and the calling method picks the fallback. The chat
 * authorisation address falls back to built-in values, while the store and review pages log a line
 * and open nothing.
 */
#include "Product/ZPProductPlatform.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Networking/ZPHTTPSessionManager.h"
#include "Platform/Host/HostCrashReporter.h"
#include "Platform/Host/HostPushClient.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"

namespace product_platform_detail {
std::string settingText(const char* key)
{
    return ZPEnvironmentManager::sharedManager()->getValueForKey<std::string>(key, std::string());
}
}  // namespace product_platform_detail

ZPProductPlatform* ZPProductPlatform::sharedManager()
{
    // Created on first use and not deleted here, so the pointer handed out stays valid until the
    // program ends.
    static ZPProductPlatform* instance = new ZPProductPlatform();
    ZPProductPlatformBase::setSharedManager(instance);
    return instance;
}

void ZPProductPlatform::openChatApp(std::string url)
{
    using product_platform_detail::settingText;
    const std::string scheme = settingText(kChatAppSchemeKey);
    if (!scheme.empty() && ZPPlatform::canOpenURL(scheme + "://")) {
        ZPPlatform::openURL(url.empty() ? scheme + "://open" : url);
        return;
    }
    const std::string storePage = settingText(kChatStorePageKey);
    if (storePage.empty()) {
        ZPLogMessage("ZPProductPlatform openChatApp: no chat app and no store page set; nothing opened");
        return;
    }
    ZPPlatform::openURL(storePage);
}

std::string ZPProductPlatform::getChatAuthorizeURL()
{
    using product_platform_detail::settingText;
    std::string clientID = settingText(kChatClientIDKey);
    std::string redirect = settingText(kChatRedirectKey);
    // Nothing else sets them: without our own values the chat button could never link.
    if (clientID.empty())
        clientID = kChatClientID;
    if (redirect.empty())
        redirect = kChatRedirectPage;
    // The pairs are encoded one at a time to keep their order fixed, and the scope is already
    // encoded, with %20 for its space. The state parameter has to stay last, because the caller's
    // text is joined straight onto it.
    return std::string(kChatAuthorizeEndpoint) + "?" + ZPHTTPSessionManager::formEncode({{"client_id", clientID}}) +
           "&token_type=Bearer&" + ZPHTTPSessionManager::formEncode({{"redirect_uri", redirect}}) +
           "&response_type=token&scope=identify%20guilds.join&state=";
}

void ZPProductPlatform::logCrashlytics(std::string line)
{
    zhost::HostCrashReporter::log(
        std::string("virtual void ZPProductPlatform::logCrashlytics(std::string) line 40 $ ") + line);
}

void ZPProductPlatform::setCrashReportUserID(std::string userID)
{
    zhost::HostCrashReporter::setUserID(userID);
}

void ZPProductPlatform::loginPushUser(std::string userID)
{
    // Both services get the same ID, so crash reports and pushes refer to one player.
    setCrashReportUserID(userID);
    zhost::HostPushClient::login(userID);
}

void ZPProductPlatform::setPushEmail(std::string email)
{
    zhost::HostPushClient::addEmail(email);
}

void ZPProductPlatform::setPushSubscribedTag(bool subscribed)
{
    zhost::HostPushClient::addTag("Subscribed", subscribed ? "YES" : "NO");
}

void ZPProductPlatform::setPushSplitTestTag(std::string splitTest)
{
    zhost::HostPushClient::addTag("SplitTest", splitTest);
}

void ZPProductPlatform::openWriteReviewPage()
{
    const std::string page = product_platform_detail::settingText(kReviewPageKey);
    if (page.empty()) {
        ZPLogMessage("ZPProductPlatform openWriteReviewPage: no review page set; nothing opened");
        return;
    }
    // A page without a query gets "?action=write-review"; one that already has "?id=5" gets
    // "&action=write-review", since a second "?" would not start a new parameter.
    ZPPlatform::openURL(page + (page.find('?') == std::string::npos ? "?" : "&") + "action=write-review");
}

std::string ZPProductPlatform::getPendingPushText()
{
    return "";
}

void ZPProductPlatform::setup() {}

void ZPProductPlatform::productSpecificSetup() {}

void ZPProductPlatform::productSpecificSetupAfterLaunchOnce()
{
    zhost::HostPushClient::optIn();
}

std::string ZPProductPlatform::getAdAttributionToken()
{
    // No attribution service here; a test run may hand one in.
    const char* token = std::getenv("KALOVEX_AD_TOKEN");
    // Building a std::string from a null pointer is undefined, so an unset variable is turned into
    // empty text first.
    return token != nullptr ? token : "";
}
