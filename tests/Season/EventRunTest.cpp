// The whole program, headless, against the local game server with the demo event: from the
// home screen a script opens the event screen, buys the Frost banner in its store, plays the
// trivia game (four questions, one first answered wrong) until its time runs out and collects
// the tier's crate. The journal, the captures, the wave file and the store after the run are
// checked.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "AudioFixtures.h"
#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "RunRecords.h"
#include "TestFiles.h"

using nlohmann::json;

namespace event_run_test {

// The loudest left sample of refreshes [first, last) of the mix, and how often the left channel
// changes sign there (per sample): a bell crosses far more often than a buzz.
struct MixWindow {
    int peak = 0;
    double crossings = 0.0;
};

MixWindow mixWindow(const zptest::MixFile& mix, int first, int last)
{
    MixWindow window;
    const std::int64_t per = std::int64_t(mix.rate / 60);
    const std::int64_t from = std::max<std::int64_t>(0, std::int64_t(first) * per);
    const std::int64_t to = std::min<std::int64_t>(mix.frames(), std::int64_t(last) * per);
    int flips = 0;
    int counted = 0;
    for (std::int64_t i = from; i < to; ++i) {
        const int sample = mix.samples[size_t(i * mix.channels)];
        window.peak = std::max(window.peak, std::abs(sample));
        if (i > from && std::abs(sample) > 200) {
            const int before = mix.samples[size_t((i - 1) * mix.channels)];
            flips += (sample > 0) != (before > 0);
            ++counted;
        }
    }
    window.crossings = counted ? double(flips) / counted : 0.0;
    return window;
}

bool heartRed(const unsigned char* p)
{
    return p[0] > 150 && p[1] < 110 && p[2] < 110;
}

// The results' tier line is drawn in gold.
int goldPixels(const zptest::PngImage& image, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = image.pixel(x, y);
            count += p[0] > 200 && p[1] > 150 && p[2] < 120;
        }
    return count;
}

}  // namespace event_run_test

using namespace event_run_test;

