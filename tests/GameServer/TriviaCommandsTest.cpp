// The event trivia game's two commands on the game server with its real player store: a game
// only while an event runs and the wait is over, its right answers hidden with the run's factor
// and addend (the game's own decoding finds them again), and the grade taken from the game the
// server issued, once, with the crate of the tier reached.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameServerLogic.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "Season/TriviaScreen.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace trivia_commands_test {

using json = nlohmann::json;
using zpgameserver::GameServerLogic;
using zpgameserver::ReplyPhrases;
using zpgameserver::ServerReply;
using zpgameserver::ServerRequest;

const char* const kPlayer = "7121A000000000000000000000000001";
const char* const kSecret = "c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3";

double nowMs()
{
    using namespace std::chrono;
    // Milliseconds since the epoch, the unit in which the event's start and end dates are written
    // below.
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// The shipped content with one test event (its trivia settings given) in place of any event
// rows, three tier crates, and four questions in place of the demo's.
json contentWith(const json& trivia, double startMs, double endMs)
{
    json content = GameServerLogic::loadContent(zptest::gameServerContentDir());
    // The "games" member is JSON text inside the row and not a nested object, hence the dump. The
    // dates come from the caller, so a test can place the event in the past, the present or the
    // future.
    json event = {{"key", "TriviaTestEvent"}, {"name", "Trivia test"}, {"dateModified", 5}, {"isActive", "1"},
                  {"productTarget", "128"}, {"currencyName", "Tokens"}, {"startDate", startMs}, {"endDate", endMs},
                  {"games", json{{"Trivia", trivia}}.dump()}};
    // The whole table is replaced, so no shipped event can run beside the test's own. The crates
    // below are added to the shipped ones instead.
    content["tables"]["KaloEvent"] = json::array({event});
    for (const char* crate : {"TriviaCrate1", "TriviaCrate2", "TriviaCrate3"})
        content["tables"]["KaloCrate"].push_back({{"key", crate}, {"name", crate}, {"dateModified", 5}, {"isActive", "1"},
                                                  {"productTarget", "128"}});
    // A game takes 4 of these 5 questions, so the last shows that the length is kept. The right
    // positions are 2, 0, 3 and 1. The second question has a picture and the fourth a character
    // outside ASCII, because the decoding takes both prompt and picture as input.
    content["trivia"] = json::parse(R"({"questionsPerGame": 4, "questions": [
        {"prompt": "ONE?", "answers": ["a", "b", "c"], "correct": 2},
        {"prompt": "TWO?", "promptImage": "KaloGun+M4", "answers": ["KaloGun+M4", "KaloGun+MP5"], "correct": 0},
        {"prompt": "THREE?", "answers": ["x", "y", "z", "w"], "correct": 3},
        {"prompt": "FOUR \u00e9?", "answers": ["p", "q"], "correct": 1},
        {"prompt": "FIVE (past the game's length)?", "answers": ["m", "n"], "correct": 0}]})");
    return content;
}

json defaultTrivia()
{
    // A wait of 0 lets a test play games back to back. The reward without an ImageKey is passed
    // over when tiers are counted, so thresholds 0, 2 and 4 lead to TriviaCrate1, TriviaCrate2 and
    // TriviaCrate3.
    return json::parse(R"({"WaitMinutes": 0, "Thresholds": [0, 2, 4],
        "Rewards": [{"ImageKey": "TriviaCrate1"}, {"NoKey": 1}, {"ImageKey": "TriviaCrate2"}, {"ImageKey": "TriviaCrate3"}],
        "GameTime": 45})");
}

ServerRequest signedBatch(const json& commands)
{
    json body = {{"commands", commands}, {"userID", kPlayer}};
    // The same string is signed and sent, since a checksum holds for one exact text.
    const std::string text = body.dump();
    return ServerRequest{text, {{"checksum", GameServerLogic::checksum(text, kSecret)}}};
}

class TriviaCommandsTest : public testing::Test {
protected:
    // Builds a server on the given content with an empty player store and registers the player. It
    // may be called again within a test, which replaces the earlier server and its games.
    void start(const json& content)
    {
        logic = std::make_unique<GameServerLogic>(phrases, content,
                                                  zptest::freshFolder("trivia-commands") + "/" +
                                                      zpgameserver::PlayerStore::kFileName);
        json registration = json::parse(R"({"commands":[{"command":"RegisterUser","index":0}],"platform":"linux"})");
        registration["commands"][0]["UserID"] = kPlayer;
        registration["commands"][0]["SharedSecret"] = kSecret;
        const std::string text = registration.dump();
        ASSERT_EQ(logic->handle(ServerRequest{text, {{"checksum", GameServerLogic::checksum(text, kSecret)}}}).status,
                  200);
    }

