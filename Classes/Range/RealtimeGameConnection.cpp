/*
 * Keeps one match in step with its server over UDP. The main thread sends aim, shots and hits;
 * datagrams are checked by size and type, then update the player table, the message queue and the
 * match clock under their locks or as atomics. Each state packet sent opens a request with the
 * host hand-over, and a game state or the results closes the oldest one. The results end the match
 * and close the socket. Time between packets is derived from the clock reading of the last state.
 */
#include "Range/RealtimeGameConnection.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <type_traits>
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

// Writes no NUL and leaves at least the last byte alone, so the field must come zeroed for the
// text to end properly. Longer text is cut to size - 1 bytes.
void copyField(char* field, std::size_t size, const std::string& text)
{
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// A field of a received packet, read where it lies (the datagram has no alignment to rely on).
template <class T>
T fieldAt(const char* data, std::size_t offset)
{
    T value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

bool sameID(const std::string& known, std::string_view id)
{
    return known.size() == id.size() && std::memcmp(known.data(), id.data(), id.size()) == 0;
}

}  // namespace realtime_connection_detail

// The pointer leads into the table's own storage; adding or dropping players can make it stale, so
// it is not for keeping.
RealtimePlayer* RealtimePlayerTable::find(std::string_view id)
{
    const int index = indexOf(id);
    return index < 0 ? nullptr : &playerAt(index);
}

int RealtimePlayerTable::indexOf(std::string_view id) const
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (realtime_connection_detail::sameID(entries[i].first, id))
            return static_cast<int>(i);
    return -1;
}

const RealtimePlayer* RealtimePlayerTable::find(std::string_view id) const
{
    const int index = indexOf(id);
    return index < 0 ? nullptr : &entries[static_cast<std::size_t>(index)].second;
}

// New players go to the end, so the indexes of the others stay valid and the generation does not
// change.
RealtimePlayer& RealtimePlayerTable::operator[](std::string_view id)
{
    if (RealtimePlayer* known = find(id))
        return *known;
    return entries.emplace_back(std::string(id), RealtimePlayer()).second;
}

void RealtimePlayerTable::keepOnly(const std::vector<std::string>& ids)
{
    const auto named = [&](const Entry& entry) { return std::find(ids.begin(), ids.end(), entry.first) != ids.end(); };
    // Kept players stay in their order but move up: of A, B, C with B dropped, C goes from index 2
    // to 1. The new generation tells holders of remembered indexes to search again; if nobody is
    // dropped, the indexes still hold and it stays.
    const auto kept = std::stable_partition(entries.begin(), entries.end(), named);
    if (kept == entries.end())
        return;
    entries.erase(kept, entries.end());
    ++generation_;
}

// For callers that require the player to exist: unlike operator[] it adds nothing and throws for
// an unknown id.
RealtimePlayer& RealtimePlayerTable::at(std::string_view id)
{
    if (RealtimePlayer* known = find(id))
        return *known;
    throw std::out_of_range("RealtimePlayerTable: no player " + std::string(id));
}

const RealtimePlayer& RealtimePlayerTable::at(std::string_view id) const
{
    if (const RealtimePlayer* known = find(id))
        return *known;
    throw std::out_of_range("RealtimePlayerTable: no player " + std::string(id));
}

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
    // The clock and its first readings come before startConnection, because the socket's handlers
    // use them from the receive thread. The header template must likewise be complete before the
    // first sendState copies it.
    hostClock = zhost::HostClock::current();
    stateClockReading = clockNow();
    arrivalReading = stateClockReading.load();
    // Neither the hashed text nor its digest is logged: both give the signing text away.
    connectionKey = shortDigest(levelHash + "--" + sessionId + signingText);
    using realtime_connection_detail::copyField;
    copyField(headerTemplate.playerId, sizeof headerTemplate.playerId, playerId);
    copyField(headerTemplate.sessionId, sizeof headerTemplate.sessionId, sessionId);
    // Unlike copyField this keeps no byte for a terminator: the key may fill the whole field.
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
    // Only after the receive thread has ended can no further block be posted. Blocks still waiting
    // hold this object's address, so they are dropped before it goes away; requests left open are
    // then answered so that none outlives the connection.
    zhost::HostHandOver::instance().dropOwner(this);
    answerOpenRequests();
    socket.reset();
}

// The first 8 characters of the MD5 text, used both for the connection key and for the signature
// of a hit.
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
        [this](const char* data, int count, const std::string&, uint16_t) { receiveDatagram(data, count); });
    // Nothing arrives before the connect, so the wake handler is in place in time.
    socket->setWakeHandler([this] { arrivalReading.store(clockNow(), std::memory_order_relaxed); });
    // A failed connect is logged and not reported to the caller. The object stays usable, and the
    // sending methods check connected before they touch the socket.
    if (socket->Connect(address, port, logError))
        connected = true;
}

