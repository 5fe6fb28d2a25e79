// One frame of the reward reveal screen while a 60-card reward reveals: the screen manager's
// frame over the bundled layout and daily crate, the demo card catalogue in the store, a tap
// every half second once taps count, so card after card comes in. Goal: under 1.5 ms of our
// CPU time per frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "Product/ZPProductUserManager.h"
#include "Crates/KaloReward.h"
#include "Crates/KaloRewardManager.h"
#include "Crates/RewardsReceivedScreen.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ScreenBenchKit.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace reward_reveal_frame_bench {

using nlohmann::json;

struct Scene {
    zpbench::ScreenBenchKit kit;
    // Holds this text until kit.start returns its own; an empty string then means the kit started,
    // and both scene() and the benchmark go on only in that case.
    std::string error = "no GL context";
    json reward;
    // Lives in the scene rather than in the benchmark, so the tap rhythm carries on if the
    // benchmark function is entered again.
    int frames = 0;
};

Scene& scene()
{
    static Scene* const made = [] {
        auto* s = new Scene();  // kept: the store's threads outlive statics
        s->error = s->kit.start(256, 192, [] { setupProductManager(); });
        if (!s->error.empty())
            return s;
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        const json content =
            json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/cards.json"));
        json cards = json::array();
        for (const auto& [table, rows] : content["tables"].items())
            for (const json& row : rows) {
                store->setRowValue(row, table);
                if (table == "KaloCollectableCards" && cards.size() < 60)
                    cards.push_back(row["key"]);
            }
        // Fills the reward up to 60 by repeating cards from the front: with 45 cards in the
        // content, indexes 0 to 14 are appended once more.
        for (std::size_t i = 0; cards.size() < 60; ++i)
            cards.push_back(cards[i]);
        // Half the cards new, half duplicates.
        for (std::size_t i = 0; i < cards.size(); ++i) {
            const std::string key = cards[i];
            store->setRowValue(ZPRow("KaloOwnedCollectableCards",
                                     {{"key", key}, {"card", key}, {"count", i % 2 ? "9" : "1"}}));
        }
        s->reward = {{"goldCoins", 25}, {"totalGoldCoins", 25}, {"totalRubies", 10}, {"KaloCollectableCards", cards}};
        KaloRewardManager::sharedManager()->reset();
        KaloRewardManager::sharedManager()->completeWithoutErrors();
        return s;
    }();
    return *made;
}

void startReveal(Scene& s)
{
    // Each reveal gets a reward built anew from the JSON, because the benchmark takes an empty
    // collectableCards as the end of a reveal and a used reward could start out that way.
    RewardsReceivedScreen::showScreenForQueuedReward(std::make_shared<KaloReward>(s.reward));
    // Taps count only from kTapDelay on, so frames run until the screen is loaded and that time
    // has passed. The limit of 240 frames keeps a screen that never gets there from hanging the
    // run.
    for (int i = 0; i < 240 && !(RewardsReceivedScreen::screen()->isScreenLoaded() &&
                                 RewardsReceivedScreen::screen()->elapsedTime >= RewardsReceivedScreen::kTapDelay);
         ++i)
        s.kit.frame();
}

void BM_RevealFrameSixtyCards(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    RewardsReceivedScreen* reveal = RewardsReceivedScreen::screen();
    startReveal(s);
    int restarts = 0;
    for (auto _ : state) {
        s.kit.frame();
        // The tap is handled inside the timed region, so its cost is part of the average frame.
        // 600 frames hold 20 taps.
        if (++s.frames % 30 == 0)
            reveal->handleNodeActivity("backgroundTapped", reveal->backgroundBox, NodeActivityData());
        // The reveal has ended. The null test has to come before the look at the cards.
        if (!reveal->isScreenActive() || !reveal->isScreenLoaded() || !reveal->reward ||
            reveal->reward->collectableCards.empty()) {
            // Closing the old reveal and bringing up the next can take up to 300 frames, which
            // would swamp the average if they were timed.
            state.PauseTiming();
            for (int i = 0; i < 60 && reveal->isScreenActive(); ++i) {
                reveal->handleNodeActivity("backgroundTapped", reveal->backgroundBox, NodeActivityData());
                s.kit.frame();
            }
            startReveal(s);
            ++restarts;
            state.ResumeTiming();
        }
    }
    state.counters["restarts"] = restarts;
}
// A fixed count makes each run cover the same stretch of the reveal, instead of a length the
// library picks from the measured speed.
BENCHMARK(BM_RevealFrameSixtyCards)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace reward_reveal_frame_bench
