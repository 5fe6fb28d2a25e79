// The real-time match's screens on the headless surface with the real screen manager, the
// virtual clock and the game's command queue against the loopback game server (and its match
// server): matchmaking's polling, stop and hand-over; the match lobby's roulette; the results'
// places, ratings and texts; the range screen's match play against a recording match server.
#include "Home/HomeLinksSetup.h"
#include "RangeLobbyKit.h"

#include <array>
#include <cstring>

#include "Product/KaloServerCommand.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "FakeMatchServer.h"
#include "GameServerLogic.h"
#include "MatchServer.h"
#include "Home/AppSettingsScreen.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Networking/ZPIdentityManager.h"
#include "Range/MultiplayerFindOpponentsScreen.h"
#include "Range/MultiplayerMatchFoundScreen.h"
#include "Range/MultiplayerResultsScreen.h"
#include "Range/NodeTarget.h"
#include "Range/RealtimeGameConnection.h"
#include "Range/RealtimePackets.h"
#include "Range/TargetRangeScreen.h"
#include "Widgets/NodeCollectionViewer.h"

namespace match_screens_test {

using json = nlohmann::json;
using range_lobby_kit::RangeLobbyFixture;

// Builds one entry of the reply's "userData" object; the caller supplies the user ID as its key.
// The vote travels in "range" as a level key, which the match lobby turns into the text it shows.
json player(const std::string& name, const std::string& vote, int skill = 1500)
{
    return {{"name", name}, {"avatar", "Colts"}, {"points", 120}, {"skill", skill}, {"stars", 2},
            {"card", "GoldM1911Card"}, {"range", vote}, {"reticle", "CrossDot"}};
}

// The nodes of the placed cell of an item (cell node first); empty when it is not placed.
NodeVector cellOf(const NodeCollectionViewer& viewer, int index)
{
    // find() leaves the map untouched, where operator[] would place an empty cell for an item that
    // has none. The result is a copy of the node list, so check its size before indexing into it.
    const auto it = viewer.activeCells.find(index);
    return it == viewer.activeCells.end() ? NodeVector() : it->second.nodes;
}

// The ID doubles as the name, so a check on a name label can compare with the ID. Place and rating
// change keep their defaults here because the results screen works them out.
RealtimePlayer row(const std::string& id, int score, int skill, int hits = 0, int shots = 0)
{
    RealtimePlayer p;
    p.playerId = id;
    p.name = id;
    p.score = score;
    p.skill = skill;
    p.targetsHit = hits;
    p.shotsFired = shots;
    return p;
}

// Shared steps for the tests that start from the lobby or the results. The helpers wait for the
// command queue to go idle before they return, so a test can look at the server's record and the
// screen's state without racing a reply.
class MatchScreensTest : public RangeLobbyFixture {
protected:
    std::string me() const { return ZPIdentityManager::sharedManager()->currentUser->UserID; }

    // This is a running total for the command, so a test that cares about new commands must
    // compare with a count taken earlier.
    std::size_t sent(const std::string& command) { return server->commandsSent(command).size(); }

    // Runs one frame of the given length, then lets the commands it queued be answered before the
    // next frame. A failed assertion in here leaves only this helper, not the test that called it.
    void frameAndAnswer(double gap)
    {
        frame(gap);
        ASSERT_TRUE(zptest::waitUntilQueueIdle());
    }

    // Opens the matchmaking screen from the lobby's find-match button.
    void findMatch()
    {
        TargetRangeScreen::install();
        // The card has to be chosen before the button is pressed, because the search sends the
        // active card and the tests expect this one in the command.
        TargetRangePrepScreen::setActiveCard("GoldM1911Card");
        openLobby(false);
        ASSERT_TRUE(lobby->handleNodeActivity("findMatchPressed", nullptr, NodeActivityData()));
        ASSERT_TRUE(framesUntil([] { return MultiplayerFindOpponentsScreen::screen()->isScreenLoaded(); }));
        settle();
        ASSERT_TRUE(zptest::waitUntilQueueIdle());
        ASSERT_TRUE(MultiplayerFindOpponentsScreen::screen()->searching);
    }

