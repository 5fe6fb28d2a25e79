#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Foundation/HostHandOver.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Range/RealtimePackets.h"

namespace zhost {
class HostClock;
}

class UDPSocket;

// One player of a match, as the game-state and results packets describe it.
struct RealtimePlayer {
    std::string playerId;
    std::string avatar;
    std::string name;
    std::string reticle;
    std::string range;
    int32_t score = 0;
    int32_t shotsFired = 0;
    int32_t targetsHit = 0;
    float lastShotTime = 0.0f;
    float aimYaw = 0.0f;
    float aimPitch = 0.0f;
    int32_t skill = 0;
    int32_t skillChange = 0;
    int32_t points = 0;
    int32_t stars = 0;
    int32_t place = 0;
};

// The players of one match in the order they became known. A match has at most a handful,
// so a flat table is searched faster than a hash, and a packet of known IDs allocates nothing.
// Adding a player may move the others: hold no reference across an addition.
class RealtimePlayerTable {
public:
    using Entry = std::pair<std::string, RealtimePlayer>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    RealtimePlayerTable() { entries.reserve(4); }

    // The player of that ID, added with default values when unknown.
    RealtimePlayer& operator[](std::string_view id);
    // The player of that ID; throws std::out_of_range when unknown.
    RealtimePlayer& at(std::string_view id);
    const RealtimePlayer& at(std::string_view id) const;
    // The player of that ID, or null.
    RealtimePlayer* find(std::string_view id);
    const RealtimePlayer* find(std::string_view id) const;
    // Where the player of that ID stands (its index in the order of iteration), or -1.
    int indexOf(std::string_view id) const;
    RealtimePlayer& playerAt(int index) { return entries[static_cast<std::size_t>(index)].second; }
    // Drops every player whose ID is not in ids.
    void keepOnly(const std::vector<std::string>& ids);
    // Changes when a player may have moved (nothing but clear() moves one).
    unsigned generation() const { return generation_; }

    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    void clear()
    {
        entries.clear();
        ++generation_;
    }
    iterator begin() { return entries.begin(); }
    iterator end() { return entries.end(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }

private:
    std::vector<Entry> entries;
    unsigned generation_ = 0;
};

// One queued target message of the server.
struct RealtimeMessage {
    std::string text;
    int32_t targetIndex = 0;
    float floatValue = 0.0f;
    int32_t intValue = 0;
};

// The client side of one real-time range match over a connected UDP socket. The main thread
// builds it, sends state and hits and reads the queries; the socket's receive thread takes in
// the server's packets. Destroying it (on the main thread) closes the socket and joins that
// thread, whether or not the match ended.
//
// In a headless run (the ordered hand-over on) every state packet sent is a request: the
// server's packets up to and including the next game state (or the results) are its answer
// and are taken in on the main thread at that request's refresh, so a run against a server
// that answers each state sees the same match at the same frames every time.
class RealtimeGameConnection {
public:
    // The signing text comes from the run's settings (never from the code).
    RealtimeGameConnection(std::string address, uint16_t port, std::string playerId, std::string sessionId,
                           std::string levelHash);
    RealtimeGameConnection(std::string address, uint16_t port, std::string playerId, std::string sessionId,
                           std::string levelHash, std::string signingText);
    ~RealtimeGameConnection();

    RealtimeGameConnection(const RealtimeGameConnection&) = delete;
    RealtimeGameConnection& operator=(const RealtimeGameConnection&) = delete;

    void sendState(float aimYaw, float aimPitch);
    // The state packet of the stored aim and shots (what sendState sends).
    void buildStatePacket(KaloPacketClientState& packet) const;
    void recordShot();
    void sendTargetHit(int targetNumber, int points);

    // The server's time left, less the time since its latest game state; no lower bound.
    float getTimeRemaining() const;
    // The countdown before the shooting phase, at least 0.
    float getSecondsUntilStart() const;

    bool hasMessages();
    std::vector<RealtimeMessage> takeMessages();

    // Takes in one datagram as it arrived: the arrival time is the latest reading of the
    // socket's wake (receive thread), or of the main thread when handed over there.
    void processPacket(const char* data, int length);

