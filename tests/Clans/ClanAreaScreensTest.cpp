// The clan tab bar, the banner overlay and the invites tab over their bundled layouts, with the
// real clan manager fed by the chat service's frames and the loopback game server.

#include "ClanScreensKit.h"

#include "Home/AppInfoScreen.h"
#include "Product/BackgroundScreen.h"
#include "App/CollectHowToScreen.h"
#include "Home/TestScreen.h"
#include "Clans/ClanAreaSetup.h"
#include "Clans/ClanChatScreen.h"
#include "Clans/ClanInviteScreen.h"
#include "Clans/ClanMenuBar.h"
#include "Clans/ClanNotificationScreen.h"
#include "Common/KaloStyleHelper.h"

namespace clan_area_screens_test {

using namespace zptest::clans;

class ClanAreaScreens : public ClanScreensFixture {
protected:
    // Screens of other work stand in for the tabs they will fill.
    void fillTabsWithStandIns()
    {
        ClanAreaLinks& links = ClanMenuBar::links();
        links.myClanScreen = [] { return static_cast<ZPScreen*>(CollectHowToScreen::screen()); };
        links.rewardsScreen = [] { return static_cast<ZPScreen*>(AppInfoScreen::screen()); };
        links.searchScreen = [] { return static_cast<ZPScreen*>(TestScreen::screen()); };
    }

    ClanMenuBar* bar() { return ClanMenuBar::screen(); }

    zcore::Vec4 labelColor(const std::string& label) { return bar()->nodeNamed(label, true, nullptr)->getColor(); }
    float badgeOffset(const std::string& badge)
    {
        return bar()->nodeNamed(badge, true, nullptr)->getTransformation().offset.x;
    }
    std::string badgeText(const std::string& text)
    {
        return std::dynamic_pointer_cast<NodeTextLabel>(bar()->nodeNamed(text, true, nullptr))->getText();
    }

    void closeArea()
    {
        bar()->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData());
        settle();
    }

    void chatFrom(const std::string& user, const std::string& name, const std::string& text, int chatType = 0)
    {
        json frame = json::parse(R"({"Type": "AddChat"})");
        frame["User"] = user;
        frame["Name"] = name;
        frame["Text"] = text;
        frame["ChatType"] = chatType;
        frame["Date"] = serverMs();
        serve(frame);
    }

    ClanNotificationScreen* banners()
    {
        ClanNotificationScreen* overlay = ClanNotificationScreen::screen();
        if (!overlay->isScreenActive()) {
            overlay->show();
            settle();
        }
        return overlay;
    }
    std::string bannerShown()
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(banners()->nodeNamed("NotificationText", true, nullptr));
        return label ? label->getText() : "";
    }
    // Frames until the banner on screen reports that it finished (its action takes 3.1 s) and
    // the next one, if any, took its place.
    void finishBanner()
    {
        ClanNotificationScreen* overlay = banners();
        const size_t waiting = overlay->pendingTexts.size();
        for (int i = 0; i < 400 && overlay->isShowing && overlay->pendingTexts.size() == waiting; ++i)
            frame();
    }
};

}  // namespace clan_area_screens_test

using namespace clan_area_screens_test;

// ---- the tab bar ----

