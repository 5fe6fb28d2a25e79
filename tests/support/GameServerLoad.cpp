/*
 * Puts load on the in-process game server with one thread per game, each playing a small client
 * over real TLS sockets. A thread registers its player, authenticates on the chat socket, waits
 * for the other games and then sends its commands, each on a new connection, while the chat stays
 * open. LoadClient carries the blocking TLS traffic and reads chat frames, and textFrame builds
 * the ones sent. Counters and faults are shared by the threads and gathered into the result once
 * all have been joined.
 */
#include "GameServerLoad.h"

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPCrypto.h"
#include "GameServerLogic.h"
#include "LocalGameServer.h"
#include "LoopbackHttpsServer.h"
#include "LoopbackPort.h"
#include "PlayerStore.h"

namespace zptest {

namespace game_server_load_detail {

using json = nlohmann::json;
using zpgameserver::GameServerLogic;
using namespace std::chrono_literals;

const std::string kChatUpgrade = "GET /clan-chat HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                 "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";

// A blocking TLS connection for the load below: every read waits at most 20 s.
struct LoadClient {
    // Each client owns its context, TLS session and socket, and frees all three in its destructor.
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = nullptr;
    int fd = -1;
    std::string pending;

    LoadClient(int port, const std::string& caFile)
    {
        SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        fd = connectToLoopback(port);
        if (fd >= 0) {
            // With this timeout a silent server makes SSL_read fail instead of blocking the thread
            // for good.
            timeval wait{20, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        }
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        SSL_set1_host(ssl, "127.0.0.1");
    }
    ~LoadClient()
    {
        // SSL_set_fd leaves the descriptor to the caller, so freeing the session does not close it
        // and close() is still needed.
        SSL_free(ssl);
        SSL_CTX_free(ctx);
        if (fd >= 0)
            close(fd);
    }
    bool open() { return fd >= 0 && SSL_connect(ssl) == 1; }
    bool write(const std::string& text) { return SSL_write(ssl, text.data(), static_cast<int>(text.size())) > 0; }
    // More bytes into pending; false at the end of the stream or after the wait.
    bool readMore()
    {
        char chunk[16384];
        const int got = SSL_read(ssl, chunk, sizeof chunk);
        if (got <= 0)
            return false;
        pending.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
    // Everything until the server closes.
    std::string readAll()
    {
        // A close by the server and a timeout both end the loop, so a cut-off answer is returned
        // as far as it came.
        while (readMore()) {
        }
        return std::move(pending);
    }
    // The next server frame's payload (a short one, unmasked); "" when none came.
    std::string frame()
    {
        // The size test comes first because frameLength() looks at the second byte, which must
        // have arrived.
        while (pending.size() < 2 || pending.size() < frameLength())
            if (!readMore())
                return "";
        const std::size_t length = frameLength();
        const std::size_t head = length - payloadLength();
        // The header is what remains of the frame without its payload: a 5 byte payload makes a
        // frame of 7, so head is 2. Bytes after the frame stay in pending for the next call.
        std::string payload = pending.substr(head, length - head);
        pending.erase(0, length);
        return payload;
    }
    std::size_t payloadLength() const
    {
        // The low seven bits hold the length itself up to 125; 126 says that the next two bytes
        // hold it, high byte first. Bytes 0x01 0x2c give 256 + 44 = 300.
        const std::size_t small = static_cast<unsigned char>(pending[1]) & 0x7f;
        if (small < 126)
            return small;
        // The length bytes are not here yet: a huge length keeps frame() reading until they are,
        // when the real one is worked out.
        if (pending.size() < 4)
            return 1u << 30;
        return (static_cast<std::size_t>(static_cast<unsigned char>(pending[2])) << 8) |
               static_cast<unsigned char>(pending[3]);
    }
    std::size_t frameLength() const
    {
        const std::size_t small = static_cast<unsigned char>(pending[1]) & 0x7f;
        return (small < 126 ? 2 : 4) + payloadLength();
    }
};

// A masked client text frame of any length below 64 KiB.
std::string textFrame(const std::string& payload)
{
    // WebSocket clients must mask their frames; a fixed key will do, as the server undoes it with
    // the key sent in the frame.
    const unsigned char key[4] = {0x5a, 0x17, 0x3c, 0x81};
    // 0x81 marks a text frame that is complete in itself.
    std::string frame = "\x81";
    if (payload.size() < 126) {
        frame += static_cast<char>(0x80 | payload.size());
    } else {
        // The length goes out in two bytes, high byte first: 300 is sent as 0xfe, 0x01, 0x2c, the
        // first with the mask bit set.
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>(payload.size() >> 8);
        frame += static_cast<char>(payload.size() & 0xff);
    }
    frame.append(reinterpret_cast<const char*>(key), 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
        frame += static_cast<char>(payload[i] ^ key[i % 4]);
    return frame;
}

}  // namespace game_server_load_detail

GameServerLoad runGameServerLoad(InProcessGameServer& server, int games, int requests)
{
    using namespace game_server_load_detail;
    const int kGames = games;
    const int kRequests = requests;
    zpgameserver::GameServerLogic& logic = server.logic();
    // A load's bodies are not wanted.
    logic.keepRequestBodies(false);
    const int port = server.server().listener().port();
    const std::string ca = server.server().caFile();
    const auto start = std::chrono::steady_clock::now();
    const std::string integrity = logic.secrets().clanChatIntegrityText;
    auto idOf = [](int game) {
        // Four characters and 28 zero-padded digits make a 32 character ID, plus the terminator.
        // The "10AD" prefix is also what the vote count at the end looks for.
        char text[33];
        std::snprintf(text, sizeof text, "10AD%028d", game);
        return std::string(text);
    };
    auto secretOf = [&idOf](int game) { return idOf(game) + idOf(game); };

    // One request over its own connection: "" when answered with a signed 200, else what went wrong.
    auto post = [&](const std::string& body, const std::string& secret) -> std::string {
        LoadClient client(port, ca);
        if (!client.open())
            return "no TLS connection";
        // The checksum covers exactly the body sent, so the body must not change after this.
        // "Connection: close" has the server end the stream, which is how readAll() knows that the
        // answer is complete.
        const std::string request = "POST /command HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                    "Checksum: " + GameServerLogic::checksum(body, secret) + "\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        if (!client.write(request))
            return "not sent";
        const std::string answer = client.readAll();
        const std::size_t head = answer.find("\r\n\r\n");
        if (answer.rfind("HTTP/1.1 200", 0) != 0 || head == std::string::npos)
            return "answered " + answer.substr(0, 40);
        // Parsing without exceptions turns bad JSON into a discarded value, which is not an object
        // and so is reported as a fault.
        const json reply = json::parse(answer.substr(head + 4), nullptr, false);
        if (!reply.is_object() || reply.contains("zephrinError") || !reply.contains("commands"))
            return "reply " + answer.substr(head + 4, 80);
        return "";
    };

    // Serves both as the gate that the games wait at and as the number of authenticated chats in
    // the result.
    std::atomic<int> chatsReady{0};
    std::atomic<int> answered{0};
    std::mutex faultsMutex;
    std::vector<std::string> faults;
    auto fault = [&](int game, const std::string& what) {
        std::lock_guard<std::mutex> lock(faultsMutex);
        faults.push_back(std::to_string(game) + ": " + what);
    };
    std::vector<std::thread> threads;
    for (int game = 0; game < kGames; ++game)
        threads.emplace_back([&, game] {
            const std::string id = idOf(game);
            const std::string secret = secretOf(game);
            // The registration is signed with the very secret that it hands over.
            const json registration = {
                {"commands", {{{"command", "RegisterUser"}, {"index", 0}, {"UserID", id}, {"SharedSecret", secret}}}}};
            if (const std::string problem = post(registration.dump(), secret); !problem.empty())
                return fault(game, "register: " + problem);
            LoadClient chat(port, ca);
            if (!chat.open() || !chat.write(kChatUpgrade))
                return fault(game, "no chat connection");
            while (chat.pending.find("\r\n\r\n") == std::string::npos)
                if (!chat.readMore())
                    return fault(game, "no upgrade answer");
            if (chat.pending.rfind("HTTP/1.1 101", 0) != 0)
                return fault(game, "upgrade answered " + chat.pending.substr(0, 20));
            // Only the HTTP head is dropped: a frame that arrived in the same read stays in
            // pending.
            chat.pending.erase(0, chat.pending.find("\r\n\r\n") + 4);
            chat.write(textFrame("GetConnection"));
            const json hello = json::parse(chat.frame(), nullptr, false);
            if (!hello.is_object() || hello.value("Type", "") != "Authenticate")
                return fault(game, "no connection ID");
            const std::string connectionID = hello["ConnectionID"];
            // The secret itself is not sent here: the key is a digest of it and the connection ID
            // the server has just given.
            const std::string text =
                json{{"Type", "ClientAuthenticate"}, {"User", id}, {"Key", ZPCrypto::MD5(connectionID + "_" + secret)}}
                    .dump();
            // The message is prefixed with "_" and the first ten characters of a digest over the
            // integrity text, the connection ID and the JSON, so the digest must be made from the
            // same text that follows it.
            chat.write(textFrame("_" + ZPCrypto::MD5(integrity + connectionID + text).substr(0, 10) + text));
            if (json::parse(chat.frame(), nullptr, false).value("Type", "") != "UpdateClan")
                return fault(game, "not authenticated");
            ++chatsReady;
            // Every game holds its chat socket while all of them send their requests.
            while (chatsReady < kGames && faults.empty())
                std::this_thread::sleep_for(5ms);
            for (int n = 0; n < kRequests; ++n) {
                // With three requests a game sends the survey vote as index 0 and then
                // "GetUserData" as 1 and 2.
                json command = n == 0 ? json{{"command", "SubmitSurvey"}, {"key", "FavouriteMode"}, {"answer", "Yes"}}
                                      : json{{"command", "GetUserData"}};
                command["index"] = n;
                const std::string problem = post(json{{"commands", {command}}, {"userID", id}}.dump(), secret);
                if (!problem.empty())
                    return fault(game, "request " + std::to_string(n) + ": " + problem);
                ++answered;
            }
            // The chat socket closes when this lambda returns, so the pause holds it open a little
            // past the last answer.
            std::this_thread::sleep_for(100ms);
        });
    // After the joins no thread writes any more, so the faults are copied without the mutex.
    for (std::thread& thread : threads)
        thread.join();
    GameServerLoad load;
    load.faults = faults;
    load.chatsAuthenticated = chatsReady;
    load.requestsAnswered = answered;
    load.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Counted in the database rather than from replies, so an answered vote that was not stored
    // shows up as a difference.
    logic.withStore([&](zpgameserver::PlayerStore& store) {
        load.votesKept =
            static_cast<int>(store.query("SELECT player_id FROM social_survey_votes WHERE player_id LIKE '10AD%'").size());
    });
    return load;
}

}  // namespace zptest
