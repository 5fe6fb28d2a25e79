// The game server's listener with real sockets: idle and trickling peers are dropped after the
// head timeout, connections past the cap wait in the backlog, and the clan chat endpoint speaks
// WebSocket over TLS to the engine's client under the descriptor's CA only.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/HostClock.h"
#include "Foundation/HostHandOver.h"
#include "Foundation/HostRunLoop.h"
#include "Foundation/ZPCrypto.h"
#include "GameServerLoad.h"
#include "LocalGameServer.h"
#include "LoopbackGameServer.h"
#include "LoopbackHttpsServer.h"
#include "LoopbackPort.h"
#include "MainThreadPump.h"
#include "Networking/WebSocket.h"
#include "Networking/ZPLocalGameServer.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "Platform/ZPEnvironmentManager.h"
#include "TestFiles.h"
#include "TestHttpsServer.h"

namespace game_server_listener_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using zcore::network::WebSocket;
using json = nlohmann::json;
using zpgameserver::GameServerLogic;

// True once the server has closed the connection (end of stream or reset) within the wait.
bool closedByPeer(int fd, std::chrono::milliseconds wait)
{
    const auto end = Clock::now() + wait;
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char byte;
            const ssize_t got = recv(fd, &byte, 1, MSG_DONTWAIT);
            if (got <= 0)
                return true;
        }
    }
    return false;
}

// A TLS client of the test's own, checking the server against its CA. After the handshake
// its socket does not block, so reads notice a close without waiting for data.
struct TlsClient {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = nullptr;
    int fd = -1;

    TlsClient(int port, const std::string& caFile)
    {
        // A write after the server has closed must fail, not end the test's process.
        signal(SIGPIPE, SIG_IGN);
        SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        fd = zptest::connectToLoopback(port);
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        SSL_set1_host(ssl, "127.0.0.1");
    }
    ~TlsClient()
    {
        SSL_free(ssl);
        SSL_CTX_free(ctx);
        if (fd >= 0)
            close(fd);
    }
    bool handshake()
    {
        if (fd < 0 || SSL_connect(ssl) != 1)
            return false;
        return fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
    }
    bool write(const std::string& text) { return SSL_write(ssl, text.data(), static_cast<int>(text.size())) > 0; }
    // Reads what arrives within the wait into text; true once the server has closed.
    bool closedWithin(std::chrono::milliseconds wait, std::string* text = nullptr)
    {
        const auto end = Clock::now() + wait;
        char chunk[4096];
        while (Clock::now() < end) {
            const int got = SSL_read(ssl, chunk, sizeof chunk);
            if (got > 0) {
                if (text)
                    text->append(chunk, static_cast<std::size_t>(got));
                continue;
            }
            const int error = SSL_get_error(ssl, got);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                return true;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 20);
        }
        return false;
    }
    // Everything until the server closes (at most 5 s).
    std::string readAll()
    {
        std::string text;
        closedWithin(5000ms, &text);
        return text;
    }
};

