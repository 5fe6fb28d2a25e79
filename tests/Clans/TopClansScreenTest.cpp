// The clan ranking over its bundled layout against the loopback game server's "GetTopClans":
// places by reply order, the row texts, a second showing while shown, and a row opening the
// clan's page.

#include "ClanScreensKit.h"

#include "Clans/KaloClan.h"
#include "Clans/MyClanScreen.h"
#include "Clans/TopClansScreen.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

namespace top_clans_screen_test {

using nlohmann::json;

TopClansScreen* ranking() { return TopClansScreen::screen(); }

std::shared_ptr<NodeCollectionViewer> viewer()
{
    return ranking()->typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "test", true);
}

// The texts of a row's labels, filled into the first drawn cell.
std::map<std::string, std::string> rowTexts(int index)
{
    // Stays empty when no cell is drawn; a caller's at() then throws and the test fails, so a
    // missing list cannot pass unnoticed.
    std::map<std::string, std::string> texts;
    auto list = viewer();
    if (!list || list->activeCells.empty())
        return texts;
    NodeVector nodes = list->activeCells.begin()->second.nodes;
    // The row is written into the labels of a cell already on the surface, so rows far below the
    // visible ones can be read without scrolling. The cell keeps these texts afterwards, until
    // something fills it again.
    ranking()->populateCellWithItem(index, 0, index, "Clan", nodes, list.get());
    const std::vector<std::string>& names = list->cellNodeNames["Clan"];
    // Node 0 has no entry in the names, so name i belongs to node i + 1; the second bound stops at
    // a cell with fewer nodes than names. Nodes that are no labels are skipped.
    for (size_t i = 0; i < names.size() && i + 1 < nodes.size(); ++i)
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[i + 1]))
            texts[names[i]] = label->getText();
    return texts;
}

class TopClans : public zptest::clans::ClanScreensFixture {
protected:
    // Clans above the content's, "Seed n" [S0nn] with XP 2,000,000 - 1000 n.
    void seedClans(int count)
    {
        // Must run before the ranking is requested, since the list is taken from the reply. XP
        // falls as n rises (n = 23 has 1,977,000), so seed n is expected at index n.
        server->logic().withStore([&](zpgameserver::PlayerStore& store) {
            for (int n = 0; n < count; ++n) {
                char tag[16];
                std::snprintf(tag, sizeof tag, "S%03d", n);
                const std::string id = std::string("seed-") + tag;
                zpgameserver::clan_directory::saveClanRecord(
                    store, id,
                    {{"ID", id}, {"name", "Seed " + std::to_string(n)}, {"tag", tag}, {"XP", 2000000 - 1000 * n},
                     {"openness", n % 3}, {"emblem", {"Backing_Shield_2"}}},
                    0);
            }
        });
    }

    // The reply has to arrive before the frames that settle the screen. A failed assertion here
    // only leaves this helper, so callers assert for themselves that the screen is shown.
    void showRanking()
    {
        TopClansScreen::showScreen();
        ASSERT_TRUE(waitForServer());
        settle();
    }
};

TEST_F(TopClans, TheRankingShowsInReplyOrderAndASecondShowingReplacesIt)
{
    seedClans(24);
    showRanking();
    ASSERT_TRUE(shown("TopClansScreen"));
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    // The content's own clans may follow the seeded ones, so the exact size is unknown and is kept
    // for comparison after the second showing.
    const size_t count = ranking()->clans.size();
    ASSERT_GE(count, 24u);
    EXPECT_LE(count, 100u);
    EXPECT_EQ(ranking()->clans[0]->tag, "S000");
    EXPECT_EQ(ranking()->clans[23]->tag, "S023");

    const std::map<std::string, std::string> first = rowTexts(0);
    EXPECT_EQ(first.at("RankLabel"), "1st");
    EXPECT_EQ(first.at("ClanNameLabel"), "Seed 0 [S000]");
    EXPECT_EQ(first.at("ClanXPLabel"), "2,000,000");
    EXPECT_EQ(first.at("MembersLabel"), "0/50");
    EXPECT_EQ(first.at("OpennessLabel"), "Open");
    // Index 10 is place 11, which takes "th" although it ends in 1, while index 21 is place 22 and
    // takes "nd".
    EXPECT_EQ(rowTexts(10).at("RankLabel"), "11th");
    EXPECT_EQ(rowTexts(21).at("RankLabel"), "22nd");
    // Openness was seeded as n % 3: 21 gives 0, "Open", and 22 gives 1, "By Request".
    EXPECT_EQ(rowTexts(21).at("OpennessLabel"), "Open");
    EXPECT_EQ(rowTexts(22).at("OpennessLabel"), "By Request");

    // The chart popup below still takes touches: a second tap while the ranking shows.
    TopClansScreen::showScreen();
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_EQ(commandsNamed("GetTopClans").size(), 2u);
    EXPECT_EQ(ranking()->clans.size(), count) << "replaced, not doubled";
    EXPECT_EQ(viewer()->totalItems, static_cast<int>(count));
    EXPECT_EQ(rowTexts(10).at("RankLabel"), "11th");
    EXPECT_EQ(rowTexts(10).at("ClanNameLabel"), "Seed 10 [S010]");

    ranking()->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData());
    settle();
    EXPECT_FALSE(shown("TopClansScreen"));
    EXPECT_TRUE(ranking()->clans.empty()) << "unloaded with the screen";
}