// Called on the receive thread. With a request open, the datagram is handed to the host to be
// processed in its turn; with none open, or if the host does not take it, it is processed right
// here.
void RealtimeGameConnection::receiveDatagram(const char* data, int length)
{
    zhost::HandOverTicket request;
    bool answers = false;
    {
        std::lock_guard<std::mutex> lock(openRequestsMutex);
        if (!openRequests.empty()) {
            // The oldest request is used for any datagram, but only a game state or the results
            // take it off the queue. A message that arrives first travels on the same ticket and
            // leaves it open for the real answer.
            request = openRequests.front();
            uint16_t type = 0;
            // The type sits in bytes 2 and 3. A shorter datagram keeps type 0 here and is rejected
            // later by processPacket.
            if (length >= 4)
                std::memcpy(&type, data + 2, sizeof type);
            answers = type == KaloPacketType::ServerGameState || type == KaloPacketType::ServerResults;
            if (answers)
                openRequests.pop_front();
        }
    }
    if (request) {
        // The block owns a copy of the bytes, since it may run after this call has returned and
        // the receive buffer has been used again.
        std::function<void()> handOver = [this, bytes = std::string(data, static_cast<std::size_t>(length))] {
            // The arrival is read anew when the block runs, so the match clock counts from the
            // moment the state is applied.
            arrivalReading.store(clockNow(), std::memory_order_relaxed);
            processPacket(bytes.data(), static_cast<int>(bytes.size()));
        };
        if (zhost::HostHandOver::instance().post(request, handOver, this, answers))
            return;
    }
    processPacket(data, length);
}

void RealtimeGameConnection::answerOpenRequests()
{
    std::deque<zhost::HandOverTicket> open;
    {
        std::lock_guard<std::mutex> lock(openRequestsMutex);
        // Taken out under the lock and answered after it, so the hand-over is not called while the
        // mutex is held. The swap also ensures that each request left is answered once.
        open.swap(openRequests);
    }
    for (const zhost::HandOverTicket& request : open)
        zhost::HostHandOver::instance().answer(request);
}

void RealtimeGameConnection::sendState(float yaw, float pitch)
{
    // The aim is stored on every call, the packet goes out at most once per stateInterval. Calls
    // in between are not lost: the next packet carries the latest aim.
    aimYaw = yaw;
    aimPitch = pitch;
    if (stateTimer.PeekElapsedTime() < stateInterval)
        return;
    stateTimer.Reset();
    KaloPacketClientState packet;
    buildStatePacket(packet);
    if (!connected || sendsEnded)
        return;
    // Asked before the send, so the answer cannot come first.
    const zhost::HandOverTicket request =
        zhost::HostHandOver::instance().ask(zhost::HostHandOver::Kind::Network, kAnswerSeconds);
    if (request) {
        std::lock_guard<std::mutex> lock(openRequestsMutex);
        // Requests are queued in sending order: answers take from the front, a failed send takes
        // its own back from the end.
        openRequests.push_back(request);
    }
    const long sent = socket->Send(&packet, sizeof packet);
    if (sent >= 0)
        return;
    if (request) {
        {
            // Only this thread adds requests and answers take the oldest: any left, ours is last.
            std::lock_guard<std::mutex> lock(openRequestsMutex);
            if (!openRequests.empty())
                openRequests.pop_back();
        }
        // Nothing was sent, so no answer will come; the request is closed here instead of waiting
        // for its time to run out.
        zhost::HostHandOver::instance().answer(request);
    }
    ZPLogMessage("Error sending packet with error:" + std::to_string(sent));
    // The match ended and closed the socket: one line says so, the frames after it send nothing.
    if (gameOver)
        sendsEnded = true;
}

void RealtimeGameConnection::buildStatePacket(KaloPacketClientState& packet) const
{
    packet.header = headerTemplate;
    // The length covers the whole packet with its header, the same convention processPacket checks
    // on packets from the server.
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
    // The number goes into the packet and into the signature, so two hits on the same target for
    // the same points still differ.
    packet.sequence = nextSequence++;
    packet.targetNumber = targetNumber;
    packet.points = points;
    // Target 7, sequence 3 and 10 points are hashed as the session id followed by "--7--3--10" and
    // the signing text. Order and separators are part of the protocol: any change here alters the
    // signature.
    const std::string signature = shortDigest(sessionId + "--" + std::to_string(targetNumber) + "--" +
                                              std::to_string(packet.sequence) + "--" + std::to_string(points) +
                                              signingText);
    std::memcpy(packet.signature, signature.data(), std::min(signature.size(), sizeof packet.signature));
    if (connected)
        socket->Send(&packet, sizeof packet);
}

