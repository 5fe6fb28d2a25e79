/*
 * Checks how engine commands get from the ZPServerCommand helpers to the installed queue. A helper
 * turns its arguments into a command object with a wire name, a JSON body and the caller's two
 * callbacks, and hands it to the queue. A fake queue holds on to the command so that a test can
 * inspect it and then answer it by index. Deleting a user has a confirmation in front, tested both
 * for what it lets through and for stopping before the hook is read. Command objects and batches
 * are also tested on their own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeCommandQueue.h"
#include "Networking/ZPServerCommand.h"
#include "Networking/ZPServerCommandBatch.h"
#include "Networking/ZPServerCommandObject.h"

using nlohmann::json;

namespace {

// What reached the callbacks of one command.
struct CommandCallbackLog {
    // Both lists keep each answer in order, so a callback that ran twice or in place of the other
    // shows in the sizes.
    std::vector<json> successes;
    std::vector<std::pair<json, std::string>> failures;

    // The callback points at this log, which therefore has to outlive the command that holds it.
    ZPServerCommand::SuccessCallback success()
    {
        return [this](const json& reply) { successes.push_back(reply); };
    }
    ZPServerCommand::FailureCallback failure()
    {
        return [this](const json& reply, const std::string& message) { failures.emplace_back(reply, message); };
    }
};

using Sender = std::function<void(ZPServerCommand::SuccessCallback, ZPServerCommand::FailureCallback)>;

// The send member takes just the two callbacks, so helpers with different arguments fit one loop;
// each case's lambda supplies the rest.
struct EngineCommandCase {
    const char* label;
    Sender send;
    std::string wireName;
    json body;
};

TEST(ZPServerCommand, EachEngineCommandReachesTheQueueWithItsWireNameBodyAndOwnCallbacks)
{
    // The quotes in the token and the accent in the name show that text reaches the body
    // unaltered. For the delete command the typed text is not passed on, only Confirm set to true.
    const std::vector<EngineCommandCase> cases = {
        {"sync", [](auto s, auto f) { ZPServerCommand::syncAllTableTimesWithSuccess(s, f); }, "SyncAllTableTimes",
         nullptr},
        {"user data", [](auto s, auto f) { ZPServerCommand::getUserDataWithSuccess(s, f); }, "GetUserData", nullptr},
        {"push token", [](auto s, auto f) { ZPServerCommand::setPushToken("tok-\"42\"", s, f); }, "SetPushToken",
         {{"tokenID", "tok-\"42\""}}},
        {"username", [](auto s, auto f) { ZPServerCommand::setUsername("Zoë Smith", s, f); }, "SetUserFields",
         {{"name", "Zoë Smith"}}},
        {"delete", [](auto s, auto f) { ZPServerCommand::deleteUser("delete forever", s, f); }, "DeleteMe",
         {{"Confirm", true}}},
    };
    for (const EngineCommandCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Has to exist before the send, because constructing it installs it as the shared queue.
        zptest::FakeCommandQueue queue;
        CommandCallbackLog log;
        c.send(log.success(), log.failure());

        ASSERT_EQ(queue.commands.size(), 1u);
        EXPECT_TRUE(queue.batches.empty());
        const auto& command = queue.commands[0];
        EXPECT_EQ(command->command, c.wireName);
        // Exact JSON, so a null body stays null and not {} or [].
        EXPECT_EQ(command->parameters.dump(), c.body.dump());
        // Sending by itself answers nobody: the state stays 0 and both logs stay empty until the
        // queue replies.
        EXPECT_EQ(command->responseState, 0);
        EXPECT_TRUE(log.successes.empty());
        EXPECT_TRUE(log.failures.empty());

        // The queue's answers reach the caller's callbacks, each the right one.
        ASSERT_TRUE(queue.succeed(0, json{{"ok", 1}}));
        ASSERT_EQ(log.successes.size(), 1u);
        EXPECT_EQ(log.successes[0], (json{{"ok", 1}}));
        // The fake lets the same command be answered again, so both callbacks are checked in one
        // pass.
        ASSERT_TRUE(queue.fail(0, json{{"bad", 2}}, "Error: nope"));
        ASSERT_EQ(log.failures.size(), 1u);
        EXPECT_EQ(log.failures[0].first, (json{{"bad", 2}}));
        EXPECT_EQ(log.failures[0].second, "Error: nope");
        // Still the one entry from the earlier success, so the failure did not run the success
        // callback as well.
        EXPECT_EQ(log.successes.size(), 1u);
    }
}

TEST(ZPServerCommand, DeleteUserQueuesOnlyForTheExactConfirmation)
{
    struct Case {
        std::string text;
        bool queued;
    };
    // Case, outer blanks and inner spacing all count. The last text is 14 matching characters, a
    // zero byte and an x, 16 in all; a comparison that stopped at the zero would accept it.
    const std::vector<Case> cases = {
        {"delete forever", true},   {"Delete Forever", false},  {"DELETE FOREVER", false},
        {" delete forever", false}, {"delete forever ", false}, {"delete  forever", false},
        {"deleteforever", false},   {"", false},                {std::string("delete forever\0x", 16), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.text + "]");
        zptest::FakeCommandQueue queue;
        CommandCallbackLog log;
        ZPServerCommand::deleteUser(c.text, log.success(), log.failure());
        EXPECT_EQ(queue.commandNames(), c.queued ? std::vector<std::string>{"DeleteMe"} : std::vector<std::string>{});
        // A refused text answers nobody: neither callback runs.
        EXPECT_TRUE(log.successes.empty());
        EXPECT_TRUE(log.failures.empty());
    }
}

TEST(ZPServerCommand, RefusedDeleteNeverReachesTheQueueHook)
{
    // With no queue installed a read of the hook throws; the refusal must come first.
    ZPProductCommandQueueBase::setSharedManager(nullptr);
    CommandCallbackLog log;
    // Differs from the accepted text only in its capitals. The exact text would go on to the empty
    // hook and throw.
    EXPECT_NO_THROW(ZPServerCommand::deleteUser("Delete Forever", log.success(), log.failure()));
    EXPECT_TRUE(log.failures.empty());
}

TEST(ZPServerCommandObject, CreateCopiesTheParametersKeepsTheCallbacksAndQueuesNothing)
{
    zptest::FakeCommandQueue queue;
    json parameters = json::parse(R"({"a":1,"list":[1,2]})");
    CommandCallbackLog log;
    const auto command =
        ZPServerCommandObject::createServerCommand("DoThing", parameters, log.success(), log.failure());

    // Changing the caller's value afterwards leaves the command's copy alone.
    parameters["a"] = 99;
    parameters["list"].push_back(3);
    EXPECT_EQ(command->command, "DoThing");
    EXPECT_EQ(command->parameters, json::parse(R"({"a":1,"list":[1,2]})"));
    EXPECT_EQ(command->responseState, 0);
    EXPECT_TRUE(queue.commands.empty());

    ASSERT_TRUE(command->onSuccess);
    ASSERT_TRUE(command->onFailure);
    // Called straight on the object, without the queue, to show that it holds the caller's own
    // callbacks.
    command->onSuccess(json{{"r", true}});
    command->onFailure(nullptr, "why");
    ASSERT_EQ(log.successes.size(), 1u);
    EXPECT_EQ(log.successes[0], (json{{"r", true}}));
    ASSERT_EQ(log.failures.size(), 1u);
    EXPECT_EQ(log.failures[0].second, "why");

    // Empty callbacks are allowed and stay empty.
    const auto bare = ZPServerCommandObject::createServerCommand("Bare", nullptr, nullptr, nullptr);
    EXPECT_FALSE(bare->onSuccess);
    EXPECT_FALSE(bare->onFailure);
    // A null body stays JSON null and does not turn into an empty object.
    EXPECT_TRUE(bare->parameters.is_null());
}

TEST(ZPServerCommandBatch, KeepsTheCommandsInOrderAndTheRetryCount)
{
    const auto first = ZPServerCommandObject::createServerCommand("GetUserData", nullptr, nullptr, nullptr);
    const auto second = ZPServerCommandObject::createServerCommand("SyncAllTableTimes", nullptr, nullptr, nullptr);
    const auto batch = std::make_shared<ZPServerCommandBatch>(
        std::vector<std::shared_ptr<ZPServerCommandObject>>{first, second}, 3);
    ASSERT_EQ(batch->commands.size(), 2u);
    // The same objects, so an answer to the batch reaches the callers' commands.
    EXPECT_EQ(batch->commands[0], first);
    EXPECT_EQ(batch->commands[1], second);
    EXPECT_EQ(batch->cacheRetriesLeft, 3);

    zptest::FakeCommandQueue queue;
    ZPProductCommandQueueBase::sharedManager()->addCommandBatch(batch);
    ASSERT_EQ(queue.batches.size(), 1u);
    EXPECT_EQ(queue.batches[0], batch);
    // The batch stays whole: its commands do not also turn up in the queue one by one.
    EXPECT_TRUE(queue.commands.empty());
}

}  // namespace