TEST(GameServerListener, IdleAndTricklingPeersAreDroppedAndConnectionsPastTheCapWaitTheirTurn)
{
    const std::string folder = zptest::freshFolder("game-server-listener");
    zpgameserver::LocalGameServer::Options options;
    options.folder = folder + "/server";
    options.contentFolder = zptest::gameServerContentDir();
    options.headTimeoutMs = 1000;
    options.maxConnections = 8;
    zpgameserver::LocalGameServer server(options);
    zploopback::LoopbackHttpsServer& listener = server.listener();
    const int port = listener.port();

    // Twenty peers that never say a word: eight are held, twelve wait in the backlog and are
    // taken in turn as the held ones get their head timeout; none is closed unheard.
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) {
        idle.push_back(zptest::connectToLoopback(port));
        ASSERT_GE(idle.back(), 0);
    }
    const auto start = Clock::now();
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return listener.currentConnections() == 8; }, 5000ms));
    EXPECT_FALSE(closedByPeer(idle.back(), 300ms)) << "a peer past the cap waits; it is not reset";
    for (int fd : idle)
        EXPECT_TRUE(closedByPeer(fd, 4000ms));
    const auto dropped = Clock::now() - start;
    EXPECT_GE(dropped, 2500ms) << "three rounds of eight, each after its own head timeout";
    EXPECT_EQ(listener.maxConcurrentConnections(), 8);
    for (int fd : idle)
        close(fd);
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return listener.currentConnections() == 0; }, 2000ms));

    // A peer that keeps sending its head a byte at a time is still cut off at the deadline.
    TlsClient trickle(port, server.caFile());
    ASSERT_TRUE(trickle.handshake());
    const std::string head = "POST /command HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + std::string(200, 'x');
    const auto trickleStart = Clock::now();
    bool cut = false;
    for (char c : head) {
        if (!trickle.write(std::string(1, c)) || trickle.closedWithin(50ms)) {
            cut = true;
            break;
        }
    }
    EXPECT_TRUE(cut);
    EXPECT_LT(Clock::now() - trickleStart, 4000ms);

    // The server still answers a peer that speaks up in time.
    TlsClient prompt(port, server.caFile());
    ASSERT_TRUE(prompt.handshake());
    ASSERT_TRUE(prompt.write("GET /command HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(prompt.readAll().rfind("HTTP/1.1 405", 0), 0u);
}

// A WebSocket upgrade of the clan chat that says nothing after.
const std::string kChatUpgrade = "GET /clan-chat HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                 "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";

TEST(GameServerListener, ChatSocketsHaveACapOfTheirOwnAndOneThatNeverAuthenticatesIsClosed)
{
    const std::string folder = zptest::freshFolder("game-server-chat-cap");
    zpgameserver::LocalGameServer::Options options;
    options.folder = folder + "/server";
    options.contentFolder = zptest::gameServerContentDir();
    options.headTimeoutMs = 1000;
    options.maxConnections = 2;
    options.maxChatConnections = 3;
    options.chatAuthenticateMs = 1000;
    zpgameserver::LocalGameServer server(options);
    zploopback::LoopbackHttpsServer& listener = server.listener();
    const int port = listener.port();

    // Three upgraded sockets, more than the requests' places, that never send "GetConnection".
    std::vector<std::unique_ptr<TlsClient>> silent;
    const auto start = Clock::now();
    for (int i = 0; i < 3; ++i) {
        silent.push_back(std::make_unique<TlsClient>(port, server.caFile()));
        ASSERT_TRUE(silent.back()->handshake());
        ASSERT_TRUE(silent.back()->write(kChatUpgrade));
        std::string head;
        silent.back()->closedWithin(300ms, &head);
        ASSERT_EQ(head.rfind("HTTP/1.1 101", 0), 0u) << head;
    }
    // A fourth is refused in words; requests are still answered beside the three.
    TlsClient fourth(port, server.caFile());
    ASSERT_TRUE(fourth.handshake());
    ASSERT_TRUE(fourth.write(kChatUpgrade));
    EXPECT_EQ(fourth.readAll().rfind("HTTP/1.1 503", 0), 0u);
    for (int i = 0; i < 3; ++i) {
        TlsClient request(port, server.caFile());
        ASSERT_TRUE(request.handshake());
        ASSERT_TRUE(request.write("GET /command HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        EXPECT_EQ(request.readAll().rfind("HTTP/1.1 405", 0), 0u);
    }
    EXPECT_EQ(listener.refusedWebSocketUpgrades(), 1);

    // Unauthenticated, each is closed (1008) once its time is up.
    for (auto& client : silent) {
        std::string frames;
        EXPECT_TRUE(client->closedWithin(3000ms, &frames));
        EXPECT_EQ(frames, std::string("\x88\x02\x03\xf0", 4));
    }
    EXPECT_GE(Clock::now() - start, 1000ms) << "each had its time";
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return listener.currentWebSocketSessions() == 0; }, 2000ms));
    TlsClient later(port, server.caFile());
    ASSERT_TRUE(later.handshake());
    ASSERT_TRUE(later.write(kChatUpgrade));
    std::string head;
    later.closedWithin(300ms, &head);
    EXPECT_EQ(head.rfind("HTTP/1.1 101", 0), 0u) << "the places are free again";
}