    // The client commands of one command sent alone.
    json send(const std::string& name, const json& members = json::object())
    {
        // The members are copied before the name and index are set. A null json turns into an
        // object at the first assignment, so passing json() sends a command with no members of its
        // own.
        json command = members;
        command["command"] = name;
        command["index"] = 0;
        const ServerReply reply = logic->handle(signedBatch(json::array({command})));
        EXPECT_EQ(reply.status, 200);
        // Parsing without exceptions gives a discarded value for a bad body, which is not an
        // object and so becomes an empty command list.
        const json parsed = json::parse(reply.body, nullptr, false);
        return parsed.is_object() ? parsed.value("commands", json::array()) : json::array();
    }

    // The pointer leads into the list passed in, so the caller has to keep that list alive while
    // using it. The result is null when no command has the name.
    static const json* named(const json& commands, const std::string& name)
    {
        for (const json& command : commands)
            if (command.value("command", "") == name)
                return &command;
        return nullptr;
    }

    // "ok <response>" or "failed <error>" of the command's answer.
    static std::string answer(const json& commands)
    {
        const json* answered = named(commands, "RespondToIndex");
        // A list without a RespondToIndex is read as a success.
        if (!answered)
            return "ok";
        if (answered->value("failed", false))
            return "failed " + answered->value("error", "");
        return "ok";
    }

    static json response(const json& commands)
    {
        const json* answered = named(commands, "RespondToIndex");
        // Gives a null json when there is no answer or the answer has no response, so callers
        // check the type before reading it.
        return answered ? answered->value("response", json()) : json();
    }

    // The right positions of a game, decoded as the game decodes them.
    std::vector<int> decoded(const json& questions) const
    {
        std::vector<int> right;
        // The factor and addend belong to the running server, so a game can be decoded only with
        // the secrets of the logic that issued it.
        for (const json& question : questions)
            right.push_back(TriviaScreen::decodeCorrectIndex(
                question["correctIndex"].get<int>(), question["prompt"].get<std::string>(),
                question.value("promptImage", std::string()), logic->secrets().triviaAnswerFactor,
                logic->secrets().triviaAnswerAddend));
        return right;
    }

    // Kept for the whole test, so servers started one after another use the same phrases.
    ReplyPhrases phrases = ReplyPhrases::random();
    std::unique_ptr<GameServerLogic> logic;
};

TEST_F(TriviaCommandsTest, AGameHidesItsRightAnswersSoOnlyTheSharedRuleFindsThem)
{
    // The event began an hour ago and ends in a day, which keeps it running for the length of the
    // test.
    start(contentWith(defaultTrivia(), nowMs() - 3600e3, nowMs() + 86400e3));
    const json commands = send("GetTrivia", json());
    ASSERT_EQ(answer(commands), "ok") << commands.dump();
    const json questions = response(commands);
    ASSERT_TRUE(questions.is_array());
    ASSERT_EQ(questions.size(), 4u) << "the game's length, not the whole catalogue";
    EXPECT_EQ(questions[0]["prompt"], "ONE?");
    EXPECT_FALSE(questions[0].contains("promptImage"));
    EXPECT_EQ(questions[1]["promptImage"], "KaloGun+M4");
    EXPECT_EQ(questions[1]["answers"], json::parse(R"(["KaloGun+M4", "KaloGun+MP5"])"));
    // The plain position from the catalogue must not be sent along with the hidden one.
    EXPECT_FALSE(questions[0].contains("correct"));
    // Decoding has to give back the catalogue's positions in question order, which covers
    // questions with and without a picture.
    EXPECT_EQ(decoded(questions), (std::vector<int>{2, 0, 3, 1}));
    // The addend alone moves every index off its plain value.
    for (const json& question : questions)
        EXPECT_GE(question["correctIndex"].get<int>(), logic->secrets().triviaAnswerAddend);
}