void RealtimeGameConnection::recordShot()
{
    // Stamped with the time from the last game state as received, without the seconds that have
    // passed since. The next state packet carries it together with the raised count.
    lastShotTime = timeRemaining.load();
    ++shotCount;
}

// Continues the server's time between packets: a state of 42.0 s read at clock 100.0 gives 41.5 at
// clock 100.5. The value is not clamped and falls below 0 if no newer state arrives.
float RealtimeGameConnection::getTimeRemaining() const
{
    return timeRemaining.load() - static_cast<float>(clockNow() - stateClockReading.load());
}

float RealtimeGameConnection::getSecondsUntilStart() const
{
    // The server's time includes the countdown before play: 63 s left of a 60 s game means 3 s
    // until the start. Once play has begun the difference is negative and 0 is returned.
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
    // The swap empties the queue in one step, so each message is handed out once, in order of
    // arrival, and the lock is held only briefly.
    taken.swap(messages);
    return taken;
}

void RealtimeGameConnection::processPacket(const char* data, int length)
{
    const auto drop = [length](const char* alert) {
        ZPAlertMessage(alert);
        ZPLogMessage("RealtimeGameConnection: dropped a datagram of " + std::to_string(length) + " bytes: " + alert);
    };
    // Length and type take two bytes each, so fewer than 4 bytes cannot even be identified.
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
    // Both the declared length and the received one must equal the size of the structure. The
    // handlers below read at fixed offsets without checks of their own and depend on this.
    if (declared != expected || static_cast<std::size_t>(length) != expected) {
        drop("SIZE MISSMATCH IN PACKET STRUCTURE");
        return;
    }
    switch (type) {
    case KaloPacketType::ServerGameState: processPacketGameState(data); break;
    case KaloPacketType::ServerMessage: processPacketMessage(data); break;
    case KaloPacketType::ServerShowMessage: processPacketShowMessage(data); break;
    // Only the results are left here, as the first switch has already turned away unknown types.
    default: processPacketResults(data); break;
    }
}

// From now on only these ids are accepted. Players admitted earlier under other ids are removed,
// which may shift indexes; keepOnly marks that for stateEntries.
void RealtimeGameConnection::expectPlayers(const std::vector<std::string>& ids)
{
    std::lock_guard<std::recursive_mutex> lock(playersMutex);
    namedPlayers = ids;
    playersNamed = true;
    players.keepOnly(namedPlayers);
}

// The caller must hold playersMutex, also while it uses the pointer returned. Null means that the
// entry is to be skipped.
RealtimePlayer* RealtimeGameConnection::playerLocked(std::string_view id)
{
    if (RealtimePlayer* known = players.find(id))
        return known;
    // Before the names are known, any id is admitted until the table holds kMaxPlayers; afterwards
    // the list of names alone decides.
    const bool admitted = playersNamed ? std::find(namedPlayers.begin(), namedPlayers.end(), id) != namedPlayers.end()
                                       : players.size() < kMaxPlayers;
    if (!admitted) {
        if (!strangerLogged)
            ZPLogMessage("RealtimeGameConnection: the server named a player this match does not have; "
                         "entries of such players are ignored.");
        // Set once and not cleared here, so repeated packets naming a stranger give a single log
        // line.
        strangerLogged = true;
        return nullptr;
    }
    RealtimePlayer& unknown = players[id];
    unknown.name = "Unknown";
    return &unknown;
}

// The slow path of processPacketGameState: finds or admits the player by id and notes the result
// for this slot of the packet.
RealtimePlayer* RealtimeGameConnection::rememberStateEntry(std::size_t entry, const char* idField)
{
    StateEntryMemory& memory = stateEntries[entry];
    const std::string_view id = realtime_connection_detail::fieldText(idField, sizeof memory.idField);
    RealtimePlayer* player = playerLocked(id);
    std::memcpy(memory.idField, idField, sizeof memory.idField);
    // The index is looked up after playerLocked, which may just have added the player. For a
    // stranger -1 is kept, so the slot comes back here with each packet and is accepted as soon as
    // its id becomes known.
    memory.index = player ? players.indexOf(id) : -1;
    memory.generation = players.generation();
    return player;
}

