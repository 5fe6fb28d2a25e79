// The trade hub over its bundled layout with the loopback game server and its demo content: the
// trade tab's groups, order and titles, the rejected-trade notice, the refresh on a push, the
// lobbies and their gate, the post cells, writing a post, and reporting a post and blocking its
// author.
#include "TradeScreensKit.h"

#include <memory>

#include "Product/KaloServerCommand.h"
#include "Contests/ChooseTeamScreen.h"
#include "Foundation/ZPMath.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Networking/ZPUserObject.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Profile/SocialSetup.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Trading/TradeCardScreen.h"
#include "Trading/TradeNegotiationScreen.h"
#include "TextCount.h"
#include "Widgets/NodeTextEdit.h"

namespace trade_hub_screen_test {

using trade_screens_kit::json;

class TradeHubScreenTest : public trade_screens_kit::TradeScreensScene {
protected:
    void SetUp() override
    {
        TradeScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        // The hub lives for the process: each test starts from a fresh player's hub.
        TradeCardScreen* h = hub();
        h->emptyTradeGroups();
        h->tradesNeedingAction = 0;
        h->lobbyIndex = 0;
        h->feedPosts = json();
        h->pendingFeedPosts = json();
        h->pushPending = false;
        ZPEnvironmentManager::sharedManager()->removeAllDataForKey(TradeCardScreen::kLastRejectionKey);
    }
    static TradeCardScreen* hub() { return TradeCardScreen::screen(); }
    static std::string me() { return ZPIdentityManager::sharedManager()->currentUser->UserID; }
    // Opens the hub as the home screen does and waits for its first list.
    void openHub()
    {
        hub()->showWithTransition(ZPTransitionType::LayDown);
        settle();
        answered();
        rebuilt();
    }
    // The list's fade out and in (0.75 s) on the virtual clock.
    void rebuilt()
    {
        for (int i = 0; i < 60; ++i)
            frame();
    }
    void startupTrades()
    {
        KaloServerCommand::getTrades([](const json& reply) { hub()->ingestTrades(reply); },
                                     [](const json&, const std::string&) {});
        answered();
    }
    std::shared_ptr<NodeCollectionViewer> viewer()
    {
        return std::dynamic_pointer_cast<NodeCollectionViewer>(hub()->nodeNamed("CollectionViewer", false, nullptr));
    }
    std::vector<std::string> sectionTitles()
    {
        std::vector<std::string> titles;
        for (const NodeCollectionSection& section : viewer()->sections)
            titles.push_back(section.title);
        return titles;
    }
    std::vector<std::string> groupStatuses(size_t k)
    {
        std::vector<std::string> statuses;
        for (const auto& record : hub()->tradeGroups.at(k))
            statuses.push_back(record->value("status", ""));
        return statuses;
    }
    static std::string fadingText() { return ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : ""; }
    // A trade record of the player with a partner, for ingestion.
    static json trade(int mySide, const std::string& status, json date, json stream = json::array())
    {
        json record = {{"userID_1", mySide == 1 ? me() : "P"}, {"userID_2", mySide == 2 ? me() : "P"},
                       {"name_1", "A"}, {"name_2", "B"}, {"status", status}, {"textStream", stream.dump()}};
        if (!date.is_null())
            record["dateModified"] = date;
        return record;
    }
    double storedRejection()
    {
        ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
        if (!environment->doesDataExistForKey(TradeCardScreen::kLastRejectionKey))
            return -1;
        return environment->getDataForKey(TradeCardScreen::kLastRejectionKey).get<double>();
    }
};

TEST_F(TradeHubScreenTest, TheTradeTabShowsTheServersTradesInTheirGroupsAndTheRejectionOnce)
{
    startupTrades();
    EXPECT_EQ(hub()->tradesNeedingAction, 1);
    openHub();
    EXPECT_EQ(hub()->screenMode, TradeCardScreen::Trades) << "a trade waits for the player";
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"Your Input Needed", "Waiting for Response", "Finished"}));
    EXPECT_EQ(groupStatuses(0), std::vector<std::string>{"WAITING2"});
    EXPECT_EQ(groupStatuses(1), std::vector<std::string>{"WAITING1"});
    EXPECT_EQ(groupStatuses(2), (std::vector<std::string>{"REJECTED", "ACCEPTED"}));
    // The partner's decline opened the negotiation screen, and its date is remembered.
    EXPECT_TRUE(shown("TradeNegotiationScreen"));
    EXPECT_EQ(storedRejection(), hub()->tradeGroups[2][0]->value("dateModified", 0.0));
    EXPECT_NE(TradeNegotiationScreen::screen()->trade, hub()->tradeGroups[2][0]) << "the notice shows a copy";
    tap(TradeNegotiationScreen::screen(), "backButtonTapped");
    // Each row's status icon fits its row (160 units high), beside the name and the numbers.
    int icons = 0;
    hub()->nodeController->getRootNode()->runBlockOnTree([&](NodeBase& node) {
        if (node.getName() != "StatusIcon")
            return;
        ++icons;
        const zcore::Rect drawn = node.getRenderBoundingRect();
        EXPECT_LE(drawn.size.height, 160.0f) << node.getSprite();
        EXPECT_GT(drawn.size.height, 20.0f) << node.getSprite();
    });
    EXPECT_GE(icons, 4);
    // The list's scroll indicator (a plain square that shows as the list is built) stands at
    // its right edge, not over the first section's title at the top left.
    const std::shared_ptr<NodeCollectionViewer> list = viewer();
    ASSERT_TRUE(list && list->scrollIndicator);
    const zcore::Rect frame = list->getRenderBoundingRect();
    const zcore::Rect indicator = list->scrollIndicator->getRenderBoundingRect();
    EXPECT_GT(indicator.origin.x, frame.origin.x + 0.95f * frame.size.width);
    EXPECT_LE(indicator.origin.x + indicator.size.width, frame.origin.x + frame.size.width + 1.0f);
    // A fresh ingestion does not notice it again.
    startupTrades();
    EXPECT_FALSE(hub()->showNewlyRejectedTradeIfNeeded());
    EXPECT_EQ(sent("GetTrades").size(), 3u);
}

