// The voting screen over its bundled layout with a real ballot of the loopback game server:
// touches go through the touch cache, the camera and the screen's own handlers; the vote is
// read back from the server. The time-to-vote screen that leads to it and follows it.

#include "ContestHubKit.h"

#include "Product/ZPProductConfigManager.h"
#include "Contests/ContestTimeToVoteScreen.h"
#include "Contests/ContestVoteLoadingScreen.h"
#include "Contests/ContestVotingScreen.h"
#include "Contests/KaloBallot.h"
#include "Contests/KaloContest.h"
#include "Items/NodePreview.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Season/KaloSeasonPassManager.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Widgets/NodeTextLabel.h"

namespace contest_voting_test {

using namespace contest_hub_kit;

// Drives the voting screen as a player would: a ballot is fetched from the server and handed to
// the screen, touches given in world points are turned into screen points and fed through the
// touch cache, and the commands sent are read back. Placement is checked through entryMedal, which
// has one slot per entry holding the medal on it (0 gold, 1 silver, 2 bronze) or -1 when it is
// empty. The screens are reached through static accessors, so the number of votes asked for is set
// on the time-to-vote screen before a vote is sent. Answers arrive through the command queue,
// which has to be drained before a result is read.
class ContestVotingScreenTest : public ContestHubScene {
protected:
    void SetUp() override
    {
        ContestHubScene::SetUp();
        // A failed ASSERT leaves just the function it stands in, so the base SetUp can return
        // early and this one would carry on in a scene that is not fully built.
        if (HasFatalFailure())
            return;
        // The name and the date come back joined as the contest of the sent vote,
        // "Chrome-1766361600".
        putContest("Chrome", "1766361600", "judging", -3600.0, 1);
        // One vote is the default here, so a sent vote uses up the count and the time-to-vote
        // screen stays away. A test that wants it back raises the number itself.
        ContestTimeToVoteScreen::screen()->votesRemaining = 1;
    }

    // Returns null when the request fails, because the error callback leaves the local untouched.
    // Callers therefore assert the ballot before they use it.
    std::shared_ptr<KaloBallot> fetchBallot()
    {
        std::shared_ptr<KaloBallot> ballot;
        KaloBallot::getBallotWithSuccess([&](std::shared_ptr<KaloBallot> got) { ballot = std::move(got); },
                                         [](const json&, const std::string&) {});
        // The success callback writes to a local by reference, so the queue must be empty before
        // this function returns.
        EXPECT_TRUE(waitUntilIdle());
        return ballot;
    }
    // The ballot is set before show(), since the screen fills its names and previews from it while
    // opening. The frames that follow let the opening run before the first touch. The returned
    // pointer is borrowed from the screen's own accessor.
    ContestVotingScreen* openVoting(std::shared_ptr<KaloBallot> ballot)
    {
        ContestVotingScreen::setBallot(std::move(ballot));
        ContestVotingScreen* voting = ContestVotingScreen::screen();
        voting->show();
        frames(20);
        return voting;
    }