void RealtimeGameConnection::processPacketGameState(const char* data)
{
    using realtime_connection_detail::fieldAt;
    using Packet = KaloPacketServerGameState;
    using Entry = KaloPacketServerGameStatePlayer;
    // Only this thread writes these; the main thread's reads need no stronger order.
    stateClockReading.store(arrivalReading.load(std::memory_order_relaxed), std::memory_order_release);
    // Held over the whole loop, so a reader under the same lock sees the players of one packet and
    // not a mix of two.
    std::lock_guard<std::recursive_mutex> lock(playersMutex);
    timeRemaining.store(fieldAt<float>(data, offsetof(Packet, timeRemaining)), std::memory_order_release);
    playDuration.store(fieldAt<float>(data, offsetof(Packet, playDuration)), std::memory_order_release);
    for (std::size_t i = 0; i < std::extent_v<decltype(Packet::players)>; ++i) {
        const char* entry = data + offsetof(Packet, players) + i * sizeof(Entry);
        // An id that starts with NUL marks an unused slot. Later slots may still be in use, hence
        // no early end.
        if (entry[0] == '\0')
            continue;
        const StateEntryMemory& memory = stateEntries[i];
        // If the slot holds the same id bytes as last time and no player has been removed since,
        // the index is used directly and the search is saved. The generation check matters: after
        // a removal the same index could belong to another player.
        RealtimePlayer* player = memory.index >= 0 && memory.generation == players.generation() &&
                                         std::memcmp(memory.idField, entry, sizeof memory.idField) == 0
                                     ? &players.playerAt(memory.index)
                                     : rememberStateEntry(i, entry);
        if (!player)
            continue;
        player->aimYaw = fieldAt<float>(entry, offsetof(Entry, aimYaw));
        player->aimPitch = fieldAt<float>(entry, offsetof(Entry, aimPitch));
        player->lastShotTime = fieldAt<float>(entry, offsetof(Entry, lastShotTime));
        player->score = fieldAt<int32_t>(entry, offsetof(Entry, score));
    }
}

void RealtimeGameConnection::processPacketMessage(const char* data)
{
    using realtime_connection_detail::fieldAt;
    using Packet = KaloPacketServerMessage;
    RealtimeMessage message;
    message.text = std::string(realtime_connection_detail::fieldText(data + offsetof(Packet, text), sizeof(Packet::text)));
    message.targetIndex = fieldAt<int32_t>(data, offsetof(Packet, targetIndex));
    message.floatValue = fieldAt<float>(data, offsetof(Packet, floatValue));
    message.intValue = fieldAt<int32_t>(data, offsetof(Packet, intValue));
    // The message is complete before the lock is taken, so the main thread waits only for the move
    // into the queue.
    std::lock_guard<std::recursive_mutex> lock(messagesMutex);
    messages.push_back(std::move(message));
}

void RealtimeGameConnection::processPacketShowMessage(const char* data)
{
    using Packet = KaloPacketServerShowMessage;
    if (showMessagesStopped)
        return;
    // The screens are the main thread's: the block carries its own copy of the text.
    const bool asError = data[offsetof(Packet, style)] != 0;
    std::string text(realtime_connection_detail::fieldText(data + offsetof(Packet, text), sizeof(Packet::text)));
    ZPScreenManager::sharedManager()->addNextFrameBlock([asError, text = std::move(text)]() {
        if (asError)
            ZPEasyPopupScreen::screen()->showErrorWithMessage(text);
        else
            ZPFadingTextPopup::showText(text);
    });
    // Set after the block is queued, so the message that carries the flag is still shown and only
    // later ones are dropped.
    if (data[offsetof(Packet, stopAfter)] != 0)
        showMessagesStopped = true;
}

void RealtimeGameConnection::processPacketResults(const char* data)
{
    using realtime_connection_detail::fieldAt;
    using Packet = KaloPacketServerResults;
    using Entry = KaloPacketServerResultsPlayer;
    {
        std::lock_guard<std::recursive_mutex> lock(playersMutex);
        // The scores and the clock change under one lock; it is released before the socket is
        // closed and requests are answered.
        timeRemaining = 0.0f;
        for (std::size_t i = 0; i < std::extent_v<decltype(Packet::players)>; ++i) {
            const char* entry = data + offsetof(Packet, players) + i * sizeof(Entry);
            if (entry[0] == '\0')
                continue;
            // Results go by id each time and do not use the slots remembered for game states,
            // whose order need not be the same. Aim and last shot time keep their last values.
            RealtimePlayer* player = playerLocked(realtime_connection_detail::fieldText(entry, sizeof(Entry::playerId)));
            if (!player)
                continue;
            player->score = fieldAt<int32_t>(entry, offsetof(Entry, score));
            player->targetsHit = fieldAt<int32_t>(entry, offsetof(Entry, targetsHit));
            player->shotsFired = fieldAt<int32_t>(entry, offsetof(Entry, shotsFired));
        }
    }
    // Set after the final scores are in the table and before the close: a send that then fails on
    // the closed socket finds gameOver set and ends further sending after one log line.
    gameOver = true;
    socket->Close();
    // With the socket closed no more answers can arrive, so the requests still open are settled
    // here.
    answerOpenRequests();
}
