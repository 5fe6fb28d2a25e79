#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zpgameserver {

// The range's real-time match server on a UDP port of 127.0.0.1 that the system picks. Each
// match has one session, its human players and one to three bots. It sends game state at
// 20 Hz (a wait, then the shooting phase), a show-message when the shooting starts, the bots'
// hits and every accepted player hit as target messages to every player, and the results
// at the end. It checks the connection key and every hit's signature against the run's
// signing text, binds each player ID to the address of its first valid state packet, and
// refuses repeated sequences, unknown sessions and targets outside the level. Every client
// holds the signing text, so it also judges each hit itself: only in the shooting phase, on
// a target that is up then by the schedule the session seeds (the same one every device
// draws), once per show whoever hit it, for the level's own points, and no faster than the
// player's gun fires. Scores saturate. Nothing it logs holds the signing text or a digest
// made with it.
class MatchServer {
public:
    struct Timings {
        double waitSeconds = 15.0;
        double playSeconds = 40.0;
        double tickSeconds = 0.05;       // game state every tick
        double botHitEverySeconds = 3.0; // each bot's hits are this far apart, on average
        // Above 0: a match's clock follows its first player instead of the wall clock (a
        // headless run on a virtual clock): each state packet of that player moves it on this
        // far and is answered at once with what fell due, the hits taken since the last answer
        // and a game state (or the results). A run then sees the same match at the same frames.
        double frameSeconds = 0.0;
        // Non-zero: the sessions, the pairing draw and the bots' picks come from it.
        uint32_t seed = 0;
    };

    // One target of the level as its layout gives it: its schedule and its points.
    struct Target {
        float startDelay = 0.0f;
        float startDelayRandom = 0.0f;
        float showCount = 1.0f;
        float showCountRandom = 0.0f;
        float hideTime = 2.0f;
        float hideTimeRandom = 0.0f;
        float showTime = 3.0f;
        float showTimeRandom = 0.0f;
        float transitionTime = 0.5f;
        int points = 10;
    };

    // When a target can be hit: from the time it comes up until its drop has ended, in
    // seconds of the shooting phase.
    struct Show {
        double from = 0.0;
        double until = 0.0;
    };

    struct Setup {
        std::vector<std::string> playerIds;  // the human players (at least one)
        std::vector<std::string> botIds;     // one to three
        std::string levelHash;               // the hash of the range level's file
        std::vector<Target> targets;         // in the game's number order; at least one
        // What the players' guns hold: every press fires at once, so a magazine's rounds may all
        // score together, and each reload gives a magazine more.
        int magazineRounds = 30;
        double reloadSeconds = 0.4;
        int botPoints = 10;                  // what a bot's hit scores
    };

    struct Started {
        std::string session;
        uint16_t port = 0;
    };

    struct AcceptedHit {
        std::string session;
        std::string playerId;
        int targetNumber = 0;
        int sequence = 0;
        int points = 0;
        std::string signature;
    };

    struct Refusal {
        std::string session;   // as the datagram named it
        std::string playerId;  // as the datagram named it
        std::string reason;
    };

    struct ResultEntry {
        std::string playerId;
        bool bot = false;
        int score = 0;
        int targetsHit = 0;
        int shotsFired = 0;
    };

    explicit MatchServer(std::string signingText);
    MatchServer(std::string signingText, Timings timings);
    ~MatchServer();
    MatchServer(const MatchServer&) = delete;
    MatchServer& operator=(const MatchServer&) = delete;

    // Opens the port on first use. Throws std::invalid_argument for a setup without players,
    // with no bot or more than three, more than four players in all, no target, or a gun that
    // does not fire.
    Started startMatch(const Setup& setup);
    // What pairs the bots and rolls the level: the server's seconds, or the seed's own draw
    // when the timings carry one.
    int64_t pairingDraw(int64_t nowSeconds) const;
    // 0 until the first match opened the port.
    uint16_t port() const;
    void setTimings(const Timings& timings);
    // Where the server's lines go (stderr unless replaced).
    void setLogSink(std::function<void(const std::string&)> sink);

    std::vector<AcceptedHit> acceptedHits() const;
    std::vector<Refusal> refusals() const;
    // The final table of a match that ended, players first then bots; none before the end.
    std::optional<std::vector<ResultEntry>> results(const std::string& session) const;
    bool isMatchOver(const std::string& session) const;

    // "Connection key" of a session: the first 8 hex digits of MD5(levelHash + "--" +
    // session + signing text).
    static std::string connectionKey(const std::string& levelHash, const std::string& session,
                                     const std::string& signingText);
    // A hit's signature: the first 8 hex digits of MD5(session--target--sequence--points +
    // signing text).
    static std::string hitSignature(const std::string& session, int targetNumber, int sequence, int points,
                                    const std::string& signingText);
    // The seed of a session's target schedules, as the game draws it from the match ID (the
    // session): the first 8 hex digits of its MD5 as a number.
    static uint32_t scheduleSeed(const std::string& session);
    // The shows of the target numbered `index`: the times the game's target node comes up
    // and ends its drop, drawn from the seed exactly as the node draws them.
    static std::vector<Show> showsOf(const Target& target, int index, uint32_t seed);

private:
    struct Match;
    void openSocketLocked();
    void run();
    void handleDatagram(const unsigned char* data, std::size_t size, const void* sender);
    void tickLocked(double now);
    // answer: every player is sent a game state now, whatever the tick spacing.
    void tickMatchLocked(Match& match, double reading, bool answer);
    void sendToPlayersLocked(Match& match, const void* data, std::size_t size);
    void refuseLocked(const std::string& session, const std::string& playerId, const std::string& reason);
    void log(const std::string& line);
    double now() const;

    const std::string signingText_;
    mutable std::mutex mutex_;  // everything below
    Timings timings_;
    std::map<std::string, std::unique_ptr<Match>> matches_;
    std::vector<AcceptedHit> accepted_;
    std::vector<Refusal> refusals_;
    std::function<void(const std::string&)> logSink_;
    int descriptor_ = -1;
    int wakeDescriptor_ = -1;  // an eventfd that ends the worker
    uint16_t port_ = 0;
    uint32_t matchesOpened_ = 0;
    std::thread worker_;
};

}  // namespace zpgameserver
