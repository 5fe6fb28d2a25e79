// The account commands through the game's own queue against the loopback game server:
// registering an address, logging in to the run's demo account or a registered one, password
// recovery and the referral code. Passwords are kept only as digests.
#include "../Product/CommandQueueTestKit.h"

#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "PlayerStore.h"
#include "TestFiles.h"

namespace account_commands_test {

using namespace command_queue_kit;

class AccountCommandsTest : public QueueWithGameServer {
protected:
    std::string answerOf(const std::string& name, json parameters)
    {
        Answers answers;
        send({answers.command(name, std::move(parameters))});
        EXPECT_EQ(answers.list.size(), 1u);
        return answers.list.empty() ? std::string() : answers.list.back();
    }

    static json parameters(const std::string& text) { return json::parse(text); }

    std::string demoPassword() { return server.logic().secrets().demoAccountPassword; }

    std::string storePath() const
    {
        return server.descriptorPath().substr(0, server.descriptorPath().rfind('/')) + "/" +
               zpgameserver::PlayerStore::kFileName;
    }
};

TEST_F(AccountCommandsTest, RegisteringTakesANewAddressOnceAndKeepsOnlyADigestOfThePassword)
{
    registerUser();
    const std::string password = "Secret42pass";
    json request = parameters(R"({"email": "Player@Example.test"})");
    request["password"] = password;
    EXPECT_EQ(answerOf("AuthenticateUser", request), "success null");
    // The same address in other letter case, and the demo account's address, are taken.
    request["email"] = "player@example.test";
    EXPECT_EQ(answerOf("AuthenticateUser", request), "failure Error: Email already registered");
    request["email"] = "demo@kalovex.test";
    EXPECT_EQ(answerOf("AuthenticateUser", request), "failure Error: Email already registered");

    const std::string file = zptest::readFile(storePath());
    EXPECT_EQ(file.find(password), std::string::npos) << "the password is stored in clear";
    zpgameserver::PlayerStore store(storePath());
    const json rows = store.query("SELECT player_id, password_digest FROM account_logins WHERE email = ?",
                                  {"player@example.test"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["player_id"], ZPIdentityManager::sharedManager()->currentUser->UserID);
    EXPECT_EQ(rows[0]["password_digest"].get<std::string>().size(), 64u);
}

TEST_F(AccountCommandsTest, LoginSwitchesToTheAccountOfTheAddressOnlyWithItsPassword)
{
    registerUser();
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    const std::string firstUser = identity->currentUser->UserID;
    json registration = parameters(R"({"email": "first@example.test", "password": "FirstPass1"})");
    ASSERT_EQ(answerOf("AuthenticateUser", registration), "success null");

    struct Case {
        const char* name;
        std::string email;
        std::string password;
        bool switches;
    };
    const std::vector<Case> cases = {
        {"wrong demo password", "demo@kalovex.test", "not-the-password", false},
        {"unknown address", "nobody@example.test", "FirstPass1", false},
        {"wrong password", "first@example.test", "FirstPass2", false},
        {"demo account", "demo@kalovex.test", demoPassword(), true},
        {"registered address", "FIRST@example.test", "FirstPass1", true},
    };
    std::string demoUser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = identity->currentUser->UserID;
        json request = json::object();
        request["email"] = c.email;
        request["password"] = c.password;
        request["device"] = "device-1";
        const std::string answer = answerOf("Login", request);
        if (!c.switches) {
            EXPECT_EQ(answer, "failure Error: Invalid email or password");
            EXPECT_EQ(identity->currentUser->UserID, before);
            continue;
        }
        EXPECT_EQ(answer, "success null");
        EXPECT_NE(identity->currentUser->UserID, before) << "the reply's SwitchUser made another account current";
        if (demoUser.empty())
            demoUser = identity->currentUser->UserID;
    }
    // The last log-in went back to the account that registered the address, and the demo
    // account is one of the server's accounts, whose secret signs the requests.
    EXPECT_EQ(identity->currentUser->UserID, firstUser);
    EXPECT_TRUE(server.logic().hasUser(demoUser));
    EXPECT_NE(demoUser, firstUser);
}

TEST_F(AccountCommandsTest, ChangingTheFirstPasswordGivesTheDeviceItsNewSecretAsCurrentAndDefaultUser)
{
    registerUser();
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    const std::string user = identity->currentUser->UserID;
    const std::string oldSecret = identity->currentUser->SharedSecret;
    ASSERT_EQ(identity->getDefaultUser()->UserID, user) << "the device's own account";
    ASSERT_EQ(answerOf("AuthenticateUser", parameters(R"({"email": "own@example.test", "password": "OwnPass42"})")),
              "success null");

    std::string outcome;
    identity->changePasswordWithOldPassword(
        "OwnPass42", "NewPass42", "own@example.test", [&](const json&) { outcome = "success"; },
        [&](const json&, const std::string& message) { outcome = "failure " + message; });
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(outcome, "success");
    const std::string newSecret = identity->currentUser->SharedSecret;
    EXPECT_EQ(identity->currentUser->UserID, user);
    EXPECT_NE(newSecret, oldSecret) << "the server rotated the secret";
    EXPECT_EQ(identity->getDefaultUser()->SharedSecret, newSecret);
    // Logging out to the device's own account keeps a secret that signs.
    identity->switchToDefaultUser();
    EXPECT_EQ(answerOf("EnterReferralCode", parameters(R"({"code": "KALOFRIEND"})")), "success null");
}

TEST_F(AccountCommandsTest, PasswordRecoveryAndReferralCodesAnswerFromTheServersOwnRecords)
{
    registerUser();
    ASSERT_EQ(answerOf("AuthenticateUser", parameters(R"({"email": "known@example.test", "password": "Known1234"})")),
              "success null");
    struct Case {
        const char* command;
        const char* parameters;
        const char* answer;
    };
    const std::vector<Case> cases = {
        {"ForgotPassword", R"({"email": "known@example.test"})", "success null"},
        {"ForgotPassword", R"({"email": "demo@kalovex.test"})", "success null"},
        {"ForgotPassword", R"({"email": "unknown@example.test"})", "failure Error: No account for that email"},
        {"ForgotPassword", R"({})", "failure Error: Invalid email"},
        {"EnterReferralCode", R"({"code": "NOPE"})", "failure Error: Invalid referral code"},
        {"EnterReferralCode", R"({"code": "kalofriend"})", "failure Error: Invalid referral code"},
        {"EnterReferralCode", R"({"code": "KALOFRIEND"})", "success null"},
        {"EnterReferralCode", R"({"code": "KALOFRIEND"})", "failure Error: Referral already entered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.parameters);
        EXPECT_EQ(answerOf(c.command, parameters(c.parameters)), c.answer);
    }
}

}  // namespace account_commands_test
