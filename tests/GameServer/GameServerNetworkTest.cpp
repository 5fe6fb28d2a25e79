#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LoopbackCommandQueue.h"
#include "LoopbackGameServer.h"
#include "MainThreadPump.h"
#include "TestHttpsServer.h"
#include "Foundation/ZPCrypto.h"
#include "Networking/ZPErr.h"
#include "Networking/ZPHTTPSessionManager.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPLocalGameServer.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "Platform/ZPEnvironmentManager.h"

namespace game_server_network_test {

using json = nlohmann::json;

int modeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string setting(const char* key)
{
    const json value = ZPEnvironmentManager::sharedManager()->getDataForKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// The game's reply check, written from the reply format with the engine's own digests and
// the phrases where the game finds them.
bool replySignatureHolds(const std::string& text)
{
    if (text.size() < 62)
        return false;
    const std::string signedText = text.substr(0, 22) + text.substr(62);
    return text.substr(22, 40) ==
           ZPCrypto::HMACSHA1(signedText + ZPCrypto::MD5(setting(ZPServerReplyKeys::kSuffixPhraseKey)),
                              ZPCrypto::MD5(setting(ZPServerReplyKeys::kKeyPhraseKey)));
}

// One POST through the engine's client, waited for on the main thread.
struct Post {
    bool done = false;
    bool succeeded = false;
    std::string text;
    int status = 0;

    explicit Post(json body, std::string url = ZPZephrinObjectConfig::getServerCommandEndpoint())
    {
        ZPHTTPSessionManager::POSTToURL(
            url, body,
            [this](std::string reply) {
                done = succeeded = true;
                text = std::move(reply);
            },
            [this](ZPErr& error) {
                done = true;
                text = error.message;
                status = error.status;
            });
        zptest::pumpMainThreadUntil([this] { return done; }, std::chrono::milliseconds(20000));
    }
};

class GameServerDescriptor : public testing::Test {
protected:
    void TearDown() override
    {
        ZPZephrinObjectConfig::setCommandEndpointOverride("");
        ZPZephrinObjectConfig::setWebImageResourcePathOverride("");
        ZPZephrinObjectConfig::setCDNPathOverride("");
    }
};

TEST_F(GameServerDescriptor, IsPrivateAndPointsTheGameAtTheServerAndTrustsItsCAThereOnly)
{
    zptest::InProcessGameServer local;
    const std::string folder = local.server().descriptorPath().substr(0, local.server().descriptorPath().rfind('/'));
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(local.descriptorPath()), 0600);
    const json descriptor = json::parse(contentOf(local.descriptorPath()));
    EXPECT_EQ(descriptor["replySuffixPhrase"].get<std::string>().size(), 67u);
    EXPECT_EQ(descriptor["replyKeyPhrase"].get<std::string>().size(), 51u);

    std::string error;
    ASSERT_TRUE(ZPLocalGameServer::useDescriptorFile(local.descriptorPath(), error)) << error;
    EXPECT_EQ(ZPZephrinObjectConfig::getServerCommandEndpoint(), local.server().endpoint());
    EXPECT_EQ(ZPZephrinObjectConfig::getWebImageResourcePath(), local.server().webImagePath());
    EXPECT_EQ(ZPZephrinObjectConfig::getCDNPath(), local.server().cdnPath());
    EXPECT_EQ(setting(ZPServerReplyKeys::kSuffixPhraseKey), descriptor["replySuffixPhrase"]);
    EXPECT_EQ(setting(ZPServerReplyKeys::kKeyPhraseKey), descriptor["replyKeyPhrase"]);
    EXPECT_EQ(ZPNetworkThread::caFile(), "");

    // The run's other secrets travel the same way, each to its setting for this process only.
    struct Secret {
        const char* member;
        const char* setting;
        std::size_t length;
    };
    for (const Secret& secret : {Secret{"matchSigningText", ZPRunSecretKeys::kMatchSigningTextKey, 19},
                                 Secret{"levelHashSalt", ZPRunSecretKeys::kLevelHashSaltKey, 12},
                                 Secret{"clanChatIntegrityText", ZPRunSecretKeys::kClanChatIntegrityTextKey, 34}}) {
        SCOPED_TRACE(secret.member);
        EXPECT_EQ(descriptor[secret.member].get<std::string>().size(), secret.length);
        EXPECT_EQ(setting(secret.setting), descriptor[secret.member]);
    }
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    const double factor = descriptor["triviaAnswerFactor"].get<double>();
    EXPECT_TRUE(factor >= 1.0 && factor < 10.0) << factor;
    EXPECT_EQ(settings->getDataForKey(ZPRunSecretKeys::kTriviaAnswerFactorKey), descriptor["triviaAnswerFactor"]);
    const int addend = descriptor["triviaAnswerAddend"].get<int>();
    EXPECT_TRUE(addend >= 1 && addend <= 99) << addend;
    EXPECT_EQ(settings->getDataForKey(ZPRunSecretKeys::kTriviaAnswerAddendKey), addend);

    // The game server's CA opens the game server ...
    ZPHTTPSessionManager::setChecksumKeyProvider([](const std::string&) { return std::string("k"); });
    Post toServer(json::parse(R"({"commands":[{"command":"GetUserData","index":0}],"userID":"NOBODY"})"));
    ASSERT_TRUE(toServer.succeeded) << toServer.text;
    EXPECT_EQ(json::parse(toServer.text)["zephrinError"], zpgameserver::GameServerLogic::kUnknownUser);
    EXPECT_TRUE(replySignatureHolds(toServer.text));
    // ... and no other peer: another server with its own CA stays untrusted.
    zptest::TestHttpsServer other;
    other.setReply("/command", zptest::TestHttpsServer::Reply{200, "{}", {}, 0, 0, false});
    Post toOther(json::object(), other.url("/command"));
    EXPECT_FALSE(toOther.succeeded);
    EXPECT_EQ(other.requestCount(), 0u);
    ZPHTTPSessionManager::setChecksumKeyProvider(nullptr);

    // A second run has other phrases.
    zptest::InProcessGameServer second;
    EXPECT_NE(json::parse(contentOf(second.descriptorPath()))["replySuffixPhrase"], descriptor["replySuffixPhrase"]);
    EXPECT_NE(json::parse(contentOf(second.descriptorPath()))["matchSigningText"], descriptor["matchSigningText"]);

    // Every value sits at the process-only level: taken from there, none is left.
    for (const char* key : {ZPServerReplyKeys::kSuffixPhraseKey, ZPServerReplyKeys::kKeyPhraseKey,
                            ZPRunSecretKeys::kMatchSigningTextKey, ZPRunSecretKeys::kLevelHashSaltKey,
                            ZPRunSecretKeys::kClanChatIntegrityTextKey, ZPRunSecretKeys::kTriviaAnswerFactorKey,
                            ZPRunSecretKeys::kTriviaAnswerAddendKey, ZPClanChatKeys::kEndpointKey}) {
        ASSERT_TRUE(settings->removeDataForKey(key, ZPEnvironmentManagerDataLevel::Temporary)) << key;
        EXPECT_FALSE(settings->doesDataExistForKey(key)) << key;
    }
}

TEST_F(GameServerDescriptor, OnlyAnHttpsEndpointOn127001OrIPv6LoopbackIsAccepted)
{
    struct Case {
        const char* url;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"https://127.0.0.1:8443/command", true},  {"https://127.0.0.1/command", true},
        {"https://[::1]:8443/command", true},      {"https://127.0.0.1:8443", true},
        {"http://127.0.0.1:8443/command", false},  {"https://localhost:8443/command", false},
        {"https://127.0.0.1.example.com/", false}, {"https://127.0.0.1@example.com/", false},
        {"https://127.0.0.1:8443@example.com/", false}, {"https://example.com/?127.0.0.1", false},
        {"https://127.0.0.2:8443/command", false}, {"https://127.0.0.1:99999/command", false},
        {"https://127.0.0.1:/command", false},     {"HTTPS://10.0.0.1/", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPLocalGameServer::isLoopbackEndpoint(c.url), c.accepted) << c.url;

    // A descriptor that is not usable changes nothing.
    zptest::InProcessGameServer local;
    const std::string suffix = setting(ZPServerReplyKeys::kSuffixPhraseKey);
    json descriptor = json::parse(contentOf(local.descriptorPath()));
    const std::string path = local.descriptorPath() + ".bad";
    std::vector<json> bad;
    for (const char* member : {"commandEndpoint", "caFile", "replySuffixPhrase", "replyKeyPhrase", "matchSigningText",
                               "levelHashSalt", "clanChatIntegrityText", "clanChatEndpoint"}) {
        json broken = descriptor;
        broken[member] = member == std::string("commandEndpoint") ? "https://example.com/command" : "x";
        bad.push_back(broken);
        broken.erase(member);
        bad.push_back(broken);
    }
    // Numbers out of range or of the wrong kind, a salt of the right length but not letters
    // and digits, a chat endpoint that is not wss on loopback.
    for (const char* change : {R"({"triviaAnswerFactor":0.5})", R"({"triviaAnswerFactor":"4.5"})",
                               R"({"triviaAnswerFactor":10})", R"({"triviaAnswerAddend":0})",
                               R"({"triviaAnswerAddend":100})", R"({"triviaAnswerAddend":5.5})",
                               R"({"levelHashSalt":"abc-def-ghi!"})", R"({"clanChatEndpoint":"wss://example.com/c"})",
                               R"({"clanChatEndpoint":"ws://127.0.0.1:1/c"})",
                               R"({"webImagePath":"https://img.example.com/web/"})",
                               R"({"webImagePath":"https://127.0.0.1:1/web/"})", R"({"webImagePath":7})",
                               R"({"cdnPath":"https://cdn.kalovex.example/packages/"})",
                               R"({"cdnPath":"https://127.0.0.1:1/packages/"})", R"({"cdnPath":7})", R"({"cdnPath":""})"}) {
        json broken = descriptor;
        broken.merge_patch(json::parse(change));
        bad.push_back(broken);
    }
    // Plain http on the endpoint's own host and port is another origin.
    for (const char* member : {"webImagePath", "cdnPath"}) {
        json broken = descriptor;
        broken[member] = "http" + descriptor[member].get<std::string>().substr(5);
        bad.push_back(broken);
    }
    for (const json& broken : bad) {
        std::ofstream(path) << broken.dump();
        std::string error;
        EXPECT_FALSE(ZPLocalGameServer::useDescriptorFile(path, error)) << broken.dump();
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find(descriptor["replyKeyPhrase"].get<std::string>()), std::string::npos);
    }
    std::ofstream(path) << "not json";
    std::string error;
    EXPECT_FALSE(ZPLocalGameServer::useDescriptorFile(path, error));
    EXPECT_FALSE(ZPLocalGameServer::useDescriptorFile(path + ".missing", error));
    EXPECT_EQ(ZPZephrinObjectConfig::getServerCommandEndpoint().find("https://127.0.0.1:"), std::string::npos);
    EXPECT_EQ(ZPZephrinObjectConfig::getWebImageResourcePath().find("https://127.0.0.1:"), std::string::npos);
    EXPECT_EQ(ZPZephrinObjectConfig::getCDNPath().find("https://127.0.0.1:"), std::string::npos);
    EXPECT_EQ(setting(ZPServerReplyKeys::kSuffixPhraseKey), suffix);
}

// Files named on the command line: a pipe would hold the start-up for good, and a value nested
// past the outside limit is refused before it is parsed.
TEST_F(GameServerDescriptor, OnlyARegularDescriptorOfBoundedSizeAndDepthIsRead)
{
    zptest::InProcessGameServer local;
    const std::string suffix = setting(ZPServerReplyKeys::kSuffixPhraseKey);
    const json descriptor = json::parse(contentOf(local.descriptorPath()));
    const std::string folder = local.descriptorPath() + ".files";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string pipe = folder + "/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    json pipedCA = descriptor;
    pipedCA["caFile"] = pipe;
    json deep = descriptor;
    deep["extra"] = json::parse(std::string(256, '[') + std::string(256, ']'));
    struct Case {
        const char* name;
        std::string path;
        std::string text;  // written to path unless empty
        std::string error;
    };
    const Case cases[] = {
        {"a pipe", pipe, "", "cannot read the game server descriptor " + pipe + ": not a regular file"},
        {"a folder", folder, "", "cannot read the game server descriptor " + folder + ": not a regular file"},
        {"too large", folder + "/large.json", std::string(64 << 10, ' ') + "{}",
         "cannot read the game server descriptor " + folder + "/large.json: larger than 65536 bytes"},
        {"257 levels", folder + "/deep.json", deep.dump(),
         "the game server descriptor " + folder + "/deep.json is not a JSON object"},
        {"a pipe as the CA file", folder + "/piped-ca.json", pipedCA.dump(),
         "the game server descriptor's CA file \"" + pipe + "\" cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.text.empty())
            std::ofstream(c.path) << c.text;
        std::string error;
        EXPECT_FALSE(ZPLocalGameServer::useDescriptorFile(c.path, error));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(ZPZephrinObjectConfig::getServerCommandEndpoint().find("https://127.0.0.1:"), std::string::npos);
    EXPECT_EQ(setting(ZPServerReplyKeys::kSuffixPhraseKey), suffix);

    // The same descriptor one level less deep is read.
    json atLimit = descriptor;
    atLimit["extra"] = json::parse(std::string(255, '[') + std::string(255, ']'));
    std::ofstream(folder + "/limit.json") << atLimit.dump();
    std::string error;
    EXPECT_TRUE(ZPLocalGameServer::useDescriptorFile(folder + "/limit.json", error)) << error;
}

TEST_F(GameServerDescriptor, StatusesEmptyBodiesAndDelaysReachTheEngineClient)
{
    zptest::InProcessGameServer local;
    std::string error;
    ASSERT_TRUE(ZPLocalGameServer::useDescriptorFile(local.descriptorPath(), error)) << error;
    ZPHTTPSessionManager::setChecksumKeyProvider([](const std::string&) { return std::string("k"); });
    const json body = json::parse(R"({"commands":[{"command":"GetUserData","index":0}],"userID":"NOBODY"})");

    zpgameserver::TestSwitches switches;
    switches.failStatus = 500;
    local.logic().setSwitches(switches);
    Post failed(body);
    EXPECT_FALSE(failed.succeeded);
    EXPECT_EQ(failed.status, 500);

    switches = {};
    switches.emptyBody = true;
    local.logic().setSwitches(switches);
    Post empty(body);
    EXPECT_TRUE(empty.succeeded);
    EXPECT_EQ(empty.text, "");

    switches = {};
    switches.delayMs = 400;
    local.logic().setSwitches(switches);
    const auto start = std::chrono::steady_clock::now();
    Post slow(body);
    EXPECT_TRUE(slow.succeeded);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_TRUE(replySignatureHolds(slow.text));

    // A request over the size cap is dropped unanswered, and the server keeps serving.
    json huge = body;
    huge["padding"] = std::string(zpgameserver::LocalGameServer::kMaxRequestBytes + 1, 'x');
    Post tooLarge(huge);
    EXPECT_FALSE(tooLarge.succeeded);
    local.logic().setSwitches({});
    Post after(body);
    EXPECT_TRUE(after.succeeded) << after.text;
    ZPHTTPSessionManager::setChecksumKeyProvider(nullptr);
}

// The real program, the engine's client and the identity manager: registration, then the
// start-up batch, then a batch signed with the wrong secret.
TEST_F(GameServerDescriptor, TheServerProgramServesTheStartUpConversation)
{
    zptest::GameServerProcess program;
    EXPECT_EQ(modeOf(program.folder()), 0700);
    EXPECT_EQ(modeOf(program.descriptorPath()), 0600);
    std::string error;
    ASSERT_TRUE(ZPLocalGameServer::useDescriptorFile(program.descriptorPath(), error)) << error;
    const std::string keyPhrase = setting(ZPServerReplyKeys::kKeyPhraseKey);
    // The phrases never pass through the program's command line or environment.
    for (const char* file : {"cmdline", "environ"}) {
        const std::string text = contentOf("/proc/" + std::to_string(program.pid()) + "/" + file);
        EXPECT_FALSE(text.empty()) << file;
        EXPECT_EQ(text.find(keyPhrase), std::string::npos) << file;
        EXPECT_EQ(text.find(setting(ZPServerReplyKeys::kSuffixPhraseKey)), std::string::npos) << file;
    }

    zptest::LoopbackCommandQueue queue(ZPZephrinObjectConfig::getServerCommandEndpoint());
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    bool registered = false;
    std::string failure;
    identity->createNewUserAccountWithSuccess([&](const json&) { registered = true; },
                                              [&](const json&, const std::string& message) { failure = message; });
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return registered || !failure.empty(); },
                                            std::chrono::milliseconds(20000)));
    ASSERT_TRUE(registered) << failure;
    ASSERT_NE(identity->currentUser, nullptr);

