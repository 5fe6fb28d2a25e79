/*
 * Drives the product command queue against a local game server and checks both ends: the request
 * bodies the server received and the answers the commands' callbacks got. Most tests set the
 * server's behaviour through switches, queue commands, wait until the queue is idle and then
 * compare. Server, queue, clock and recorded message boxes come from the shared fixture, while
 * users, environment data and the server time live in shared managers. Body counts are therefore
 * taken relative to a starting value, and several tests end with an ordinary batch to show that
 * the queue still works.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "Product/ZPProductUserManager.h"
#include "CommandQueueTestKit.h"
#include "Networking/ZPHTTPSessionManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"

namespace command_queue_test {

using namespace command_queue_kit;
using ZPProductCommandQueueConstants::failedValidationMessage;
using ZPProductCommandQueueConstants::serverErrorMessage;

using CommandQueueTest = QueueWithGameServer;

// The body each kind of batch sends, compared byte for byte with what the server received.
TEST_F(CommandQueueTest, TheEnvelopeCarriesIdentityAndTableTimesOnlyWhenItShould)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    // The two rows carry different times in different tables, so the checks at the end can tell
    // which tables an envelope covered: KaloOwnedCards with time 5 must appear in a full refresh
    // and be absent from the ordinary table times.
    ASSERT_TRUE(store->setRowValue(json::parse(R"({"key": "c1", "dateModified": 5, "card": "A"})"), "KaloOwnedCards"));
    ASSERT_TRUE(
        store->setRowValue(json::parse(R"({"key": "default", "dateModified": 7, "configData": "{}"})"), "KaloConfig"));
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    // The server refuses these requests; only what it received matters here.
    ZPHTTPSessionManager::setChecksumKeyProvider([](const std::string&) { return std::string("k"); });

    // One batch and the envelope expected for it. `entries` is the expected command list, and
    // `tableTimes` says which times go along: none, the non-user tables plus the user's own times,
    // or every table. SyncAllTableTimes selects the last kind and is never itself listed as an
    // entry, so a batch holding nothing else sends an empty list.
    struct Case {
        const char* name;
        bool withUser;
        std::vector<std::pair<const char*, const char*>> commands;  // name, parameters
        const char* entries;
        enum { None, NonUser, All } tableTimes;
    };
    const std::vector<Case> cases = {
        {"no user yet",
         false,
         {{"SubmitSessionStats", "null"}},
         R"([{"command":"SubmitSessionStats","index":0}])",
         Case::None},
        {"a refresh without a user", false, {{"SyncAllTableTimes", "null"}}, "[]", Case::All},
        {"a registration",
         true,
         {{"RegisterUser", R"({"UserID":"U2","SharedSecret":"S2"})"}},
         R"([{"SharedSecret":"S2","UserID":"U2","command":"RegisterUser","index":0}])",
         Case::None},
        {"the start-up batch",
         true,
         {{"GetTopEntries", R"({"chart":0})"},
          {"GetGlobalCardCountAndPrice", "null"},
          {"SubmitSessionStats", "null"},
          {"GetUserData", "null"},
          {"SyncAllTableTimes", "null"}},
         R"([{"chart":0,"command":"GetTopEntries","index":0},{"command":"GetGlobalCardCountAndPrice","index":1},
             {"command":"SubmitSessionStats","index":2},{"command":"GetUserData","index":3}])",
         Case::All},
        {"parameters overwrite index and command",
         true,
         {{"SubmitSessionStats", "null"}, {"Echo", R"({"index":9,"command":"Other","n":1})"}},
         R"([{"command":"SubmitSessionStats","index":0},{"command":"Other","index":9,"n":1}])",
         Case::NonUser},
    };
    // The order of the cases matters. The first withUser case signs in U1, who stays signed in for
    // the rest, so cases that need no user must come before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withUser && !identity->currentUser)
            identity->switchToUser(std::make_shared<ZPUserObject>("U1", "S1"));
        Answers answers;
        std::vector<std::shared_ptr<ZPServerCommandObject>> commands;
        for (const auto& [name, parameters] : c.commands)
            commands.push_back(answers.command(name, json::parse(parameters)));
        const std::size_t before = bodies().size();
        send(commands);
        ASSERT_EQ(bodies().size(), before + 1);

        // Parsing and dumping evens out the whitespace of the literals, such as the line break in
        // the start-up entries, so the byte comparison depends on content and number form. That is
        // why device is written 0.0: a plain 0 would be dumped as an integer and not match.
        json expected =
            json::parse(R"({"debugUser": false, "device": 0.0, "platform": "apple", "splitTest": "default"})");
        expected["versionMajor"] = ZPPlatform::getMajorVersion();
        expected["versionMinor"] = ZPPlatform::getMinorVersion();
        expected["commands"] = json::parse(c.entries);
        // A registration is sent while U1 is signed in, yet its envelope names no user and carries
        // no times. For a full refresh with a user, the tableTimes set here are replaced just
        // below by those of all tables, while userID and userTableTimes stay.
        if (c.tableTimes == Case::NonUser || (c.withUser && c.tableTimes == Case::All)) {
            expected["userID"] = "U1";
            expected["tableTimes"] = store->getNonUserTableUpdateTimes()["tableTimes"];
            expected["userTableTimes"] = store->getUserTableUpdateTimes();
        }
        if (c.tableTimes == Case::All)
            expected["tableTimes"] = store->getAllTableUpdateTimes();
        EXPECT_EQ(bodies().back(), expected.dump());
    }
    // "device" is a floating-point zero; the table times really hold the rows' times.
    EXPECT_NE(bodies().front().find(R"("device":0.0,)"), std::string::npos) << bodies().front();
    // Index 1 is the second case, the refresh without a user, and the last body is the ordinary
    // batch with a user. The same row shows up in the first and not in the second.
    EXPECT_EQ(json::parse(bodies()[1])["tableTimes"]["KaloOwnedCards"], 5.0) << bodies()[1];
    EXPECT_FALSE(json::parse(bodies().back())["tableTimes"].contains("KaloOwnedCards"));

    // A stored install date and split test reach the envelope.
    ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue(ZPIdentityManagerConstants::kDeviceInstallDateKey, "1700000000"));
    // The split test is read from persistent environment data, so setting it here is enough to
    // replace the "default" that the earlier envelopes carried.
    ZPEnvironmentManager::sharedManager()->setData(std::string("B"), ZPProductUserManager::kSplitTestKey,
                                                   ZPEnvironmentManagerDataLevel::Persistent);
    Answers answers;
    send({answers.command("SubmitSessionStats")});
    const json sent = json::parse(bodies().back());
    EXPECT_EQ(sent["device"], 1700000000.0);
    EXPECT_TRUE(sent["device"].is_number_float());
    EXPECT_EQ(sent["splitTest"], "B");
    // The provider was installed through a static function and does not belong to this test's
    // objects, so it is cleared before the test ends.
    ZPHTTPSessionManager::setChecksumKeyProvider(nullptr);
}

// The envelope needs the install date as a number, so an unreadable one stops the batch before
// anything is posted. The commands must still be answered and the in-flight mark released, or
// later batches would wait forever.
TEST_F(CommandQueueTest, ACorruptInstallDateFailsTheBatchWithoutSendingAndTheQueueGoesOn)
{
    registerUser();
    ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue(ZPIdentityManagerConstants::kDeviceInstallDateKey, "yesterday"));
    // Counted after registerUser, so whatever the registration sent does not matter to the
    // comparison.
    const std::size_t before = bodies().size();
    Answers first, second;
    queue->addCommand(first.command("SubmitSessionStats"));
    queue->addCommand(second.command("SubmitSessionStats"));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(first.list, std::vector<std::string>{"failure The device install date is unreadable"});
    EXPECT_EQ(second.list, std::vector<std::string>{"failure The device install date is unreadable"});
    EXPECT_EQ(bodies().size(), before);
    EXPECT_FALSE(queue->callInFlight);

    // With a readable date the same queue object sends again, which shows that the failure left no
    // lasting state behind.
    ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue(ZPIdentityManagerConstants::kDeviceInstallDateKey, "1700000000"));
    Answers third;
    send({third.command("SubmitSessionStats")});
    EXPECT_EQ(third.list, std::vector<std::string>{"success null"});
}

// Failure callbacks belong to callers and may throw. The queue has to contain the exception, call
// the handler just once, and go on to answer the remaining commands. The corrupt install date is
// simply a quick way to make both commands fail without the server.
TEST_F(CommandQueueTest, AFailureCallbackThatThrowsNeitherStopsTheOthersNorHoldsTheQueue)
{
    registerUser();
    ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue(ZPIdentityManagerConstants::kDeviceInstallDateKey, "yesterday"));
    int throwingFailures = 0;
    auto throwing = ZPServerCommandObject::createServerCommand(
        "SubmitSessionStats", json(), [](const json&) {},
        [&](const json&, const std::string&) {
            ++throwingFailures;
            throw std::runtime_error("a caller's failure handler broke");
        });
    Answers second;
    queue->addCommand(throwing);
    queue->addCommand(second.command("SubmitSessionStats"));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(throwingFailures, 1);
    EXPECT_EQ(second.list, std::vector<std::string>{"failure The device install date is unreadable"});
    EXPECT_FALSE(queue->callInFlight);

    ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue(ZPIdentityManagerConstants::kDeviceInstallDateKey, "1700000000"));
    Answers third;
    send({third.command("SubmitSessionStats")});
    EXPECT_EQ(third.list, std::vector<std::string>{"success null"});
}

// Commands added one after the other form separate batches, and the second must wait until the
// first has been answered and its callbacks have returned. The callbacks write to one shared list,
// so the test checks their order as well as their number.
TEST_F(CommandQueueTest, OneCallIsInFlightAndTheNextBatchIsPostedFromTheHandler)
{
    registerUser();
    zpgameserver::TestSwitches slow;
    // The delay keeps the first call open long enough for the checks right after addCommand to see
    // it in flight.
    slow.delayMs = 300;
    setSwitches(slow);
    const std::size_t before = bodies().size();
    std::vector<std::string> seen;
    auto first = ZPServerCommandObject::createServerCommand(
        "SubmitSessionStats", json(),
        [&](const json&) {
            // The second batch still waits while the first one's callbacks run.
            seen.push_back("first answered; posted " + std::to_string(bodies().size() - before) + ", waiting " +
                           std::to_string(queue->batchQueue.size()));
        },
        nullptr);
    auto second = ZPServerCommandObject::createServerCommand(
        "GetUserData", json(), [&](const json&) { seen.push_back("second answered"); }, nullptr);
    queue->addCommand(first);
    queue->addCommand(second);
    EXPECT_TRUE(queue->callInFlight);
    // The batch being sent has already left batchQueue, so the one entry counted here is the
    // second command's batch.
    EXPECT_EQ(queue->batchQueue.size(), 1u);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(seen, (std::vector<std::string>{"first answered; posted 1, waiting 1", "second answered"}));
    ASSERT_EQ(bodies().size(), before + 2);
    EXPECT_EQ(json::parse(bodies()[before])["commands"][0]["command"], "SubmitSessionStats");
    EXPECT_EQ(json::parse(bodies()[before + 1])["commands"][0]["command"], "GetUserData");
}

// Every way a call can fail reaches every command of the batch with its message, nothing else
// answers them, and the queue goes on with the next batch.
TEST_F(CommandQueueTest, EveryFailureReachesEveryCommandWithItsMessage)
{
    registerUser();
    struct Case {
        const char* name;
        zpgameserver::TestSwitches switches;
        std::string message;
    };
    // Builds switches that differ from the defaults in just what the given lambda sets, so each
    // row below names the one thing that goes wrong.
    auto with = [](auto set) {
        zpgameserver::TestSwitches switches;
        set(switches);
        return switches;
    };
    // replyMembers go into a reply that passes the signature check, so their errors are judged by
    // content; an error text wins over metadata in the same reply. A rawBody is sent exactly as
    // written, without a signature unless the text holds one. The bare list [1, 2] is unsigned
    // too, but is reported as a server error and not as a failed validation.
    const std::vector<Case> cases = {
        {"HTTP 500", with([](auto& s) { s.failStatus = 500; }), "Failed with code 500"},
        {"empty body", with([](auto& s) { s.emptyBody = true; }), "The response was empty"},
        {"not JSON", with([](auto& s) { s.rawBody = "<html>busy</html>"; }), "The response was had invalid JSON"},
        {"server error", with([](auto& s) { s.zephrinError = "Error: Out of rubies"; }), "Error: Out of rubies"},
        {"error and metadata",
         with([](auto& s) { s.replyMembers = R"({"zephrinError": "Error: Both", "metadata": {}})"; }), "Error: Both"},
        {"error not a text", with([](auto& s) { s.replyMembers = R"({"zephrinError": 42})"; }), serverErrorMessage()},
        // The words of an unsigned error are not the server's.
        {"error unsigned",
         with([](auto& s) { s.rawBody = R"({"zephrinError": "Your account is closed. Call 555-0100"})"; }),
         failedValidationMessage()},
        {"not an object", with([](auto& s) { s.rawBody = "[1, 2]"; }), serverErrorMessage()},
        {"neither member", with([](auto& s) { s.replyMembers = R"({"status": "ok"})"; }), serverErrorMessage()},
        {"cacheReady not a boolean",
         with([](auto& s) { s.replyMembers = R"({"metadata": {"cacheReady": "yes", "serverTime": 1.7e12}})"; }),
         serverErrorMessage()},
        {"serverTime missing", with([](auto& s) { s.replyMembers = R"({"metadata": {"cacheReady": true}})"; }),
         serverErrorMessage()},
        {"commands not a list", with([](auto& s) {
             s.replyMembers = R"({"metadata": {"cacheReady": true, "serverTime": 1.7e12}, "commands": {}})";
         }),
         serverErrorMessage()},
        {"wrong signature", with([](auto& s) { s.corruptSignature = true; }), failedValidationMessage()},
        {"upper-case signature", with([](auto& s) { s.upperCaseSignature = true; }), failedValidationMessage()},
        {"metadata unsigned",
         with([](auto& s) { s.rawBody = R"({"metadata": {"cacheReady": true, "serverTime": 1.7e12}})"; }),
         failedValidationMessage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSwitches(c.switches);
        Answers answers;
        // A command without callbacks sits between two that have them. Its failure must go to the
        // log, and the missing handler must not keep the third command from being answered.
        auto unhandled = ZPServerCommandObject::createServerCommand("GetClan", json(), nullptr, nullptr);
        const std::string log = zptest::capturedStdout([&] {
            send({answers.command("SubmitSessionStats"), unhandled, answers.command("GetUserData")});
        });
        EXPECT_EQ(answers.list, (std::vector<std::string>{"failure " + c.message, "failure " + c.message}));
        EXPECT_NE(log.find("Caller did not provide a handler for error: " + c.message + "\n"), std::string::npos)
            << log;
        // The failure callbacks get a null JSON value along with the message, even when the server
        // sent a readable body.
        EXPECT_EQ(answers.replies, (std::vector<json>{json(), json()}));
        EXPECT_FALSE(queue->callInFlight);
    }
    // The message box of the failed check, once per reply that failed it.
    int boxes = 0;
    // Four cases answer with this message but three boxes are expected, so the number cannot be
    // read off the table by counting the rows with that message.
    for (const auto& shown : services.messageBox->shown)
        if (shown.title == "Server Error" && shown.message == failedValidationMessage())
            ++boxes;
    EXPECT_EQ(boxes, 3);

    // Default switches bring back normal replies, so the last batch shows that none of the
    // failures above blocked the queue.
    setSwitches({});
    Answers after;
    send({after.command("SubmitSessionStats")});
    EXPECT_EQ(after.list, std::vector<std::string>{"success null"});
}

// A call that gets no HTTP answer tells the player what to do; the transport's own text (a TLS
// or socket error naming the port) stays in the log.
TEST_F(CommandQueueTest, AServerThatCannotBeReachedGivesThePlayerASentenceAndTheLogTheCause)
{
    registerUser();
    // A port that was just free: nothing listens there.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    // The zeroed address leaves the port at 0, which asks the system to pick a free one.
    // getsockname then reads the chosen port, and it needs `length` set to the size of the buffer
    // beforehand. Closing the probe leaves the port without a listener, so connecting to it is
    // refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    ::close(probe);
    ZPZephrinObjectConfig::setCommandEndpointOverride("https://127.0.0.1:" + std::to_string(port) + "/command");

    Answers answers;
    const std::string log = zptest::capturedStdout([&] { send({answers.command("GetUserData")}); });
    // The whole answer is compared, so the player's text cannot contain the port or a socket
    // error. The log is then searched for exactly those details.
    EXPECT_EQ(answers.list,
              std::vector<std::string>{std::string("failure ") + ZPProductCommandQueueConstants::kServerUnreachable});
    EXPECT_NE(log.find("ZPProductCommandQueue: the game server was not reached: "), std::string::npos) << log;
    EXPECT_NE(log.find(std::to_string(port)), std::string::npos) << "the cause is kept for whoever reads the log";
}

// Nothing of a reply that fails the check is believed: not its time and not its commands.
TEST_F(CommandQueueTest, AnUnverifiedReplyNeitherMovesTheServerTimeNorRunsItsCommands)
{
    registerUser();
    ZPSynchedTimeManager* time = ZPSynchedTimeManager::sharedManager();
    const double local = clock->wallNow();
    // The known server time is moved a year ahead of the local clock. The test server's own time
    // is close to local, so a forged reply that was believed would pull the value back by a year,
    // far more than the 5 seconds of tolerance.
    time->updateDeltaWithServerTime(local + 86400.0 * 365);
    zpgameserver::TestSwitches forged;
    forged.corruptSignature = true;
    forged.clientCommands = R"([{"command": "SwitchUser", "user": "Mallory", "secret": "m"},
                                {"command": "ShowMessage", "message": "Hi", "title": "Forged"}])";
    setSwitches(forged);
    Answers answers;
    send({answers.command("SubmitSessionStats")});
    EXPECT_EQ(answers.list, std::vector<std::string>{"failure " + failedValidationMessage()});
    EXPECT_NEAR(time->getServerTimeInSeconds() - local, 86400.0 * 365, 5.0);
    EXPECT_NE(ZPIdentityManager::sharedManager()->currentUser->UserID, "Mallory");
    // The titles are checked instead of expecting no boxes at all, because a failed signature
    // check may show a box of its own.
    for (const auto& shown : services.messageBox->shown)
        EXPECT_NE(shown.title, "Forged");

    // The same reply signed: the time follows the server and the commands run.
    forged.corruptSignature = false;
    setSwitches(forged);
    Answers signedAnswers;
    send({signedAnswers.command("SubmitSessionStats")});
    EXPECT_EQ(signedAnswers.list, std::vector<std::string>{"success null"});
    EXPECT_NEAR(time->getServerTimeInSeconds(), local, 5.0);
    EXPECT_EQ(ZPIdentityManager::sharedManager()->currentUser->UserID, "Mallory");
    // This must be an ASSERT, since calling back() on an empty list below would be undefined
    // behaviour.
    ASSERT_FALSE(services.messageBox->shown.empty());
    EXPECT_EQ(services.messageBox->shown.back().title, "Forged");
}

// A signed reply nested far past the limit is refused as a whole, before anything walks it;
// one just inside the limit is answered as usual.
TEST_F(CommandQueueTest, AReplyNestedTooDeepIsRefusedWithoutCrashing)
{
    registerUser();
    const json descriptor = json::parse(zptest::readFile(server.descriptorPath()));
    const zpgameserver::ReplyPhrases phrases{descriptor["replySuffixPhrase"].get<std::string>(),
                                             descriptor["replyKeyPhrase"].get<std::string>()};
    // Adds a member "deep" holding the given number of nested arrays just before the closing
    // brace, then signs again. The signature is the 40 characters from offset 22, and it has to be
    // replaced after the insertion because it covers the whole text. Without that step the reply
    // would be refused for its signature and the depth limit would never be tested.
    auto signedWithNesting = [&](std::size_t levels) {
        std::string text = zpgameserver::GameServerLogic::signedReplyText(
            json::parse(R"({"metadata": {"cacheReady": true, "serverTime": 1.7e12}, "commands": []})"), phrases);
        text.insert(text.size() - 1, ",\"deep\":" + std::string(levels, '[') + std::string(levels, ']'));
        text.replace(22, 40, zpgameserver::GameServerLogic::replySignature(text, phrases));
        return text;
    };
    struct Case {
        std::size_t levels;  // the reply object itself is one more
        std::string answer;
    };
    // The limit is 256 levels including the reply object. 255 arrays make 256 levels and pass,
    // while 256 arrays make 257 and are refused. The very deep case would exhaust the stack of a
    // parser or destructor that recursed without a limit.
    const Case cases[] = {
        {100000, "failure The response was had invalid JSON"},
        {256, "failure The response was had invalid JSON"},
        {255, "success null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        zpgameserver::TestSwitches switches;
        switches.rawBody = signedWithNesting(c.levels);
        setSwitches(switches);
        Answers answers;
        std::string log = zptest::capturedStdout([&] { send({answers.command("SubmitSessionStats")}); });
        EXPECT_EQ(answers.list, std::vector<std::string>{c.answer});
        EXPECT_EQ(log.find("JSON nested deeper than 256 levels refused") != std::string::npos, c.levels >= 256) << log;
        EXPECT_FALSE(queue->callInFlight);
    }
}

// Calls the check directly, without sending anything. Texts that mean the same as JSON must still
// be refused when a single character differs from what was signed.
TEST_F(CommandQueueTest, TheSignatureCheckTakesOnlyTheServersExactText)
{
    const json descriptor = json::parse(zptest::readFile(server.descriptorPath()));
    const zpgameserver::ReplyPhrases phrases{descriptor["replySuffixPhrase"].get<std::string>(),
                                             descriptor["replyKeyPhrase"].get<std::string>()};
    const std::string good = zpgameserver::GameServerLogic::signedReplyText(
        json::parse(R"({"metadata": {"cacheReady": true, "serverTime": 1}, "commands": []})"), phrases);
    std::string upper = good;
    // Offsets 22 to 61 hold the signature. The cast to unsigned char is needed because toupper is
    // undefined for negative values.
    for (std::size_t i = 22; i < 62; ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    std::string spaced = good;
    // The blank goes in before the closing brace, so the text stays valid JSON with the same
    // content and differs from the signed text in its bytes alone.
    spaced.insert(spaced.size() - 1, " ");
    const zpgameserver::ReplyPhrases other = zpgameserver::ReplyPhrases::random();

    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    // The two cut texts probe the ends of the signature: 61 characters hold 39 of its 40 digits,
    // and 21 end before it starts. Both must be refused without reading past the end of the text.
    const std::vector<Case> cases = {
        {"as signed", good, true},
        {"upper-case digits", upper, false},
        {"a blank added", spaced, false},
        {"other phrases", zpgameserver::GameServerLogic::signedReplyText(json::parse(R"({"a": 1})"), other), false},
        {"cut short", good.substr(0, 61), false},
        {"shorter than the signature's start", good.substr(0, 21), false},
        {"empty", "", false},
    };
    // If the signature happened to contain no letters, upper-casing would change nothing and that
    // row would wrongly expect a refusal, so the test stops here instead.
    ASSERT_NE(upper, good);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(queue->verifyResponseSignature(c.text), c.valid);
    }

    // Without phrases every reply is refused, with one line saying why.
    ZPEnvironmentManager::sharedManager()->setData(std::string(), ZPServerReplyKeys::kKeyPhraseKey,
                                                   ZPEnvironmentManagerDataLevel::Temporary);
    // This same text was accepted in the first case, so the refusal can only come from the missing
    // phrase. The captured output is compared as a whole, which also rules out a second log line.
    const std::string log = zptest::capturedStdout([&] { EXPECT_FALSE(queue->verifyResponseSignature(good)); });
    EXPECT_EQ(log, "ZPProductCommandQueue verifyResponseSignature: the reply phrases (ZP_Reply_Suffix_Phrase, "
                   "ZP_Reply_Key_Phrase) are not configured; every reply is refused\n");
}

// A reply whose cache was not ready answers nothing; the batch is sent again a second later,
// on a timer of its own, and each command is answered once.
TEST_F(CommandQueueTest, ABatchTheCacheWasNotReadyForIsSentAgainAndAnsweredOnce)
{
    registerUser();
    zpgameserver::TestSwitches notReady;
    // Two not-ready replies are enough for the first attempt of each batch, so both second
    // attempts succeed.
    notReady.cacheNotReadyReplies = 2;
    notReady.clientCommands = R"([{"command": "ShowMessage", "message": "ran", "title": "Commands"}])";
    setSwitches(notReady);
    const std::size_t before = bodies().size();
    Answers first, second;
    queue->addCommand(first.command("SubmitSessionStats"));
    queue->addCommand(second.command("GetUserData"));
    // The queue counts as idle while batches wait for their timers. That is why the wait ends
    // after two posts with no command answered.
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(bodies().size(), before + 2);
    EXPECT_TRUE(first.list.empty());
    EXPECT_TRUE(second.list.empty());
    EXPECT_TRUE(services.messageBox->shown.empty()) << "client commands of a not-ready reply ran";

    advance(0.5);
    zptest::pumpMainThreadFor(std::chrono::milliseconds(50));
    EXPECT_EQ(bodies().size(), before + 2) << "sent again before its second";
    // Both batches wait at once; each comes back on its own timer.
    advance(0.6);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(bodies().size(), before + 4);
    EXPECT_EQ(first.list, std::vector<std::string>{"success null"});
    EXPECT_EQ(second.list, std::vector<std::string>{"success null"});
    // One box for each of the two ready replies: the client commands ran once per batch, not once
    // per attempt.
    EXPECT_EQ(services.messageBox->shown.size(), 2u);
    advance(5.0);
    zptest::pumpMainThreadFor(std::chrono::milliseconds(50));
    EXPECT_EQ(bodies().size(), before + 4);
}

// The first attempt may be followed by three more. When the fourth reply is also not ready, the
// batch is given up and its command gets a single failure.
TEST_F(CommandQueueTest, ASingleCommandIsSentAtMostFourTimesWhileTheCacheIsNotReady)
{
    registerUser();
    zpgameserver::TestSwitches notReady;
    // More not-ready replies than there can be attempts, so the limit ends the sending and not a
    // good reply.
    notReady.cacheNotReadyReplies = 10;
    setSwitches(notReady);
    const std::size_t before = bodies().size();
    Answers answers;
    queue->addCommand(answers.command("SubmitSessionStats"));
    // The first three advances bring the second, third and fourth attempt. The remaining two
    // rounds leave time for a fifth, which must not come.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(waitUntilIdle());
        advance(1.1);
    }
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(bodies().size(), before + 4);
    EXPECT_EQ(answers.list, std::vector<std::string>{"failure AWS cache not ready"});
}

// A call from a worker thread must not post the batch there. It logs a warning and hands the work
// to the main thread, which runs it later.
TEST_F(CommandQueueTest, RunningTheQueueFromAnotherThreadMovesToTheMainThread)
{
    registerUser();
    Answers answers;
    // The batch is put straight into batchQueue because addCommand would start sending it from
    // this thread at once.
    queue->batchQueue.push_back(std::make_shared<ZPServerCommandBatch>(
        std::vector<std::shared_ptr<ZPServerCommandObject>>{answers.command("SubmitSessionStats")}, 3));
    std::string log;
    std::thread worker([&] { log = zptest::capturedStdout([&] { queue->runNextInQueue(); }); });
    // join makes the log safe to read here. The main thread does nothing else meanwhile, so the
    // work handed to it has not run and the batch must still be waiting in the queue.
    worker.join();
    EXPECT_NE(log.find("WARNING: There is a threading issue. Background thread was used to run an API call"),
              std::string::npos);
    EXPECT_FALSE(queue->callInFlight) << "the worker thread posted the batch itself";
    EXPECT_EQ(queue->batchQueue.size(), 1u);
    // Waiting lets the main thread run the work it was handed, and the command is then answered
    // once.
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(answers.list, std::vector<std::string>{"success null"});
}

}  // namespace command_queue_test
