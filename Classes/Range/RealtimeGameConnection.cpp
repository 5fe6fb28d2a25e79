#include "Range/RealtimeGameConnection.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <nlohmann/json.hpp>

#include "Foundation/HostClock.h"
#include "Foundation/ZPCrypto.h"
#include "Foundation/ZPMessages.h"
#include "Networking/UDPSocket.h"
#include "Networking/ZPLocalGameServer.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Range/RealtimePackets.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPScreenManager.h"

namespace realtime_connection_detail {

std::string settingsSigningText()
{
    const nlohmann::json text = ZPEnvironmentManager::sharedManager()->getDataForKey(ZPRunSecretKeys::kMatchSigningTextKey);
    if (text.is_string())
        return text.get<std::string>();
    ZPLogMessage("RealtimeGameConnection: no match signing text in the settings; the server will refuse this connection.");
    return std::string();
}

// A received text field: up to its first NUL, never past its end.
std::string_view fieldText(const char* field, std::size_t size)
{
    return std::string_view(field, ::strnlen(field, size));
}

void copyField(char* field, std::size_t size, const std::string& text)
{
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

}  // namespace realtime_connection_detail

RealtimeGameConnection::RealtimeGameConnection(std::string address, uint16_t port, std::string playerId,
                                               std::string sessionId, std::string levelHash)
    : RealtimeGameConnection(std::move(address), port, std::move(playerId), std::move(sessionId), std::move(levelHash),
                             realtime_connection_detail::settingsSigningText())
{
}

RealtimeGameConnection::RealtimeGameConnection(std::string address_, uint16_t port_, std::string playerId_,
                                               std::string sessionId_, std::string levelHash_, std::string signingText_)
    : address(std::move(address_)), port(port_), playerId(std::move(playerId_)), sessionId(std::move(sessionId_)),
      levelHash(std::move(levelHash_)), signingText(std::move(signingText_))
{
    hostClock = zhost::HostClock::current();
    lookupKey.reserve(64);
    stateClockReading = clockNow();
    // Neither the hashed text nor its digest is logged: both give the signing text away.
    connectionKey = shortDigest(levelHash + "--" + sessionId + signingText);
    using realtime_connection_detail::copyField;
    copyField(headerTemplate.playerId, sizeof headerTemplate.playerId, playerId);
    copyField(headerTemplate.sessionId, sizeof headerTemplate.sessionId, sessionId);
    std::memcpy(headerTemplate.connectionKey, connectionKey.data(),
                std::min(connectionKey.size(), sizeof headerTemplate.connectionKey));
    startConnection();
    sendState(0.0f, 0.0f);
}

RealtimeGameConnection::~RealtimeGameConnection()
{
    // The receive thread ends before the socket and the tables it writes go away.
    socket->Close();
    socket->waitForReceiveThread();
    socket.reset();
}

std::string RealtimeGameConnection::shortDigest(const std::string& text)
{
    return ZPCrypto::MD5(text).substr(0, 8);
}

double RealtimeGameConnection::clockNow() const
{
    return hostClock->now();
}

void RealtimeGameConnection::startConnection()
{
    const auto logError = [](int errorNumber, const std::string& text) {
        ZPLogMessage("RealtimeGameConnection: " + text + " (errno " + std::to_string(errorNumber) + ")");
    };
    // The handler is in place before the receive thread starts.
    socket = std::make_unique<UDPSocket>(
        true, logError, -1,
        [this](const char* data, int count, const std::string&, uint16_t) { processPacket(data, count); });
    if (socket->Connect(address, port, logError))
        connected = true;
}

void RealtimeGameConnection::sendState(float yaw, float pitch)
{
    aimYaw = yaw;
    aimPitch = pitch;
    if (stateTimer.PeekElapsedTime() < stateInterval)
        return;
    stateTimer.Reset();
    KaloPacketClientState packet;
    buildStatePacket(packet);
    if (!connected)
        return;
    const long sent = socket->Send(&packet, sizeof packet);
    if (sent < 0)
        ZPLogMessage("Error sending packet with error:" + std::to_string(sent));
}

void RealtimeGameConnection::buildStatePacket(KaloPacketClientState& packet) const
{
    packet.header = headerTemplate;
    packet.header.length = sizeof packet;
    packet.header.type = KaloPacketType::ClientState;
    packet.aimYaw = aimYaw;
    packet.aimPitch = aimPitch;
    packet.shotCount = shotCount.load();
    packet.lastShotTime = lastShotTime;
}

void RealtimeGameConnection::sendTargetHit(int targetNumber, int points)
{
    KaloPacketClientEvent packet{};
    packet.header = headerTemplate;
    packet.header.length = sizeof packet;
    packet.header.type = KaloPacketType::ClientEvent;
    packet.timeRemaining = timeRemaining.load();
    packet.sequence = nextSequence++;
    packet.targetNumber = targetNumber;
    packet.points = points;
    const std::string signature = shortDigest(sessionId + "--" + std::to_string(targetNumber) + "--" +
                                              std::to_string(packet.sequence) + "--" + std::to_string(points) +
                                              signingText);
    std::memcpy(packet.signature, signature.data(), std::min(signature.size(), sizeof packet.signature));
    if (connected)
        socket->Send(&packet, sizeof packet);
}

void RealtimeGameConnection::recordShot()
{
    lastShotTime = timeRemaining.load();
    ++shotCount;
}

float RealtimeGameConnection::getTimeRemaining() const
{
    return timeRemaining.load() - static_cast<float>(clockNow() - stateClockReading.load());
}

float RealtimeGameConnection::getSecondsUntilStart() const
{
    const float seconds = getTimeRemaining() - playDuration.load();
    return seconds > 0.0f ? seconds : 0.0f;
}

bool RealtimeGameConnection::hasMessages()
{
    std::lock_guard<std::recursive_mutex> lock(messagesMutex);
    return !messages.empty();
}

std::vector<RealtimeMessage> RealtimeGameConnection::takeMessages()
{
    std::lock_guard<std::recursive_mutex> lock(messagesMutex);
    std::vector<RealtimeMessage> taken;
    taken.swap(messages);
    return taken;
}

void RealtimeGameConnection::processPacket(const char* data, int length)
{
    const auto drop = [length](const char* alert) {
        ZPAlertMessage(alert);
        ZPLogMessage("RealtimeGameConnection: dropped a datagram of " + std::to_string(length) + " bytes: " + alert);
    };
    if (length <= 3) {
        drop("Too small of UDP packet found. This should not be possible");
        return;
    }
    uint16_t declared = 0;
    uint16_t type = 0;
    std::memcpy(&declared, data, sizeof declared);
    std::memcpy(&type, data + 2, sizeof type);
    std::size_t expected = 0;
    switch (type) {
    case KaloPacketType::ServerGameState: expected = sizeof(KaloPacketServerGameState); break;
    case KaloPacketType::ServerMessage: expected = sizeof(KaloPacketServerMessage); break;
    case KaloPacketType::ServerShowMessage: expected = sizeof(KaloPacketServerShowMessage); break;
    case KaloPacketType::ServerResults: expected = sizeof(KaloPacketServerResults); break;
    default: drop("Illegal Packet Type!"); return;
    }
    if (declared != expected || static_cast<std::size_t>(length) != expected) {
        drop("SIZE MISSMATCH IN PACKET STRUCTURE");
        return;
    }
    // Copied out of the receive buffer so each field is read through its own type.
    switch (type) {
    case KaloPacketType::ServerGameState: {
        KaloPacketServerGameState packet;
        std::memcpy(&packet, data, sizeof packet);
        processPacketGameState(packet);
        break;
    }
    case KaloPacketType::ServerMessage: {
        KaloPacketServerMessage packet;
        std::memcpy(&packet, data, sizeof packet);
        processPacketMessage(packet);
        break;
    }
    case KaloPacketType::ServerShowMessage: {
        KaloPacketServerShowMessage packet;
        std::memcpy(&packet, data, sizeof packet);
        processPacketShowMessage(packet);
        break;
    }
    default: {
        KaloPacketServerResults packet;
        std::memcpy(&packet, data, sizeof packet);
        processPacketResults(packet);
        break;
    }
    }
}

RealtimePlayer& RealtimeGameConnection::playerLocked(std::string_view id)
{
    lookupKey.assign(id.data(), id.size());
    auto found = players.find(lookupKey);
    if (found != players.end())
        return found->second;
    RealtimePlayer unknown;
    unknown.name = "Unknown";
    return players.emplace(lookupKey, std::move(unknown)).first->second;
}

void RealtimeGameConnection::processPacketGameState(const KaloPacketServerGameState& packet)
{
    stateClockReading = clockNow();
    std::lock_guard<std::recursive_mutex> lock(playersMutex);
    timeRemaining = packet.timeRemaining;
    playDuration = packet.playDuration;
    for (const KaloPacketServerGameStatePlayer& entry : packet.players) {
        if (entry.playerId[0] == '\0')
            continue;
        RealtimePlayer& player = playerLocked(realtime_connection_detail::fieldText(entry.playerId, sizeof entry.playerId));
        player.aimYaw = entry.aimYaw;
        player.aimPitch = entry.aimPitch;
        player.lastShotTime = entry.lastShotTime;
        player.score = entry.score;
    }
}

void RealtimeGameConnection::processPacketMessage(const KaloPacketServerMessage& packet)
{
    RealtimeMessage message;
    message.text = std::string(realtime_connection_detail::fieldText(packet.text, sizeof packet.text));
    message.targetIndex = packet.targetIndex;
    message.floatValue = packet.floatValue;
    message.intValue = packet.intValue;
    std::lock_guard<std::recursive_mutex> lock(messagesMutex);
    messages.push_back(std::move(message));
}

void RealtimeGameConnection::processPacketShowMessage(const KaloPacketServerShowMessage& packet)
{
    if (showMessagesStopped)
        return;
    // The screens are the main thread's: the block carries its own copy of the text.
    const bool asError = packet.style != 0;
    std::string text(realtime_connection_detail::fieldText(packet.text, sizeof packet.text));
    ZPScreenManager::sharedManager()->addNextFrameBlock([asError, text = std::move(text)]() {
        if (asError)
            ZPEasyPopupScreen::screen()->showErrorWithMessage(text);
        else
            ZPFadingTextPopup::showText(text);
    });
    if (packet.stopAfter != 0)
        showMessagesStopped = true;
}

void RealtimeGameConnection::processPacketResults(const KaloPacketServerResults& packet)
{
    {
        std::lock_guard<std::recursive_mutex> lock(playersMutex);
        timeRemaining = 0.0f;
        for (const KaloPacketServerResultsPlayer& entry : packet.players) {
            if (entry.playerId[0] == '\0')
                continue;
            RealtimePlayer& player = playerLocked(realtime_connection_detail::fieldText(entry.playerId, sizeof entry.playerId));
            player.score = entry.score;
            player.targetsHit = entry.targetsHit;
            player.shotsFired = entry.shotsFired;
        }
    }
    gameOver = true;
    socket->Close();
}
