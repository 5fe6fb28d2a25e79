// The ballot against the loopback game server (its judging contest and entries) and its checks
// of a reply, one row per check; the vote loading screen over its bundled layout.

#include "ContestHubKit.h"

#include "../Crates/LoggedLines.h"
#include "Contests/ContestVoteLoadingScreen.h"
#include "Contests/ContestsLinks.h"
#include "Contests/KaloBallot.h"
#include "Contests/KaloContest.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"

namespace ballot_test {

using namespace contest_hub_kit;

// The key joins the topic and the number given to putContest in SetUp with a hyphen, "Chrome" and
// "1766361600". If either is changed there, this has to change too, or the hand-built ballots no
// longer find their contest.
constexpr const char* kJudged = "Chrome-1766361600";

// Returns text, not an object, because an entry's "Body" is JSON written inside JSON and the
// ballot parses it a second time. Tests that need a damaged body parse this text back and change
// one field.
std::string body(const std::string& name, const std::string& user)
{
    return json{{"design", {{"T", "KaloGun"}, {"K", "DemoPistol"}, {"N", name}, {"M", json::array()}}},
                {"userHandle", "Handle " + user},
                {"user", user}}
        .dump();
}

// Four is the count a ballot accepts. The entries differ in design name and user, "U1" to "U4", so
// a test can tell which were read and in what order.
json fourEntries()
{
    json entries = json::array();
    for (int i = 1; i <= 4; ++i)
        entries.push_back(json{{"Body", body("Design " + std::to_string(i), "U" + std::to_string(i))}, {"extra", i}});
    return entries;
}

class BallotTest : public ContestHubScene {
protected:
    void SetUp() override
    {
        ContestHubScene::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be asked
        // about here before the scene is used.
        if (HasFatalFailure())
            return;
        // A ballot looks up its contest among the device's rows, so without this row each reply
        // for the judged contest would fail as a contest the device does not have.
        putContest("Chrome", "1766361600", "judging", -3600.0, 1);
    }
    void TearDown() override
    {
        // The links are shared by the whole program, and a derived fixture stores lambdas in them
        // that capture itself. They are emptied here so that none outlives its fixture or reaches
        // the next test.
        contestsLinks() = ContestsLinks();
        ContestHubScene::TearDown();
    }