    std::string labelText(const std::shared_ptr<NodeBase>& node)
    {
        const auto label = std::dynamic_pointer_cast<NodeTextLabel>(node);
        return label ? label->getText() : "<none>";
    }
};

// The lobby's choice goes out; the 9th step of 0.25 s polls, not the 8th; the second poll
// pairs, and the reply brings in the range screen and the match lobby in place of matchmaking.
TEST_F(MatchScreensTest, MatchmakingPollsAfterMoreThanTwoSecondsAndHandsTheMatchOver)
{
    findMatch();
    const std::vector<json> starts = server->commandsSent("StartRangeSearch");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["card"], "GoldM1911Card");
    EXPECT_EQ(starts[0]["range"], lobby->selectedLevelKey);
    EXPECT_EQ(starts[0]["matchType"], "standard");
    EXPECT_EQ(starts[0]["debug"], false);
    MultiplayerFindOpponentsScreen* finder = MultiplayerFindOpponentsScreen::screen();
    // Opening the screen has already run frames, so the timer is put back to a known start. Eight
    // steps of 0.25 s make exactly 2.0, which is not yet more than two seconds; the ninth makes
    // 2.25 and polls.
    finder->pollElapsed = 0.0f;
    for (int step = 1; step <= 8; ++step)
        frameAndAnswer(0.25);
    EXPECT_EQ(sent("GetRangeStatus"), 0u);
    frameAndAnswer(0.25);
    EXPECT_EQ(sent("GetRangeStatus"), 1u);
    // An empty object is the server's answer while nobody is paired yet: the search goes on and no
    // match is recorded.
    EXPECT_TRUE(finder->statusReply.is_object() && finder->statusReply.empty()) << finder->statusReply;
    EXPECT_FALSE(finder->matchFound);
    // Another 2.25 s, enough for one more poll and too short for two.
    for (int step = 0; step < 9; ++step)
        frameAndAnswer(0.25);
    ASSERT_EQ(sent("GetRangeStatus"), 2u);
    ASSERT_TRUE(finder->matchFound) << finder->statusReply;
    // A copy, so the checks after the hand-over compare with the reply as it came in, whatever the
    // matchmaking screen does with its own afterwards.
    const json reply = finder->statusReply;
    EXPECT_EQ(reply["ip"], "127.0.0.1");
    EXPECT_TRUE(reply["userData"].contains(me()));
    EXPECT_GE(reply["userData"].size(), 2u);
    EXPECT_LE(reply["userData"].size(), 4u);
    // No more polls once matched, however long the hand-over takes.
    ASSERT_TRUE(framesUntil([] { return TargetRangeScreen::screen()->isScreenLoaded(); }));
    settle();
    EXPECT_EQ(sent("GetRangeStatus"), 2u);
    EXPECT_TRUE(shown("TargetRangeScreen"));
    EXPECT_TRUE(shown("MultiplayerMatchFoundScreen"));
    EXPECT_FALSE(shown("MultiplayerFindOpponentsScreen"));
    TargetRangeScreen* range = TargetRangeScreen::screen();
    EXPECT_FALSE(range->practiceMode);
    EXPECT_EQ(range->rangeKey, reply["rangeRolled"].get<std::string>());
    ASSERT_TRUE(range->connection);
    // The range screen and the match lobby must hold the same connection object; with two, the
    // lobby would not see the players and state of the match that is about to be played.
    EXPECT_EQ(MultiplayerMatchFoundScreen::screen()->connection, range->connection);
    EXPECT_EQ(MultiplayerMatchFoundScreen::screen()->playerKeys.size(), reply["userData"].size());
    {
        // The player table is guarded by this mutex, so the lock is held for the whole lookup, and
        // the block ends before the wait below.
        std::lock_guard<std::recursive_mutex> lock(range->connection->playersMutex);
        EXPECT_EQ(range->connection->players[me()].name, reply["userData"][me()]["name"]);
    }
    // The match server knows the level: it takes the game's key and sends its game state.
    ASSERT_TRUE(zptest::eventually([&] {
        // Frames keep running while the test waits, so the app can go on working with the
        // connection. The starting time is only a placeholder; a different value means that a game
        // state has arrived.
        frame();
        return range->connection->timeRemaining.load() != TargetRangeScreen::kConnectionStartingTime;
    })) << "the match server sent no game state";
    // Only refusals for this match's session count here, and the reason is printed when one is
    // found.
    for (const auto& refusal : server->logic().matchServer().refusals())
        EXPECT_NE(refusal.session, reply["session"].get<std::string>()) << refusal.reason;
}

