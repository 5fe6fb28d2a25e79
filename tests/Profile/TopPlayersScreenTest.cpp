// The top players table over its bundled layout: the contests' monthly chart from the loopback
// game server handed over through the contests' link, the cells the screen lays out itself,
// striped rows with the player's own row red, the team star colours, and taps.

#include "ProfileBoardsKit.h"

#include "Contests/ContestsLeaderboardsScreen.h"
#include "Contests/ContestsLinks.h"
#include "Profile/ProfileBoardsSetup.h"
#include "Profile/ProfileScreen.h"
#include "Profile/TopPlayersScreen.h"
#include "Widgets/NodeCustomTableView.h"

namespace top_players_test {

using profile_boards_kit::json;

TopPlayersScreen* table() { return TopPlayersScreen::screen(); }

class TopPlayers : public profile_boards_kit::ProfileScreensScene {
protected:
    std::shared_ptr<NodeCustomTableView> view()
    {
        return table()->typedNodeNamed<NodeCustomTableView>("CustomTable", "test", true);
    }

    // A cell of the table filled for the row.
    std::shared_ptr<NodeBase> cellFor(int index)
    {
        auto tableView = view();
        if (!tableView || tableView->activeCells.empty())
            return nullptr;
        std::shared_ptr<NodeBase> cell = tableView->activeCells.begin()->second;
        table()->populateCellWithItem(index, cell, tableView);
        return cell;
    }

    static std::shared_ptr<NodeBase> part(const std::shared_ptr<NodeBase>& cell, const std::string& name)
    {
        return cell->getFirstDescendantMatching("", "", "", name, "", "");
    }

    static std::string textOf(const std::shared_ptr<NodeBase>& cell, const std::string& name)
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(part(cell, name));
        return label ? label->getText() : "(none)";
    }
};

TEST_F(TopPlayers, TheMonthlyChartArrivesThroughTheContestsLink)
{
    // The game's own start-up wiring fills the contests' link.
    ProfileBoardsSetup::install();
    ContestsLeaderboardsScreen::screen()->showMontlyLeaders();
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_TRUE(shown("TopPlayersScreen"));
    auto label = table()->typedNodeNamed<NodeTextLabel>("TopBarLabel", "test", true);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getText(), "TOP PLAYERS THIS MONTH");
    EXPECT_EQ(table()->starsKey, "monthStars");
    ASSERT_TRUE(table()->players.is_array());
    EXPECT_GT(table()->players.size(), 0u);
    EXPECT_EQ(table()->itemCount(view()), static_cast<int>(table()->players.size()));
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    table()->handleNodeActivity("closeButtonTapped", nullptr, NodeActivityData());
    settle();
    EXPECT_FALSE(shown("TopPlayersScreen"));
}

TEST_F(TopPlayers, RowsAreStripedTheOwnRowIsRedAndStarsTakeTheTeamsColour)
{
    json rows = json::parse(R"([
        {"ID": "a", "name": "Ash", "monthStars": 30, "team": 1},
        {"ID": "me", "name": "Me", "monthStars": 20, "team": 2},
        {"ID": "c", "name": "Cato", "stars": 99, "team": 3},
        {"ID": "d", "name": "Dara", "monthStars": 10},
        {"ID": "e", "name": "Eden", "monthStars": 5, "team": 0},
        {"ID": "f", "name": "Finn", "monthStars": 5, "team": 4},
        "not a player",
        {"ID": "me", "name": "Me Again", "monthStars": 1, "team": 3}])");
    for (json& row : rows)
        if (row.is_object() && row["ID"] == "me")
            row["ID"] = player;
    TopPlayersScreen::showWithData("TOP PLAYERS THIS MONTH", "monthStars", rows);
    settle();
    ASSERT_TRUE(shown("TopPlayersScreen"));
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(table()->itemCount(view()), 8);

    const zcore::Vec4 light(0.8f, 0.8f, 0.8f, 0.9f), dark(0.25f, 0.25f, 0.25f, 0.9f), red(0.8f, 0.2f, 0.2f, 0.9f);
    const zcore::Vec4 darkText(0.25f, 0.25f, 0.25f, 1.0f), lightText(0.8f, 0.8f, 0.8f, 1.0f);
    const zcore::Vec4 hydra(0.19f, 0.85f, 0.12f, 1.0f), kraken(0.25f, 0.32f, 0.95f, 1.0f),
        phoenix(0.92f, 0.08f, 0.08f, 1.0f), none(0.0f, 0.0f, 0.0f, 0.0f);
    struct Case {
        int index;
        const char* place;
        const char* name;
        const char* stars;  // the "Stars" text after the fill
        zcore::Vec4 cell, text, star;
    };
    const std::vector<Case> cases = {
        {0, "1st", "Ash", "30", light, darkText, hydra},
        {1, "2nd", "Me", "20", red, lightText, kraken},
        {2, "3rd", "Cato", "100", light, darkText, phoenix},  // only "stars": the new cell's text stays
        {3, "4th", "Dara", "10", dark, lightText, hydra},     // no team: team 1
        {4, "5th", "Eden", "5", light, darkText, none},
        {5, "6th", "Finn", "5", dark, lightText, none},
        {7, "8th", "Me Again", "1", red, lightText, phoenix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        // A newly laid out cell for each row, as the table makes them.
        std::shared_ptr<NodeBase> cell = view()->getFreeNode();
        ASSERT_NE(cell, nullptr);
        table()->populateCellWithItem(c.index, cell, view());
        EXPECT_EQ(textOf(cell, "Place"), c.place);
        EXPECT_EQ(textOf(cell, "Name"), c.name);
        EXPECT_EQ(textOf(cell, "Stars"), c.stars);
        EXPECT_EQ(cell->getColor(), c.cell);
        EXPECT_EQ(part(cell, "Place")->getColor(), c.text);
        EXPECT_EQ(part(cell, "StarIcon")->getColor(), c.star);
        EXPECT_EQ(part(cell, "StarIcon")->getSprite(), "desaturatedStar");
    }
    // A row that is no player: its place and colours, the star of team 1.
    auto cell = cellFor(6);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(textOf(cell, "Place"), "7th");
    EXPECT_EQ(part(cell, "StarIcon")->getColor(), hydra);
}

TEST_F(TopPlayers, ARowWithAnIDOpensThatProfileAboveTheTable)
{
    TopPlayersScreen::showWithData("TOP PLAYERS", "stars", json::parse(R"([
        {"name": "No ID", "stars": 3}, {"ID": "DemoTrader", "name": "DemoTrader", "stars": 2}])"));
    settle();
    for (int index : {0, 2, -1})
        table()->itemWasTapped(index, view());
    ASSERT_TRUE(waitForServer());
    EXPECT_TRUE(commandsNamed("GetUsersProfile").empty());
    table()->itemWasTapped(1, view());
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_EQ(commandsNamed("GetUsersProfile").size(), 1u);
    EXPECT_TRUE(shown("ProfileScreen"));
    EXPECT_TRUE(shown("TopPlayersScreen"));

    // An empty list, or none, shows an empty table under the title.
    for (const json& players : {json::array(), json()}) {
        TopPlayersScreen::showWithData("TOP PLAYERS", "stars", players);
        settle();
        EXPECT_EQ(table()->itemCount(view()), 0);
    }
}

}  // namespace top_players_test
