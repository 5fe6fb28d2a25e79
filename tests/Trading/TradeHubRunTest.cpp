// The whole program, headless, against the local game server with its demo trades and posts:
// the start-up notice of the trade the demo trader declined, the home screen's trade button
// into the hub's trade tab, declining the trade that waits for the player, a post on the feed
// and a push that fetches the trades again. The script's taps come from the shipped layouts.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPSecureDictionary.h"
#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "RunRecords.h"
#include "TestFiles.h"

namespace trade_hub_run_test {

using nlohmann::json;
using zptest::PngImage;
using zptest::ProgramRun;

constexpr int kWidth = 1334;
constexpr int kHeight = 750;

// The script with its <node ...>, <cell ...> and <box ...> taps made into touch lines at the layouts'
// places; a tap whose node is not in its layout is reported.
std::string expandedScript(const std::string& text)
{
    std::vector<std::string> missing;
    const std::string script = zptest::expandLayoutTaps(text, kWidth, kHeight, &missing);
    for (const std::string& line : missing)
        ADD_FAILURE() << line;
    return script;
}

std::string findFile(const std::string& folder, const std::string& name)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename() == name)
            return entry.path().string();
    return "";
}

}  // namespace trade_hub_run_test

TEST(TradeHubRunSlowTest, TheRejectionNoticeTheTradeTabADeclineAPostAndAPush)
{
    // The welcome reward's reveal and the start-up offers would cover the screens; the demo
    // trades stay as shipped.
    const std::string content = zptest::gameServerContentCopy("trade-hub-content");
    zptest::dropWelcomeReward(content);
    zptest::dropTriggeredOffers(content);
    zptest::InProcessGameServer server(content);
    const std::string folder = zptest::freshFolder("trade-hub-run-files");
    const std::string scriptPath = folder + "/trade-hub.txt";
    zptest::writeFile(scriptPath, trade_hub_run_test::expandedScript(zptest::readFile(zptest::fixturesDir() + "/scripts/trade-hub.txt")));
    const zptest::ProgramRun run = zptest::runKalovex(
        "trade-hub-run", "--headless --size 1334x750 --frames 6000 --game-server '" + server.descriptorPath() +
                             "' --script '" + scriptPath + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::map<std::string, int> shown;
    for (const nlohmann::json& line : zptest::journalEvents(run, "screen.shown"))
        ++shown[line.value("screen", "")];
    EXPECT_EQ(shown["TradeNegotiationScreen"], 2) << "the notice, then the waiting trade\n" << run.log;
    EXPECT_EQ(shown["TradeCardScreen"], 1) << run.log;
    EXPECT_EQ(shown["DeclinedOfferPopupScreen"], 1) << run.log;
    int pushes = 0;
    for (const nlohmann::json& notice : zptest::journalEvents(run, "screen.notification"))
        pushes += notice.value("name", "") == "PushReceived";
    EXPECT_EQ(pushes, 1);
    for (const char* capture : {"rejected.png", "trades.png", "waiting.png", "declined.png", "feed.png", "pushed.png"}) {
        const zptest::PngImage image = zptest::readPng(zptest::screenshotPath(run, capture));
        EXPECT_TRUE(image.ok() && image.width == 1334 && image.height == 750) << capture << "\n" << run.log;
    }

    // The feed: the player's own post first, untinted; the clan mate's "[NOWL]" post under it,
    // tinted. Sampled right of the texts, in the middle of the first two post rows.
    const zptest::PngImage feed = zptest::readPng(zptest::screenshotPath(run, "feed.png"));
    ASSERT_TRUE(feed.ok());
    EXPECT_LT(feed.pixel(1000, 219)[0], 80) << "the player's post";
    EXPECT_GT(feed.pixel(1000, 319)[0], 120) << "the clan mate's post";

    // The server: the waiting trade declined with reason 1, the post in the general lobby.
    nlohmann::json declined;
    nlohmann::json rejectedByTrader;
    nlohmann::json posts;
    nlohmann::json player;
    server.logic().withStore([&](zpgameserver::PlayerStore& store) {
        player = store.query("SELECT player_id FROM accounts WHERE player_id NOT LIKE 'Demo%'");
        declined = store.query("SELECT t.state, s.text_stream FROM trades t JOIN trading_streams s ON s.trade_id = "
                               "t.trade_id WHERE t.player_id = 'DemoTrader'");
        rejectedByTrader = store.query("SELECT updated_at FROM trades WHERE partner_id = 'DemoTrader' AND state = "
                                       "'REJECTED'");
        posts = store.query("SELECT area, player_id, record_json FROM trading_posts WHERE player_id NOT LIKE 'Demo%'");
    });
    ASSERT_EQ(player.size(), 1u) << player.dump();
    ASSERT_EQ(declined.size(), 1u) << declined.dump();
    EXPECT_EQ(declined[0]["state"], "REJECTED");
    const nlohmann::json stream = nlohmann::json::parse(declined[0]["text_stream"].get<std::string>());
    EXPECT_EQ(stream.back()["reject"], 1) << stream.dump();
    EXPECT_EQ(stream.back()["2"], "I do not want the cards you are offering.");
    ASSERT_EQ(posts.size(), 1u) << posts.dump() << "\n" << run.log;
    EXPECT_EQ(posts[0]["area"], "Global");
    EXPECT_EQ(nlohmann::json::parse(posts[0]["record_json"].get<std::string>())["message"], "Need a Thompson Legendary");

    // Start-up, the hub's opening, the refetch after the decline, and the push's.
    EXPECT_EQ(server.commandsSent("GetTrades").size(), 4u) << run.log;

    // The notice's date, kept at the persistent level.
    ASSERT_EQ(rejectedByTrader.size(), 1u);
    const std::string saved = trade_hub_run_test::findFile(run.home, "Persistent_data_store-SecureDict.json");
    ASSERT_FALSE(saved.empty()) << run.log;
    const nlohmann::json environment = nlohmann::json::parse(LoadSecureStringFromPath(saved));
    EXPECT_EQ(environment.value("LastRejctionShownTime", nlohmann::json()).get<double>(),
              rejectedByTrader[0]["updated_at"].get<double>() * 1000)
        << environment.dump();
}
