/*
 * Turns clan events into short texts and plays them one at a time on a single label. Chat messages
 * and online notices pass their own filters and meet in queueNotification, which drops the text or
 * cuts and queues it. showNextNotification starts the ShowMessage action and sets isShowing; the
 * showFinished activity clears it and takes the next text. Events arrive from didLoadAll, which
 * registers with the clan manager, until unloadAll.
 */
#include "Clans/ClanNotificationScreen.h"

#include "Actions/ZPActionController.h"
#include "Product/ZPProductUserManager.h"
#include "Clans/ClanChatScreen.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/NodeTextLabel.h"

namespace clan_notification_detail {
constexpr size_t kLongestBanner = 90;
// 87 bytes and the three dots make 90, so a cut banner is no longer than the longest uncut one.
constexpr size_t kCutBanner = 87;
constexpr double kSenderQuietSeconds = 5.0;
} // namespace clan_notification_detail

ClanNotificationScreen::ClanNotificationScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+ClanNotificationScreen");
    screenLayer = 70.0f;
    passesTouchesThrough = true;
    unloadOnStop = false;
    // hiddenKey already has its value when the constructor body runs. queueNotification tests this
    // copy, not the environment.
    notificationsHidden = areNotificationsHidden();
}

ClanNotificationScreen* ClanNotificationScreen::screen()
{
    return sharedScreen<ClanNotificationScreen>("ClanNotificationScreen");
}

bool ClanNotificationScreen::areNotificationsHidden()
{
    return ZPEnvironmentManager::sharedManager()->getValueForKey<bool>(hiddenKey, false);
}

void ClanNotificationScreen::setNotificationsHidden(bool hidden)
{
    // The copy changes along with the stored value, so the choice counts from the next text on.
    notificationsHidden = hidden;
    ZPEnvironmentManager::sharedManager()->setData(hidden, hiddenKey, 2);
}

std::string ClanNotificationScreen::bannerText(const std::string& text)
{
    using namespace clan_notification_detail;
    if (text.size() <= kLongestBanner)
        return text;
    // Back off over continuation bytes so the cut lands on a character's first byte.
    size_t cut = kCutBanner;
    // In UTF-8 a continuation byte has the top bits 10. If a two-byte character fills bytes 86 and
    // 87, text[87] is such a byte, the cut moves to 86 and the whole character is left out.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "...";
}

void ClanNotificationScreen::clanMessageAdded(std::shared_ptr<KaloClanMessage> message)
{
    if (!message || message->chatType != 0)
        return;
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
    auto last = lastBannerTime.find(message->user);
    // After a banner at second 100, a message from the same sender at 104.9 is dropped and one at
    // 105 passes. Dropped messages do not renew the time, so a steady writer still gets a banner
    // now and then.
    if (last != lastBannerTime.end() && now - last->second < clan_notification_detail::kSenderQuietSeconds)
        return;
    lastBannerTime[message->user] = now;
    queueNotification(message->name + ": " + message->text);
}

void ClanNotificationScreen::clanMemberOnline(std::shared_ptr<KaloClanMember> member)
{
    if (!member || announcedOnline.count(member->ID) != 0)
        return;
    if (member->ID == ZPProductUserManager::sharedManager()->getUserID())
        return;
    // Noted before the text is queued, so a member whose notice is dropped there is not announced
    // again until the next load.
    announcedOnline.insert(member->ID);
    queueNotification(member->name + " is now online");
}

void ClanNotificationScreen::queueNotification(std::string text)
{
    // Texts are dropped here, not held back, so none pile up while banners are off or the chat is
    // open.
    if (notificationsHidden)
        return;
    if (ClanChatScreen::screen()->isScreenActive())
        return;
    pendingTexts.push_back(bannerText(text));
    showNextNotification();
}

void ClanNotificationScreen::showNextNotification()
{
    // Called after each queued text and after each finished banner; the flag keeps a new text from
    // replacing the one on show.
    if (isShowing || pendingTexts.empty())
        return;
    const std::string text = pendingTexts.front();
    pendingTexts.pop_front();
    std::shared_ptr<NodeTextLabel> label = typedNodeNamed<NodeTextLabel>("NotificationText", "ClanNotificationScreen", true);
    if (label) {
        label->setText(text);
        if (nodeController)
            if (std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
                actions->runAction(nlohmann::json("ShowMessage"), label, "", 0.0f, false);
    }
    isShowing = true;
}

bool ClanNotificationScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "showFinished") {
        isShowing = false;
        showNextNotification();
        return true;
    }
    return false;
}

void ClanNotificationScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    announcedOnline.clear();
    KaloClanManager::sharedManager()->delegates.insert(this);
    // A flag left over from a banner that was running at the unload would block all later ones.
    isShowing = false;
}

void ClanNotificationScreen::unloadAll()
{
    ZPScreen::unloadAll();
    KaloClanManager::sharedManager()->delegates.erase(this);
}