    struct Outcome {
        std::shared_ptr<KaloBallot> ballot;
        bool failed = false;
        std::string message;
    };
    Outcome requestBallot()
    {
        Outcome outcome;
        // Both callbacks write into the local outcome by reference, so they have to run before
        // this method returns; that is why it waits for idle first.
        KaloBallot::getBallotWithSuccess([&](std::shared_ptr<KaloBallot> ballot) { outcome.ballot = std::move(ballot); },
                                         [&](const json&, const std::string& message) {
                                             outcome.failed = true;
                                             outcome.message = message;
                                         });
        // Checked before the wait, while the request is still under way: one spinner now, none
        // once the reply has been dealt with.
        EXPECT_EQ(spinnerCount(), 1);
        EXPECT_TRUE(waitUntilIdle());
        EXPECT_EQ(spinnerCount(), 0);
        return outcome;
    }
    struct VoteOutcome {
        bool succeeded = false;
        std::string message;
    };
    // The message stays empty on success, so a case can compare both fields whichever way the vote
    // goes.
    VoteOutcome sendVote(const KaloBallot& ballot, const std::vector<int>& votes)
    {
        VoteOutcome outcome;
        ballot.vote(votes, [&](const json&) { outcome.succeeded = true; },
                    [&](const json&, const std::string& message) { outcome.message = message; });
        EXPECT_TRUE(waitUntilIdle());
        return outcome;
    }
};

TEST_F(BallotTest, TheServersBallotIsReadInEntryOrderAndTakesOneVote)
{
    const Outcome got = requestBallot();
    ASSERT_TRUE(got.ballot) << got.message;
    const KaloBallot& ballot = *got.ballot;
    EXPECT_TRUE(ballot.valid);
    EXPECT_EQ(ballot.contest->contestKey, kJudged);
    // The order matters beyond display, since a vote names its entries by position only.
    EXPECT_EQ(ballot.userHandles, (std::vector<std::string>{"Eden", "Finn", "Gale", "Hale"}));
    ASSERT_EQ(ballot.designs.size(), 4u);
    EXPECT_EQ(ballot.designs[0]->itemKey, "DemoPistol");
    EXPECT_EQ(ballot.users.size(), 4u);
    EXPECT_EQ(zptest::easyPopupTitle(), "");
    EXPECT_EQ(sent("GetBallot").size(), 1u);

    struct Case {
        const char* name;
        std::vector<int> votes;
        bool succeeds;
        const char* message;
    };
    // Position i holds the medal for entry i, and 0 means none: {2, 0, 3, 1} gives entry 0 medal
    // 2, entry 1 nothing, entry 2 medal 3 and entry 3 medal 1. The rows share one ballot and
    // depend on their order. The two refused votes leave it usable, the ranking uses it up, and
    // the last row, a proper ranking in itself, is then turned down.
    const Case cases[] = {
        {"two gold medals", {1, 1, 2, 0}, false, "Error: A vote gives each of the three medals to one entry"},
        {"three entries", {1, 2, 3}, false, "Error: A vote gives each of the three medals to one entry"},
        {"a ranking", {2, 0, 3, 1}, true, ""},
        {"a second vote", {1, 2, 3, 0}, false, "Error: This ballot was already voted on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VoteOutcome outcome = sendVote(ballot, c.votes);
        EXPECT_EQ(outcome.succeeded, c.succeeds);
        EXPECT_EQ(outcome.message, c.message);
    }
    // The entries went back exactly as they came.
    const std::vector<json> votes = sent("Vote");
    // Stops the test here if no vote was sent, because back() on an empty vector is undefined.
    ASSERT_FALSE(votes.empty());
    EXPECT_EQ(votes.back()["entries"], ballot.entries);
    EXPECT_EQ(votes.back()["contest"], kJudged);
}

TEST_F(BallotTest, AVoteNeedsABallotTheServerIssuedForThatContest)
{
    // Built on the device from well-formed entries, so it passes the constructor's checks, and the
    // refusal can only come when the vote is sent.
    KaloBallot forged(json{{"contest", kJudged}, {"entries", fourEntries()}});
    ASSERT_TRUE(forged.valid);
    EXPECT_EQ(sendVote(forged, {1, 2, 3, 0}).message, "Error: No such ballot");
    // The row is needed for the ballot to find its contest at all; its state is "viewing", not
    // "judging".
    put("KaloActiveContests", {{"key", "DesertCamo-1765152000"}, {"topicKey", "DesertCamo"}, {"state", "viewing"}});
    KaloBallot judged(json{{"contest", "DesertCamo-1765152000"}, {"entries", fourEntries()}});
    EXPECT_EQ(sendVote(judged, {1, 2, 3, 0}).message, "Error: That contest is not being judged");
}

TEST_F(BallotTest, EachCheckOfTheReplyHasItsAlert)
{
    // Replaces the second entry and leaves the first good. Reading stops at the bad one, so one
    // entry is kept although the third and fourth are good too.
    const auto withEntry = [](json entry) {
        json entries = fourEntries();
        entries[1] = std::move(entry);
        return json{{"contest", kJudged}, {"entries", entries}};
    };
    const auto withBody = [&](json bodyValue) { return withEntry(json{{"Body", bodyValue.dump()}}); };
    // Each damaged body starts complete and has a single field removed or changed, so no other
    // check can be the one that fails.
    json noUser = json::parse(body("X", "U9"));
    noUser.erase("user");
    json noHandle = json::parse(body("X", "U9"));
    noHandle.erase("userHandle");
    json numberUser = json::parse(body("X", "U9"));
    numberUser["user"] = 7;
    json badDesign = json::parse(body("X", "U9"));
    // An empty object still counts as a present design, so this gets past the missing-design check
    // and fails when the item is made.
    badDesign["design"] = json::object();
    json fiveEntries = fourEntries();
    fiveEntries.push_back(fiveEntries[0]);

    struct Case {
        const char* name;
        json reply;
        const char* alert;
        // How many entries had been read when the check failed: 0 for faults of the reply as a
        // whole, 1 for faults in the second entry.
        std::size_t kept;
    };
    // The alerts are compared as whole lines, spelling included. Keys are case-sensitive, which is
    // why an entry with "body" in small letters counts as having no body.
    const Case cases[] = {
        {"no contest", json{{"entries", fourEntries()}}, "Ballot attempted to initialize with bad Serverdata", 0},
        {"contest not text", json{{"contest", 5}, {"entries", fourEntries()}},
         "Ballot attempted to initialize with bad Serverdata", 0},
        {"contest not on the device", json{{"contest", "Gone-1"}, {"entries", fourEntries()}},
         "Non existant contest came down on ballot key", 0},
        {"five entries", json{{"contest", kJudged}, {"entries", fiveEntries}}, "Incorrect entry count on ballot", 0},
        {"entries a text", json{{"contest", kJudged}, {"entries", "four"}}, "Incorrect entry count on ballot", 0},
        {"no body", withEntry(json{{"body", "x"}}), "Body not present in entry?", 1},
        {"body not text", withEntry(json{{"Body", json::object()}}), "Body not present in entry?", 1},
        {"body not JSON", withEntry(json{{"Body", "{not json"}}), "Failed to inflate body for entry", 1},
        {"no design", withBody(json{{"user", "U9"}, {"userHandle", "H"}}),
         "Failed to find design in inflate body for entry", 1},
        {"design not an item", withBody(badDesign), "Faied to create ZPItem from contest design", 1},
        {"no handle", withBody(noHandle), "Faied to create user name from contest design", 1},
        {"no user", withBody(noUser), "Faied to create user void* from contest design", 1},
        {"user not text", withBody(numberUser), "Faied to create user void* from contest design", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KaloBallot> ballot;
        // The checks run in the constructor, so the ballot is built inside the captured call; the
        // pointer is declared outside so that the ballot can still be examined afterwards.
        const std::vector<std::string> lines =
            zptest::rewards::loggedLines([&] { ballot = std::make_unique<KaloBallot>(c.reply); });
        EXPECT_FALSE(ballot->valid);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.alert), lines.end());
        // Designs and users grow together: an entry that lacks only its user adds no design
        // either, so the lists never get out of step.
        EXPECT_EQ(ballot->designs.size(), c.kept);
        EXPECT_EQ(ballot->users.size(), c.kept);
    }
}

TEST_F(BallotTest, EntriesGivenAsAnObjectAreTakenInKeyOrder)
{
    // A json object keeps its keys sorted, so the insertion order d, a, c, b is read back as a, b,
    // c, d, which gives U1 to U4.
    json entries = json::object();
    entries["d"] = json{{"Body", body("Four", "U4")}};
    entries["a"] = json{{"Body", body("One", "U1")}};
    entries["c"] = json{{"Body", body("Three", "U3")}};
    entries["b"] = json{{"Body", body("Two", "U2")}};
    const KaloBallot ballot(json{{"contest", kJudged}, {"entries", entries}});
    EXPECT_TRUE(ballot.valid);
    EXPECT_EQ(ballot.users, (std::vector<std::string>{"U1", "U2", "U3", "U4"}));
}

TEST_F(BallotTest, AFailedCommandShowsBallotNotAvailableWithTheServersText)
{
    // Nothing answers at the command endpoint.
    ZPZephrinObjectConfig::setCommandEndpointOverride("http://127.0.0.1:9/");
    const Outcome got = requestBallot();
    EXPECT_FALSE(got.ballot);
    EXPECT_TRUE(got.failed);
    // The wording depends on how the connection fails, so the test asks only for some text and
    // then for the same text in the popup.
    EXPECT_FALSE(got.message.empty());
    frames(2);
    EXPECT_EQ(zptest::easyPopupTitle(), "BALLOT NOT AVAILABLE");
    EXPECT_EQ(popupMessage(), got.message);
}

// The server hands out an entry whose design names no item.
class CorruptBallotTest : public BallotTest {
protected:
    void addServerContent(const std::string& folder) override
    {
        json content = json::parse(zptest::readFile(folder + "/contests.json"));
        // The same damage as the "design not an item" row above, but this time it arrives through
        // a real request.
        content["judgingEntries"][1]["design"] = json::object();
        zptest::writeFile(folder + "/contests.json", content.dump(1));
    }
};

TEST_F(CorruptBallotTest, ACorruptReplyFailsWithItsMessageAndNoPopup)
{
    // The command itself succeeds here and only its content is bad. The caller gets a general
    // message instead of the logged alert, and no popup opens as it does for a failed command.
    const Outcome got = requestBallot();
    EXPECT_FALSE(got.ballot);
    EXPECT_EQ(got.message, "A corrupt response was received from the server. Try again soon.");
    EXPECT_EQ(zptest::easyPopupTitle(), "");
}

class NothingToJudgeTest : public BallotTest {
protected:
    void addServerContent(const std::string& folder) override
    {
        json content = json::parse(zptest::readFile(folder + "/contests.json"));
        // Leaves the server with nothing to judge, while SetUp still puts a judging contest on the
        // device; the outcome therefore follows the server's reply, not the local row.
        for (json& contest : content["tables"]["KaloActiveContests"])
            if (contest["state"] == "judging")
                contest["state"] = "viewing";
        zptest::writeFile(folder + "/contests.json", content.dump(1));
    }
};

TEST_F(NothingToJudgeTest, AnEmptyReplyMeansNoContestToJudgeAndShowsNoPopup)
{
    const Outcome got = requestBallot();
    EXPECT_FALSE(got.ballot);
    EXPECT_EQ(got.message, "No contests are available to judge right now.");
    EXPECT_EQ(zptest::easyPopupTitle(), "");
}

struct VotingStandIn : ZPScreen {
    VotingStandIn() { screenLayer = 15.0f; }
};

class VoteLoadingScreenTest : public BallotTest {
protected:
    void SetUp() override
    {
        BallotTest::SetUp();
        if (HasFatalFailure())
            return;
        // The link below returns a raw pointer, so the fixture keeps its own reference to the
        // screen for as long as the test runs.
        voting = std::make_shared<VotingStandIn>();
        voting->name = "ContestVotingScreen";
        screens->registerScreen(voting, "ContestVotingScreen");
        contestsLinks().setVotingBallot = [this](const std::shared_ptr<KaloBallot>& ballot) { handed.push_back(ballot); };
        contestsLinks().votingScreen = [this] { return voting.get(); };
        // A second contest, so that a later ballot can be told from the first by its title.
        putContest("Arctic", "4100000000", "judging", -3600.0, 2);
    }
    std::shared_ptr<KaloBallot> ballotFor(const std::string& contest)
    {
        return std::make_shared<KaloBallot>(json{{"contest", contest}, {"entries", fourEntries()}});
    }

