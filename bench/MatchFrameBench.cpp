// A frame of a real-time range match on the bundled training facility (20 targets) on a headless
// 256 x 192 surface, through the real screen manager, with three opponents whose reticle markers
// are built and whose aims the server keeps moving (a recording match server on 127.0.0.1 sends
// the game states). BM_MatchFrameThreeOpponents times one frame of our code: the server clock,
// the targets, the scoreboard under the players' lock, the three markers (pulse, placement,
// smoothing, place text), the state sent to the server and the render with the sprite batch,
// as CPU time of the calling thread (llvmpipe draws in it too). Goal: under 2 ms.

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "BenchGL.h"
#include "Foundation/HostClock.h"
#include "FakeMatchServer.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Range/RealtimeGameConnection.h"
#include "Range/RealtimePackets.h"
#include "Range/TargetRangeScreen.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreenManager.h"

namespace match_frame_bench {

const char* const kMe = "bench-me";
const char* const kOpponents[] = {"opp-a", "opp-b", "opp-c"};

std::vector<unsigned char> gameState(float timeRemaining, float sway)
{
    KaloPacketServerGameState packet{};
    packet.length = sizeof packet;
    packet.type = KaloPacketType::ServerGameState;
    packet.timeRemaining = timeRemaining;
    packet.playDuration = 40.0f;
    std::strncpy(packet.players[0].playerId, kMe, sizeof packet.players[0].playerId - 1);
    for (int i = 0; i < 3; ++i) {
        KaloPacketServerGameStatePlayer& p = packet.players[i + 1];
        std::strncpy(p.playerId, kOpponents[i], sizeof p.playerId - 1);
        p.aimYaw = 0.3f * static_cast<float>(i) + sway;
        p.aimPitch = 0.1f - sway;
        p.score = 10 * i;
        // Each shoots now and then, so the pulse runs.
        p.lastShotTime = timeRemaining + 0.1f * static_cast<float>(i);
    }
    std::vector<unsigned char> bytes(sizeof packet);
    std::memcpy(bytes.data(), &packet, sizeof packet);
    return bytes;
}

struct FrameFixture {
    zpbench::ScreenBenchKit kit;
    zptest::FakeMatchServer server;
    TargetRangeScreen* range = nullptr;
    std::string error;

    static FrameFixture& shared()
    {
        static FrameFixture made;
        static const bool started = made.start();
        (void)started;
        return made;
    }

    bool start()
    {
        error = kit.start(256, 192, [] { setupProductManager(); });
        if (!error.empty())
            return false;
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        store->setRowValue(ZPRow("KaloRange", {{"key", "TrainingFacility"}, {"name", "Training Facility"},
                                               {"isActive", "1"}, {"productTarget", "128"}, {"dateModified", "1"},
                                               {"tags", ",Standard,"}, {"rules", "{}"}}));
        store->setRowValue(ZPRow("KaloReticle", {{"key", "CrossDot"}, {"name", "Cross Dot"}, {"isActive", "1"},
                                                 {"productTarget", "128"}, {"dateModified", "1"}, {"scale", "1"}}));
        nlohmann::json users = nlohmann::json::object();
        for (const char* id : {kMe, kOpponents[0], kOpponents[1], kOpponents[2]})
            users[id] = {{"name", id}, {"avatar", "Colts"}, {"points", 1}, {"skill", 1500}, {"stars", 1},
                         {"card", "GoldM1911Card"}, {"range", "TrainingFacility"}, {"reticle", "CrossDot"}};
        ZPScreen::hideAll();
        if (!TargetRangeScreen::startMatch({{"ip", "127.0.0.1"}, {"port", server.port()}, {"session", "BENCH"},
                                            {"match", "BENCH"}, {"userData", users},
                                            {"rangeRolled", "TrainingFacility"}})) {
            error = "the match did not start";
            return false;
        }
        range = TargetRangeScreen::screen();
        for (int i = 0; i < 300 && !range->isScreenLoaded(); ++i)
            kit.frame();
        // The bench has no signed-in user: the first player stands for it.
        range->myUserID = kMe;
        for (int i = 0; i < 120 && range->connection && server.datagrams().empty(); ++i) {
            kit.frame();
            server.waitForDatagrams(1, 0.01);
        }
        if (!range->connection || !server.waitForDatagrams(1)) {
            error = "the match connection sent nothing";
            return false;
        }
        server.sendToClient(gameState(30.0f, 0.0f));
        zptest::eventually([this] { return range->connection->timeRemaining.load() == 30.0f; });
        for (int i = 0; i < 60; ++i)
            kit.frame();
        if (range->opponentMounts.size() != 3 || range->opponentMounts.count(kMe) != 0) {
            error = "the three opponents' markers were not built";
            return false;
        }
        return true;
    }

    void draw() const
    {
        ZPOpenGLManager::sharedManager()->setStartThreadState();
        ZPScreenManager::sharedManager()->render();
        ZPSpriteManager::sharedManager()->executeDraw();
    }
};

constexpr float kStep = 1.0f / 60.0f;

void BM_MatchFrameThreeOpponents(benchmark::State& state)
{
    FrameFixture& f = FrameFixture::shared();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // A fresh state now and then keeps the aims moving and the match from ending.
        if (++n % 30 == 0) {
            state.PauseTiming();
            f.server.sendToClient(gameState(30.0f, 0.01f * static_cast<float>(n % 300)));
            state.ResumeTiming();
        }
        f.range->clock = 30.0f;
        const double begin = zpbench::threadSeconds();
        f.kit.clock->advance(kStep);
        f.range->advanceByTime(kStep);
        f.draw();
        state.SetIterationTime(zpbench::threadSeconds() - begin);
    }
    glFinish();
    state.counters["markers"] = static_cast<double>(f.range->opponentMounts.size());
}
BENCHMARK(BM_MatchFrameThreeOpponents)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace match_frame_bench