// Connected opens the chat, a clan record alone the clan page, no clan the search; without a
// caller the area is laid down, with one it slides up over it and takes it out.
TEST_F(ClanAreaScreens, OpeningTheAreaPicksTheTabThatSuitsThePlayer)
{
    fillTabsWithStandIns();
    BackgroundScreen::screen()->show();
    settle();

    ClanMenuBar::openClanArea(BackgroundScreen::screen());
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::SlideUpReplace);
    settle();
    EXPECT_EQ(bar()->currentTab, 4) << "no clan: the search";
    EXPECT_TRUE(shown("ClanMenuBar"));
    EXPECT_TRUE(shown("TestScreen"));
    EXPECT_FALSE(shown("BackgroundScreen")) << "the caller is taken out";
    EXPECT_EQ(labelColor("ClansButton_Text"), KaloStyleHelper::RedFont);
    EXPECT_EQ(labelColor("MyClanButton_Text"), KaloStyleHelper::DarkGrayFont);
    closeArea();

    manager()->setClan(json::parse(R"({"ID": "clan-nowl", "name": "Night Owls"})"));
    ClanMenuBar::openClanArea(nullptr);
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::LayDown);
    settle();
    EXPECT_EQ(bar()->currentTab, 1) << "a clan record, not connected: the clan page";
    EXPECT_TRUE(shown("CollectHowToScreen"));
    closeArea();

    joinClan(ClanRole::Member, nightOwls(ClanRole::Member));
    ClanMenuBar::openClanArea(nullptr);
    settle();
    EXPECT_EQ(bar()->currentTab, 3) << "connected: the chat";
    EXPECT_TRUE(shown("ClanChatScreen"));
    EXPECT_EQ(labelColor("ClanChatButton_Text"), KaloStyleHelper::RedFont);
    closeArea();
    EXPECT_FALSE(shown("ClanMenuBar"));
    EXPECT_FALSE(shown("ClanChatScreen")) << "back takes the bar and its tab out together";
    EXPECT_EQ(bar()->currentTab, 0);
}

// A tab whose link is not installed (a process that installed nothing) says so and opens nothing.
TEST_F(ClanAreaScreens, AnUnbuiltTabIsAnInvalidScreenAndOpensNothing)
{
    const std::string log = zptest::capturedStdout([&] {
        ClanMenuBar::openClanArea(nullptr);
        settle();
    });
    EXPECT_NE(log.find("ClanMenuBar: no link is installed for the clan search; the tab has no screen."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Invalid Screen"), std::string::npos) << log;
    EXPECT_FALSE(shown("ClanMenuBar"));
    EXPECT_EQ(bar()->currentTab, 0);
}

// Higher numbers slide in from the right (SlideLeftReplace), lower from the left; the same tab
// does nothing; tab 5 shares the clans label; with no tab shown a switch has no old screen.
TEST_F(ClanAreaScreens, SwitchingTabsSlidesTowardsTheHigherNumber)
{
    fillTabsWithStandIns();
    joinClan(ClanRole::Member, nightOwls(ClanRole::Member));
    ClanMenuBar::openClanArea(nullptr);
    settle();
    ASSERT_EQ(bar()->currentTab, 3);

    struct Case {
        int tab;
        ZPTransitionType slide;
        const char* shownScreen;
        const char* redLabel;
    };
    for (const Case& c : {Case{2, ZPTransitionType::SlideRightReplace, "AppInfoScreen", "RewardsButton_Text"},
                          Case{4, ZPTransitionType::SlideLeftReplace, "TestScreen", "ClansButton_Text"},
                          Case{1, ZPTransitionType::SlideRightReplace, "CollectHowToScreen", "MyClanButton_Text"},
                          Case{5, ZPTransitionType::SlideLeftReplace, "ClanInviteScreen", "ClansButton_Text"}}) {
        SCOPED_TRACE(c.tab);
        bar()->switchToTab(c.tab, nullptr);
        EXPECT_EQ(screens->getTransitionType(), c.slide);
        settle();
        EXPECT_EQ(bar()->currentTab, c.tab);
        EXPECT_TRUE(shown(c.shownScreen));
        for (const char* label : {"MyClanButton_Text", "RewardsButton_Text", "ClanChatButton_Text", "ClansButton_Text"})
            EXPECT_EQ(labelColor(label),
                      std::string(label) == c.redLabel ? KaloStyleHelper::RedFont : KaloStyleHelper::DarkGrayFont)
                << label;
        bar()->switchToTab(c.tab, nullptr);
        EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::None) << "the tab already shown";
    }

    // The invites tab's search button moves on to the search tab.
    ClanInviteScreen::screen()->handleNodeActivity("searchButtonTapped", nullptr, NodeActivityData());
    settle();
    EXPECT_EQ(bar()->currentTab, 4);

    closeArea();
    const std::string log = zptest::capturedStdout([&] { bar()->switchToTab(3, nullptr); });
    EXPECT_NE(log.find("Invalid Old Screen"), std::string::npos) << log;
    EXPECT_EQ(bar()->currentTab, 0);
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::None);
}