    std::shared_ptr<VotingStandIn> voting;
    std::vector<std::shared_ptr<KaloBallot>> handed;
};

TEST_F(VoteLoadingScreenTest, TheContestShowsForFiveSecondsOverTheVotingScreenThenTheInstructions)
{
    const auto ballot = ballotFor(kJudged);
    ContestVoteLoadingScreen* loading = ContestVoteLoadingScreen::showWithBallot(ballot);
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::LayDown);
    // Compares pointers: the voting screen is given this very ballot, and already at the call,
    // before the wait starts.
    EXPECT_EQ(handed, (std::vector<std::shared_ptr<KaloBallot>>{ballot}));
    settle();
    EXPECT_TRUE(shown("ContestVoteLoadingScreen"));
    EXPECT_TRUE(shown("ContestVotingScreen"));
    EXPECT_EQ(text(loading, "ContestTitle"), "Chrome title");
    EXPECT_EQ(text(loading, "CriteriaText"), "Chrome description");

    // The two runs lie on either side of the five-second limit: after 4.5 seconds there is no text
    // yet, and one more second brings the total to at least 5.5.
    run(4.5);
    EXPECT_EQ(fadingText(), "");
    run(1.0);
    EXPECT_EQ(fadingText(), "Drag each medal to a gun to complete your vote!");
    settle();
    EXPECT_FALSE(shown("ContestVoteLoadingScreen"));
    EXPECT_TRUE(shown("ContestVotingScreen"));