    // The screen point of a world point: the camera's touch mapping is linear.
    zcore::Vec2 screenPoint(zcore::Vec2 world) const
    {
        const auto& camera = ContestVotingScreen::screen()->cameraTransform;
        float x0 = 0, y0 = 0, x1 = kWidth, y1 = kHeight;
        // Both corners of the surface are mapped in place to world points, and the mapping is then
        // inverted between them. If the left edge maps to -100 and the right edge to 300, world x
        // 100 gives (100 + 100) / 400, half of kWidth. The two corners must not map to the same x
        // or y, or the division has no result.
        camera->transformTouchPoints(x0, y0);
        camera->transformTouchPoints(x1, y1);
        return zcore::Vec2((world.x - x0) / (x1 - x0) * kWidth, (world.y - y0) / (y1 - y0) * kHeight);
    }
    static zcore::Vec2 centre(const zcore::Rect& box)
    {
        return zcore::Vec2(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
    }
    // Entries count from 0 here, as in entryRects and entryMedal, while preview() and the node
    // names count from 1: entry(1) is the box of "Entry2".
    zcore::Vec2 entry(int n) const { return centre(ContestVotingScreen::screen()->entryRects[static_cast<std::size_t>(n)]); }
    // Aims at the medal's home box, which stays where it is when the medal has been dragged away,
    // so the same point serves as the vote button later.
    zcore::Vec2 box(int medal) const
    {
        return centre(ContestVotingScreen::screen()->medalBoxRects[static_cast<std::size_t>(medal)]);
    }
    // This point has to lie outside every entry rectangle, or the drops that should send a medal
    // home would place it instead.
    static zcore::Vec2 outside() { return zcore::Vec2(0.0f, 400.0f); }

    // Each event gets a frame of its own, so the screen handles a press before the next move or
    // release is cached. The same touch number 1 ties them together as one finger.
    void touch(int type, zcore::Vec2 world)
    {
        ZPMultiTouchManager::sharedManager()->addTouchEventToCache(type, {{1, screenPoint(world)}});
        frame();
    }
    // A press at from, moved in steps to to, released there.
    void drag(zcore::Vec2 from, zcore::Vec2 to)
    {
        touch(ZPTouchEvent::Began, from);
        // Reports the way in quarters: a drag from x 0 to x 100 sends 25, 50, 75 and 100. The last
        // move already lies on the target, so the release adds no further distance.
        for (int step = 1; step <= 4; ++step)
            touch(ZPTouchEvent::Moved, from + (to - from) * (static_cast<float>(step) / 4.0f));
        touch(ZPTouchEvent::Ended, to);
        // Medals travel to their new place over several frames, and the position checks compare
        // exact points, so the movement has to be over first.
        frames(25);
    }
    void tap(zcore::Vec2 at)
    {
        touch(ZPTouchEvent::Began, at);
        touch(ZPTouchEvent::Ended, at);
        frames(25);
    }
    static std::array<int, 4> placed() { return ContestVotingScreen::screen()->entryMedal; }
    static zcore::Vec2 medalPosition(int medal)
    {
        const zcore::Vec3& p = ContestVotingScreen::screen()->medalNodes[static_cast<std::size_t>(medal)]->getTransformation().position;
        return zcore::Vec2(p.x, p.y);
    }
    static zcore::Vec2 nodePosition(const std::shared_ptr<NodeBase>& node)
    {
        return zcore::Vec2(node->getTransformation().position.x, node->getTransformation().position.y);
    }
    // The preview made under entry n (1-4).
    static std::shared_ptr<NodePreview> preview(int n)
    {
        const auto& parent = ContestVotingScreen::screen()->entryNodes[static_cast<std::size_t>(n - 1)];
        return parent ? std::dynamic_pointer_cast<NodePreview>(parent->getFirstDescendantMatching(
                            "", "", "", "EntryPreview_" + std::to_string(n), "", ""))
                      : nullptr;
    }
    // The popup's node can be null, so it is tested before its text is read.
    static std::string fadingText() { return ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : ""; }
};

TEST_F(ContestVotingScreenTest, TheBallotFillsTheTopicTheNamesAndFourPreviews)
{
    const std::shared_ptr<KaloBallot> ballot = fetchBallot();
    ASSERT_TRUE(ballot);
    ContestVotingScreen* voting = openVoting(ballot);
    ASSERT_TRUE(shown("ContestVotingScreen"));
    // A label that is not found, or is of another type, reads "<missing>", so the comparison fails
    // with a readable message instead of a null access.
    const auto text = [&](const std::string& node) {
        const auto label = std::dynamic_pointer_cast<NodeTextLabel>(voting->nodeNamed(node, false, nullptr));
        return label ? label->getText() : std::string("<missing>");
    };
    // The expected title and description come from the topic row in the store, so the test follows
    // the content. The row must exist, or the comparison would say nothing about the topic.
    const ZPRow topic = getContestTopicRow(*ballot->contest);
    ASSERT_TRUE(topic.exists);
    EXPECT_EQ(text("TitleText"), topic["title"]);
    EXPECT_EQ(text("SubtitleText"), topic["topicDescription"]);
    for (int n = 1; n <= 4; ++n) {
        const std::string number = std::to_string(n);
        EXPECT_EQ(text("Entry" + number + "TitleText"), ballot->designs[static_cast<std::size_t>(n - 1)]->itemName);
        const std::shared_ptr<NodePreview> made = preview(n);
        ASSERT_TRUE(made) << n;
        EXPECT_EQ(made->getTag(), "EntryPreview_" + number);
        EXPECT_EQ(made->getPreviewType(), "ContestJudge");
        // Compares the item pointer itself: the preview shows the very design object of the
        // ballot, in the ballot's order.
        EXPECT_EQ(made->getItem(), ballot->designs[static_cast<std::size_t>(n - 1)]);
    }
    EXPECT_EQ(placed(), (std::array<int, 4>{-1, -1, -1, -1}));
    EXPECT_FLOAT_EQ(voting->baseScale, voting->medalNodes[0]->getTransformation().scale.x);
}

// Plays a chain of gestures on one ballot, then sends the ranking. Each step starts from the
// placement the step before it left, so steps cannot be reordered or removed without working out
// the later arrays again.
TEST_F(ContestVotingScreenTest, DragsTapsSwapsAndDropsPlaceTheMedalsAndAnEmptiedBoxSendsTheRanking)
{
    const std::shared_ptr<KaloBallot> ballot = fetchBallot();
    ASSERT_TRUE(ballot);
    openVoting(ballot);
    // Set above one so that the time-to-vote screen returns after the vote, with 3 - 1 = 2 left.
    ContestTimeToVoteScreen::screen()->votesRemaining = 3;
    struct Step {
        const char* what;
        std::function<void()> act;
        std::array<int, 4> after;
    };
    // The arrays read entry by entry, so {-1, 0, -1, -1} is gold on Entry2. Where a medal comes
    // from decides what happens on an occupied entry: silver dragged from Entry1 onto gold's
    // Entry2 swaps them, {1, 0} to {0, 1}, while bronze from its box onto gold's Entry1 pushes
    // gold back to its box, {0, 1} to {2, 1}.
    const std::vector<Step> steps = {
        {"gold dragged from its box onto Entry2", [&] { drag(box(0), entry(1)); }, {-1, 0, -1, -1}},
        {"a tap on the empty Entry1 takes the best free medal", [&] { tap(entry(0)); }, {1, 0, -1, -1}},
        {"silver dragged from Entry1 onto gold's Entry2 swaps them", [&] { drag(entry(0), entry(1)); }, {0, 1, -1, -1}},
        {"bronze from its box onto gold's Entry1 sends gold home", [&] { drag(box(2), entry(0)); }, {2, 1, -1, -1}},
        {"bronze dropped outside every entry goes home", [&] { drag(entry(0), outside()); }, {-1, 1, -1, -1}},
        {"a tap on the emptied silver box with one medal placed only hints", [&] { tap(box(1)); }, {-1, 1, -1, -1}},
        {"gold onto Entry3", [&] { drag(box(0), entry(2)); }, {-1, 1, 0, -1}},
        {"silver moved from Entry2 to the empty Entry1", [&] { drag(entry(1), entry(0)); }, {1, -1, 0, -1}},
        {"bronze onto Entry4", [&] { drag(box(2), entry(3)); }, {1, -1, 0, 2}},
        {"a tap on Entry4 picks bronze up and puts it back", [&] { tap(entry(3)); }, {1, -1, 0, 2}},
        {"a press moved 7 units is still a tap", [&] {
             touch(ZPTouchEvent::Began, entry(2));
             touch(ZPTouchEvent::Moved, entry(2) + zcore::Vec2(7.0f, 0.0f));
             // The release lies over Entry4, which holds bronze. Had the press become a drag, gold
             // and bronze would have swapped to {1, -1, 2, 0}; the unchanged array shows that the
             // short move kept it a tap.
             touch(ZPTouchEvent::Ended, entry(3));
             frames(25);
         }, {1, -1, 0, 2}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(placed(), step.after) << step.what;
        // The words "only hints" in a step's label select this extra check, so they must stay in
        // the label when it is reworded.
        if (std::string(step.what).find("only hints") != std::string::npos) {
            EXPECT_EQ(fadingText(), "Drag each medal to a gun to complete your vote!");
            EXPECT_TRUE(sent("Vote").empty());
        }
    }
    ContestVotingScreen* voting = ContestVotingScreen::screen();
    // Restates the last placement {1, -1, 0, 2} from the medal's side: gold on index 2, silver on
    // 0, bronze on 3. Each medal must rest exactly on its entry's box node and be back at its
    // normal size.
    for (const auto& [medal, entryIndex] : {std::pair<int, int>{0, 2}, {1, 0}, {2, 3}}) {
        EXPECT_EQ(medalPosition(medal), nodePosition(voting->entryBoxNodes[static_cast<std::size_t>(entryIndex)])) << medal;
        EXPECT_FLOAT_EQ(voting->medalNodes[static_cast<std::size_t>(medal)]->getTransformation().scale.x, voting->baseScale);
    }
    // The order lists entries by rank and ends with the one that got no medal: gold's entry 2,
    // silver's 0, bronze's 3, then the leftover 1.
    EXPECT_EQ(voting->getVoteOrder(), (std::vector<int>{2, 0, 3, 1}));

    // With all three medals placed, the same silver box that gave a hint earlier now sends the
    // vote.
    touch(ZPTouchEvent::Began, box(1));
    touch(ZPTouchEvent::Ended, box(1));
    ASSERT_TRUE(waitUntilIdle());
    // The answer has come in by now, but the screen change it sets off still needs frames before
    // the shown screens can be checked.
    settle();
    const std::vector<json> votes = sent("Vote");
    ASSERT_EQ(votes.size(), 1u);
    EXPECT_EQ(votes[0]["votes"], json::parse("[2, 0, 3, 1]"));
    // The entries go back unchanged in the ballot's order, since the numbers in "votes" are
    // positions in that list.
    EXPECT_EQ(votes[0]["entries"], ballot->entries);
    EXPECT_EQ(votes[0]["contest"], "Chrome-1766361600");
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_FALSE(shown("ContestVotingScreen"));
    // Three votes were asked for: the time-to-vote screen comes back asking for two.
    ASSERT_TRUE(shown("ContestTimeToVoteScreen"));
    EXPECT_EQ(ContestTimeToVoteScreen::screen()->votesRemaining, 2);
    const auto remaining = std::dynamic_pointer_cast<NodeTextLabel>(
        ContestTimeToVoteScreen::screen()->nodeNamed("ContestsRemaining", false, nullptr));
    ASSERT_TRUE(remaining);
    EXPECT_EQ(remaining->getText(), "Votes Remaining: 2");
}

TEST_F(ContestVotingScreenTest, TheFirstMedalStillInItsBoxTurnsOnceATouchHasTakenOneOut)
{
    const std::shared_ptr<KaloBallot> ballot = fetchBallot();
    ASSERT_TRUE(ballot);
    ContestVotingScreen* voting = openVoting(ballot);
    const auto turn = [&](int medal) {
        return voting->medalNodes[static_cast<std::size_t>(medal)]->getTransformation().rotation.z;
    };
    // Samples the z rotation ten frames apart, so it tells whether a medal is moving now, not
    // whether it has ever turned.
    const auto turning = [&](int medal) {
        const float before = turn(medal);
        frames(10);
        return turn(medal) != before;
    };
    // Gold leaves its box, so silver is the best medal still at home and the one that turns.
    // Gold's own rotation must be back at zero, not stopped at some angle.
    drag(box(0), entry(0));
    EXPECT_TRUE(turning(1)) << "silver, the first medal in its box";
    EXPECT_FALSE(turning(0));
    EXPECT_FALSE(turning(2));
    EXPECT_FLOAT_EQ(turn(0), 0.0f);

    // A tap on an empty entry places silver, which stops; bronze takes over.
    tap(entry(1));
    EXPECT_EQ(placed(), (std::array<int, 4>{0, 1, -1, -1}));
    EXPECT_TRUE(turning(2));
    EXPECT_FALSE(turning(1));
    EXPECT_FLOAT_EQ(turn(1), 0.0f);
}

TEST_F(ContestVotingScreenTest, AnEmptiedBoxReadsVoteAndTurnsGoldOnceAllThreeMedalsArePlaced)
{
    const std::shared_ptr<KaloBallot> ballot = fetchBallot();
    ASSERT_TRUE(ballot);
    ContestVotingScreen* voting = openVoting(ballot);
    // Per box: "" when it shows no mark, else "grey" or "gold" as its "VOTE" reads.
    const auto marks = [&] {
        std::vector<std::string> seen;
        for (const char* name : {"GoldBoxVote", "SilverBoxVote", "BronzeBoxVote"}) {
            const auto label = std::dynamic_pointer_cast<NodeTextLabel>(voting->nodeNamed(name, false, nullptr));
            if (!label) {
                seen.push_back("<missing>");
                continue;
            }
            const zcore::Vec4 colour = label->getColor();
            // A hidden label is sorted out first, whatever its text and colour. A wrong text is
            // returned as it is, so a failure shows it. Gold means that x exceeds z by more than
            // 0.3: (1.0, 0.8, 0.2) passes as 1.0 > 0.5, while an even 0.6 fails as 0.6 > 0.9.
            seen.push_back(!label->getRenderEnabled() ? ""
                           : label->getText() != "VOTE" ? label->getText()
                           : colour.x > colour.z + 0.3f ? "gold"
                                                        : "grey");
        }
        return seen;
    };
    using Marks = std::vector<std::string>;
    EXPECT_EQ(marks(), (Marks{"", "", ""}));
    drag(box(0), entry(2));
    EXPECT_EQ(marks(), (Marks{"grey", "", ""})) << "the emptied gold box is the vote button, not ready";
    // The tap places silver, the best medal left, so its box joins gold's as an emptied one. Two
    // of three medals are not enough for gold marks.
    tap(entry(0));
    EXPECT_EQ(marks(), (Marks{"grey", "grey", ""}));
    // Held off its entry, a medal is not placed: its box is no vote button while it is held.
    touch(ZPTouchEvent::Began, entry(0));
    EXPECT_EQ(marks(), (Marks{"grey", "", ""}));
    touch(ZPTouchEvent::Ended, entry(0));
    frames(25);
    EXPECT_EQ(marks(), (Marks{"grey", "grey", ""}));
    drag(box(2), entry(3));
    EXPECT_EQ(marks(), (Marks{"gold", "gold", "gold"})) << "every emptied box now sends the vote";
    // Taking one medal back also turns the other two marks grey, because readiness depends on all
    // three medals and not on the single box.
    drag(entry(3), outside());
    EXPECT_EQ(marks(), (Marks{"grey", "grey", ""})) << "bronze back home";
}

// The season's "Vote" task counts a vote the server took, never one it refused.
TEST_F(ContestVotingScreenTest, TheVoteTaskCountsOnlyAVoteTheServerTook)
{
    KaloSeasonPassManager* season = KaloSeasonPassManager::sharedManager();
    put("KaloSeasonTask", {{"key", "Votes"}, {"requirementType", "Vote"}, {"countNeeded", "3"}, {"points", "50"}, {"isDaily", "0"}});
    // "Date" is in milliseconds and lies an hour before now, so the week has already begun. "Done"
    // runs parallel to "Tasks", with 0 as the starting count of "Votes".
    const json periods = {{"Daily", json::array()},
                          {"Weekly", {{{"Date", (now() - 3600.0) * 1000.0}, {"Tasks", {"Votes"}}, {"Done", {0}}}}}};
    // The status row is keyed by the manager's current month, so the key is asked from the manager
    // rather than written out.
    put("KaloUserSeasonStatus", {{"key", std::to_string(season->getCurrentMonth())},
                                 {"points", "0"},
                                 {"ownSeasonPass", "0"},
                                 {"rewards", "{}"},
                                 {"tasks", periods.dump()}});
    // Returns -1 when the week has no such task, which keeps a missing task apart from one with no
    // progress.
    const auto progress = [season] {
        for (const auto& task : season->getWeeklyTasks(false))
            if (task->key == "Votes")
                return task->progress;
        return -1;
    };
    ASSERT_EQ(progress(), 0);
    const std::shared_ptr<KaloBallot> ballot = fetchBallot();
    ASSERT_TRUE(ballot);
    // Both rounds use the same ballot. In the first the count is 0 before the answer and 1 after
    // it; in the second it is 1 before and must still be 1 after the refusal.
    for (int round = 0; round < 2; ++round) {
        openVoting(ballot);
        for (int medal = 0; medal < 3; ++medal)
            tap(entry(medal));
        // The press and release are sent by hand because tap() would run 25 more frames before the
        // count is read.
        touch(ZPTouchEvent::Began, box(2));
        touch(ZPTouchEvent::Ended, box(2));
        // Nothing is counted before the server answers.
        EXPECT_EQ(progress(), round) << round;
        ASSERT_TRUE(waitUntilIdle());
        settle();
        // The second vote on the same ballot is refused.
        EXPECT_EQ(progress(), 1) << round;
    }
    // Both votes did go out, so the count that stayed at 1 is due to the refusal and not to a vote
    // that was never sent.
    EXPECT_EQ(sent("Vote").size(), 2u);
}

TEST_F(ContestVotingScreenTest, ARefusedVoteIsToldAndTheLastAskedVoteDoesNotComeBack)
{
    const std::shared_ptr<KaloBallot> ballot = fetchBallot();
    ASSERT_TRUE(ballot);
    // The ballot was voted on already: the server refuses a second vote.
    bool first = false;
    // Votes through the ballot directly, without the screen, so the alert counted further down can
    // come from the screen's own attempt alone.
    ballot->vote({0, 1, 2, 3}, [&](const json&) { first = true; }, [](const json&, const std::string&) {});
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_TRUE(first);
    // The recorder may already hold boxes, so the check is for exactly one more.
    const std::size_t before = services.messageBox->shown.size();
    openVoting(ballot);
    for (int medal = 0; medal < 3; ++medal)
        tap(entry(medal));
    EXPECT_EQ(placed(), (std::array<int, 4>{0, 1, 2, -1}));
    touch(ZPTouchEvent::Began, box(0));
    touch(ZPTouchEvent::Ended, box(0));
    ASSERT_TRUE(waitUntilIdle());
    settle();
    ASSERT_EQ(sent("Vote").size(), 2u);
    // Index 0 is the direct vote from the start of the test, index 1 the screen's. Taps on Entry1
    // to Entry3 handed out gold, silver and bronze in turn, and the unranked entry 3 closes the
    // list.
    EXPECT_EQ(sent("Vote")[1]["votes"], json::parse("[0, 1, 2, 3]"));
    const std::vector<std::string> titles = zptest::messageBoxTitles(*services.messageBox);
    ASSERT_EQ(titles.size(), before + 1);
    EXPECT_EQ(titles.back(), "Vote not sent");
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_FALSE(shown("ContestVotingScreen"));
    // One vote was asked for: the time-to-vote screen does not come back.
    EXPECT_FALSE(shown("ContestTimeToVoteScreen"));
}

TEST_F(ContestVotingScreenTest, ABallotWithoutFourDesignsAlertsAndLeavesTheEntriesEmpty)
{
    const std::shared_ptr<KaloBallot> ballot = fetchBallot();
    ASSERT_TRUE(ballot);
    // Shortens a copy, so the fetched ballot keeps its four designs.
    auto three = std::make_shared<KaloBallot>(*ballot);
    three->designs.pop_back();
    const std::size_t before = services.messageBox->shown.size();
    ContestVotingScreen* voting = openVoting(three);
    const std::vector<std::string> titles = zptest::messageBoxTitles(*services.messageBox);
    ASSERT_EQ(titles.size(), before + 1);
    EXPECT_EQ(titles.back(), "Error");
    EXPECT_EQ(services.messageBox->shown.back().message.value_or(""), "There was an issue with your Ballot");
    // Not even the three designs that are there get a preview: a ballot of the wrong size is
    // turned down as a whole.
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(preview(n)) << n;
    (void)voting;
}

TEST_F(ContestVotingScreenTest, EachNewBallotAfterAVoteJudgesFourOtherDesigns)
{
    std::vector<std::string> seen;
    for (int round = 0; round < 3; ++round) {
        const std::shared_ptr<KaloBallot> ballot = fetchBallot();
        ASSERT_TRUE(ballot) << round;
        // Until it is voted on, asking again gives the same ballot.
        EXPECT_EQ(fetchBallot()->entries, ballot->entries) << round;
        for (const auto& design : ballot->designs) {
            EXPECT_EQ(std::find(seen.begin(), seen.end(), design->itemName), seen.end()) << design->itemName;
            EXPECT_EQ(design->itemKey, "DemoPistol");
            seen.push_back(design->itemName);
        }
        bool voted = false;
        // The vote is what moves the server on to other designs. Without it the next round would
        // get this ballot again and find its names in the list.
        ballot->vote({0, 1, 2, 3}, [&](const json&) { voted = true; }, [](const json&, const std::string&) {});
        ASSERT_TRUE(waitUntilIdle());
        ASSERT_TRUE(voted) << round;
    }
    EXPECT_EQ(seen.size(), 12u);
}

// Runs the time-to-vote screen with a configured number of votes, which the base fixture does not
// add.
class ContestTimeToVoteScreenTest : public ContestVotingScreenTest {
protected:
    std::string configuration() override
    {
        std::string document = zptest::gameConfigurationDocument();
        const std::string section = "\"ContestConfigGlobal\": {";
        // The text goes in right behind the section's opening brace, and its trailing comma joins
        // it to the member that follows. The section must be spelled exactly as in the document
        // and must not be empty, or the result is no valid JSON.
        document.insert(document.find(section) + section.size(), "\"VotesAfterEntry\": 3, ");
        return document;
    }
    static std::string remainingText()
    {
        const auto label = std::dynamic_pointer_cast<NodeTextLabel>(
            ContestTimeToVoteScreen::screen()->nodeNamed("ContestsRemaining", false, nullptr));
        return label ? label->getText() : "<missing>";
    }
};

TEST_F(ContestTimeToVoteScreenTest, ANegativeCountTakesTheConfiguredVotesAndZeroStaysZero)
{
    // Just the negative count falls back to the configured 3. Zero is a real value and must not be
    // taken for "not given".
    for (const auto& [count, shownText] : {std::pair<int, const char*>{-1, "Votes Remaining: 3"},
                                           {0, "Votes Remaining: 0"},
                                           {2, "Votes Remaining: 2"}}) {
        ContestTimeToVoteScreen::showWithVotesRemaining(count);
        frames(3);
        ASSERT_TRUE(shown("ContestTimeToVoteScreen")) << count;
        EXPECT_EQ(remainingText(), shownText) << count;
        ContestTimeToVoteScreen::screen()->hide();
        frames(2);
    }
    // The screen reports the back button as not handled.
    EXPECT_FALSE(activity(ContestTimeToVoteScreen::screen(), "backButtonTapped"));
}

// Uses the base fixture, which adds no "VotesAfterEntry", so -1 has nothing to fall back on and
// must end at 0 rather than stay negative.
TEST_F(ContestVotingScreenTest, WithoutConfiguredVotesANegativeCountShowsZero)
{
    ContestTimeToVoteScreen::showWithVotesRemaining(-1);
    frames(3);
    EXPECT_EQ(ContestTimeToVoteScreen::screen()->votesRemaining, 0);
}

TEST_F(ContestVotingScreenTest, VoteNowHidesTheScreenAndHandsTheServersBallotOn)
{
    ContestTimeToVoteScreen::showWithVotesRemaining(1);
    frames(3);
    ASSERT_TRUE(activity(ContestTimeToVoteScreen::screen(), "voteNowButtonTapped"));
    // Read before the queue runs, while the ballot is still being fetched. Both spinners must be
    // gone once the answer is in and the screens have settled.
    EXPECT_EQ(spinnerCount(), 2);
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_FALSE(shown("ContestTimeToVoteScreen"));
    EXPECT_TRUE(shown("ContestVoteLoadingScreen"));
    ASSERT_TRUE(ContestVoteLoadingScreen::screen()->ballot);
}

}  // namespace contest_voting_test
