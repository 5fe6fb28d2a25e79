/*
 * Follows an account through ZPIdentityManager: registration, restore, switching, logout, factory
 * reset, profile IDs and commands. Registration runs against AccountServer, which checks
 * signatures, by way of LoopbackCommandQueue; the command tests use FakeCommandQueue and give the
 * answers by hand. The manager restores its user when sharedManager() creates it, so a restore
 * test has to fill the deep store, the settings and the user file before that call. The tests
 * count on starting without a user or stored data, and they compare the user in memory with the
 * stored copy, since the two must change together.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ChildProcess.h"
#include "FakeCommandQueue.h"
#include "FakeProductHooks.h"
#include "LoopbackCommandQueue.h"
#include "MainThreadPump.h"
#include "ObjectStoreFixture.h"
#include "TestHttpsServer.h"
#include "TextCount.h"
#include "Foundation/ZPCrypto.h"
#include "Networking/ZPConfirmPromptHook.h"
#include "Networking/ZPErr.h"
#include "Networking/ZPHTTPSessionManager.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPMixpanelHelper.h"
#include "Networking/ZPNetworkThread.h"
#include "Networking/ZPPreviewCacheHook.h"
#include "Networking/ZPUniqueID.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/Host/HostKeychain.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "Platform/ZPPlatform.h"

namespace identity_test {

using json = nlohmann::json;
using zptest::TestHttpsServer;
namespace keys = ZPIdentityManagerConstants;

bool isOneOf(char c, const char* set)
{
    return c != '\0' && std::string(set).find(c) != std::string::npos;
}

// An empty text passes, so the callers check the length as well.
bool allOf(const std::string& text, const char* set)
{
    for (char c : text)
        if (!isOneOf(c, set))
            return false;
    return true;
}

const char* const kUpperHex = "0123456789ABCDEF";
const char* const kBase36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Gives an empty string when no user is stored, which the failure and reset tests rely on.
std::string storedCurrentUser()
{
    return ZPPlatform::deepStoreGetValue(keys::kCurrentUserKey);
}

// The user as compact JSON. The deep store is expected to hold exactly this text, so one string
// comparison covers all the stored fields.
std::string flat(const ZPUserObject& user)
{
    return user.flatten().dump();
}

// The place where the manager looks for a user file at creation. The name comes from the manager's
// own constants, so a test cannot write to a path that the manager does not read.
std::string legacyUserFile()
{
    return ZPPlatform::getBackupPath() + "/" + keys::kLegacyUserFileName;
}

// A stat that fails for whatever reason counts as no file.
bool fileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Both callbacks of one account call.
struct Outcome {
    int successes = 0;
    int failures = 0;
    json reply;
    std::string message;

    // The lambdas point to this Outcome, which must outlive the call's answer. Several calls may
    // share one object: the counts then add up, while reply and message hold what came last.
    ZPIdentityManager::SuccessCallback onSuccess()
    {
        return [this](const json& r) {
            ++successes;
            reply = r;
        };
    }
    ZPIdentityManager::FailureCallback onFailure()
    {
        return [this](const json& r, const std::string& m) {
            ++failures;
            reply = r;
            message = m;
        };
    }
    bool done() const { return successes + failures > 0; }
    // False means either that nothing arrived in time or that more than one callback came; the
    // extra 30 ms give a duplicate the chance to show up. It therefore suits an Outcome that
    // serves a single call.
    bool await()
    {
        const bool arrived = zptest::pumpMainThreadUntil([this] { return done(); });
        zptest::pumpMainThreadFor(std::chrono::milliseconds(30));
        return arrived && successes + failures == 1;
    }
};

// Keeps the button callback instead of calling it, so a test can check the state while the
// question is open and then press a button with answer(index). The index is the position in
// buttons: 0 for CANCEL and 1 for DELETE.
class RecordingPrompt : public ZPConfirmPromptHook {
public:
    void showPopupScreenWithTitle(const std::string& t, const std::string& m, const std::vector<std::string>& b,
                                  std::function<void(int)> onButton) override
    {
        ++shown;
        title = t;
        message = m;
        buttons = b;
        answer = std::move(onButton);
    }
    int shown = 0;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    std::function<void(int)> answer;
};

// onDelete runs in the middle of a logout, which lets a test see what has been done by then. Left
// empty, it is skipped and the call is just counted.
class RecordingPreviews : public ZPPreviewCacheHook {
public:
    void deleteAllCachedPreviews() override
    {
        ++deletions;
        if (onDelete)
            onDelete();
    }
    int deletions = 0;
    std::function<void()> onDelete;
};

// A keychain that keeps nothing, as when the device refuses every write.
class RefusingKeychain : public zhost::IKeychain {
public:
    std::optional<std::string> get(const std::string&) override { return std::nullopt; }
    bool set(const std::string&, const std::string&) override { return false; }
    // Nothing was ever kept, so an erase has nothing to do and succeeds; the refusals come from
    // set alone.
    bool erase(const std::string&) override { return true; }
};

// The account part of the game server, as little as registration needs: it learns accounts
// from "RegisterUser" and checks every request's "Checksum" against the secret of the
// account it names (or the one it registers).
class AccountServer {
public:
    // The client has to know the test server's CA before the first request, or the HTTPS
    // connection would be turned down.
    AccountServer()
    {
        ZPNetworkThread::setCAFile(server.caFile());
        server.setHandler("/command", [this](const TestHttpsServer::Request& request) { return answer(request); });
    }

    std::string endpoint() const { return server.url("/command"); }
    // Every request's body, parsed, in arrival order.
    std::vector<json> bodies() const
    {
        // With exceptions switched off, a body that is not JSON becomes a discarded value instead
        // of a throw. It keeps its place, so an index still matches the order of arrival.
        std::vector<json> all;
        for (const auto& request : server.requests())
            all.push_back(json::parse(request.body, nullptr, false));
        return all;
    }

    TestHttpsServer server;
    std::string refuseRegistrationWith;  // non-empty: registrations fail with this error

private:
    // Picks the key, checks the signature and changes state last. A registration is checked with
    // the secret it carries, because the account is not known yet; other requests use the secret
    // stored under their userID. The reply's status is left alone on all paths, so a refusal shows
    // in the zephrinError field of the body.
    TestHttpsServer::Reply answer(const TestHttpsServer::Request& request)
    {
        // Guards accounts_ in case requests are handled at the same time.
        std::lock_guard<std::mutex> lock(mutex_);
        TestHttpsServer::Reply reply;
        const json body = json::parse(request.body, nullptr, false);
        const json& first = body["commands"][0];
        const bool registration = first.value("command", "") == "RegisterUser";
        std::string key;
        if (registration) {
            key = first.value("SharedSecret", "");
        } else {
            // A request without a userID looks up the empty string and is normally refused as an
            // unknown user.
            const auto account = accounts_.find(body.value("userID", ""));
            if (account == accounts_.end()) {
                reply.body = R"({"zephrinError":"Error: User does not exist"})";
                return reply;
            }
            key = account->second;
        }
        // The empty key is tested first, so a registration that carries no SharedSecret is refused
        // even if its checksum matches an empty key.
        if (key.empty() || request.header("Checksum") != ZPCrypto::HMACSHA1(request.body, key)) {
            reply.body = R"({"zephrinError":"Error: Invalid checksum"})";
            return reply;
        }
        // Comes after the signature check, so a test that gets this error also knows that the
        // request was signed correctly. The account is not recorded.
        if (registration && !refuseRegistrationWith.empty()) {
            reply.body = json{{"zephrinError", refuseRegistrationWith}}.dump();
            return reply;
        }
        if (registration)
            accounts_[first.value("UserID", "")] = key;
        reply.body = R"({"commands":[]})";
        return reply;
    }

    std::mutex mutex_;
    std::map<std::string, std::string> accounts_;
};

// ---------------------------------------------------------------------------------------
// Registration, against a real HTTPS server

TEST(ZPIdentityManagerRegistration, ANewAccountIsSignedWithItsOwnSecretStoredAndBecomesTheDefault)
{
    AccountServer server;
    // The queue is not used by name again, but it has to exist while commands are sent: it carries
    // them to the endpoint.
    zptest::LoopbackCommandQueue queue(server.endpoint());
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    ASSERT_EQ(identity->currentUser, nullptr);

    testing::internal::CaptureStdout();
    // Nothing can sign a request before an account exists.
    Outcome unsigned_;
    identity->forgotPasswordForEmail("a@b.example", unsigned_.onSuccess(), unsigned_.onFailure());
    ASSERT_TRUE(unsigned_.await());
    EXPECT_EQ(unsigned_.message, "The request could not be signed");
    // The failure arose on the device. As no request was sent, the registration below is number 0
    // in bodies().
    EXPECT_EQ(server.server.requestCount(), 0u);

    identity->pendingSplitTest = "GroupB";
    Outcome first;
    identity->createNewUserAccountWithSuccess(first.onSuccess(), first.onFailure());
    // The split test is taken when the call is made, before an answer is in. The next test shows
    // that a refusal puts it back.
    EXPECT_EQ(identity->pendingSplitTest, "");
    ASSERT_TRUE(first.await());
    ASSERT_EQ(first.successes, 1) << first.message;
    ASSERT_NE(identity->currentUser, nullptr);
    // A copy, because the second registration below replaces currentUser.
    const ZPUserObject firstUser = *identity->currentUser;
    // 32 hex digits make 128 bits, and the 64 of the secret make 256.
    EXPECT_EQ(firstUser.UserID.size(), 32u);
    EXPECT_TRUE(allOf(firstUser.UserID, kUpperHex));
    EXPECT_EQ(firstUser.SharedSecret.size(), 64u);
    EXPECT_TRUE(allOf(firstUser.SharedSecret, kUpperHex));

    const json expected = json::parse(R"({"index":0,"command":"RegisterUser","split937":"GroupB"})");
    json sent = server.bodies().at(0);
    // No account exists yet, so the request names none, and the server takes the key from the
    // command itself.
    EXPECT_FALSE(sent.contains("userID"));
    json command = sent["commands"][0];
    EXPECT_EQ(command["UserID"], firstUser.UserID);
    EXPECT_EQ(command["SharedSecret"], firstUser.SharedSecret);
    // The two generated values were checked above. With them removed, the rest can be compared as
    // a whole, so an unexpected extra field fails the test.
    command.erase("UserID");
    command.erase("SharedSecret");
    EXPECT_EQ(command, expected);

    EXPECT_EQ(storedCurrentUser(), flat(firstUser));
    // The first account on the device is its default user; the secret stays out of the settings.
    EXPECT_EQ(ZPEnvironmentManager::sharedManager()->getDataForKey(keys::kDefaultUserIDKey), firstUser.UserID);
    EXPECT_FALSE(ZPEnvironmentManager::sharedManager()->doesDataExistForKey(keys::kDefaultUserSecretKey));
    EXPECT_EQ(*identity->getDefaultUser(), firstUser);

    // Later requests are signed with the account's secret, which the server accepts.
    Outcome signedRequest;
    identity->forgotPasswordForEmail("a@b.example", signedRequest.onSuccess(), signedRequest.onFailure());
    ASSERT_TRUE(signedRequest.await());
    EXPECT_EQ(signedRequest.successes, 1) << signedRequest.message;

    // Without a pending split test nothing is sent for it, and the default user stays the first.
    Outcome second;
    identity->createNewUserAccountWithSuccess(second.onSuccess(), second.onFailure());
    ASSERT_TRUE(second.await());
    ASSERT_EQ(second.successes, 1) << second.message;
    // Number 2 is this registration: 0 was the first one and 1 the signed password request.
    EXPECT_FALSE(server.bodies().at(2)["commands"][0].contains("split937"));
    EXPECT_NE(identity->currentUser->UserID, firstUser.UserID);
    EXPECT_NE(identity->currentUser->SharedSecret, firstUser.SharedSecret);
    EXPECT_EQ(storedCurrentUser(), flat(*identity->currentUser));
    // The new account is the current user, yet the default user is still the first account of the
    // device.
    EXPECT_EQ(*identity->getDefaultUser(), firstUser);

    // The capture began before the first request, so the search covers both registrations and the
    // signed request between them.
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(zptest::countOf(log, firstUser.SharedSecret), 0u);
    EXPECT_EQ(zptest::countOf(log, identity->currentUser->SharedSecret), 0u);
}

TEST(ZPIdentityManagerRegistration, ARefusedRegistrationLeavesNoUserAndKeepsTheSplitTest)
{
    AccountServer server;
    server.refuseRegistrationWith = "Error: Registrations are closed";
    zptest::LoopbackCommandQueue queue(server.endpoint());
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    identity->pendingSplitTest = "GroupC";

    Outcome outcome;
    identity->createNewUserAccountWithSuccess(outcome.onSuccess(), outcome.onFailure());
    ASSERT_TRUE(outcome.await());
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.message, "Error: Registrations are closed");
    // The value did go out with the request, so finding it pending again at the end means that it
    // was put back, not that it was left unused.
    EXPECT_EQ(server.bodies().at(0)["commands"][0]["split937"], "GroupC");

    EXPECT_EQ(identity->currentUser, nullptr);
    EXPECT_EQ(storedCurrentUser(), "");
    EXPECT_EQ(ZPEnvironmentManager::sharedManager()->getDataForKey(keys::kDefaultUserIDKey), "");
    // The retry at the next start-up must still carry it.
    EXPECT_EQ(identity->pendingSplitTest, "GroupC");
}

TEST(ZPIdentityManagerRegistration, AnAccountTheDeepStoreRefusesFailsTheRegistration)
{
    // Installed before sharedManager() is called, so the manager meets the refusing keychain from
    // its creation on.
    zhost::Services replacement;
    replacement.keychain = std::make_shared<RefusingKeychain>();
    zhost::installForTest(std::move(replacement));
    zptest::FakeCommandQueue queue;
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();

    Outcome outcome;
    identity->createNewUserAccountWithSuccess(outcome.onSuccess(), outcome.onFailure());
    ASSERT_EQ(queue.commandNames(), std::vector<std::string>{"RegisterUser"});
    // The server has accepted the account, but without a stored copy it would be lost at the next
    // start. The call must therefore end in one failure and leave neither a current user nor a
    // default user ID.
    queue.succeed(0, json::parse(R"({"commands":[]})"));
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.message,
              "ZPIdentityManager createNewUserAccountWithSuccess: the new account could not be stored on this device");
    EXPECT_EQ(identity->currentUser, nullptr);
    EXPECT_EQ(ZPEnvironmentManager::sharedManager()->getDataForKey(keys::kDefaultUserIDKey), "");
}

// A child registers and exits; a later run on the same home has the same account.
TEST(ZPIdentityManagerRegistration, ARegisteredAccountSurvivesARestart)
{
    AccountServer server;
    // The server stays in this process while two children come and go, so its request count covers
    // both of them.
    const std::string endpoint = server.endpoint();

    // The returned string is how the child reports to the parent: JSON if the registration
    // succeeded, otherwise text beginning with "failed: ". That text does not parse, so the
    // is_object check below fails and prints it.
    const zptest::ChildRun registering = zptest::runInChildProcess([&endpoint] {
        zptest::LoopbackCommandQueue queue(endpoint);
        ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
        Outcome outcome;
        identity->createNewUserAccountWithSuccess(outcome.onSuccess(), outcome.onFailure());
        if (!outcome.await() || outcome.successes != 1)
            return "failed: " + outcome.message;
        return json{{"user", identity->currentUser->flatten()}, {"profile", identity->profileID()}}.dump();
    });
    ASSERT_TRUE(registering.exitedNormally) << registering.result;
    const json registered = json::parse(registering.result, nullptr, false);
    ASSERT_TRUE(registered.is_object()) << registering.result;
    ASSERT_EQ(server.server.requestCount(), 1u);

    const zptest::ChildRun restarted = zptest::runInChildProcess([&endpoint] {
        zptest::LoopbackCommandQueue queue(endpoint);
        ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
        if (!identity->currentUser)
            return std::string("no user");
        return json{{"user", identity->currentUser->flatten()}, {"profile", identity->profileID()}}.dump();
    });
    ASSERT_TRUE(restarted.exitedNormally) << restarted.result;
    // Comparing the texts covers the ID, the secret and the profile ID in one go. The count stays
    // at 1 because the second run reads the account from storage and does not register again.
    EXPECT_EQ(restarted.result, registering.result);
    EXPECT_EQ(server.server.requestCount(), 1u);

    const std::string secret = registered["user"]["SharedSecret"].get<std::string>();
    EXPECT_EQ(zptest::countOf(registering.output, secret), 0u);
    EXPECT_EQ(zptest::countOf(restarted.output, secret), 0u);
    struct stat info {};
    ASSERT_EQ(::stat((zhost::HostPaths::keychain() + "/" + zhost::HostKeychain::kFileName).c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits. 0600 lets the owner read and
    // write and gives group and others no access, as the file holds the secret.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// ---------------------------------------------------------------------------------------
// Restoring the current user at creation

TEST(ZPIdentityManagerRestore, TheDeepStoreComesFirstAndTheUserFileIsRemoved)
{
    // The three sources hold three different users, so the result shows which of them was used.
    const ZPUserObject stored("STOREDUSER", "stored-secret");
    ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue(keys::kCurrentUserKey, flat(stored)));
    zptest::writeFile(legacyUserFile(), flat(ZPUserObject("FILEUSER", "file-secret")));
    ZPEnvironmentManager::sharedManager()->setData("DEFAULTUSER", keys::kDefaultUserIDKey, 2);
    ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue(keys::kDefaultUserSecretKey, "default-secret"));

    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    ASSERT_NE(identity->currentUser, nullptr);
    EXPECT_EQ(*identity->currentUser, stored);
    // The file is removed although its user was not taken; otherwise its secret would stay on
    // disk.
    EXPECT_FALSE(fileExists(legacyUserFile()));
}

TEST(ZPIdentityManagerRestore, TheUserFileIsMovedIntoTheDeepStoreOnce)
{
    const ZPUserObject fromFile("FILEUSER", "file-secret");
    zptest::writeFile(legacyUserFile(), flat(fromFile));
    // A complete default user is present as well, which shows that the user file comes before it.
    ZPEnvironmentManager::sharedManager()->setData("DEFAULTUSER", keys::kDefaultUserIDKey, 2);
    ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue(keys::kDefaultUserSecretKey, "default-secret"));

    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    ASSERT_NE(identity->currentUser, nullptr);
    EXPECT_EQ(*identity->currentUser, fromFile);
    // The file can go because the deep store now holds the same user.
    EXPECT_EQ(storedCurrentUser(), flat(fromFile));
    EXPECT_FALSE(fileExists(legacyUserFile()));
}

// The default user, whose secret an earlier install left in the settings: it is moved to the
// deep store and no saved settings file holds it afterwards. A damaged user file is dropped.
TEST(ZPIdentityManagerRestore, TheDefaultUserComesLastAndItsSecretLeavesTheSettings)
{
    // Cannot be read as a user. The restore has to go on to the default user instead of stopping
    // here.
    zptest::writeFile(legacyUserFile(), "{not json");
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    settings->setData("DEFAULTUSER", keys::kDefaultUserIDKey, 2);
    settings->setData("default-secret", keys::kDefaultUserSecretKey, 2);
    // Writes the secret to disk first. Without this, the check on the reloaded settings below
    // would pass even if the manager removed the secret from memory alone.
    ASSERT_TRUE(settings->saveEnvironment());

    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    ASSERT_NE(identity->currentUser, nullptr);
    EXPECT_EQ(*identity->currentUser, ZPUserObject("DEFAULTUSER", "default-secret"));
    EXPECT_EQ(storedCurrentUser(), flat(*identity->currentUser));
    EXPECT_EQ(ZPPlatform::deepStoreGetValue(keys::kDefaultUserSecretKey), "default-secret");
    EXPECT_FALSE(settings->doesDataExistForKey(keys::kDefaultUserSecretKey));
    // A separate object that loads the saved settings as the next start would, independent of what
    // the shared manager holds in memory.
    const ZPEnvironmentManager nextLaunch;
    EXPECT_FALSE(nextLaunch.doesDataExistForKey(keys::kDefaultUserSecretKey));
    EXPECT_EQ(nextLaunch.getDataForKey(keys::kDefaultUserIDKey), "DEFAULTUSER");
    EXPECT_FALSE(fileExists(legacyUserFile()));
}

TEST(ZPIdentityManagerRestore, NothingStoredMeansNoUser)
{
    // An ID without a secret cannot sign requests, so it does not count as a default user.
    ZPEnvironmentManager::sharedManager()->setData("IDWITHOUTSECRET", keys::kDefaultUserIDKey, 2);
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    EXPECT_EQ(identity->currentUser, nullptr);
    EXPECT_EQ(identity->profileID(), "(NewUser)");
}

// When the deep store refuses the moved secret, the settings copy is kept and still used.
TEST(ZPIdentityManagerRestore, ADefaultSecretTheDeepStoreRefusesStaysInTheSettings)
{
    zhost::Services replacement;
    replacement.keychain = std::make_shared<RefusingKeychain>();
    zhost::installForTest(std::move(replacement));
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    settings->setData("DEFAULTUSER", keys::kDefaultUserIDKey, 2);
    settings->setData("default-secret", keys::kDefaultUserSecretKey, 2);

    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    EXPECT_EQ(*identity->getDefaultUser(), ZPUserObject("DEFAULTUSER", "default-secret"));
    // Erasing it would lose the only copy, since the keychain kept nothing.
    EXPECT_EQ(settings->getDataForKey(keys::kDefaultUserSecretKey), "default-secret");
}

// ---------------------------------------------------------------------------------------
// Switching users

TEST(ZPIdentityManagerSwitch, ASwitchedUserIsStoredAndRestoredByTheNextRun)
{
    // Switching and checking run in separate children. The second starts with a new manager, so it
    // can get the user from storage alone.
    const zptest::ChildRun switching = zptest::runInChildProcess([] {
        ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>("SWITCHED", "switched-secret"));
        return std::string("ok");
    });
    ASSERT_TRUE(switching.exitedNormally) << switching.result;
    EXPECT_EQ(zptest::countOf(switching.output, "switched-secret"), 0u);

    const zptest::ChildRun restarted = zptest::runInChildProcess([] {
        const auto& user = ZPIdentityManager::sharedManager()->currentUser;
        return user ? flat(*user) : std::string("no user");
    });
    EXPECT_EQ(restarted.result, flat(ZPUserObject("SWITCHED", "switched-secret")));
}

TEST(ZPIdentityManagerSwitch, AUserWithoutAnIDOrSecretIsRefused)
{
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    const ZPUserObject kept("KEPT", "kept-secret");
    // A valid user comes first, so that the checks below can tell "refused and unchanged" from
    // "there was no user anyway".
    identity->switchToUser(std::make_shared<ZPUserObject>(kept));

    struct Case {
        const char* name;
        std::shared_ptr<ZPUserObject> user;
    };
    const std::vector<Case> cases = {
        {"no user", nullptr},
        {"empty ID", std::make_shared<ZPUserObject>("", "a-secret")},
        {"empty secret", std::make_shared<ZPUserObject>("AN-ID", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        identity->switchToUser(c.user);
        // The refusal is logged once per call, and both the user in memory and the stored copy
        // stay as they were. A null user takes the same path as an incomplete one.
        EXPECT_EQ(zptest::countOf(testing::internal::GetCapturedStdout(),
                                  "ZPIdentityManager switchToUser: refused an account without a user ID or secret"),
                  1u);
        EXPECT_EQ(*identity->currentUser, kept);
        EXPECT_EQ(storedCurrentUser(), flat(kept));
    }
}

TEST(ZPIdentityManagerSwitch, TheDefaultUserIsUsedOnlyWhenComplete)
{
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    const ZPUserObject kept("KEPT", "kept-secret");
    identity->switchToUser(std::make_shared<ZPUserObject>(kept));
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();

    struct Case {
        const char* name;
        const char* id;
        const char* secret;
    };
    // The order of the cases matters: "secret only" comes last and leaves "d-secret" in the deep
    // store. The successful switch after the loop needs that secret and adds just the ID.
    for (const Case& c :
         {Case{"neither", "", ""}, Case{"ID only", "DEFAULTUSER", ""}, Case{"secret only", "", "d-secret"}}) {
        SCOPED_TRACE(c.name);
        settings->setData(c.id, keys::kDefaultUserIDKey, 2);
        // Removes what the case before may have stored, so that a case starts with its own values.
        ZPPlatform::deepStoreEraseKey(keys::kDefaultUserSecretKey);
        // Tests the first character: an empty secret starts with the terminator, and nothing is
        // stored for it.
        if (*c.secret) {
            ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue(keys::kDefaultUserSecretKey, c.secret));
        }
        identity->switchToDefaultUser();
        EXPECT_EQ(*identity->currentUser, kept);
        EXPECT_EQ(storedCurrentUser(), flat(kept));
    }

    settings->setData("DEFAULTUSER", keys::kDefaultUserIDKey, 2);
    identity->switchToDefaultUser();
    EXPECT_EQ(*identity->currentUser, ZPUserObject("DEFAULTUSER", "d-secret"));
    EXPECT_EQ(storedCurrentUser(), flat(ZPUserObject("DEFAULTUSER", "d-secret")));
}

// ---------------------------------------------------------------------------------------
// Logout and factory reset

class ZPIdentityManagerLogout : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = zptest::ObjectStoreFixture::store();
        // One row belongs to the user and the next one is marked zpBundled. A logout removes the
        // first and keeps the second, so a count of 2 means untouched and 1 means cleared.
        ASSERT_TRUE(store->setRowValue(ZPRow("KaloOwnedItems", {{"key", "mine"}})));
        ASSERT_TRUE(store->setRowValue(ZPRow("KaloOwnedItems", {{"key", "shipped"}, {"zpBundled", "1"}})));
        identity = ZPIdentityManager::sharedManager();
        identity->switchToUser(std::make_shared<ZPUserObject>(user));
        // Clears a request left over from before, so that a true value later on comes from the
        // logout under test.
        ZPLifecycleManager::sharedManager()->resetRequested = false;
    }

    // Members are constructed before SetUp runs, so the fixture is in place when SetUp asks its
    // class for the store.
    zptest::ObjectStoreFixture fixture;
    ZPZephrinObjectManager* store = nullptr;
    ZPIdentityManager* identity = nullptr;
    const ZPUserObject user{"LOGGEDIN", "logged-in-secret"};
};

// Each step sees the ones before it done and the ones after it not yet.
TEST_F(ZPIdentityManagerLogout, ClearsTheUserThenTheRowsThenThePreviewsThenAsksForAReset)
{
    auto previews = std::make_shared<RecordingPreviews>();
    bool userClearedFirst = false;
    bool rowsRemovedFirst = false;
    bool resetStillAhead = false;
    // Takes a snapshot at the moment the previews are deleted: the user is gone, one of the two
    // rows is left and no reset has been requested. The flags start as false, so they also fail if
    // this callback does not run.
    previews->onDelete = [&] {
        userClearedFirst = identity->currentUser == nullptr;
        rowsRemovedFirst = store->itemCountForType("KaloOwnedItems") == 1;
        resetStillAhead = !ZPLifecycleManager::sharedManager()->resetRequested;
    };
    ZPPreviewCacheHook::registerHook(previews);

    identity->logoutCurrentUser();
    EXPECT_EQ(previews->deletions, 1);
    EXPECT_TRUE(userClearedFirst);
    EXPECT_TRUE(rowsRemovedFirst);
    EXPECT_TRUE(resetStillAhead);
    EXPECT_TRUE(ZPLifecycleManager::sharedManager()->resetRequested);
    EXPECT_EQ(identity->profileID(), "(NewUser)");
    // The hook outlives this test unless it is removed, and its callback refers to local variables
    // of the test.
    ZPPreviewCacheHook::registerHook(nullptr);
}

TEST_F(ZPIdentityManagerLogout, WithoutAPreviewCacheTheRestStillRunsAndSaysSo)
{
    testing::internal::CaptureStdout();
    identity->logoutCurrentUser();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(zptest::countOf(log, "ZPIdentityManager logoutCurrentUser: no preview cache is registered; no previews "
                                   "deleted"),
              1u);
    EXPECT_EQ(identity->currentUser, nullptr);
    // The missing cache costs one step: the user, the rows and the reset request are handled as
    // usual.
    EXPECT_EQ(store->itemCountForType("KaloOwnedItems"), 1);
    EXPECT_TRUE(ZPLifecycleManager::sharedManager()->resetRequested);
}

// Adds to the logged-in state what a factory reset erases beyond a logout: the install date, the
// default user, the device ID and a saved setting.
class ZPIdentityManagerFactoryReset : public ZPIdentityManagerLogout {
protected:
    void SetUp() override
    {
        ZPIdentityManagerLogout::SetUp();
        ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue(keys::kDeviceInstallDateKey, "1767225600"));
        ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue(keys::kDefaultUserSecretKey, "default-secret"));
        // Remembered so that the tests can tell a kept ID from a newly made one.
        deviceID = ZPUniqueID::getDeviceID();
        ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
        settings->setData("DEFAULTUSER", keys::kDefaultUserIDKey, 2);
        settings->setData(true, "SomePersistentFlag", 2);
        // Puts the flag on disk, where the separate settings objects in the checks look for it.
        ASSERT_TRUE(settings->saveEnvironment());
    }

    // Everything DELETE erases is still there.
    void expectUntouched()
    {
        // A failing ASSERT leaves this helper and not the calling test, but it keeps the next line
        // from dereferencing a null user.
        ASSERT_NE(identity->currentUser, nullptr);
        EXPECT_EQ(*identity->currentUser, user);
        EXPECT_EQ(storedCurrentUser(), flat(user));
        EXPECT_EQ(ZPPlatform::deepStoreGetValue(keys::kDeviceInstallDateKey), "1767225600");
        EXPECT_EQ(ZPPlatform::deepStoreGetValue(keys::kDefaultUserSecretKey), "default-secret");
        EXPECT_EQ(ZPUniqueID::getDeviceID(), deviceID);
        // A temporary object reads the saved settings, so this checks the disk and not just the
        // memory of the shared manager.
        EXPECT_TRUE(ZPEnvironmentManager().doesDataExistForKey("SomePersistentFlag"));
        EXPECT_EQ(store->itemCountForType("KaloOwnedItems"), 2);
        EXPECT_FALSE(ZPLifecycleManager::sharedManager()->resetRequested);
    }

    std::string deviceID;
};

TEST_F(ZPIdentityManagerFactoryReset, WithoutAPromptNothingIsAskedOrChanged)
{
    // The engine's message popup registers itself as the prompt when the library loads.
    ZPConfirmPromptHook::registerHook(nullptr);
    testing::internal::CaptureStdout();
    identity->factoryReset();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(zptest::countOf(log, "ZPIdentityManager factoryReset: no confirmation prompt is registered; nothing "
                                   "was reset"),
              1u);
    expectUntouched();
}

TEST_F(ZPIdentityManagerFactoryReset, CancelChangesNothingAndDeleteErasesTheAccountThenLogsOut)
{
    auto prompt = std::make_shared<RecordingPrompt>();
    ZPConfirmPromptHook::registerHook(prompt);
    identity->pendingSplitTest = "GroupD";

    // The call itself just asks. The erasing happens in the callback kept by the prompt, so
    // nothing has changed until answer is called.
    identity->factoryReset();
    ASSERT_EQ(prompt->shown, 1);
    EXPECT_EQ(prompt->title, "DELETE YOUR ACCOUNT?");
    EXPECT_EQ(prompt->message,
              "You may not be able to recover your account if you delete your link to it on this account.");
    EXPECT_EQ(prompt->buttons, (std::vector<std::string>{"CANCEL", "DELETE"}));
    prompt->answer(0);
    expectUntouched();
    EXPECT_EQ(identity->pendingSplitTest, "GroupD");

    // A cancelled question does not use up the reset: asking again shows a second prompt.
    identity->factoryReset();
    ASSERT_EQ(prompt->shown, 2);
    prompt->answer(1);
    EXPECT_EQ(identity->currentUser, nullptr);
    EXPECT_EQ(storedCurrentUser(), "");
    EXPECT_EQ(ZPPlatform::deepStoreGetValue(keys::kDeviceInstallDateKey), "");
    EXPECT_EQ(ZPPlatform::deepStoreGetValue(keys::kDefaultUserSecretKey), "");
    // Checked before getDeviceID asks for an ID again further down.
    EXPECT_EQ(ZPPlatform::deepStoreGetValue("ZPUniqueIDDeviceID"), "");
    const ZPEnvironmentManager nextLaunch;
    EXPECT_FALSE(nextLaunch.doesDataExistForKey("SomePersistentFlag"));
    EXPECT_FALSE(nextLaunch.doesDataExistForKey(keys::kDefaultUserIDKey));
    // The erase ends in a logout, so the row of the user is gone and the bundled one stays, as in
    // the logout tests.
    EXPECT_EQ(store->itemCountForType("KaloOwnedItems"), 1);
    EXPECT_TRUE(ZPLifecycleManager::sharedManager()->resetRequested);
    // The next registration still carries the split test chosen before the reset.
    EXPECT_EQ(identity->pendingSplitTest, "GroupD");
    EXPECT_NE(ZPUniqueID::getDeviceID(), deviceID);
    // The prompt belongs to this test, so the shared hook is cleared again.
    ZPConfirmPromptHook::registerHook(nullptr);
}

// ---------------------------------------------------------------------------------------
// Profile ID and account commands

TEST(ZPIdentityManagerProfile, SixBase36CharactersDerivedFromTheUserID)
{
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    EXPECT_EQ(identity->profileID(), "(NewUser)");

    // Pinned: the server derives the same value (docs/formats/identity.md).
    struct Case {
        const char* userID;
        const char* profileID;
    };
    // The cases include an empty ID and one with bytes outside ASCII. That one is written as two
    // literals because a hex escape takes in as many hex digits as follow: the "c" of "code" would
    // become part of \xaf.
    for (const Case& c : {Case{"A1BA13C7DCAF8846544503BE9A28BE30", "71DHTS"}, Case{"user-1", "H4BOXI"},
                          Case{"", "39BX8K"}, Case{"\xc3\x9cn\xc3\xaf" "code", "MMPCG5"}}) {
        SCOPED_TRACE(c.userID);
        EXPECT_EQ(ZPIdentityManager::profileIDForUserID(c.userID), c.profileID);
    }

    // The pinned values fix the result for four IDs; this loop checks the form for many others. A
    // result that lost a leading zero, for example, would have five characters and fail on the
    // size.
    for (int i = 0; i < 500; ++i) {
        const std::string id = ZPIdentityManager::profileIDForUserID(ZPUniqueID::uuidString());
        ASSERT_EQ(id.size(), 6u) << id;
        ASSERT_TRUE(allOf(id, kBase36)) << id;
    }
    // Connects the two ways to the value: profileID() must give for the current user what the
    // static method gave for the same ID above.
    identity->switchToUser(std::make_shared<ZPUserObject>("A1BA13C7DCAF8846544503BE9A28BE30", "s"));
    EXPECT_EQ(identity->profileID(), "71DHTS");
}

TEST(ZPIdentityManagerCommands, AccountCommandsCarryTheirExactBodies)
{
    zptest::FakeCommandQueue queue;
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    const ZPUserObject user("A1BA13C7DCAF8846544503BE9A28BE30", "the-secret");
    identity->switchToUser(std::make_shared<ZPUserObject>(user));
    // The password change needs both salts; with one of them missing it fails without sending a
    // command, as the test of local failures shows.
    ZPEnvironmentManager::sharedManager()->setData("salt-one", keys::kPasswordSaltKey1, 3);
    ZPEnvironmentManager::sharedManager()->setData("salt-two", keys::kPasswordSaltKey2, 3);
    identity->pendingSplitTest = "GroupE";

    // Shared by the five calls, so the counts below are totals over all of them.
    Outcome outcome;
    identity->registerWithEmail("me@x.example", "pass123", outcome.onSuccess(), outcome.onFailure());
    identity->loginWithEmail("me@x.example", "pass123", outcome.onSuccess(), outcome.onFailure());
    identity->forgotPasswordForEmail("me@x.example", outcome.onSuccess(), outcome.onFailure());
    identity->changePasswordWithOldPassword("hunter22", "newpass9", "me@x.example", outcome.onSuccess(),
                                            outcome.onFailure());
    identity->recreateCurrentUserAccountWithSuccess(outcome.onSuccess(), outcome.onFailure());

    struct Case {
        const char* command;
        std::string parameters;
    };
    // The bodies are compared as text, which works because nlohmann::json writes object keys in
    // sorted order. The Login body is built here since the device ID is not known in advance. The
    // body of ChangePassword holds an authCode and the new password, but not the old one.
    const std::vector<Case> expected = {
        {"AuthenticateUser", R"({"email":"me@x.example","password":"pass123"})"},
        {"Login",
         json{{"device", ZPUniqueID::getDeviceID()}, {"email", "me@x.example"}, {"password", "pass123"}}.dump()},
        {"ForgotPassword", R"({"email":"me@x.example"})"},
        {"ChangePassword",
         R"({"authCode":"667e7e8ea2e487bd9ac72db6cbce19a29a528ee9","email":"me@x.example","password":"newpass9"})"},
        // Recreating re-registers the same account, without the new-account split test.
        {"RegisterUser", flat(user)},
    };
    // Has to stop the test on a mismatch, as the loop uses the same index for both lists.
    ASSERT_EQ(queue.commands.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].command);
        EXPECT_EQ(queue.commands[i]->command, expected[i].command);
        EXPECT_EQ(queue.commands[i]->parameters.dump(), expected[i].parameters);
    }
    // Registering the same account again must not use up the split test, which is meant for a new
    // account.
    EXPECT_EQ(identity->pendingSplitTest, "GroupE");

    // The queue's answers reach the caller's callbacks.
    queue.succeed(0, json::parse(R"({"ok":1})"));
    // Answers go by position in the order of the calls above: 0 was AuthenticateUser, this one is
    // Login, and 4 below is RegisterUser. Numbers 2 and 3 are left without an answer.
    queue.fail(1, json(), "Error: Wrong password");
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.message, "Error: Wrong password");
    // Recreating leaves the account as it was.
    queue.succeed(4, json::parse(R"({"commands":[]})"));
    // The answer to the repeated registration does not create new credentials or replace the user.
    EXPECT_EQ(*identity->currentUser, user);
}

TEST(ZPIdentityManagerCommands, LocalFailuresAnswerLaterWithAMessageAndSendNothing)
{
    zptest::FakeCommandQueue queue;
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();

    struct Case {
        const char* name;
        std::function<void(Outcome&)> call;
        const char* message;
    };
    // The order matters: the first two cases need a manager without a user, and the third switches
    // to one.
    const std::vector<Case> cases = {
        {"recreate without a user",
         [&](Outcome& o) { identity->recreateCurrentUserAccountWithSuccess(o.onSuccess(), o.onFailure()); },
         "ZPIdentityManager recreateCurrentUserAccountWithSuccess: there is no current user to register"},
        {"password change without a user",
         [&](Outcome& o) { identity->changePasswordWithOldPassword("a", "b", "c", o.onSuccess(), o.onFailure()); },
         "ZPIdentityManager changePasswordWithOldPassword: there is no current user"},
        {"password change without the salts",
         [&](Outcome& o) {
             identity->switchToUser(std::make_shared<ZPUserObject>("SOMEONE", "some-secret"));
             // Sets one salt of two; half a configuration must count as none.
             ZPEnvironmentManager::sharedManager()->setData("salt-one", keys::kPasswordSaltKey1, 3);
             identity->changePasswordWithOldPassword("a", "b", "c", o.onSuccess(), o.onFailure());
         },
         "ZPIdentityManager changePasswordWithOldPassword: the password salts are not configured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        c.call(outcome);
        EXPECT_FALSE(outcome.done());  // never inside the call
        ASSERT_TRUE(outcome.await());
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_EQ(outcome.message, c.message);
        // The queue is shared by the cases and must still be empty after the last one, so none of
        // them sent a command.
        EXPECT_TRUE(queue.commands.empty());
    }
}

// ---------------------------------------------------------------------------------------
// Lifecycle and the providers it installs

TEST(ZPIdentityManagerLifecycle, CompletingReportsAMissingUserManager)
{
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    identity->reset();
    EXPECT_TRUE(identity->startup());

    testing::internal::CaptureStdout();
    // No user manager is installed yet. That is reported in the log but does not stop the step, as
    // the flag below shows.
    identity->completeWithoutErrors();
    EXPECT_EQ(zptest::countOf(testing::internal::GetCapturedStdout(), "Out of order init for manager. Crash is likely"),
              1u);
    EXPECT_TRUE(identity->completedWithoutErrors);

    // With a user manager in place the same call has to stay silent, which ties the message to the
    // missing manager and not to the call itself.
    zptest::FakeUserManager userManager;
    userManager.install();
    testing::internal::CaptureStdout();
    identity->completeWithoutErrors();
    EXPECT_EQ(zptest::countOf(testing::internal::GetCapturedStdout(), "Out of order init"), 0u);
}

TEST(ZPIdentityManagerLifecycle, AnalyticsEventsAreAboutTheCurrentUser)
{
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    // Without a current user the event falls back to the device ID.
    EXPECT_EQ(ZPMixpanelHelper::makeEvent("Error_X", json::object(), "token")["properties"]["distinct_id"],
              ZPUniqueID::getDeviceID());
    identity->switchToUser(std::make_shared<ZPUserObject>("ANALYSED", "analysed-secret"));
    // Nothing is set up again after the switch, so the user has to be looked up when the event is
    // made and not when the manager is created.
    const json event = ZPMixpanelHelper::makeEvent("Error_X", json::object(), "token");
    EXPECT_EQ(event["properties"]["distinct_id"], "ANALYSED");
    // The event may name the user, but the secret must not appear anywhere in it.
    EXPECT_EQ(zptest::countOf(event.dump(), "analysed-secret"), 0u);
}

}  // namespace identity_test