TEST(GameServerListener, ACleanStopRemovesTheDescriptorAndAnEmptiedStoreIsRefused)
{
    const std::string folder = zptest::freshFolder("game-server-stop") + "/server";
    zpgameserver::LocalGameServer::Options options;
    options.folder = folder;
    options.contentFolder = zptest::gameServerContentDir();
    {
        zpgameserver::LocalGameServer server(options);
        EXPECT_TRUE(std::filesystem::exists(server.descriptorPath()));
        server.stop();
        EXPECT_FALSE(std::filesystem::exists(server.descriptorPath())) << "it names an endpoint that is gone";
    }
    // The earlier run's folder starts again; emptied, it is refused and stays as it is.
    { zpgameserver::LocalGameServer again(options); }
    std::filesystem::resize_file(folder + "/players.sqlite", 0);
    try {
        zpgameserver::LocalGameServer emptied(options);
        ADD_FAILURE() << "an emptied store was taken as a new one";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("is empty"), std::string::npos) << error.what();
    }
    EXPECT_EQ(std::filesystem::file_size(folder + "/players.sqlite"), 0u);
}

// Records the delegate calls as short texts, in order.
struct ChatDelegate : WebSocket::Delegate {
    std::vector<std::string> events;
    std::vector<std::string> messages;
    void onOpen(WebSocket*) override { events.push_back("open"); }
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        events.push_back(data.isBinary ? "binary" : "text");
        messages.emplace_back(data.bytes, data.len);
    }
    void onClose(WebSocket*) override { events.push_back("close"); }
    void onError(WebSocket*, const WebSocket::ErrorCode& code) override
    {
        events.push_back(code == WebSocket::ErrorCode::ConnectionFailure ? "error:connection" : "error:other");
    }
    bool closed() const { return !events.empty() && events.back() == "close"; }
};

class GameServerClanChat : public testing::Test {
protected:
    void TearDown() override { ZPZephrinObjectConfig::setCommandEndpointOverride(""); }
};

// An echo beside the clan chat on the same listener and origin, for the listener's own behaviour.
std::string addEchoRoute(zptest::InProcessGameServer& local)
{
    local.server().listener().setWebSocketHandler("/echo", [](const zploopback::LoopbackHttpsServer::WebSocketMessage& m) {
        return std::vector<zploopback::LoopbackHttpsServer::WebSocketMessage>{m};
    });
    return "wss://127.0.0.1:" + std::to_string(local.server().listener().port()) + "/echo";
}

TEST_F(GameServerClanChat, TheEngineClientTrustsTheDescriptorsCAThereAndGetsItsMessagesEchoed)
{
    zptest::InProcessGameServer local;
    std::string error;
    ASSERT_TRUE(ZPLocalGameServer::useDescriptorFile(local.descriptorPath(), error)) << error;
    const nlohmann::json stored = ZPEnvironmentManager::sharedManager()->getDataForKey(ZPClanChatKeys::kEndpointKey);
    ASSERT_TRUE(stored.is_string());
    EXPECT_EQ(stored.get<std::string>(), local.server().clanChatEndpoint());
    const std::string endpoint = addEchoRoute(local);
    EXPECT_EQ(ZPNetworkThread::caFileForURL(endpoint), local.server().caFile());

    ChatDelegate chat;
    {
        WebSocket ws;
        ASSERT_TRUE(ws.init(&chat, endpoint, {}, ZPNetworkThread::caFileForURL(endpoint)));
        ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return !chat.events.empty(); }, 10000ms));
        ASSERT_EQ(chat.events, std::vector<std::string>{"open"});
        // Lengths in each of the frame header's three sizes.
        const std::vector<std::string> sent = {"GetConnection", std::string(300, 'm'), std::string(70000, 'l')};
        for (const std::string& text : sent)
            ws.send(text);
        ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return chat.messages.size() == sent.size(); }, 10000ms));
        EXPECT_EQ(chat.messages, sent);
        ws.closeAsync();
        ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return chat.closed(); }, 5000ms));
    }
    EXPECT_EQ(chat.events, (std::vector<std::string>{"open", "text", "text", "text", "close"}));

    // Under another CA, or the system's store, the same endpoint is refused before any message.
    zptest::TestHttpsServer other;
    for (const std::string& caFile : {other.caFile(), std::string()}) {
        SCOPED_TRACE(caFile.empty() ? "system store" : "another CA");
        ChatDelegate refused;
        WebSocket ws;
        ASSERT_TRUE(ws.init(&refused, endpoint, {}, caFile));
        ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return refused.closed(); }, 10000ms));
        EXPECT_EQ(refused.events, (std::vector<std::string>{"error:connection", "close"}));
    }
}