TEST_F(TradeHubScreenTest, IngestionGroupsNewestFirstAndSectionsKeepTheirTitlesAfterEmptyGroupsLeave)
{
    struct Case {
        const char* name;
        json trades;
        int needing;
        std::vector<std::string> titles;
        std::vector<std::vector<double>> dates;  // per remaining section
    };
    const std::vector<Case> cases = {
        {"side 2 answers WAITING2, side 1 waits; unknown status needs an answer; strangers dropped",
         json::array({trade(2, "WAITING2", 5), trade(1, "WAITING2", 6), trade(1, "ODD", 7),
                      json{{"userID_1", "X"}, {"userID_2", "Y"}, {"status", "WAITING1"}, {"dateModified", 9}}}),
         2,
         {"Your Input Needed", "Waiting for Response"},
         {{7, 5}, {6}}},
        {"only finished trades; missing and non-numeric dates are oldest, ties keep their order",
         json::array({trade(1, "ACCEPTED", 3), trade(2, "EXPIRED", json()), trade(1, "INVALID", "late"),
                      trade(2, "REJECTED", 8), trade(1, "ACCEPTED", 3.0)}),
         0,
         {"Finished"},
         {{8, 3, 3, -1, -2}}},
        {"empty result", json::array(), 0, {}, {}},
    };
    hub()->screenMode = TradeCardScreen::Trades;
    // Each list lent, then handed over as the fetch does: the records are taken the same way.
    for (const bool handedOver : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(handedOver ? "handed over" : "lent");
        if (handedOver)
            hub()->ingestTrades(json(c.trades));
        else
            hub()->ingestTrades(c.trades);
        EXPECT_EQ(hub()->tradesNeedingAction, c.needing) << c.name;
        // Twice: the second build reads the groups without their empty ones.
        for (int build = 0; build < 2; ++build) {
            std::vector<NodeCollectionSection> sections;
            NodeNameLists cells;
            NodeNameLists titles;
            hub()->getCollectionDetails(sections, cells, titles, nullptr);
            std::vector<std::string> shownTitles;
            for (const NodeCollectionSection& section : sections)
                shownTitles.push_back(section.title);
            EXPECT_EQ(shownTitles, c.titles) << c.name << " build " << build;
            EXPECT_EQ(cells["Trade"].size(), 21u);
            EXPECT_TRUE(titles.empty());
        }
        ASSERT_EQ(hub()->tradeGroups.size(), c.dates.size()) << c.name;
        for (size_t k = 0; k < c.dates.size(); ++k) {
            std::vector<double> dates;
            for (const auto& record : hub()->tradeGroups[k]) {
                const json date = record->value("dateModified", json());
                // Stand-ins for the dates that are not numbers, in the order they came.
                dates.push_back(date.is_number() ? date.get<double>() : date.is_null() ? -1 : -2);
            }
            EXPECT_EQ(dates, c.dates[k]) << c.name << " section " << k;
        }
    }
    EXPECT_FALSE(hub()->showNewlyRejectedTradeIfNeeded()) << "sections dropped a group";

    // Records of the wrong shape: one alert each, whatever number of members are wrong, and
    // they still count with what reads.
    json wrong = trade(2, "WAITING2", 4);
    wrong["points_1"] = "lots";
    wrong["name_1"] = 5;
    const json list = json::array({wrong, trade(1, "WAITING1", json("soon")), trade(1, "ACCEPTED", 2), "junk"});
    const std::string log = zptest::capturedStdout([&] { hub()->ingestTrades(list); });
    EXPECT_EQ(zptest::countOf(log, "TradeCardScreen: a trade has members of the wrong type"), 3u) << log;
    EXPECT_NE(log.find("(name_1, points_1)"), std::string::npos) << log;
    EXPECT_EQ(hub()->tradesNeedingAction, 2);
}

