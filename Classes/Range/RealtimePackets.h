/*
 * Fixes the byte layout of the datagrams a range match exchanges with its server, so that a struct
 * can be laid directly over the bytes. Length and type stand first in each packet, at offsets 0
 * and 2, which lets a receiver pick the struct before it reads further. The assertions at the end
 * stop the build when an edit shifts a checked offset or size.
 */
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// The range match's datagrams: one fixed-size packet each, little-endian, no padding.
static_assert(std::endian::native == std::endian::little, "the match packets are read and written in place");

namespace KaloPacketType {
inline constexpr uint16_t ClientState = 2;
inline constexpr uint16_t ClientEvent = 3;
inline constexpr uint16_t ServerGameState = 21;
inline constexpr uint16_t ServerMessage = 22;
inline constexpr uint16_t ServerShowMessage = 23;
inline constexpr uint16_t ServerResults = 24;
}  // namespace KaloPacketType

struct KaloPacketClientHeader {
    uint16_t length;
    uint16_t type;
    char playerId[64];
    char sessionId[64];
    // All eight bytes are text, so copy it by length: a terminator would land in the field that
    // follows the header.
    char connectionKey[8];  // no NUL
};

struct KaloPacketClientState {
    KaloPacketClientHeader header;
    float aimYaw;
    float aimPitch;
    int32_t shotCount;
    float lastShotTime;
};

struct KaloPacketClientEvent {
    KaloPacketClientHeader header;
    float timeRemaining;
    int32_t targetNumber;
    // Holds four bytes so that sequence stays at offset 152 (140 + 3 * 4).
    int32_t reserved;
    int32_t sequence;
    int32_t points;
    char signature[8];  // no NUL
};

struct KaloPacketServerGameStatePlayer {
    char playerId[64];  // first byte 0: unused entry
    float aimYaw;
    float aimPitch;
    float lastShotTime;
    int32_t score;
};

struct KaloPacketServerGameState {
    uint16_t length;
    uint16_t type;
    float timeRemaining;
    float playDuration;
    // RealtimeGameConnection::kMaxPlayers takes its value from this array's length, and each entry
    // adds 80 bytes: 12 + 4 * 80 = 332.
    KaloPacketServerGameStatePlayer players[4];
};

struct KaloPacketServerMessage {
    uint16_t length;
    uint16_t type;
    int32_t targetIndex;
    int32_t intValue;
    // Keeps floatValue at offset 24: 12 bytes of fields before it plus these 12.
    uint8_t unread[12];
    float floatValue;
    char text[64];
};

struct KaloPacketServerShowMessage {
    uint16_t length;
    uint16_t type;
    uint8_t style;      // non-zero: error popup; 0: fading text
    uint8_t stopAfter;  // non-zero: later show-messages are ignored
    char text[128];
};

struct KaloPacketServerResultsPlayer {
    char playerId[64];
    int32_t score;
    int32_t targetsHit;
    int32_t shotsFired;
};

struct KaloPacketServerResults {
    uint16_t length;
    uint16_t type;
    KaloPacketServerResultsPlayer players[4];
};

static_assert(sizeof(KaloPacketClientHeader) == 140);
static_assert(sizeof(KaloPacketClientState) == 156 && offsetof(KaloPacketClientState, aimYaw) == 140 &&
              offsetof(KaloPacketClientState, lastShotTime) == 152);
static_assert(sizeof(KaloPacketClientEvent) == 168 && offsetof(KaloPacketClientEvent, sequence) == 152 &&
              offsetof(KaloPacketClientEvent, signature) == 160);
static_assert(sizeof(KaloPacketServerGameState) == 332 && offsetof(KaloPacketServerGameState, players) == 12 &&
              sizeof(KaloPacketServerGameStatePlayer) == 80);
static_assert(sizeof(KaloPacketServerMessage) == 92 && offsetof(KaloPacketServerMessage, floatValue) == 24 &&
              offsetof(KaloPacketServerMessage, text) == 28);
// The widest member has two bytes, so 6 + 128 = 134 is not rounded up to a multiple of four.
static_assert(sizeof(KaloPacketServerShowMessage) == 134 && offsetof(KaloPacketServerShowMessage, text) == 6);
static_assert(sizeof(KaloPacketServerResults) == 308 && sizeof(KaloPacketServerResultsPlayer) == 76);