// In a headless run the echoes come at the refresh their send was asked at plus the network
// latency, whether the run races ahead of the server or dawdles behind it.
TEST_F(GameServerClanChat, OnFixedHandOversEchoesComeAtTheRefreshOfTheirSend)
{
    zptest::InProcessGameServer local;
    std::string error;
    ASSERT_TRUE(ZPLocalGameServer::useDescriptorFile(local.descriptorPath(), error)) << error;
    const std::string endpoint = addEchoRoute(local);
    zhost::HostClock::setCurrent(zhost::HostClock::createVirtual());
    zhost::HostRunLoop& loop = zhost::HostRunLoop::main();
    zhost::HostHandOver::instance().enable(6);
    for (const std::chrono::milliseconds pace : {0ms, 30ms}) {
        SCOPED_TRACE(pace.count());
        loop.reset();
        loop.addDisplayLink(1, [](double) { zcore::Director::getInstance()->getScheduler()->update(0.0f); });
        ChatDelegate chat;
        std::vector<std::uint64_t> refreshes;
        WebSocket ws;
        loop.runOnce();
        ASSERT_TRUE(ws.init(&chat, endpoint, {}, ZPNetworkThread::caFileForURL(endpoint)));  // at refresh 1
        std::size_t seen = 0;
        while (!chat.closed() && loop.refreshCount() < 100) {
            loop.runOnce();
            for (; seen < chat.events.size(); ++seen) {
                refreshes.push_back(loop.currentRefresh() - 1);
                // Each echo is answered by the next send; the last one closes.
                if (chat.events[seen] == "open")
                    ws.send("GetConnection");
                else if (chat.events[seen] == "text" && chat.messages.size() == 1)
                    ws.send("second");
                else if (chat.events[seen] == "text")
                    ws.closeAsync();
            }
            std::this_thread::sleep_for(pace);
        }
        EXPECT_EQ(chat.events, (std::vector<std::string>{"open", "text", "text", "close"}));
        EXPECT_EQ(chat.messages, (std::vector<std::string>{"GetConnection", "second"}));
        // Asked between refreshes, each send belongs to the refresh after the one that saw its answer.
        EXPECT_EQ(refreshes, (std::vector<std::uint64_t>{7, 14, 21, 28}));
    }
    zhost::HostHandOver::instance().disable();
    loop.reset();
    zhost::HostClock::setCurrent(nullptr);
}

