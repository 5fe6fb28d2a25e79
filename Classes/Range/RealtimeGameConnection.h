#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

    // The socket's raw-datagram handler (receive thread).
    void processPacket(const char* data, int length);

    // Whether the socket connected.
    bool isConnected() const { return connected.load(); }
    const std::string& getConnectionKey() const { return connectionKey; }

    // The first 8 hexadecimal digits of the MD5 of the text.
    static std::string shortDigest(const std::string& text);

    const float stateInterval = 1.0f / 70.0f;

    std::vector<RealtimeMessage> messages;
    std::recursive_mutex messagesMutex;
    std::unordered_map<std::string, RealtimePlayer> players;
    std::recursive_mutex playersMutex;

    std::atomic<bool> connected{false};
    std::atomic<bool> gameOver{false};
    std::atomic<bool> showMessagesStopped{false};
    std::atomic<float> timeRemaining{100.0f};
    std::atomic<float> playDuration{50.0f};

private:
    void startConnection();
    RealtimePlayer& playerLocked(std::string_view id);
    void processPacketGameState(const KaloPacketServerGameState& packet);
    void processPacketMessage(const KaloPacketServerMessage& packet);
    void processPacketShowMessage(const KaloPacketServerShowMessage& packet);
    void processPacketResults(const KaloPacketServerResults& packet);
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
    // The receive thread's look-up key, reused so a packet's IDs cost no allocation.
    std::string lookupKey;

    // Host-clock reading of the latest game state: written on the receive thread, read on
    // the main one.
    std::atomic<double> stateClockReading{0.0};
    ZPSimpleTimer stateTimer;
    int32_t nextSequence = 0;
    std::atomic<int32_t> shotCount{0};
    float aimYaw = 0.0f;
    float aimPitch = 0.0f;
    float lastShotTime = 0.0f;

    // Last member: released first, so the receive thread is joined before the rest goes.
    std::unique_ptr<UDPSocket> socket;
};