    // Whether the socket connected.
    bool isConnected() const { return connected.load(); }
    const std::string& getConnectionKey() const { return connectionKey; }

    // The first 8 hexadecimal digits of the MD5 of the text.
    static std::string shortDigest(const std::string& text);

    const float stateInterval = 1.0f / 70.0f;
    // A game state's (and the results') player entries: no match has more players.
    static constexpr std::size_t kMaxPlayers = std::extent_v<decltype(KaloPacketServerGameState::players)>;

    // The players the match names (its match-found reply). From then on a packet's entry for
    // any other ID is ignored (logged once), and records of others taken in before are
    // dropped; until then at most kMaxPlayers records are taken in. Takes playersMutex.
    void expectPlayers(const std::vector<std::string>& ids);
    // How long a headless run's frame waits for the answer to a state packet (wall time).
    static constexpr double kAnswerSeconds = 1.0;

    std::vector<RealtimeMessage> messages;
    std::recursive_mutex messagesMutex;
    RealtimePlayerTable players;
    std::recursive_mutex playersMutex;

    std::atomic<bool> connected{false};
    std::atomic<bool> gameOver{false};
    std::atomic<bool> showMessagesStopped{false};
    std::atomic<float> timeRemaining{100.0f};
    std::atomic<float> playDuration{50.0f};

private:
    void startConnection();
    // The socket's raw-datagram handler (receive thread): hands the datagram over under the
    // oldest state request still open, or takes it in there and then.
    void receiveDatagram(const char* data, int length);
    // Ends the state requests still open: nothing more answers them.
    void answerOpenRequests();
    // The player of that ID, added when the match may have it; null when it may not.
    RealtimePlayer* playerLocked(std::string_view id);
    // The player of a game state's entry, found (or added) by its ID and remembered for that
    // entry, so the same ID bytes in the same entry next time need no search; null for an ID
    // the match does not have.
    RealtimePlayer* rememberStateEntry(std::size_t entry, const char* idField);
    // Each reads its packet in place: data holds a whole packet of its type.
    void processPacketGameState(const char* data);
    void processPacketMessage(const char* data);
    void processPacketShowMessage(const char* data);
    void processPacketResults(const char* data);
    double clockNow() const;

    std::string address;
    uint16_t port = 0;
    std::string playerId;
    std::string sessionId;
    std::string levelHash;
    std::string signingText;
    std::string connectionKey;
    // The header of both client packets: the same for the whole connection.
    KaloPacketClientHeader headerTemplate{};
    std::shared_ptr<zhost::HostClock> hostClock;
    // The receive thread's memory of each game-state entry's ID (under playersMutex).
    struct StateEntryMemory {
        char idField[sizeof(KaloPacketServerGameStatePlayer::playerId)] = {};
        int index = -1;
        unsigned generation = 0;
    };
    StateEntryMemory stateEntries[kMaxPlayers];
    // The match's players once expectPlayers named them (under playersMutex): a hostile or
    // broken server's other IDs never grow the table.
    std::vector<std::string> namedPlayers;
    bool playersNamed = false;
    bool strangerLogged = false;

    // Host-clock reading of the latest game state: written on the receive thread, read on
    // the main one.
    std::atomic<double> stateClockReading{0.0};
    // Host-clock reading of the latest arrival: once per wake of the receive thread, not per
    // datagram (the clock costs more than taking a packet in).
    std::atomic<double> arrivalReading{0.0};
    // State packets sent in a headless run whose answer has not come yet, oldest first.
    std::deque<zhost::HandOverTicket> openRequests;
    std::mutex openRequestsMutex;
    // Set once a send to the closed socket of an ended match failed: later ones are not tried.
    bool sendsEnded = false;
    ZPSimpleTimer stateTimer;
    int32_t nextSequence = 0;
    std::atomic<int32_t> shotCount{0};
    float aimYaw = 0.0f;
    float aimPitch = 0.0f;
    float lastShotTime = 0.0f;

    // Last member: released first, so the receive thread is joined before the rest goes.
    std::unique_ptr<UDPSocket> socket;
};