TEST_F(TopClans, PlacesFollowTheReplyAndRowsShowMembersXPAndOpenness)
{
    showRanking();
    ASSERT_TRUE(shown("TopClansScreen"));
    // The clan with less XP comes first, so sorting by XP would swap the places. The emblems, an
    // empty array and a plain text, must not get the reply refused.
    const json reply = json::parse(R"([
        {"ID": "a", "name": "Small", "tag": "SMAL", "XP": 10, "members": 7, "openness": 2, "emblem": []},
        {"ID": "b", "name": "Full", "tag": "FULL", "XP": 1234567, "members": 50, "openness": 1, "emblem": "none"}])");
    ASSERT_TRUE(ranking()->takeRanking(reply));
    // The reply was handed over directly, so the viewer is reloaded here and given a frame to draw
    // the cells that rowTexts needs.
    viewer()->reloadItems(true, false, true);
    frame();
    const auto small = rowTexts(0);
    EXPECT_EQ(small.at("RankLabel"), "1st") << "the reply's order, not the XP";
    EXPECT_EQ(small.at("MembersLabel"), "7/50");
    EXPECT_EQ(small.at("OpennessLabel"), "Closed");
    const auto full = rowTexts(1);
    EXPECT_EQ(full.at("RankLabel"), "2nd");
    EXPECT_EQ(full.at("MembersLabel"), "50/50");
    EXPECT_EQ(full.at("ClanXPLabel"), "1,234,567");
    // Row 1 was the last one written into the shared cell, so an untouched cell still reads "2nd".
    EXPECT_TRUE(rowTexts(2).empty() || rowTexts(2).at("RankLabel") == "2nd") << "a row past the list fills nothing";

    // Replies that cannot be read leave the list as it is.
    for (const json& bad : {json::object(), json::parse(R"([{"ID": "c", "XP": "lots"}])")}) {
        EXPECT_FALSE(ranking()->takeRanking(bad)) << bad;
        EXPECT_EQ(ranking()->clans.size(), 2u);
    }
    // An empty array is a readable reply: it is accepted and clears the list, unlike the refused
    // ones above.
    ASSERT_TRUE(ranking()->takeRanking(json::array()));
    EXPECT_TRUE(ranking()->clans.empty());
}

TEST_F(TopClans, ARowOpensItsClansPage)
{
    seedClans(1);
    showRanking();
    ASSERT_TRUE(shown("TopClansScreen"));
    // The list's size is the first index past its end. This tap comes before the valid one, so a
    // GetClan found here could only be its doing.
    ranking()->itemWasTapped(static_cast<int>(ranking()->clans.size()), 0, 0, viewer().get());
    EXPECT_TRUE(commandsNamed("GetClan").empty()) << "a row past the list does nothing";
    ranking()->itemWasTapped(0, 0, 0, viewer().get());
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_TRUE(shown("MyClanScreen"));
    ASSERT_NE(MyClanScreen::screen()->clan, nullptr);
    EXPECT_EQ(MyClanScreen::screen()->clan->ID, "seed-S000");
}

}  // namespace top_clans_screen_test
