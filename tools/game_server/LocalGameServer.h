#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "GameServerLogic.h"

namespace zploopback {
class LoopbackHttpsServer;
}

namespace zpgameserver {

class ClanChatService;

// The game server on 127.0.0.1: the logic behind the loopback HTTPS listener, with its CA,
// certificate, player store and descriptor in a private folder. The descriptor (0600, in the
// 0700 folder) tells the game where to post, which CA to trust there, the two reply phrases,
// the run's other secrets, the clan chat endpoint, the web image path and the CDN path
// (docs/formats/game-server.md).
class LocalGameServer {
public:
    static constexpr const char* kDescriptorName = "game-server.json";
    static constexpr const char* kCommandPath = "/command";
    static constexpr const char* kClanChatPath = "/clan-chat";
    // The web image path: the PNG files of the web folder, by name.
    static constexpr const char* kWebImagePath = "/web/";
    // The CDN path: the picture and package archive files of the CDN folder, by name.
    static constexpr const char* kCDNPath = "/packages/";
    static constexpr std::size_t kMaxRequestBytes = 1u << 20;
    // A peer gets this long for its TLS handshake and request head; idle ones are dropped.
    static constexpr int kHeadTimeoutMs = 5000;
    // Requests served at once; the next peers wait in the listen backlog until one ends.
    static constexpr int kMaxConnections = 64;
    // Clan chat sockets open at once, apart from the requests; an upgrade past it gets 503.
    // Each running game holds one.
    static constexpr int kMaxChatConnections = 512;
    // A chat socket that has not authenticated this long after its upgrade is closed (a game
    // busy starting up may take a few seconds to answer).
    static constexpr int kChatAuthenticateMs = 10000;

    struct Options {
        // Must not exist yet, or be an empty folder of ours, or the folder of an earlier run
        // (it holds the player store), whose players this run keeps.
        std::string folder;
        std::string contentFolder;  // holds content.json and the areas' files
        // Its ".png" files are served under kWebImagePath; "" or a missing folder: none.
        std::string webFolder;
        // Its ".png" and ".zip" files are served under kCDNPath; "" or a missing folder: none.
        std::string cdnFolder;
        std::optional<ReplyPhrases> phrases;  // none: random ones for this run
        std::optional<RunSecrets> secrets;    // none: random ones for this run
        // The row-signing settings (RowSigning::readFile); "": rows go out unsigned.
        std::string rowSigningFile;
        // The range match's wait and shooting phase in seconds; 0 keeps the match server's own.
        double matchWaitSeconds = 0.0;
        double matchPlaySeconds = 0.0;
        // The seed of the handlers' draws (pack cards, spins, crates); none: the system's.
        std::optional<std::uint64_t> drawSeed;
        int headTimeoutMs = kHeadTimeoutMs;
        int maxConnections = kMaxConnections;
        int maxChatConnections = kMaxChatConnections;
        int chatAuthenticateMs = kChatAuthenticateMs;
    };

    // Throws std::runtime_error when the folder, the content or the listener cannot be set up.
    explicit LocalGameServer(const Options& options);
    ~LocalGameServer();
    LocalGameServer(const LocalGameServer&) = delete;
    LocalGameServer& operator=(const LocalGameServer&) = delete;

    GameServerLogic& logic() { return *logic_; }
    std::string descriptorPath() const;
    std::string endpoint() const;
    // "wss://127.0.0.1:<port>/clan-chat": the clan chat service (ClanChatService), also at
    // the stage paths "/clan-chat/sandbox" and "/clan-chat/prod" the game appends.
    std::string clanChatEndpoint() const;
    ClanChatService& clanChat() { return *clanChat_; }
    // "https://127.0.0.1:<port>/web/": the base of the pictures the game fetches by name.
    std::string webImagePath() const;
    // "https://127.0.0.1:<port>/packages/": the base of the content files the bundle lacks.
    std::string cdnPath() const;
    std::string caFile() const;
    zploopback::LoopbackHttpsServer& listener() { return *listener_; }
    // Stops listening and removes the descriptor, which names an endpoint that is gone.
    void stop();

    // Reads phrases from a 0600-style settings file holding "replySuffixPhrase" and
    // "replyKeyPhrase"; throws when it is missing, broken or the lengths are wrong.
    static ReplyPhrases readPhrasesFile(const std::string& path);
    // The same file's other secrets ("matchSigningText", "levelHashSalt",
    // "clanChatIntegrityText", "triviaAnswerFactor", "triviaAnswerAddend"): those it holds,
    // random ones for the rest; throws when one it holds is malformed.
    static RunSecrets readSecretsFile(const std::string& path);

private:
    std::string folder_;
    ReplyPhrases phrases_;
    RunSecrets secrets_;
    std::unique_ptr<GameServerLogic> logic_;
    std::unique_ptr<zploopback::LoopbackHttpsServer> listener_;
    std::unique_ptr<ClanChatService> clanChat_;
};

}  // namespace zpgameserver