TEST_F(TriviaCommandsTest, TheServerGradesFromItsOwnGameAndGrantsTheTiersCrate)
{
    start(contentWith(defaultTrivia(), nowMs() - 3600e3, nowMs() + 86400e3));
    // Right positions 2, 0, 3, 1; thresholds 0, 2, 4 over the rewards that name a picture.
    struct Case {
        const char* name;
        json answers;
        const char* crate;
    };
    // The count of right answers ends at the first wrong one. For [2, 1, 3, 1] it stops at 1,
    // although the last two are right, and 1 lies below the threshold of 2, so the crate is
    // TriviaCrate1. Two right reach the second tier and four the third.
    const std::vector<Case> cases = {
        {"none right", json::array(), "TriviaCrate1"},
        {"one right", json::parse("[2]"), "TriviaCrate1"},
        {"two right", json::parse("[2, 0]"), "TriviaCrate2"},
        {"a wrong second answer stops the count", json::parse("[2, 1, 3, 1]"), "TriviaCrate1"},
        {"all four", json::parse("[2, 0, 3, 1]"), "TriviaCrate3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a game of its own, because grading uses a game up. The wait of 0 allows
        // the next one at once.
        ASSERT_EQ(answer(send("GetTrivia", json())), "ok");
        const double before = nowMs();
        const json commands = send("SubmitTrivia", {{"answers", c.answers}});
        ASSERT_EQ(answer(commands), "ok") << commands.dump();
        const json* reward = named(commands, "GotReward");
        ASSERT_TRUE(reward) << commands.dump();
        EXPECT_EQ((*reward)["crate"], c.crate);
        const json* user = named(commands, "SetUserData");
        ASSERT_TRUE(user);
        // The date is in milliseconds and may lie up to one second before the time noted ahead of
        // the request.
        EXPECT_GE((*user)["lastTriviaDate"].get<double>(), before - 1000.0);
        // Once only: the same game cannot be graded again.
        EXPECT_EQ(answer(send("SubmitTrivia", {{"answers", c.answers}})),
                  "failed Error: This trivia game was submitted already");
    }
}

TEST_F(TriviaCommandsTest, RefusalsChangeNothing)
{
    json trivia = defaultTrivia();
    // A real wait is needed here, so that the refusal after grading can be seen.
    trivia["WaitMinutes"] = 30;
    start(contentWith(trivia, nowMs() - 3600e3, nowMs() + 86400e3));
    // Sent before a game was asked for, so there is nothing to grade even though the list is well
    // formed.
    EXPECT_EQ(answer(send("SubmitTrivia", {{"answers", json::array()}})), "failed Error: No trivia game was issued");
    ASSERT_EQ(answer(send("GetTrivia", json())), "ok");
    struct Refused {
        json members;
        const char* error;
    };
    // Five answers exceed the game's four questions. The other cases are a text in place of the
    // list, no list at all, and a list with a text among its numbers. Each goes to the same issued
    // game, which has to survive them.
    for (const Refused& r : std::vector<Refused>{
             {{{"answers", json::parse("[2, 0, 3, 1, 0]")}}, "failed Error: More answers than questions"},
             {{{"answers", "2"}}, "failed Error: Malformed request"},
             {json::object(), "failed Error: Malformed request"},
             {{{"answers", json::parse(R"([2, "0"])")}}, "failed Error: Malformed request"}}) {
        SCOPED_TRACE(r.members.dump());
        EXPECT_EQ(answer(send("SubmitTrivia", r.members)), r.error);
    }
    // None of those used the game up; grading it starts the thirty-minute wait.
    const json graded = send("SubmitTrivia", {{"answers", json::parse("[2, 0, 3]")}});
    ASSERT_EQ(answer(graded), "ok");
    EXPECT_EQ((*named(graded, "GotReward"))["crate"], "TriviaCrate2");
    EXPECT_EQ(answer(send("GetTrivia", json())), "failed Error: Trivia is not ready yet");
    // The record the game reads at start-up carries the date.
    const json startup = send("GetUserData");
    const json* user = named(startup, "SetUserData");
    ASSERT_TRUE(user);
    // The date must be the very one sent with the grade, which shows that it was stored and not
    // made anew at start-up.
    EXPECT_EQ((*user)["lastTriviaDate"], (*named(graded, "SetUserData"))["lastTriviaDate"]);
}

TEST_F(TriviaCommandsTest, NoGameWithoutExactlyOneRunningEvent)
{
    struct Case {
        const char* name;
        double start;
        double end;
    };
    const double now = nowMs();
    // One event ended an hour ago and the other begins in an hour, so the two cases lie on either
    // side of the running time. Each starts a server of its own.
    for (const Case& c : {Case{"ended", now - 7200e3, now - 3600e3}, Case{"not begun", now + 3600e3, now + 7200e3}}) {
        SCOPED_TRACE(c.name);
        start(contentWith(defaultTrivia(), c.start, c.end));
        EXPECT_EQ(answer(send("GetTrivia", json())), "failed Error: No event is running");
    }
    json two = contentWith(defaultTrivia(), now - 3600e3, now + 3600e3);
    // The copy keeps the dates and trivia settings and changes just the key, so both events run at
    // the same time. The server then refuses as if none were running.
    json second = two["tables"]["KaloEvent"][0];
    second["key"] = "OtherEvent";
    two["tables"]["KaloEvent"].push_back(second);
    start(two);
    EXPECT_EQ(answer(send("GetTrivia", json())), "failed Error: No event is running");
}

}  // namespace trivia_commands_test