// The chat button explains itself without a clan or before the clan data arrived.
TEST_F(ClanAreaScreens, TheChatButtonSaysWhyItCannotOpenTheChat)
{
    fillTabsWithStandIns();
    ClanMenuBar::openClanArea(nullptr);
    settle();
    bar()->handleNodeActivity("ClanChatButtonTapped", nullptr, NodeActivityData());
    EXPECT_EQ(fadingText(), "You are not a member of a clan");
    bar()->handleNodeActivity("myClanButtonTapped", nullptr, NodeActivityData());
    EXPECT_EQ(fadingText(), "You are not a member of a clan");

    manager()->setClan(json::parse(R"({"ID": "clan-nowl", "name": "Night Owls"})"));
    bar()->handleNodeActivity("ClanChatButtonTapped", nullptr, NodeActivityData());
    EXPECT_EQ(fadingText(), "You are not connected to the clan server");
    settle();
    EXPECT_EQ(bar()->currentTab, 4) << "stays on the tab shown";
}

// Each badge shows its counter; a count of 0 moves the badge to x offset 10000 and leaves its
// text; the rewards badge counts 0 while no rewards link is installed (one line). The
// server's invitations at start-up: one to the player, one request to join the player's clan.
TEST_F(ClanAreaScreens, BadgesShowTheCountersAndMoveOutOfViewAtZero)
{
    fillTabsWithStandIns();
    joinClan(ClanRole::Leader, nightOwls(ClanRole::Leader));
    std::string log = zptest::capturedStdout([&] {
        ClanMenuBar::openClanArea(nullptr);
        settle();
    });
    EXPECT_NE(log.find("ClanMenuBar: no link is installed for the clan rewards screen; its badge counts 0."),
              std::string::npos)
        << log;
    EXPECT_EQ(badgeText("MyClanBadgeText"), "1") << "a leader may approve the join request";
    EXPECT_EQ(badgeText("ClansBadgeText"), "1");
    for (const char* badge : {"MyClanBadge", "ClansBadge"})
        EXPECT_EQ(badgeOffset(badge), 0.0f) << badge;
    for (const char* badge : {"RewardsBadge", "ClanChatBadge"})
        EXPECT_EQ(badgeOffset(badge), 10000.0f) << badge;

    bar()->switchToTab(4, nullptr);
    settle();
    chatFrom("DemoTrader", "DemoTrader", "anyone up?");
    chatFrom("DemoLeader", "DemoLeader", "always");
    json request = json::parse(R"({"Type": "AddInvite", "Invite": {"userID": "applicant-1", "clanToUser": false,
                                                                  "denied": false}})");
    request["Invite"]["clanID"] = kClanID;
    serve(request);
    json invitation = json::parse(R"({"Type": "AddInvite", "Invite": {"clanID": "clan-other", "clanToUser": true,
                                                                     "denied": false}})");
    invitation["Invite"]["userID"] = player;
    serve(invitation);

    EXPECT_EQ(badgeOffset("ClanChatBadge"), 0.0f);
    EXPECT_EQ(badgeText("ClanChatBadgeText"), "2");
    EXPECT_EQ(badgeText("MyClanBadgeText"), "2");
    EXPECT_EQ(badgeText("ClansBadgeText"), "2");
    EXPECT_EQ(badgeOffset("RewardsBadge"), 10000.0f);

    serve(json::parse(R"({"Type": "RemoveInvite", "User": "applicant-1"})"));
    EXPECT_EQ(badgeText("MyClanBadgeText"), "1");
    serve(json::parse(R"({"Type": "RemoveInvite", "User": "DemoRecruit"})"));
    EXPECT_EQ(badgeOffset("MyClanBadge"), 10000.0f);
    EXPECT_EQ(badgeText("MyClanBadgeText"), "1") << "the text is left as it was";
}