TEST_F(TradeHubScreenTest, OnlyTheNewestRejectionByThePartnerSinceTheStoredTimeOpens)
{
    const json byPartner2 = json::array({{{"1", "offer"}}, {{"2", "no"}, {"reject", 2}}});
    const json byPartner1 = json::array({{{"1", "no"}, {"reject", 1}}});
    const json byMe = json::array({{{"2", "no thanks"}, {"reject", 1}}});
    hub()->ingestTrades(json::array({trade(1, "REJECTED", 100, byPartner2), trade(2, "REJECTED", 300, byMe),
                                     trade(2, "REJECTED", 200, byPartner1)}));
    // The player's own decline (side 2, newest) is passed over.
    EXPECT_TRUE(hub()->showNewlyRejectedTradeIfNeeded());
    EXPECT_EQ(storedRejection(), 200);
    frame();
    settle();
    EXPECT_TRUE(shown("TradeNegotiationScreen"));
    tap(TradeNegotiationScreen::screen(), "backButtonTapped");
    // The older one behind it never opens.
    hub()->ingestTrades(json::array({trade(1, "REJECTED", 100, byPartner2)}));
    EXPECT_FALSE(hub()->showNewlyRejectedTradeIfNeeded());
    EXPECT_EQ(storedRejection(), 200);

    struct Case {
        const char* name;
        json stream;
        int mySide;
        bool rejected;
    };
    const std::vector<Case> cases = {
        {"partner's reject", byPartner2, 1, true},
        {"my own last entry", byPartner2, 2, false},
        {"reject 0", json::array({{{"2", "x"}, {"reject", 0}}}), 1, false},
        {"partner's message without reject", json::array({{{"2", "x"}}}), 1, false},
        {"empty stream", json::array(), 1, false},
        {"not an array", json::object(), 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TradeCardScreen::wasRejectedByPartner(trade(c.mySide, "REJECTED", 1, c.stream), c.mySide),
                  c.rejected)
            << c.name;
    json unparsable = trade(1, "REJECTED", 1);
    unparsable["textStream"] = "[{";
    EXPECT_FALSE(TradeCardScreen::wasRejectedByPartner(unparsable, 1));
}

TEST_F(TradeHubScreenTest, APushWhileASpinnerIsUpIsFetchedOnceItClearsAndAHiddenHubStillFetches)
{
    // Hidden after a first showing: the push fetches and the home badge gets the count.
    openHub();
    tap(hub(), "backButtonTapped");
    ASSERT_TRUE(sent("GetTrades").empty());
    json none;
    ZPScreen::sendScreenNotification("PushReceived", none);
    answered();
    EXPECT_EQ(sent("GetTrades").size(), 1u);
    EXPECT_EQ(hub()->tradesNeedingAction, 1);
    EXPECT_EQ(hub()->screenMode, TradeCardScreen::Trades);
    // A second push while hidden is not dropped.
    ZPScreen::sendScreenNotification("PushReceived", none);
    answered();
    EXPECT_EQ(sent("GetTrades").size(), 2u);
    // A spinner up holds the push until it is removed; several pushes make one fetch.
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    ZPScreen::sendScreenNotification("PushReceived", none);
    ZPScreen::sendScreenNotification("PushReceived", none);
    frames(3);
    EXPECT_EQ(sent("GetTrades").size(), 2u);
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    frames(2);
    answered();
    EXPECT_EQ(sent("GetTrades").size(), 3u);
    EXPECT_EQ(spinnerCount(), 0);
}

TEST_F(TradeHubScreenTest, APushOnTheFeedTabSwitchesToTheTradesAndReloadsOrClosesTheOpenTrade)
{
    openHub();
    ASSERT_EQ(hub()->screenMode, TradeCardScreen::Feed);
    json none;
    ZPScreen::sendScreenNotification("PushReceived", none);
    answered();
    rebuilt();
    EXPECT_EQ(hub()->shownMode, TradeCardScreen::Trades);
    auto tradeTab = hub()->nodeNamed("TradeTab_Text", false, nullptr);
    EXPECT_NEAR(tradeTab->getColor().x, 0.69f, 1e-4);
    // The waiting trade open: a push hands it the fresh record of the same trade.
    const std::shared_ptr<json> open = hub()->tradeGroups[0][0];
    hub()->itemWasTapped(0, 0, 0, nullptr);
    settle();
    ASSERT_TRUE(shown("TradeNegotiationScreen"));
    ZPScreen::sendScreenNotification("PushReceived", none);
    answered();
    EXPECT_EQ(TradeNegotiationScreen::screen()->trade, hub()->tradeGroups[0][0]);
    EXPECT_NE(TradeNegotiationScreen::screen()->trade, open);
    EXPECT_EQ(*TradeNegotiationScreen::screen()->trade, *open);
    // Gone from the server (the partner blocked): the negotiation screen closes.
    server.logic().withStore([](zpgameserver::PlayerStore& store) {
        store.execute("DELETE FROM trades WHERE state = 'WAITING2' AND player_id = 'DemoTrader'");
    });
    ZPScreen::sendScreenNotification("PushReceived", none);
    answered();
    settle();
    EXPECT_FALSE(shown("TradeNegotiationScreen"));
}

TEST_F(TradeHubScreenTest, APushWhileATabSwitchWaitsForItsRebuildIsFetchedOnceTheListCatchesUp)
{
    startupTrades();
    openHub();
    ASSERT_EQ(hub()->shownMode, TradeCardScreen::Trades);
    const size_t fetched = sent("GetTrades").size();
    // The feed tab then the trade tab again: the trades are held, so the list only restarts.
    tap(hub(), "feedTabTapped");
    answered();
    rebuilt();
    hub()->handleNodeActivity("tradeTabTapped", nullptr, NodeActivityData());
    ASSERT_NE(hub()->shownMode, hub()->screenMode);
    json none;
    ZPScreen::sendScreenNotification("PushReceived", none);
    frames(2);
    EXPECT_EQ(sent("GetTrades").size(), fetched) << "held while the switch waits";
    rebuilt();
    answered();
    EXPECT_EQ(sent("GetTrades").size(), fetched + 1);
    EXPECT_FALSE(hub()->pushPending);
}

TEST_F(TradeHubScreenTest, TheLobbyGateLetsPointsEqualToTheMinimumPass)
{
    openHub();
    EXPECT_EQ(viewer()->sections.size(), 2u);
    EXPECT_EQ(viewer()->sections[1].itemCount, 6);
    ZPProductUserManager::sharedManager()->points = 24999;
    hub()->itemWasTapped(1, 0, 1, nullptr);
    EXPECT_EQ(fadingText(), "You must have over " + ZPMath::numberTo5Digits(25000) + " CP to use this Lobby");
    EXPECT_EQ(hub()->lobbyIndex, 0);
    EXPECT_EQ(sent("GetRecentTradingPostMessages").size(), 1u);
    ZPProductUserManager::sharedManager()->points = 25000;
    hub()->itemWasTapped(1, 0, 1, nullptr);
    answered();
    rebuilt();
    EXPECT_EQ(hub()->lobbyIndex, 1);
    EXPECT_EQ(sent("GetRecentTradingPostMessages").back()["area"], "Global25");
    EXPECT_EQ(viewer()->sections[1].itemCount, 2);
    // The tabs: the selected one does nothing; the lobby chosen last survives hiding.
    hub()->handleNodeActivity("feedTabTapped", nullptr, NodeActivityData());
    EXPECT_EQ(sent("GetRecentTradingPostMessages").size(), 2u);
    tap(hub(), "backButtonTapped");
    openHub();
    EXPECT_EQ(sent("GetRecentTradingPostMessages").back()["area"], "Global25");
}

TEST_F(TradeHubScreenTest, PostAgesAndStarsReadAsThePlayerSeesThem)
{
    struct Age {
        double secondsAgo;
        const char* text;
    };
    const double now = 1'800'000'000;
    for (const Age& a : std::vector<Age>{{30, "30 seconds ago"},
                                         {59.9, "59 seconds ago"},
                                         {60, "1 minutes ago"},
                                         {45 * 60, "45 minutes ago"},
                                         {46 * 60, "45+ minutes ago"},
                                         {3 * 3600, "45+ minutes ago"}})
        EXPECT_EQ(TradeCardScreen::postAgeText(now, (now - a.secondsAgo) * 1000), a.text) << a.secondsAgo;
    for (const auto& [score, rating] : std::vector<std::pair<double, int>>{{4.5, 4}, {4.6, 5}, {0, 0}, {9.9, 10}})
        EXPECT_EQ(TradeCardScreen::postStarRating(score), rating) << score;
}

TEST_F(TradeHubScreenTest, APostIsSentAsTypedAndShownFirstAtOnce)
{
    openHub();
    ZPProductUserManager::sharedManager()->name = "Me";
    ZPProductUserManager::sharedManager()->tradePoliteScore = 10;
    tap(hub(), "feedAddButtonTouched");
    ASSERT_TRUE(shown("ZPInputScreen"));
    ZPInputScreen* form = ZPInputScreen::screen();
    EXPECT_EQ(form->title, "WHAT CARDS ARE YOU LOOKING FOR?");
    EXPECT_EQ(form->lengthLimit, 100);
    auto field = std::dynamic_pointer_cast<NodeTextEdit>(form->nodeNamed("Field1of1", false, nullptr));
    ASSERT_NE(field, nullptr);
    field->setText("  \t ");
    form->handleNodeActivity("button2", nullptr, NodeActivityData());
    settle();
    EXPECT_TRUE(shown("ZPInputScreen"));
    EXPECT_EQ(fadingText(), "You must enter a message to post on the trade feed");
    field->setText(" hi ");
    form->handleNodeActivity("button2", nullptr, NodeActivityData());
    answered();
    rebuilt();
    ASSERT_EQ(sent("MakeTradingPostMessage").size(), 1u);
    EXPECT_EQ(sent("MakeTradingPostMessage")[0]["message"], " hi ");
    ASSERT_EQ(hub()->feedPosts.size(), 7u);
    EXPECT_EQ(hub()->feedPosts[0]["message"], " hi ");
    EXPECT_EQ(hub()->feedPosts[0]["userID"], me());
    EXPECT_NEAR(hub()->feedPosts[0]["dateModified"].get<double>(),
                ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000, 60000);
    EXPECT_EQ(viewer()->sections[1].itemCount, 7);
    // The server has it in the general lobby.
    json rows;
    server.logic().withStore([&rows](zpgameserver::PlayerStore& store) {
        rows = store.query("SELECT area FROM trading_posts WHERE player_id = ?", {me()});
    });
    EXPECT_EQ(rows, json::parse(R"([{"area":"Global"}])"));
    // Answering or flagging one's own post is refused.
    hub()->touchedUsersPostAtIndex(0);
    EXPECT_EQ(fadingText(), "You cannot respond to your own message");
    tap(hub(), "FlagTapped@0");
    EXPECT_EQ(fadingText(), "You cannot flag yourself");
}

TEST_F(TradeHubScreenTest, AReportedPostsAuthorCanBeBlockedAndAllTheirPostsLeave)
{
    openHub();
    ASSERT_EQ(hub()->feedPosts.size(), 6u);
    ASSERT_EQ(hub()->feedPosts[0]["name"], "[NOWL] DemoTrader");
    // A bad index takes the alert path; a name without one index is ignored.
    const std::string log = zptest::capturedStdout([this] {
        tap(hub(), "FlagTapped@x7");
        tap(hub(), "FlagTapped@99");
        tap(hub(), "FlagTapped@-1");
        tap(hub(), "FlagTapped");
    });
    EXPECT_EQ(zptest::countOf(log, "Out of range index"), 3u) << log;
    EXPECT_EQ(zptest::easyPopupTitle(), "");
    tap(hub(), "FlagTapped@0");
    EXPECT_EQ(popupTexts(), "WAS THIS POST OFFENSIVE?|\"Looking for a Thompson Legendary, paying well.\"");
    pressPopupButton(1);
    EXPECT_EQ(zptest::easyPopupTitle(), "REPORT THIS POST?");
    pressPopupButton(1);
    answered();
    ASSERT_EQ(sent("FlagTradingPostMessage").size(), 1u);
    EXPECT_EQ(sent("FlagTradingPostMessage")[0]["user"], "DemoTrader");
    EXPECT_EQ(zptest::easyPopupTitle(), "BLOCK USER?");
    pressPopupButton(1);
    answered();
    rebuilt();
    ASSERT_EQ(sent("SetUserBlock").size(), 1u);
    std::vector<std::string> authors;
    for (const json& post : hub()->feedPosts)
        authors.push_back(post["userID"]);
    EXPECT_EQ(authors, (std::vector<std::string>{"DemoCollector", "DemoSniper", "DemoCollector", "DemoSniper"}));
    EXPECT_EQ(viewer()->sections[1].itemCount, 4);
    // The next fetch leaves them out too.
    EXPECT_EQ(hub()->filterBlockedUsers(hub()->feedPosts).size(), 4u);
    json again = json::array({{{"userID", "DemoTrader"}}, {{"userID", "DemoSniper"}}, 5});
    EXPECT_EQ(hub()->filterBlockedUsers(again), json::array({{{"userID", "DemoSniper"}}, 5}));
    EXPECT_EQ(spinnerCount(), 0);
}

TEST_F(TradeHubScreenTest, TheCommunityLinksGoThroughThePlatformAndTheChatLinkSaysItsSeamIsEmpty)
{
    openHub();
    services.journal->entries.clear();
    tap(hub(), "redditButtonTapped");
    const std::string log = zptest::capturedStdout([this] { tap(hub(), "discordButtonTapped"); });
    const std::vector<json> opened = services.journal->events("openURL");
    ASSERT_EQ(opened.size(), 2u);
    for (const json& link : opened) {
        EXPECT_EQ(link.value("route", ""), "external") << link.dump();
        EXPECT_EQ(link.value("launched", true), false) << "a headless run only journals it";
    }
    EXPECT_NE(log.find("TradeCardScreen: no link is installed for the social screen; the link opens directly"),
              std::string::npos)
        << log;
    // With the profile area's set-up the chat link goes to the game's social screen instead: a
    // player with no team picks one first, and nothing opens yet.
    SocialSetup::install();
    services.journal->entries.clear();
    tap(hub(), "discordButtonTapped");
    settle();
    EXPECT_TRUE(shown("ChooseTeamScreen"));
    EXPECT_TRUE(services.journal->events("openURL").empty());
    ChooseTeamScreen::screen()->hide();
    settle();
    // An activity the hub does not know is not handled.
    EXPECT_FALSE(hub()->handleNodeActivity("elsewhereTapped", nullptr, NodeActivityData()));
}

}  // namespace trade_hub_screen_test
