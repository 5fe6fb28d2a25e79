// One "UpdateClan" frame of 50 members and 200 messages through the clan manager's onMessage:
// the parse, the clan, message and member records, who is online, and the counters. Goal:
// under 2 ms. Beside it, the parse of the same frame alone.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "AppShell/ZPProductConfigManager.h"
#include "AppShell/ZPProductUserManager.h"
#include "BenchJSON.h"
#include "Clans/KaloClanManager.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace clan_chat_bench {

using nlohmann::json;

constexpr double kNow = 2000000000.0;
constexpr int kMembers = 50;
constexpr int kMessages = 200;

std::string updateClanFrame()
{
    json members = json::array();
    json online = json::array();
    for (int i = 0; i < kMembers; ++i) {
        const std::string id = "member-" + std::to_string(i);
        members.push_back({{"ID", id}, {"name", "Member " + std::to_string(i)}, {"avatar", "Colts"},
                           {"banner", "StarterGrey"}, {"title", "Sharpshooter"}, {"profileID", "ABC" + std::to_string(i)},
                           {"team", 1}, {"dateModified", kNow * 1000}, {"dateLastSession", kNow * 1000 - 60000.0 * i},
                           {"clan", "clan-1"}, {"clanRole", i % 4}, {"clanXP", 100 + i}, {"clanPeriod", 3306},
                           {"clanLastXP", 50 + i}, {"clanLastPeriod", 3305}, {"clanXPTotal", 1000 * i},
                           {"skill", 1000 + i}, {"points", 300 * i}, {"stars", i % 5}});
        if (i % 3 == 0)
            online.push_back(id);
    }
    json messages = json::array();
    for (int i = 0; i < kMessages; ++i)
        messages.push_back({{"User", "member-" + std::to_string(i % kMembers)}, {"Name", "Member"},
                            {"Date", kNow * 1000 - 30000.0 * (kMessages - i)},
                            {"Text", "A chat line of an ordinary length, number " + std::to_string(i)},
                            {"ChatType", i % 25 == 0 ? 1 : 0}});
    return json{{"Type", "UpdateClan"},
                {"Clan", {{"ID", "clan-1"}, {"name", "Night Owls"}, {"tag", "NOWL"}, {"XP", 12500}, {"members", kMembers},
                          {"roleNames", {"Member", "Officer", "Co-Leader", "Leader"}}, {"emblem", {"OwlBase", "OwlEyes"}}}},
                {"Messages", messages},
                {"AddMembers", members},
                {"AddActive", online}}
        .dump();
}

struct Fixture {
    zptest::TempHome home;
    std::unique_ptr<KaloClanManager> manager;
    std::string frame = updateClanFrame();

    Fixture()
    {
        ZPZephrinObjectConfig::loadFromFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml");
        // The configuration row as text: a parse in the test helpers would be their unoptimised copy.
        ZPZephrinObjectManager::sharedManager()->setRowValue(ZPRow("KaloConfig", {{"key", "default"}, {"configData", R"({
          "VersionConfig": {}, "StoreConfig": {}, "LoadoutConfig": {"FreeSlots": 1}, "DailyRewardConfig": {},
          "TrainingConfig": {"Triggers": {}, "TutorialDefaults": {}, "SortByOwned": true},
          "ContestConfigGlobal": {"Percentile": {"RewardPercent": 1}}, "EconomyConfig": {},
          "ReferralConfig": {"SharePath": "", "ShareText": ""}, "RangeConfig": {}, "SurveyConfig": {"Surveys": []},
          "ReputationConfig": {"ReputationFairWarnings": [], "ReputationPoliteWarnings": [],
                               "StarsNeededToPost": 3, "StarsNeededToMessage": 2, "StarsNeededToSendUnfair": 4},
          "ClanConfig": {"ClanXPRewards": {}, "Permissions": {"ApproveInvite": 2}, "Emblems": []}})"}}));
        ZPProductConfigManager::sharedManager()->startup();
        ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(kNow);
        ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>("member-0", "secret"));
        ZPProductUserManager::sharedManager()->clan = "clan-1";
        manager = std::make_unique<KaloClanManager>();
        manager->userID = "member-0";
        manager->connectionWanted = true;  // as with an open socket
    }
};

void BM_UpdateClanFrame(benchmark::State& state)
{
    Fixture fixture;
    std::string copy = fixture.frame;
    zcore::network::WebSocket::Data data;
    for (auto _ : state) {
        data.bytes = copy.data();
        data.len = copy.size();
        fixture.manager->onMessage(nullptr, data);
        benchmark::DoNotOptimize(fixture.manager->unreadMessageCount);
    }
    if (fixture.manager->members.size() != kMembers || fixture.manager->messages.size() != kMessages)
        state.SkipWithError("the frame was not applied");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * copy.size()));
}
BENCHMARK(BM_UpdateClanFrame)->Unit(benchmark::kMicrosecond);

// The JSON parse of the same frame alone, for the share the manager's own work takes.
void BM_UpdateClanFrameParseOnly(benchmark::State& state)
{
    const std::string frame = updateClanFrame();
    for (auto _ : state) {
        json parsed = zpbench::parseJSON(frame);
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_UpdateClanFrameParseOnly)->Unit(benchmark::kMicrosecond);

}  // namespace clan_chat_bench