// ---- the banner overlay ----

// With the clan area's set-up, start-up puts the banner overlay up, and a message that arrives
// while the chat screen is open counts as read; one that arrives after it closed does not.
TEST_F(ClanAreaScreens, TheAreasSetUpShowsTheOverlayAtStartUpAndReadsMessagesWhileTheChatIsOpen)
{
    ClanAreaSetup::install();
    joinClan(ClanRole::Member, nightOwls(ClanRole::Member));
    settle();
    EXPECT_TRUE(shown("ClanNotificationScreen"));
    ClanChatScreen::screen()->show();
    settle();
    ASSERT_TRUE(shown("ClanChatScreen"));
    chatFrom("DemoTrader", "DemoTrader", "read at once");
    EXPECT_EQ(manager()->unreadMessageCount, 0);
    ClanChatScreen::screen()->hide();
    settle();
    clock->advance(5.0);
    chatFrom("DemoTrader", "DemoTrader", "waits");
    EXPECT_EQ(manager()->unreadMessageCount, 1);
}

// One chat banner per sender within 5 seconds (the ignored message does not renew the time);
// other senders and later messages queue and show one after another; system lines never show.
TEST_F(ClanAreaScreens, ChatBannersComeOncePerSenderInFiveSecondsOneAtATime)
{
    joinClan(ClanRole::Member, nightOwls(ClanRole::Member));
    ClanNotificationScreen* overlay = banners();

    chatFrom("DemoTrader", "DemoTrader", "first");
    EXPECT_EQ(bannerShown(), "DemoTrader: first");
    clock->advance(3.0);
    chatFrom("DemoTrader", "DemoTrader", "too soon");
    chatFrom("DemoLeader", "DemoLeader", "hello");
    chatFrom("DemoLeader", "DemoLeader", "a clan line", 1);
    clock->advance(2.5);  // 5.5 s after the first banner, 2.5 s after the ignored message
    chatFrom("DemoTrader", "DemoTrader", "second");
    EXPECT_EQ(std::vector<std::string>(overlay->pendingTexts.begin(), overlay->pendingTexts.end()),
              (std::vector<std::string>{"DemoLeader: hello", "DemoTrader: second"}));

    finishBanner();
    EXPECT_EQ(bannerShown(), "DemoLeader: hello") << "shown after the first reported showFinished";
    finishBanner();
    EXPECT_EQ(bannerShown(), "DemoTrader: second");
    finishBanner();
    EXPECT_FALSE(overlay->isShowing);
    EXPECT_TRUE(overlay->pendingTexts.empty());
}