// Back leaves the queue ("Cancelled" hides the screen); the server refuses a second search, a
// card the player does not own and a level the mode does not offer.
TEST_F(MatchScreensTest, StoppingHidesAndTheServerRefusesBadSearches)
{
    findMatch();
    MultiplayerFindOpponentsScreen* finder = MultiplayerFindOpponentsScreen::screen();
    std::vector<std::string> failures;
    // Sends a search straight through the command layer, past the screen, and collects the error
    // text. The success callback does nothing, so a search that is accepted by mistake leaves the
    // list empty and fails the size check.
    const auto start = [&](const std::string& card, const std::string& range) {
        KaloServerCommand::startRangeSearch(card, "CrossDot", range, false, "standard", [](const json&) {},
                                            [&](const json&, const std::string& message) { failures.push_back(message); });
        ASSERT_TRUE(zptest::waitUntilQueueIdle());
    };
    // The card and the level are good ones here; the refusal comes from the search that
    // findMatch() left running.
    start("GoldM1911Card", "TrainingFacility");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.back(), "A search is already running");

    EXPECT_TRUE(finder->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    ASSERT_TRUE(zptest::waitUntilQueueIdle());
    settle();
    EXPECT_FALSE(shown("MultiplayerFindOpponentsScreen"));
    // One frame of 3 s is well past the two-second limit, so a screen that still believed it was
    // searching would poll now.
    finder->pollElapsed = 0.0f;
    frameAndAnswer(3.0);
    EXPECT_EQ(sent("GetRangeStatus"), 0u);

    // These cases must come after the back button: while the first search was running, the server
    // would answer with "A search is already running" and not with the error for the card or
    // level.
    const struct {
        const char* card;
        const char* range;
        const char* error;
    } refused[] = {{"NoSuchCard", "TrainingFacility", "Illegal Card"},
                   {"DemoMP5Rare", "TrainingFacility", "Illegal Card"},
                   {"GoldM1911Card", "EventYard", "That range is not offered"},
                   {"GoldM1911Card", "Nowhere", "That range is not offered"}};
    for (const auto& c : refused) {
        // Cleared for each case, so a count of one proves that this very search was refused.
        failures.clear();
        start(c.card, c.range);
        ASSERT_EQ(failures.size(), 1u) << c.card << " " << c.range;
        EXPECT_EQ(failures.back(), c.error) << c.card << " " << c.range;
    }
}

// The debug menu's entry asks every later search for the debug queue; a search the server
// refuses (one is running already) shows "ERROR MATCHMAKING", and its button takes the
// matchmaking screen away without a poll.
TEST_F(MatchScreensTest, ADebugSearchAndARefusedStart)
{
    findMatch();
    HomeLinksSetup::install();
    AppSettingsScreen::links().useRangeDebugQueue();
    MultiplayerFindOpponentsScreen* finder = MultiplayerFindOpponentsScreen::screen();
    // Hiding the screen this way does not leave the queue. Showing it again sends a second
    // StartRangeSearch, which carries the debug flag and meets the first search still running on
    // the server.
    finder->hideWithTransition(ZPTransitionType::PickUp);
    settle();
    finder->showWithTransition(ZPTransitionType::LayDown);
    settle();
    ASSERT_TRUE(zptest::waitUntilQueueIdle());
    const std::vector<json> starts = server->commandsSent("StartRangeSearch");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1]["debug"], true);
    EXPECT_EQ(starts[1]["card"], starts[0]["card"]);
    // The refusal ends the search on the screen as well, which is why the long frame below sends
    // no poll.
    EXPECT_FALSE(finder->searching);
    ASSERT_TRUE(framesUntil([] { return ZPEasyPopupScreen::screen()->readyForInput; }));
    frameAndAnswer(3.0);
    EXPECT_EQ(sent("GetRangeStatus"), 0u);
    ZPEasyPopupScreen* easy = ZPEasyPopupScreen::screen();
    easy->handleNodeActivity("ButtonPressed", easy->nodeNamed("PopupButton0", false, nullptr), NodeActivityData());
    settle();
    settle();
    EXPECT_FALSE(shown("MultiplayerFindOpponentsScreen"));
}

