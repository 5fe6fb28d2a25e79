// The match connection's per-packet work against a bare memcpy of the same bytes: building a
// state packet (156 bytes) and taking in a game-state packet of four players (332 bytes). Taking
// one in reads no clock: the arrival time is read once per wake of the receive thread, for the
// whole burst of datagrams queued by then (that reading is shown on its own for reference).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Foundation/HostClock.h"
#include "Range/RealtimeGameConnection.h"
#include "Range/RealtimePackets.h"

namespace match_packet_bench {

std::unique_ptr<RealtimeGameConnection> makeConnection()
{
    // Nothing is sent: the figures call the packet code directly.
    return std::make_unique<RealtimeGameConnection>("127.0.0.1", 9, "f3a9c0d2-5b7e-4c1a-9d8e-2a6b4c8e0f11",
                                                    "a41c9e7b2d5f8013", "0123456789abcdef0123456789abcdef",
                                                    "Bench-signing-text!");
}

std::vector<char> gameStatePacket()
{
    KaloPacketServerGameState packet{};
    packet.length = sizeof packet;
    packet.type = KaloPacketType::ServerGameState;
    packet.timeRemaining = 31.5f;
    packet.playDuration = 40.0f;
    const char* ids[4] = {"f3a9c0d2-5b7e-4c1a-9d8e-2a6b4c8e0f11", "bot-1", "bot-2", "bot-3"};
    for (int i = 0; i < 4; ++i) {
        std::strncpy(packet.players[i].playerId, ids[i], sizeof packet.players[i].playerId - 1);
        packet.players[i].aimYaw = 0.1f * i;
        packet.players[i].aimPitch = -0.05f * i;
        packet.players[i].lastShotTime = 33.0f;
        packet.players[i].score = 100 * i;
    }
    std::vector<char> bytes(sizeof packet);
    std::memcpy(bytes.data(), &packet, sizeof packet);
    return bytes;
}

void BM_BuildStatePacket(benchmark::State& state)
{
    auto connection = makeConnection();
    connection->recordShot();
    KaloPacketClientState packet;
    for (auto _ : state) {
        connection->buildStatePacket(packet);
        benchmark::DoNotOptimize(packet);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildStatePacket);

void BM_BareCopyOfAStatePacket(benchmark::State& state)
{
    KaloPacketClientState source{};
    KaloPacketClientState packet;
    for (auto _ : state) {
        benchmark::DoNotOptimize(source);
        std::memcpy(&packet, &source, sizeof packet);
        benchmark::DoNotOptimize(packet);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareCopyOfAStatePacket);

void BM_ProcessGameStatePacket(benchmark::State& state)
{
    auto connection = makeConnection();
    const std::vector<char> bytes = gameStatePacket();
    // The players are in the table, as during a match.
    connection->processPacket(bytes.data(), static_cast<int>(bytes.size()));
    for (auto _ : state) {
        connection->processPacket(bytes.data(), static_cast<int>(bytes.size()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ProcessGameStatePacket);

void BM_BareCopyOfAGameStatePacket(benchmark::State& state)
{
    const std::vector<char> bytes = gameStatePacket();
    KaloPacketServerGameState packet;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bytes.data());
        std::memcpy(&packet, bytes.data(), sizeof packet);
        benchmark::DoNotOptimize(packet);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareCopyOfAGameStatePacket);

void BM_HostClockReading(benchmark::State& state)
{
    const std::shared_ptr<zhost::HostClock> clock = zhost::HostClock::current();
    for (auto _ : state)
        benchmark::DoNotOptimize(clock->now());
}
BENCHMARK(BM_HostClockReading);

}  // namespace match_packet_bench