    json batch = json::parse(R"({"commands":[{"chart":0,"command":"GetTopEntries","index":0},
        {"command":"GetGlobalCardCountAndPrice","index":1},{"command":"GetTrades","index":2},
        {"command":"GetUserData","index":3}],"debugUser":false,"device":0.0,"platform":"linux",
        "splitTest":"default","tableTimes":{},"userTableTimes":{},"versionMajor":1,"versionMinor":0})");
    batch["userID"] = identity->currentUser->UserID;
    Post startup(batch);
    ASSERT_TRUE(startup.succeeded) << startup.text;
    EXPECT_TRUE(replySignatureHolds(startup.text));
    const json reply = json::parse(startup.text);
    ASSERT_EQ(reply["commands"].size(), 9u) << startup.text;
    EXPECT_EQ(reply["commands"][0]["command"], "AddToTables");
    EXPECT_EQ(reply["commands"][0]["data"]["KaloConfig"][0]["key"], "default");
    // The new player's starting cards, brought by the card counts' command, then the welcome
    // reward (its cards, then the reward) before the record.
    EXPECT_EQ(reply["commands"][1]["command"], "AddToTables");
    EXPECT_TRUE(reply["commands"][1]["data"].contains("KaloOwnedCollectableCards"));
    EXPECT_TRUE(reply["commands"][2]["data"].contains("KaloOwnedCollectableCards"));
    EXPECT_EQ(reply["commands"][3]["command"], "GotReward");
    // The profile's start: the players a new player follows and the one it has blocked.
    EXPECT_TRUE(reply["commands"][4]["data"].contains("KaloFollows"));
    EXPECT_EQ(reply["commands"][5]["command"], "SetUserData");
    // The hot chart, the card counts and the trades are the commands answered with data.
    EXPECT_EQ(reply["commands"][6]["command"], "RespondToIndex");
    EXPECT_EQ(reply["commands"][6]["index"], 0);
    EXPECT_EQ(reply["commands"][6]["response"]["entries"].size(), 8u);
    EXPECT_EQ(reply["commands"][7]["index"], 1);
    EXPECT_EQ(reply["commands"][7]["response"]["DemoAK47Common"], json::parse("[120, 40, 35]"));
    EXPECT_EQ(reply["commands"][8]["index"], 2);
    EXPECT_EQ(reply["commands"][8]["response"].size(), 4u);

    // The same account with a wrong secret: the server cannot match the checksum.
    ZPUserObject impostor = *identity->currentUser;
    impostor.SharedSecret = std::string(64, 'F');
    identity->switchToUser(std::make_shared<ZPUserObject>(impostor));
    Post wrong(batch);
    ASSERT_TRUE(wrong.succeeded) << wrong.text;
    EXPECT_EQ(json::parse(wrong.text)["zephrinError"], "Error: Invalid checksum");

    EXPECT_TRUE(program.stop());
}

}  // namespace game_server_network_test
