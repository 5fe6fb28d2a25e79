#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Clans/ClanManagerDelegate.h"
#include "Screens/ZPScreen.h"

// The slide-down banner overlay of the clan: one line whenever a clan mate writes in the chat
// or comes online, one banner at a time in the order queued, unless the chat is shown or the
// player switched banners off (kept under "ChatNotificationsHidden" in the environment).
// Registered as "ClanNotificationScreen"; the clan manager shows it at start-up, and since it
// never unloads when stopped and passes every touch through, it stays loaded and listening.
// Main thread only.
class ClanNotificationScreen : public ZPScreen, public ClanManagerDelegate {
public:
    ClanNotificationScreen();

    static ClanNotificationScreen* screen();

    bool areNotificationsHidden();
    void setNotificationsHidden(bool hidden);
    void queueNotification(std::string text);
    void showNextNotification();
    // The text as a banner shows it: over 90 bytes it keeps what fits in 87 bytes without
    // splitting a character, then "...".
    static std::string bannerText(const std::string& text);

    void clanMessageAdded(std::shared_ptr<KaloClanMessage> message) override;
    void clanMemberOnline(std::shared_ptr<KaloClanMember> member) override;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    bool notificationsHidden = false;
    std::string hiddenKey = "ChatNotificationsHidden";
    // Oldest first; survives unloading.
    std::deque<std::string> pendingTexts;
    bool isShowing = false;
    // Members announced online since the last load.
    std::unordered_set<std::string> announcedOnline;
    // Server seconds of each sender's last chat banner; survives unloading.
    std::unordered_map<std::string, double> lastBannerTime;
};