// A stop that arrives after the pairing hands the match over instead of cancelling.
TEST_F(MatchScreensTest, AStopAfterThePairingStartsTheMatch)
{
    findMatch();
    // Polls past the screen: the second one pairs the players on the server, but the replies go to
    // these empty callbacks. The screen therefore still has no match when back is pressed, and
    // learns of it from the reply to its stop.
    for (int poll = 0; poll < 2; ++poll)
        KaloServerCommand::getRangeStatus([](const json&) {}, [](const json&, const std::string&) {});
    ASSERT_TRUE(zptest::waitUntilQueueIdle());
    MultiplayerFindOpponentsScreen* finder = MultiplayerFindOpponentsScreen::screen();
    EXPECT_FALSE(finder->matchFound);
    EXPECT_TRUE(finder->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    ASSERT_TRUE(zptest::waitUntilQueueIdle());
    EXPECT_TRUE(finder->matchFound);
    ASSERT_TRUE(framesUntil([] { return TargetRangeScreen::screen()->isScreenLoaded(); }));
    settle();
    EXPECT_TRUE(shown("MultiplayerMatchFoundScreen"));
}

// Opens the match lobby directly from made-up players, without a search or a server's match, so
// that a test can choose the votes and step the roulette itself.
class MatchLobbyTest : public MatchScreensTest {
protected:
    void showLobby(const json& users, const std::string& rolled)
    {
        // The data is set before the screen is shown, so the list is filled from this case's
        // players.
        MultiplayerMatchFoundScreen::setMatchData(users, rolled);
        lobbyScreen = MultiplayerMatchFoundScreen::screen();
        lobbyScreen->showWithTransition(ZPTransitionType::LayDown);
        ASSERT_TRUE(framesUntil([this] { return lobbyScreen->isScreenLoaded(); }));
        settle();
        ASSERT_TRUE(lobbyScreen->collectionViewer);
    }

    std::string votedFor(int index)
    {
        const auto cell = cellOf(*lobbyScreen->collectionViewer, index);
        // Node 12 of a cell is the vote's label, so the cell needs at least 13 nodes. An item that
        // has not been placed gives "<no cell>".
        return cell.size() > 12 ? labelText(cell[12]) : "<no cell>";
    }

    // Not owned; it is null until showLobby() has run.
    MultiplayerMatchFoundScreen* lobbyScreen = nullptr;
};

// Votes A, B, A, C with A rolled and 21 steps to go: the highlight passes item 1 (B) and stops
// on item 2 after 22 steps, one step per frame however long the frame; "SELECTED" is 1.7 times
// the layout's size however often the row is filled.
TEST_F(MatchLobbyTest, TheRouletteStopsOnTheFirstVoteForTheRolledLevel)
{
    // The JSON object keeps its keys sorted, so the items stand in the order a1, b2, c3, d4 and
    // the indexes used below follow from the IDs.
    const json users = {{"a1", player("Ann", "TrainingFacility")},
                        {"b2", player("Bob", "EventYard")},
                        {"c3", player("Cid", "TrainingFacility")},
                        {"d4", player("Dee", "TrainingFacilityDusk")}};
    showLobby(users, "TrainingFacility");
    EXPECT_EQ(lobbyScreen->playerKeys, (std::vector<std::string>{"a1", "b2", "c3", "d4"}));
    // The lobby sets its own count and frames have run since, so only an upper bound can be
    // checked. The three values set below then give the roulette a fixed start.
    EXPECT_LE(lobbyScreen->ticksLeft, 24);
    const auto cell = cellOf(*lobbyScreen->collectionViewer, 0);
    ASSERT_GT(cell.size(), 12u);
    // Read from an item that is not selected, before the roulette stops, so it is the layout's own
    // size.
    const float templateSize = std::dynamic_pointer_cast<NodeTextLabel>(cell[12])->getFontSize();
    lobbyScreen->ticksLeft = 21;
    lobbyScreen->tickTime = 0.0f;
    lobbyScreen->highlightedIndex = 0;
    int steps = 0;
    // With four items, 21 steps from item 0 end on 21 mod 4 = 1, whose vote is not the rolled
    // level. Step 22 reaches item 2, which matches. The limit of 40 only keeps a roulette that
    // never stops from hanging the test.
    for (; steps < 40 && !lobbyScreen->rouletteStopped; ++steps)
        lobbyScreen->advanceRoulette(0.5f);
    EXPECT_EQ(steps, 22);
    EXPECT_EQ(lobbyScreen->highlightedIndex, 2);
    // A further step after the stop must not move the highlight.
    lobbyScreen->advanceRoulette(0.5f);
    EXPECT_EQ(lobbyScreen->highlightedIndex, 2);
    // Two refills catch a size that is scaled from its current value: that would grow by 1.7 each
    // time, to 2.89 times the layout's size or more.
    lobbyScreen->collectionViewer->reloadItem(2);
    lobbyScreen->collectionViewer->reloadItem(2);
    EXPECT_EQ(votedFor(2), "SELECTED");
    const auto selected = std::dynamic_pointer_cast<NodeTextLabel>(cellOf(*lobbyScreen->collectionViewer, 2)[12]);
    EXPECT_FLOAT_EQ(selected->getFontSize(), templateSize * 1.7f);
    EXPECT_EQ(votedFor(0), "VOTED FOR: TRAINING FACILITY");
    EXPECT_EQ(votedFor(1), "VOTED FOR: EVENT YARD");
    // Node 10 is drawn on the selected cell and stays off on item 0, although that player voted
    // for the same level.
    EXPECT_TRUE(cellOf(*lobbyScreen->collectionViewer, 2)[10]->getRenderEnabled());
    EXPECT_FALSE(cellOf(*lobbyScreen->collectionViewer, 0)[10]->getRenderEnabled());
}

// No vote for the rolled level: the roulette never stops; no players: no step at all.
TEST_F(MatchLobbyTest, WithoutAMatchingVoteOrPlayersTheRouletteNeverStops)
{
    const struct {
        json users;
        int highlightAfter;
    } cases[] = {{{{"a1", player("Ann", "EventYard")}, {"b2", player("Bob", "EventYard")}}, 1},
                 {json::object(), 0}};
    for (const auto& c : cases) {
        showLobby(c.users, "TrainingFacility");
        // One tick left gets the countdown out of the way at once, so the steps that follow test
        // the search for a matching vote. Without players there is no item to move to and the
        // highlight stays at 0.
        lobbyScreen->ticksLeft = 1;
        for (int step = 0; step < 61; ++step)
            lobbyScreen->advanceRoulette(0.08f);
        EXPECT_FALSE(lobbyScreen->rouletteStopped) << c.users;
        EXPECT_EQ(lobbyScreen->highlightedIndex, c.highlightAfter) << c.users;
        for (int i = 0; i < static_cast<int>(c.users.size()); ++i)
            EXPECT_NE(votedFor(i), "SELECTED");
        // Hidden again so that the next case opens the lobby afresh with its own players.
        lobbyScreen->hideWithTransition(ZPTransitionType::PickUp);
        settle();
    }
}

// Places are dense, each pairing's rating change is rounded on its own, the current user's row
// sets the new skill and the win, and the texts follow the mode.
TEST_F(MatchScreensTest, ResultsPlacesRatingsAndTexts)
{
    const std::string user = me();
    // Scores of 500, 500, 300 and 100 take places 1, 1, 2 and 3: a tie does not skip the next
    // place. Among four equal ratings each win is worth 16 / 3 = 5.33, rounded to 5, so three wins
    // give 15; rounding only the sum would give 16. A tie between equals gives 0. In the last case
    // the 1600 player was expected to score about 0.76, so the loss costs 32 * 0.76, rounded to
    // 24.
    const struct {
        std::vector<RealtimePlayer> players;
        std::map<std::string, std::pair<int, int>> placeAndChange;
    } cases[] = {
        {{row(user, 500, 1500), row("b", 500, 1500), row("c", 300, 1500), row("d", 100, 1500)},
         {{user, {1, 10}}, {"b", {1, 10}}, {"c", {2, -5}}, {"d", {3, -15}}}},
        {{row(user, 90, 1500), row("b", 10, 1500)}, {{user, {1, 16}}, {"b", {2, -16}}}},
        {{row(user, 40, 1500), row("b", 30, 1500), row("c", 20, 1500), row("d", 10, 1500)},
         {{user, {1, 15}}, {"b", {2, 5}}, {"c", {3, -5}}, {"d", {4, -15}}}},
        {{row(user, 50, 1400), row("b", 50, 1400)}, {{user, {1, 0}}, {"b", {1, 0}}}},
        {{row(user, 70, 1500)}, {{user, {1, 0}}}},
        {{row(user, 10, 1600), row("b", 20, 1400)}, {{user, {2, -24}}, {"b", {1, 24}}}},
    };
    for (const auto& c : cases) {
        // Keyed by player ID and without any order, so the ranking has to come from the results
        // screen's own sorting.
        std::unordered_map<std::string, RealtimePlayer> table;
        for (const RealtimePlayer& p : c.players)
            table[p.playerId] = p;
        MultiplayerResultsScreen::setResults(table, "TrainingFacility", "M1911");
        MultiplayerResultsScreen* results = MultiplayerResultsScreen::screen();
        ASSERT_EQ(results->results.size(), c.players.size());
        // Neighbours may be equal, since tied players stand next to each other in either order.
        for (std::size_t i = 1; i < results->results.size(); ++i)
            EXPECT_GE(results->results[i - 1].score, results->results[i].score);
        for (const RealtimePlayer& r : results->results) {
            const auto& [place, change] = c.placeAndChange.at(r.playerId);
            EXPECT_EQ(r.place, place) << r.playerId;
            EXPECT_EQ(r.skillChange, change) << r.playerId;
            // The table still holds the rating from before the match, so the row's rating must be
            // that value plus its change.
            EXPECT_EQ(r.skill, table[r.playerId].skill + change) << r.playerId;
            if (r.playerId == user) {
                EXPECT_EQ(results->newSkill, r.skill);
                // A shared first place counts as a win: in the first case the user ties with b and
                // has still won.
                EXPECT_EQ(results->won, place == 1);
            }
        }
    }

    // The percentage is cut, not rounded: 2 of 3 is 66.67 and shows as 66%. No shots gives 0% even
    // with hits recorded, so there is no division by zero.
    const struct {
        int hits, shots;
        const char* text;
    } accuracy[] = {{2, 3, "66%"}, {0, 0, "0%"}, {5, 0, "0%"}, {3, 3, "100%"}};
    for (const auto& a : accuracy)
        EXPECT_EQ(MultiplayerResultsScreen::accuracyText(a.hits, a.shots), a.text);

    // The user loses 0 to 30, so b must come first with 1500 + 16 = 1516 and the user's row second
    // with a change of -16.
    std::unordered_map<std::string, RealtimePlayer> table{{user, row(user, 0, 1500, 0, 0)},
                                                          {"b", row("b", 30, 1500, 2, 3)}};
    for (bool eventMode : {false, true}) {
        TargetRangePrepScreen::install();
        TargetRangeScreen::install();
        // The mode has to be set before setResults(), which is where the results screen takes it
        // over, as the check right after shows.
        TargetRangePrepScreen::setEventMode(eventMode);
        MultiplayerResultsScreen::setResults(table, "TrainingFacility", "M1911");
        MultiplayerResultsScreen* results = MultiplayerResultsScreen::screen();
        EXPECT_EQ(results->eventMode, eventMode);
        results->showWithTransition(ZPTransitionType::LayDown);
        ASSERT_TRUE(framesUntil([&] { return results->isScreenLoaded(); }));
        settle();
        const auto viewer = results->typedNodeNamed<NodeCollectionViewer>("CollectionController", "test");
        ASSERT_TRUE(viewer);
        // The cell's nodes are addressed by their position in the layout: 2 is the name, 4 the
        // rating, 5 its change, 7 the place and 8 the accuracy. Moving a node in the layout moves
        // these indexes.
        const auto first = cellOf(*viewer, 0);
        const auto second = cellOf(*viewer, 1);
        ASSERT_GT(second.size(), 9u);
        EXPECT_EQ(labelText(first[2]), "b");
        EXPECT_EQ(labelText(first[7]), "1st");
        EXPECT_EQ(labelText(second[7]), "2nd");
        EXPECT_EQ(labelText(first[8]), "66%");
        EXPECT_EQ(labelText(second[8]), "0%");
        // Event mode shows the rating from before the match and hides the change. The change's
        // text is still filled in, so the two text checks below hold in both modes.
        EXPECT_EQ(labelText(first[4]), eventMode ? "1500" : "1516");
        EXPECT_EQ(first[5]->getRenderEnabled(), !eventMode);
        EXPECT_EQ(labelText(first[5]), "+16");
        EXPECT_EQ(labelText(second[5]), "-16");
        // A gain has its green at full and a loss its red.
        EXPECT_FLOAT_EQ(first[5]->getColor().y, 1.0f);
        EXPECT_FLOAT_EQ(second[5]->getColor().x, 1.0f);
        results->hideWithTransition(ZPTransitionType::PickUp);
        settle();
    }
    // The mode outlives the screens, so it is put back for the tests that run later.
    TargetRangePrepScreen::setEventMode(false);
}

// Closing refreshes the user data; the server's skill differs from the one shown, so a second
// refresh goes out six seconds later.
TEST_F(MatchScreensTest, ClosingTheResultsRefreshesTheUserDataTwice)
{
    const std::string user = me();
    // The user wins 30 to 0 between equal ratings, so the screen shows 1516, a value the server's
    // user data does not have.
    std::unordered_map<std::string, RealtimePlayer> table{{user, row(user, 30, 1500, 1, 2)}, {"b", row("b", 0, 1500)}};
    MultiplayerResultsScreen::setResults(table, "TrainingFacility", "M1911");
    MultiplayerResultsScreen* results = MultiplayerResultsScreen::screen();
    ASSERT_TRUE(results->won);
    results->showWithTransition(ZPTransitionType::LayDown);
    ASSERT_TRUE(framesUntil([&] { return results->isScreenLoaded(); }));
    settle();
    // Taken as a baseline because the user data may have been requested before.
    const std::size_t before = sent("GetUserData");
    EXPECT_TRUE(results->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    // An activity the screen does not know is reported as not handled.
    EXPECT_FALSE(results->handleNodeActivity("somethingElse", nullptr, NodeActivityData()));
    ASSERT_TRUE(zptest::waitUntilQueueIdle());
    settle();
    EXPECT_EQ(sent("GetUserData"), before + 1);
    // This difference is what the second refresh depends on; if the ratings were equal, the rest
    // of the test would prove nothing.
    EXPECT_NE(ZPProductUserManager::sharedManager()->skill, results->newSkill);
    EXPECT_FALSE(shown("MultiplayerResultsScreen"));
    // The app's frame runs the director's scheduler.
    const auto second = [&](float seconds) {
        // Moves the scheduler's timers on by hand, so the six seconds pass without waiting for
        // them, and lets any command that falls due be answered.
        zcore::Director::getInstance()->getScheduler()->update(seconds);
        ASSERT_TRUE(zptest::waitUntilQueueIdle());
    };
    // Eleven steps make 5.5 s, still short of the six seconds.
    for (int i = 0; i < 11; ++i)
        second(0.5f);
    EXPECT_EQ(sent("GetUserData"), before + 1);
    // Three more make 7.0 s, past the six seconds with some room for when the timer began.
    for (int i = 0; i < 3; ++i)
        second(0.5f);
    EXPECT_EQ(sent("GetUserData"), before + 2);
    // Ten more seconds bring no further request: the second refresh happens once and does not
    // repeat, even though the ratings may still differ.
    for (int i = 0; i < 20; ++i)
        second(0.5f);
    EXPECT_EQ(sent("GetUserData"), before + 2);
}

}  // namespace match_screens_test
