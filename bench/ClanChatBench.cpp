// One "UpdateClan" frame of 50 members and 200 messages through the clan manager's onMessage:
// the parse, the clan, message and member records, who is online, and the counters. Goal:
// under 2 ms. Beside it, the parse of the same frame alone.
//
// One "AddChat" frame with the clan chat screen loaded over the bundled layout on a headless
// 256 x 192 surface: the manager's message, the chat screen appending its section and reloading
// its list without returning cells to the pools, and the badge counters. Goal: under 0.3 ms (2 %
// of the 16.7 ms frame). Argument 1 adds what the launch's links add: with the chat shown, the
// manager stores the viewed time and saves the environment file (a synced write) on every
// message. The list is kept between 50 and 250 messages: every 200 frames, outside the timing,
// the clan update sets 50 messages again and a removal rebuilds the screen's list.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "App/AppDelegate.h"
#include "BenchClanScreens.h"
#include "BenchJSON.h"
#include "Clans/ClanAreaSetup.h"
#include "Clans/ClanChatScreen.h"
#include "Clans/KaloClanManager.h"
#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/HostClock.h"
#include "Foundation/ZPSystem.h"
#include "Foundation/ZPThreading.h"
#include "HeadlessGL.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeCollectionViewer.h"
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
        zpbench::loadClanConfiguration();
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

// ---- one chat line with the chat shown ----

constexpr int kShownMessages = 50;
constexpr int kRefillEvery = 200;

std::string chatFrame(int n)
{
    return json{{"Type", "AddChat"}, {"User", "member-" + std::to_string(1 + n % (kMembers - 1))}, {"Name", "Member"},
                {"Date", kNow * 1000 + n}, {"Text", "A chat line of an ordinary length, number " + std::to_string(n)},
                {"ChatType", 0}}
        .dump();
}

// The clan update with the first kShownMessages messages only.
std::string refillFrame()
{
    json frame = json::parse(updateClanFrame());
    json& messages = frame["Messages"];
    messages.erase(messages.begin() + kShownMessages, messages.end());
    return frame.dump();
}

void serve(KaloClanManager& manager, std::string text)
{
    zcore::network::WebSocket::Data data;
    data.bytes = text.data();
    data.len = text.size();
    manager.onMessage(nullptr, data);
}

using ShownChat = zpbench::ClanScreens;
using zpbench::drawClanFrame;

ShownChat& shownChat()
{
    static ShownChat b = [] {
        ShownChat made;
        zpbench::startClanScreens(made);
        if (!made.error.empty())
            return made;
        ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(kNow);
        ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>("member-0", "secret"));
        ZPProductUserManager::sharedManager()->clan = "clan-1";
        KaloClanManager* manager = KaloClanManager::sharedManager();
        manager->userID = "member-0";
        manager->connectionWanted = true;  // as with an open socket
        serve(*manager, refillFrame());
        ClanChatScreen* chat = ClanChatScreen::screen();
        chat->show();
        for (int i = 0; i < 5; ++i)
            drawClanFrame(made);
        if (!chat->isScreenActive() || !chat->chatCollectionViewer || chat->chatSections.size() != kShownMessages) {
            made.error = "the chat screen did not load with the clan's messages";
            return made;
        }
        made.error.clear();
        return made;
    }();
    return b;
}

void BM_AddChatFrameWithTheChatShown(benchmark::State& state)
{
    ShownChat& b = shownChat();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    KaloClanManager& manager = *KaloClanManager::sharedManager();
    ClanChatScreen* chat = ClanChatScreen::screen();
    KaloClanScreenLinks& links = KaloClanManager::screenLinks();
    if (state.range(0) == 0)
        links.isChatScreenActive = nullptr;
    else
        ClanAreaSetup::install();
    const std::string refill = refillFrame();
    const std::string rebuild = R"({"Type": "RemoveChat"})";
    std::vector<std::string> frames;
    for (int i = 0; i < kRefillEvery; ++i)
        frames.push_back(chatFrame(i));
    serve(manager, refill);
    serve(manager, rebuild);
    int n = 0;
    for (auto _ : state) {
        if (++n % kRefillEvery == 0) {
            state.PauseTiming();
            serve(manager, refill);
            serve(manager, rebuild);
            drawClanFrame(b);
            state.ResumeTiming();
        }
        serve(manager, frames[static_cast<size_t>(n % kRefillEvery)]);
    }
    if (chat->chatSections.size() < kShownMessages || chat->chatSections.size() > kShownMessages + kRefillEvery ||
        chat->chatSections.size() != manager.messages.size())
        state.SkipWithError(("the chat list did not follow the frames: " + std::to_string(chat->chatSections.size()) +
                             " sections for " + std::to_string(manager.messages.size()) + " messages")
                                .c_str());
}
BENCHMARK(BM_AddChatFrameWithTheChatShown)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace clan_chat_bench
