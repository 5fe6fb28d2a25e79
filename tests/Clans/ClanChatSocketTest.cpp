// The clan manager on the engine's real WebSocket against a loopback WSS server whose test CA is
// made at test time: the handshake, tags checked on the server's side, pushes, a dropped
// connection and the reconnect, and a server the given CA did not sign.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductUserManager.h"
#include "Clans/KaloClanManager.h"
#include "FakeServices.h"
#include "Foundation/ZPCrypto.h"
#include "Foundation/ZPThreading.h"
#include "LoopbackWebSocketServer.h"
#include "MainThreadPump.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPNetworkThread.h"
#include "Networking/ZPUserObject.h"
#include "Platform/ZPEnvironmentManager.h"
#include "TestFiles.h"

namespace clan_chat_socket_test {

using json = nlohmann::json;
using namespace std::chrono_literals;
using Frame = zptest::LoopbackWebSocketServer::Frame;

// The manager is given this text in SetUp and the service hashes it into the tags it expects, so
// both ends must use this one constant. The first test also searches the log for it.
const char* const kIntegrity = "socket-test-integrity-text-0123456";  // 34 characters

// The service's side: answers the handshake, checks every tag and the key, answers texts.
class TestChatService {
public:
    explicit TestChatService(zptest::LoopbackWebSocketServer& server)
    {
        server.setResponder([this](const Frame& frame) { return answer(frame.payload); });
    }
    // Returns a copy made under the lock, so a test can compare the list while further frames are
    // being answered.
    std::vector<std::string> verdicts() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return verdicts_;
    }

private:
    // GetConnection is the one untagged request, because the tag depends on the connection ID that
    // its reply hands out. Every other frame is an underscore, ten characters of MD5 and then the
    // JSON body, which therefore starts at index 11.
    std::vector<Frame> answer(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (text == "GetConnection") {
            // The counter rises before use, so the first connection is "conn-1" and a reconnect
            // gets "conn-2". A tag or key still made from the earlier ID no longer matches.
            connectionID_ = "conn-" + std::to_string(++connections_);
            verdicts_.push_back("GetConnection");
            return {{json{{"Type", "Authenticate"}, {"ConnectionID", connectionID_}}.dump()}};
        }
        const std::string body = text.size() > 11 ? text.substr(11) : "";
        // The length test comes first and keeps the index and substr calls in range. A frame of 11
        // characters or fewer has an empty body and counts as wrongly tagged.
        const bool tagOK = text.size() > 11 && text[0] == '_' &&
                           text.substr(1, 10) == ZPCrypto::MD5(kIntegrity + connectionID_ + body).substr(0, 10);
        // With exceptions off, a body that does not parse gives a discarded value, which is no
        // object, so the type becomes empty.
        const json message = json::parse(body, nullptr, false);
        const std::string type = message.is_object() ? message.value("Type", "") : "";
        // Recorded before the tag is acted on, so a bad frame still shows in verdicts(), though it
        // gets no reply.
        verdicts_.push_back(type + (tagOK ? " tag ok" : " tag wrong"));
        if (!tagOK)
            return {};
        if (type == "ClientAuthenticate") {
            // On the first connection the expected key is the MD5 of "conn-1_secret-1"; the secret
            // has to equal the one SetUp gives the user. A wrong key is still answered with the
            // clan, so only the recorded verdict reveals it.
            const bool keyOK = message.value("Key", "") == ZPCrypto::MD5(connectionID_ + "_secret-1");
            verdicts_.push_back(keyOK ? "key ok" : "key wrong");
            return {{json{{"Type", "UpdateClan"},
                          {"Clan", {{"ID", "clan-1"}, {"name", "Night Owls"}}},
                          {"AddMembers", {{{"ID", "player-1"}, {"clanRole", 0}}, {{"ID", "b"}, {"clanRole", 3}}}}}
                         .dump()}};
        }
        // The echo is what brings a sent text back to the delegate, and so into Counter::texts.
        if (type == "ClanText")
            return {{json{{"Type", "AddChat"}, {"User", "player-1"}, {"Text", message.value("Text", "")},
                          {"Date", 1.0}, {"ChatType", 0}}
                         .dump()}};
        return {};
    }

    // Mutable so that the const verdicts() can lock it.
    mutable std::mutex mutex_;
    std::string connectionID_;
    int connections_ = 0;
    std::vector<std::string> verdicts_;
};

// The totals run on across reconnects: connected reaching 2 means a second completed connection,
// not a second manager.
class Counter : public ClanManagerDelegate {
public:
    void clanConnected() override { ++connected; }
    void clanConnectionClosed() override { ++closed; }
    void clanMessageAdded(std::shared_ptr<KaloClanMessage> message) override { texts.push_back(message->text); }
    void clanUpdated() override { ++updated; }
    int connected = 0, closed = 0, updated = 0;
    std::vector<std::string> texts;
};

class ClanChatSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZPThreading::setMainThreadToCurrentThread();
        ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>("player-1", "secret-1"));
        ZPProductUserManager::sharedManager()->clan = "clan-1";
        ZPEnvironmentManager::sharedManager()->setData(std::string(kIntegrity), KaloClanManager::kIntegrityTextKey,
                                                       Temporary);
    }
    // The manager pointed at the server, trusting the server's test CA for its origin only.
    std::unique_ptr<KaloClanManager> managerFor(zptest::LoopbackWebSocketServer& server, Counter& counter)
    {
        ZPEnvironmentManager::sharedManager()->setData(server.url("/clan-chat"), KaloClanManager::kEndpointKey, Temporary);
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(ZPNetworkThread::setCAFileForOrigin(ZPNetworkThread::originOf(server.url()), server.caFile()));
        auto manager = std::make_unique<KaloClanManager>();
        // The manager is handed a plain pointer, so each test declares its Counter before the
        // manager and it is destroyed after it.
        manager->delegates.insert(&counter);
        manager->userID = "player-1";
        manager->connectionSuspended = false;
        return manager;
    }

    // Initialised while the fixture is constructed, so the fakes are installed before SetUp
    // touches the shared managers.
    zptest::FakeServices services = zptest::FakeServices::install();
};

TEST_F(ClanChatSocketTest, HandshakeTaggedFramesPushesAndAReconnectAfterADrop)
{
    zptest::LoopbackWebSocketServer server;
    TestChatService service(server);
    Counter counter;
    auto manager = managerFor(server, counter);
    ASSERT_TRUE(manager->connect());
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return manager->isConnected; }, 10000ms));
    EXPECT_EQ(counter.connected, 1);
    EXPECT_EQ(manager->clan->name, "Night Owls");
    EXPECT_EQ(manager->members.size(), 2u);

    ASSERT_TRUE(manager->sendChatMessage("hello owls"));
    // Waits for the echo, because a true result from sendChatMessage does not show that the
    // service accepted the tag.
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return !counter.texts.empty(); }, 10000ms));
    EXPECT_EQ(counter.texts, std::vector<std::string>{"hello owls"});

    // A push the client did not ask for.
    server.push({json{{"Type", "AddChat"}, {"User", "b"}, {"Text", "pushed"}, {"Date", 2.0}, {"ChatType", 0}}.dump()});
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return counter.texts.size() == 2; }, 10000ms));
    EXPECT_EQ(counter.texts[1], "pushed");

    // The service goes away without a close: the manager reconnects a second later and is
    // connected again on the new connection's ID.
    std::string logged = zptest::capturedStdout([&] {
        server.dropConnections();
        // The close is awaited before the second connect. A failed ASSERT in here leaves only the
        // lambda, and the checks after it still run.
        ASSERT_TRUE(zptest::runSchedulerUntil([&] { return counter.closed == 1; }, 10000ms));
        ASSERT_TRUE(zptest::runSchedulerUntil([&] { return counter.connected == 2; }, 10000ms));
    });
    EXPECT_NE(logged.find("Scheduling retry multiplayer server #1 at 1.000000 seconds"), std::string::npos) << logged;
    EXPECT_EQ(server.connectionCount(), 2);
    ASSERT_TRUE(manager->sendChatMessage("again"));
    // This echo arrives only if the text was tagged with "conn-2"; a tag from the old ID would get
    // no answer and the wait would run out.
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return counter.texts.size() == 3; }, 10000ms));

    // Four verdicts per connection, in order of arrival. The pushed message adds none, as it never
    // passes through answer().
    EXPECT_EQ(service.verdicts(),
              (std::vector<std::string>{"GetConnection", "ClientAuthenticate tag ok", "key ok", "ClanText tag ok",
                                        "GetConnection", "ClientAuthenticate tag ok", "key ok", "ClanText tag ok"}));
    // The captured stretch includes the whole second handshake, so neither the integrity text nor
    // the account's secret may be logged while tags and key are made.
    EXPECT_EQ(logged.find(kIntegrity), std::string::npos);
    EXPECT_EQ(logged.find("secret-1"), std::string::npos);

    manager->disconnect();
    // Keeps the scheduler running until the manager has let go of its socket, before the locals
    // are destroyed.
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return !manager->socket; }, 10000ms));
}

TEST_F(ClanChatSocketTest, AServerCertificateFromAnotherCAEndsInAnErrorAndACloseWithoutOpening)
{
    zptest::LoopbackWebSocketServer server(zptest::LoopbackWebSocketServer::Certificate::OtherCA);
    TestChatService service(server);
    Counter counter;
    auto manager = managerFor(server, counter);
    const std::string logged = zptest::capturedStdout([&] {
        // connect() still returns true here, as the certificate is refused only later, while the
        // scheduler runs.
        ASSERT_TRUE(manager->connect());
        ASSERT_TRUE(zptest::runSchedulerUntil([&] { return counter.closed == 1; }, 10000ms));
        manager->disconnect();  // no retry
    });
    const std::size_t error = logged.find("Websocket: Got Error!");
    const std::size_t closed = logged.find("Websocket: Closed!");
    ASSERT_NE(error, std::string::npos) << logged;
    ASSERT_NE(closed, std::string::npos) << logged;
    EXPECT_LT(error, closed);
    EXPECT_EQ(logged.find("Websocket: Opened Connection!"), std::string::npos);
    EXPECT_EQ(counter.connected, 0);
    // The refusal comes before any frame is exchanged, so the service has not even seen
    // GetConnection and the server counts no connection.
    EXPECT_TRUE(service.verdicts().empty());
    EXPECT_EQ(server.connectionCount(), 0);
}

}  // namespace clan_chat_socket_test