// Up to 90 bytes a banner is whole; longer, it keeps what fits in 87 bytes without splitting a
// character and ends in "...".
TEST_F(ClanAreaScreens, LongBannersAreCutOnACharacterBoundary)
{
    const std::string a86(86, 'a');
    const std::string a85(85, 'a');
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    for (const Case& c : {Case{"90 bytes", std::string(90, 'x'), std::string(90, 'x')},
                          Case{"91 bytes", std::string(91, 'x'), std::string(87, 'x') + "..."},
                          Case{"a 2-byte character across byte 87", a86 + "\xC3\xA9" + "bbb", a86 + "..."},
                          Case{"a 3-byte character across byte 87", a85 + "\xE2\x82\xAC" + "bbb", a85 + "..."},
                          Case{"a 2-byte character ending at byte 87", a85 + "\xC3\xA9" + "bbbb", a85 + "\xC3\xA9..."},
                          Case{"90 bytes with a 4-byte character", std::string(86, 'y') + "\xF0\x9F\xA6\x89",
                               std::string(86, 'y') + "\xF0\x9F\xA6\x89"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClanNotificationScreen::bannerText(c.text), c.shown);
    }

    joinClan(ClanRole::Member, nightOwls(ClanRole::Member));
    ClanNotificationScreen* overlay = banners();
    chatFrom("DemoLeader", "DemoLeader", "on screen");
    chatFrom("DemoTrader", "DemoTrader", std::string(70, 'z') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    // 92 bytes with "DemoTrader: " (12): byte 87 is the second byte of the third "é".
    ASSERT_EQ(overlay->pendingTexts.size(), 1u);
    EXPECT_EQ(overlay->pendingTexts.front(), "DemoTrader: " + std::string(70, 'z') + "\xC3\xA9\xC3\xA9...");
}

// "is now online" once per member until the overlay loads again, never for the player.
TEST_F(ClanAreaScreens, OnlineBannersComeOncePerLoadAndNeverForThePlayer)
{
    joinClan(ClanRole::Member, nightOwls(ClanRole::Member));
    ClanNotificationScreen* overlay = banners();
    json mine = json::parse(R"({"Type": "UpdateClan", "AddActive": ["me"]})");
    mine["AddActive"][0] = player;
    serve(mine);
    EXPECT_FALSE(overlay->isShowing) << "no banner for the player";
    serve(json::parse(R"({"Type": "UpdateClan", "AddActive": ["DemoTrader"]})"));
    EXPECT_EQ(bannerShown(), "DemoTrader is now online");
    serve(json::parse(R"({"Type": "UpdateClan", "RemoveActive": ["DemoTrader"]})"));
    serve(json::parse(R"({"Type": "UpdateClan", "AddActive": ["DemoTrader"]})"));
    EXPECT_TRUE(overlay->pendingTexts.empty()) << "announced once";

    overlay->forceFullUnload();
    overlay->hide();
    settle();
    serve(json::parse(R"({"Type": "UpdateClan", "AddActive": ["DemoTrader"]})"));
    banners();
    serve(json::parse(R"({"Type": "UpdateClan", "AddActive": ["DemoTrader"]})"));
    EXPECT_EQ(bannerShown(), "DemoTrader is now online") << "a new load announces again";
}

// Nothing is queued while the chat is shown or while banners are switched off (kept under
// "ChatNotificationsHidden" at the persistent level); texts queued before stay.
TEST_F(ClanAreaScreens, NoBannersWhileTheChatIsShownOrBannersAreOff)
{
    joinClan(ClanRole::Member, nightOwls(ClanRole::Member));
    ClanNotificationScreen* overlay = banners();
    chatFrom("DemoTrader", "DemoTrader", "one");
    chatFrom("DemoLeader", "DemoLeader", "queued before");

    ClanMenuBar::openClanArea(nullptr);
    settle();
    ASSERT_TRUE(ClanChatScreen::screen()->isScreenActive());
    clock->advance(6.0);
    chatFrom("DemoTrader", "DemoTrader", "while the chat is shown");
    EXPECT_EQ(std::vector<std::string>(overlay->pendingTexts.begin(), overlay->pendingTexts.end()),
              (std::vector<std::string>{"DemoLeader: queued before"}));
    closeArea();

    overlay->setNotificationsHidden(true);
    EXPECT_TRUE(ZPEnvironmentManager::sharedManager()->getValueForKey<bool>("ChatNotificationsHidden", false));
    clock->advance(6.0);
    chatFrom("DemoTrader", "DemoTrader", "while hidden");
    EXPECT_EQ(overlay->pendingTexts.size(), 1u);
    finishBanner();
    EXPECT_EQ(bannerShown(), "DemoLeader: queued before") << "what was queued before still shows";
}
