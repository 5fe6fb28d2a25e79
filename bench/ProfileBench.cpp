// Another player's profile on a headless 256 x 192 surface, its bundled layout installed by the
// start-up scan and shown through the real screen manager, for a record with 50 follows and 20
// of 40 badges held (one of them three times).
//
// BM_OtherProfileShown: from the reply's record on the stack to the first drawn frame: the
// layout loaded, the fill (labels, stars, clan box, the 50 follow rows, the badge lists and
// their collection viewer) and one frame drawn. Goal: under 8 ms of CPU time.
// BM_OtherProfileLoadAndFill: the same without the frame (the layout load and the fill).
// BM_OtherProfileFill: the fill alone on a freshly loaded layout (loaded untimed), for scale.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "GameConfiguration.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Profile/ProfileScreen.h"
#include "ScreenBenchKit.h"

namespace profile_bench {

using json = nlohmann::json;

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kFollows = 50;
constexpr int kBadges = 40;

bool putBadges(ZPZephrinObjectManager* store)
{
    bool stored = true;
    for (int i = 0; i < kBadges; ++i)
        stored = stored && store->setRowValue(json{{"key", "BenchBadge" + std::to_string(i)},
                                                   {"name", "Badge " + std::to_string(i)},
                                                   {"imageName", "BenchBadge" + std::to_string(i)},
                                                   {"priority", std::to_string(1000 - i)},
                                                   {"isMultiClaim", i == 0 ? "1" : "0"},
                                                   {"isActive", "1"},
                                                   // Every product's bit: the bench's product index is its own.
                                                   {"productTarget", "255"},
                                                   {"dateModified", "1"}},
                                              "KaloBadge");
    return stored;
}

json benchRecord()
{
    json follows = json::array();
    for (int i = 0; i < kFollows; ++i)
        follows.push_back({{"name", "Followed Player " + std::to_string(i)}, {"userFollowed", "bench-f" + std::to_string(i)}});
    json badges = json::object();
    for (int i = 0; i < kBadges; i += 2)
        badges["BenchBadge" + std::to_string(i)] = i == 0 ? 3 : 1;
    return json{{"name", "Bench Rival"},   {"profileID", "BENCH1"},   {"skill", 1200},
                {"tradeCount", 42},        {"dateModified", 0},       {"team", 2},
                {"stars", 310},            {"monthStars", 12},        {"points", 123456},
                {"tradeFairScore", 7.4},   {"tradePoliteScore", 10},  {"avatar", "Hydra"},
                {"banner", "StarterGrey"}, {"title", "Bench Title"},  {"badges", badges},
                {"follows", follows},      {"clan", "bench-clan"},    {"clanInvites", true},
                {"clanData", {{"name", "Bench Clan"}, {"tag", "BNCH"}, {"members", 12},
                              {"emblem", json::array({"Backing_Round_0"})}, {"XP", 5000}}}};
}

struct ProfileBenchState {
    zpbench::ScreenBenchKit kit;
    std::string error;
    json record;
};

ProfileBenchState& profileBench()
{
    static ProfileBenchState b = [] {
        ProfileBenchState made;
        made.error = made.kit.start(kWidth, kHeight, [] { setupProductManager(); });
        if (!made.error.empty())
            return made;
        if (!zptest::loadGameConfiguration(zptest::gameConfigurationDocument())) {
            made.error = "the configuration did not load";
            return made;
        }
        ZPRow::resetProductTargetIndexForTesting();
        ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>("bench-player", "secret"));
        if (!putBadges(ZPZephrinObjectManager::sharedManager()))
            made.error = "the badge rows did not store";
        made.record = benchRecord();
        return made;
    }();
    return b;
}

// The profile gone, as after closing it: nothing loaded, nothing on the stack.
void closeProfile(ProfileBenchState& b, ProfileScreen* profile)
{
    profile->clearStacks();
    profile->hide();
    b.kit.frame();
    b.kit.frame();
    profile->forceFullUnload();
}

// The reply's record on the stack and the profile shown at once, as the rebuild shows it.
void showRecord(ProfileBenchState& b, ProfileScreen* profile)
{
    profile->userIdStack.emplace_back("bench-rival");
    profile->userDataStack.push_back(b.record);
    profile->entranceTransition = 3;
    profile->showTopOfStack();
}

std::string checkShown(ProfileBenchState& b, ProfileScreen* profile)
{
    if (!b.error.empty())
        return b.error;
    showRecord(b, profile);
    b.kit.frame();
    std::string error;
    if (!profile->isScreenLoaded())
        error = "the profile did not load";
    else if (profile->followedUserIds.size() != static_cast<std::size_t>(kFollows))
        error = "the follows list did not fill";
    else if (profile->collectedBadges.size() != static_cast<std::size_t>(kBadges / 2) ||
             profile->unclaimedBadges.size() != static_cast<std::size_t>(kBadges / 2))
        error = "the badge lists did not fill";
    closeProfile(b, profile);
    return error;
}

void BM_OtherProfileShown(benchmark::State& state)
{
    ProfileBenchState& b = profileBench();
    ProfileScreen* profile = ProfileScreen::screen();
    const std::string error = checkShown(b, profile);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        showRecord(b, profile);
        b.kit.frame();
        state.PauseTiming();
        closeProfile(b, profile);
        state.ResumeTiming();
    }
    state.counters["follows"] = kFollows;
    state.counters["badges"] = kBadges;
}
BENCHMARK(BM_OtherProfileShown)->Unit(benchmark::kMillisecond);

// The same without the frame: the layout load and the fill, the game's and engine's own code
// without the software renderer's drawing.
void BM_OtherProfileLoadAndFill(benchmark::State& state)
{
    ProfileBenchState& b = profileBench();
    ProfileScreen* profile = ProfileScreen::screen();
    const std::string error = checkShown(b, profile);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        showRecord(b, profile);
        state.PauseTiming();
        b.kit.frame();
        closeProfile(b, profile);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OtherProfileLoadAndFill)->Unit(benchmark::kMillisecond);

void BM_OtherProfileFill(benchmark::State& state)
{
    ProfileBenchState& b = profileBench();
    ProfileScreen* profile = ProfileScreen::screen();
    const std::string error = checkShown(b, profile);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    showRecord(b, profile);
    b.kit.frame();
    for (auto _ : state) {
        state.PauseTiming();
        profile->forceFullUnload();
        profile->loadAll();
        state.ResumeTiming();
        profile->fillOtherUserProfile(b.record);
    }
    closeProfile(b, profile);
}
BENCHMARK(BM_OtherProfileFill)->Unit(benchmark::kMillisecond);

}  // namespace profile_bench
