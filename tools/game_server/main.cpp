// kalovex-game-server: the game's server on 127.0.0.1 for tests and local play.
//
//   kalovex-game-server --folder DIR [--content DIR] [--web DIR] [--cdn DIR] [--phrases-file FILE]
//                       [--row-signing FILE] [--match-wait SECONDS] [--match-play SECONDS] [--seed N]
//
// DIR (new, empty, or an earlier run's) receives the CA, the certificate, the player store
// "players.sqlite" and "game-server.json", the descriptor the game reads with --game-server;
// the descriptor appears once the server is listening. The reply phrases and the run's other
// secrets are made fresh for the run unless FILE gives them. Runs until SIGTERM, SIGINT or
// SIGHUP. The web folder's pictures (default: the build's, drawn with the demo content) are
// served under the web image path the descriptor names, the CDN folder's pictures and package
// archives (default: the build's) under its CDN path. Rows of the game's signed tables go out
// signed by the row-signing settings (default: the build's, made from the bundle's store
// configuration). The range match waits 15 s and shoots for 40 s unless the match options say
// otherwise. --seed N (0 to 2^64 - 1) seeds the draws of packs, spins and crates, so a test can
// replay them; without it the seed comes from the system, and either way it is printed at start.
#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "LocalGameServer.h"

int main(int argc, char** argv) {
    zpgameserver::LocalGameServer::Options options;
    options.contentFolder = ZP_GAME_SERVER_CONTENT_DIR;
    options.webFolder = ZP_GAME_SERVER_WEB_DIR;
    options.cdnFolder = ZP_GAME_SERVER_CDN_DIR;
    options.rowSigningFile = ZP_GAME_SERVER_ROW_SIGNING;
    std::string phrasesFile;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc ||
            (name != "--folder" && name != "--content" && name != "--web" && name != "--cdn" &&
             name != "--phrases-file" && name != "--row-signing" && name != "--match-wait" && name != "--match-play" &&
             name != "--seed")) {
            std::fprintf(stderr, "usage: %s --folder DIR [--content DIR] [--web DIR] [--cdn DIR] [--phrases-file FILE] [--row-signing FILE] [--match-wait SECONDS] [--match-play SECONDS] [--seed N]\n",
                         argv[0]);
            return 2;
        }
        const std::string value = argv[++i];
        if (name == "--folder")
            options.folder = value;
        else if (name == "--content")
            options.contentFolder = value;
        else if (name == "--web")
            options.webFolder = value;
        else if (name == "--cdn")
            options.cdnFolder = value;
        else if (name == "--row-signing")
            options.rowSigningFile = value;
        else if (name == "--match-wait" || name == "--match-play") {
            char* end = nullptr;
            const double seconds = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || !(seconds > 0.0) || seconds > 3600.0) {
                std::fprintf(stderr, "%s: %s wants seconds (more than 0, at most 3600)\n", argv[0], name.c_str());
                return 2;
            }
            (name == "--match-wait" ? options.matchWaitSeconds : options.matchPlaySeconds) = seconds;
        }
        else if (name == "--seed") {
            // Digits only: strtoull would take a sign or blanks and wrap a negative number.
            errno = 0;
            const unsigned long long seed = std::strtoull(value.c_str(), nullptr, 10);
            if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || errno == ERANGE) {
                std::fprintf(stderr, "%s: --seed wants a whole number from 0 to 18446744073709551615\n", argv[0]);
                return 2;
            }
            options.drawSeed = static_cast<std::uint64_t>(seed);
        }
        else
            phrasesFile = value;
    }
    if (options.folder.empty()) {
        std::fprintf(stderr, "%s: --folder is required\n", argv[0]);
        return 2;
    }

    // Blocked before any thread starts, so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    try {
        if (!phrasesFile.empty()) {
            options.phrases = zpgameserver::LocalGameServer::readPhrasesFile(phrasesFile);
            options.secrets = zpgameserver::LocalGameServer::readSecretsFile(phrasesFile);
        }
        zpgameserver::LocalGameServer server(options);
        std::printf("kalovex-game-server: listening at %s\n", server.endpoint().c_str());
        std::printf("kalovex-game-server: draws seeded with %llu\n",
                    static_cast<unsigned long long>(server.logic().drawSeed()));
        std::fflush(stdout);
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kalovex-game-server: %s\n", e.what());
        return 1;
    }
    return 0;
}