TEST(EventRunSlowTest, FromHomeTheEventStoreABannerBoughtAndATriviaGameCollected)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("event-run-content"));
    const std::string out = zptest::freshFolder("event-run-out");
    const std::string wave = out + "/run.wav";
    const zptest::ProgramRun run = zptest::runKalovex(
        "event-run", "--headless --size 1334x750 --frames 6000 --game-server '" + server.descriptorPath() +
                         "' --script '" + zptest::fixturesDir() + "/scripts/event.txt' --out '" + out +
                         "' --audio-wave '" + wave + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::map<std::string, int> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown"))
        ++shown[line.value("screen", "")];
    for (const char* screen : {"EventScreen", "EventBuyItemScreen", "TriviaScreen"})
        EXPECT_GE(shown[screen], 1) << screen << "\n" << run.log;

    // The banner was bought at the server's price and the trivia game was submitted once.
    int buys = 0;
    int submits = 0;
    for (const auto& [name, command] : zptest::commandsOf(server.logic().requestBodies())) {
        if (name == "BuyEventItem") {
            ++buys;
            EXPECT_EQ(command["itemKey"], "WinterFrostBanner");
        }
        if (name == "SubmitTrivia") {
            ++submits;
            // The four questions answered right before the time ran out.
            EXPECT_EQ(command.value("answers", json::array()).size(), 4u) << command.dump();
        }
    }
    EXPECT_EQ(buys, 1) << run.log;
    EXPECT_EQ(submits, 1) << run.log;

    for (const char* capture : {"event.png", "buy.png", "bought.png", "hearts.png", "results.png"}) {
        const zptest::PngImage image = zptest::readPng(zptest::screenshotPath(run, capture));
        EXPECT_TRUE(image.ok() && image.width == 1334 && image.height == 750) << capture;
    }
    // The store's sections: the banners' row of cells at the top of the viewer (from y 124) and
    // the Charm section's cell below it, on the event's dark backdrop.
    const zptest::PngImage event = zptest::readPng(zptest::screenshotPath(run, "event.png"));
    ASSERT_TRUE(event.ok());
    const unsigned char* backdrop = event.pixel(1250, 400);
    for (const auto& [x, y] : {std::pair<int, int>{650, 140}, std::pair<int, int>{980, 140}, std::pair<int, int>{600, 300}}) {
        const unsigned char* cell = event.pixel(x, y);
        EXPECT_TRUE(cell[0] != backdrop[0] || cell[1] != backdrop[1] || cell[2] != backdrop[2]) << x << "," << y;
    }

    // The wrong tap took one heart of three (hearts at x 227, 267 and 307, y 55); the game
    // played on to the end and the results name the tier reached (4 right of [0, 3, 6]: the second).
    const zptest::PngImage hearts = zptest::readPng(zptest::screenshotPath(run, "hearts.png"));
    const zptest::PngImage results = zptest::readPng(zptest::screenshotPath(run, "results.png"));
    ASSERT_TRUE(hearts.ok() && results.ok());
    EXPECT_TRUE(heartRed(hearts.pixel(227, 55)));
    EXPECT_TRUE(heartRed(hearts.pixel(267, 55)));
    EXPECT_FALSE(heartRed(hearts.pixel(307, 55))) << "the third heart is gone after the wrong tap";
    EXPECT_EQ(goldPixels(hearts, 560, 440, 780, 500), 0);
    EXPECT_GT(goldPixels(results, 560, 440, 780, 500), 40) << "the tier text";
    const std::vector<json> trivia = zptest::screenEvents(run, "screen.shown", "TriviaScreen");
    ASSERT_FALSE(trivia.empty());
    const int shownAt = trivia[0]["frame"].get<int>();
    const zptest::MixFile mix = zptest::readMixFile(wave);
    ASSERT_TRUE(mix.ok && mix.channels == 2 && mix.rate > 0) << wave;
    // Each answer's sound starts at its tap (refreshes after the screen came up) and not in the
    // half second before: the ding for the right ones, the buzzer for the wrong one.
    const struct {
        int tap;
        bool right;
    } answers[] = {{152, true}, {304, true}, {456, false}, {518, true}, {670, true}};
    for (const auto& answer : answers) {
        const MixWindow sound = mixWindow(mix, shownAt + answer.tap, shownAt + answer.tap + 20);
        EXPECT_GT(sound.peak, 32767 / 4) << answer.tap;
        EXPECT_LT(mixWindow(mix, shownAt + answer.tap - 30, shownAt + answer.tap).peak, 32767 / 8) << answer.tap;
        if (answer.right)
            EXPECT_GT(sound.crossings, 0.02) << "the ding at " << answer.tap;
        else
            EXPECT_LT(sound.crossings, 0.015) << "the buzzer at " << answer.tap;
    }

    // After the run: the owned banner's row and the balance less the banner's 300.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const auto owned = zptest::storedRow(db, "KaloOwnedItems", "KaloProfileBanner+FrostBanner");
    sqlite3_close(db);
    EXPECT_EQ(owned.count("itemKey") ? owned.at("itemKey") : "", "FrostBanner") << run.log;

    // The server's record of the player's event currency: the start less the banner's own price.
    const json content = json::parse(zptest::readFile(zptest::gameServerContentDir() + "/events.json"));
    std::int64_t price = -1;
    for (const json& item : content["tables"]["KaloEventStoreItem"])
        if (item.value("key", "") == "WinterFrostBanner")
            price = std::stoll(item.value("cost", "-1"));
    const std::int64_t start = content["startingCurrencies"].value("EventCurrency", std::int64_t{-1});
    std::int64_t balance = -1;
    server.logic().withStore([&](zpgameserver::PlayerStore& players) {
        const json accounts = players.query("SELECT player_id FROM accounts");
        if (accounts.size() == 1)
            balance = zpgameserver::PlayerState(players, accounts[0]["player_id"].get<std::string>()).balance("EventCurrency");
    });
    EXPECT_EQ(balance, start - price) << "start " << start << ", price " << price;
}