TEST_F(GameServerClanChat, APlainRequestToTheChatPathIsNoUpgrade)
{
    zptest::InProcessGameServer local;
    TlsClient client(local.server().listener().port(), local.server().caFile());
    ASSERT_TRUE(client.handshake());
    ASSERT_TRUE(client.write("GET /clan-chat HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(client.readAll().rfind("HTTP/1.1 400", 0), 0u);
}

// A client frame made by hand: FIN and opcode in the first byte, then the mask bit with the
// length (below 126), the mask key and the payload masked with it.
std::string clientFrame(unsigned char first, const std::string& payload, bool masked = true)
{
    const unsigned char key[4] = {0x11, 0x22, 0x33, 0x44};
    std::string frame;
    frame += static_cast<char>(first);
    frame += static_cast<char>((masked ? 0x80 : 0x00) | payload.size());
    if (masked)
        frame.append(reinterpret_cast<const char*>(key), 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
        frame += static_cast<char>(masked ? payload[i] ^ key[i % 4] : payload[i]);
    return frame;
}

TEST_F(GameServerClanChat, AClientBreakingTheFrameRulesIsClosedWith1002AndPingsArePonged)
{
    zptest::InProcessGameServer local;
    addEchoRoute(local);
    const std::string upgrade = "GET /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                "Connection: keep-alive, Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    const std::string close1002 = std::string("\x88\x02\x03\xea", 4);
    struct Case {
        const char* name;
        std::string frames;
        std::string expectedAfterHead;
    };
    const std::vector<Case> cases = {
        {"an unmasked frame", clientFrame(0x81, "hi", false), close1002},
        {"a reserved bit", clientFrame(0xC1, "hi"), close1002},
        {"a continuation with no message", clientFrame(0x80, "hi"), close1002},
        {"a fragmented ping", clientFrame(0x09, "p"), close1002},
        {"a reserved opcode", clientFrame(0x83, "hi"), close1002},
        {"a new message inside a fragmented one", clientFrame(0x01, "a") + clientFrame(0x81, "b"), close1002},
        // Codes a peer may not send, and half a code, are protocol errors; a private code goes back.
        {"a close with code 5000", clientFrame(0x88, "\x13\x88"), close1002},
        {"a close with code 999", clientFrame(0x88, "\x03\xe7"), close1002},
        {"a close with code 1005", clientFrame(0x88, "\x03\xed"), close1002},
        {"a close of one byte", clientFrame(0x88, "\x03"), close1002},
        {"a close with code 4000", clientFrame(0x88, "\x0f\xa0"), std::string("\x88\x02\x0f\xa0", 4)},
        {"a ping, two fragments, then a close",
         clientFrame(0x89, "p") + clientFrame(0x01, "ab") + clientFrame(0x80, "cd") + clientFrame(0x88, "\x03\xe8"),
         std::string("\x8a\x01p\x81\x04" "abcd\x88\x02\x03\xe8", 13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlsClient client(local.server().listener().port(), local.server().caFile());
        ASSERT_TRUE(client.handshake());
        ASSERT_TRUE(client.write(upgrade + c.frames));
        const std::string answer = client.readAll();
        ASSERT_EQ(answer.rfind("HTTP/1.1 101", 0), 0u) << answer;
        // The accept value of the handshake's sample key.
        EXPECT_NE(answer.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"), std::string::npos) << answer;
        const std::size_t head = answer.find("\r\n\r\n");
        ASSERT_NE(head, std::string::npos);
        EXPECT_EQ(answer.substr(head + 4), c.expectedAfterHead);
    }
}

}  // namespace game_server_listener_test

namespace game_server_listener_test {

// More games than the old cap of 64 connections, each holding its authenticated clan chat
// socket for the whole run while it sends its requests at the same time as all the others:
// no connection is refused, every command is answered, and each player's vote is kept once.
TEST(GameServerListenerSlowTest, MoreGamesThanTheRequestCapEachWithItsChatSocketAreAllServed)
{
    constexpr int kGames = 100;
    constexpr int kRequests = 4;
    zptest::InProcessGameServer local;
    const zptest::GameServerLoad load = zptest::runGameServerLoad(local, kGames, kRequests);
    EXPECT_EQ(load.faults, std::vector<std::string>{});
    EXPECT_EQ(load.chatsAuthenticated, kGames);
    EXPECT_EQ(load.requestsAnswered, kGames * kRequests);
    EXPECT_GE(local.server().listener().maxConcurrentConnections(), kGames);
    EXPECT_EQ(load.votesKept, kGames);
}

}  // namespace game_server_listener_test