    // Another ballot shows its contest and waits again.
    voting->hide();
    settle();
    // The popup's node is shared and would still hold the first ballot's instructions, which would
    // spoil the check for empty text below.
    ZPFadingTextPopup::node.reset();
    ContestVoteLoadingScreen::showWithBallot(ballotFor("Arctic-4100000000"));
    settle();
    EXPECT_EQ(text(loading, "ContestTitle"), "Arctic title");
    // The pointer from the first call is still in use: the same screen object is shown again, and
    // showing it has to put the phase back to 0.
    EXPECT_EQ(loading->phase, 0);
    EXPECT_EQ(fadingText(), "");
}

TEST_F(VoteLoadingScreenTest, TheWaitEndsStrictlyAfterFiveSecondsAndTheInstructionsComeOneStepLater)
{
    ContestVoteLoadingScreen* loading = ContestVoteLoadingScreen::showWithBallot(ballotFor(kJudged));
    settle();
    // Settling has already advanced the clock, so it is set back to make the following steps
    // exact.
    loading->elapsedSeconds = 0.0f;
    loading->advanceByTime(5.0f);
    EXPECT_EQ(loading->phase, 0);
    loading->advanceByTime(0.001f);
    EXPECT_EQ(loading->phase, 1);
    EXPECT_EQ(fadingText(), "");
    // A step of no length is enough to go from phase 1 to 2, so the instructions depend on another
    // call and not on more time passing.
    loading->advanceByTime(0.0f);
    EXPECT_EQ(loading->phase, 2);
    EXPECT_EQ(fadingText(), "Drag each medal to a gun to complete your vote!");
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp);
}

}  // namespace ballot_test
