#pragma once

#include <memory>
#include <optional>
#include <string>

#include "GameServerLogic.h"

namespace zploopback {
class LoopbackHttpsServer;
}

namespace zpgameserver {

// The game server on 127.0.0.1: the logic behind the loopback HTTPS listener, with its CA,
// certificate and descriptor in a private folder. The descriptor (0600, in the 0700 folder)
// tells the game where to post, which CA to trust there and the two reply phrases:
// {"commandEndpoint", "caFile", "replySuffixPhrase", "replyKeyPhrase"}.
class LocalGameServer {
public:
    static constexpr const char* kDescriptorName = "game-server.json";
    static constexpr const char* kCommandPath = "/command";
    static constexpr std::size_t kMaxRequestBytes = 1u << 20;

    struct Options {
        std::string folder;         // must not exist yet, or be an empty folder of ours
        std::string contentFolder;  // holds content.json
        std::optional<ReplyPhrases> phrases;  // none: random ones for this run
    };

    // Throws std::runtime_error when the folder, the content or the listener cannot be set up.
    explicit LocalGameServer(const Options& options);
    ~LocalGameServer();
    LocalGameServer(const LocalGameServer&) = delete;
    LocalGameServer& operator=(const LocalGameServer&) = delete;

    GameServerLogic& logic() { return *logic_; }
    std::string descriptorPath() const;
    std::string endpoint() const;
    std::string caFile() const;
    void stop();

    // Reads phrases from a 0600-style settings file holding "replySuffixPhrase" and
    // "replyKeyPhrase"; throws when it is missing, broken or the lengths are wrong.
    static ReplyPhrases readPhrasesFile(const std::string& path);

private:
    std::string folder_;
    ReplyPhrases phrases_;
    std::unique_ptr<GameServerLogic> logic_;
    std::unique_ptr<zploopback::LoopbackHttpsServer> listener_;
};

}  // namespace zpgameserver
