// The whole program, headless, against the local game server with the demo sets: from the
// home screen a script opens "MY SETS", the 2021 set, its "Series 1" and the Gold variant whose
// cards the new player owns, claims its reward (no deadline, so no lock warning), taps through
// the reveal, steps back with the trail's "Sets", closes, opens the challenges and taps the
// finished collection row of the Outpost set's Bronze variant, which opens the set details in
// the popup's place.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"

using nlohmann::json;
using zptest::PngImage;
using zptest::ProgramRun;

TEST(SetDetailsRunSlowTest, FromHomeAVariantIsClaimedThenTheChallengesOpenAnotherForItsClaim)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("sets-run-content"));
    const std::string out = zptest::freshFolder("sets-run-out");
    const ProgramRun run = zptest::runKalovex(
        "sets-run", "--headless --size 1334x750 --frames 9000 --game-server '" + server.descriptorPath() +
                        "' --script '" + zptest::fixturesDir() + "/scripts/sets.txt' --out '" + out + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::map<std::string, int> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown"))
        ++shown[line.value("screen", "")];
    EXPECT_EQ(shown["CardGroupAndSetDetailsScreen"], 2) << "from home, then in the popup's place\n" << run.log;
    EXPECT_EQ(shown["RewardsReceivedScreen"], 1);
    EXPECT_EQ(shown["ChallengesPopupScreen"], 1);
    EXPECT_EQ(zptest::screenEvents(run, "screen.hidden", "ChallengesPopupScreen").size(), 1u);

    // One claim, of the Gold variant's Series 1.
    std::vector<json> claims;
    for (const auto& [name, command] : zptest::commandsOf(server.logic().requestBodies()))
        if (name == "ClaimSetReward")
            claims.push_back(command);
    ASSERT_EQ(claims.size(), 1u) << run.log;
    EXPECT_EQ(claims[0]["set"], "Base2021");
    EXPECT_EQ(claims[0]["group"], "Series 1");
    EXPECT_EQ(claims[0]["variant"], "B21Gold");

    // The claim's row and the locks on the cards it used.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const auto claimed = zptest::storedRow(db, "KaloUserRewardComplete", "SetReward-Base2021-Series 1-B21Gold");
    std::map<std::string, std::map<std::string, std::string>> cards;
    for (const char* card : {"B21GoldS1A", "B21GoldS1B", "B21GoldS1C", "B21GoldS2A", "B21RewardGold"})
        cards[card] = zptest::storedRow(db, "KaloOwnedCollectableCards", card);
    sqlite3_close(db);
    ASSERT_FALSE(claimed.empty());
    EXPECT_EQ(claimed.at("reward"), "SetReward-Base2021-Series 1-B21Gold");
    // The reward has no deadline, so the cards it used stay tradable: no lock of either kind.
    for (const char* card : {"B21GoldS1A", "B21GoldS1B", "B21GoldS1C"}) {
        ASSERT_TRUE(cards[card].count("locked")) << card;
        EXPECT_EQ(cards[card].at("locked"), "0") << card;
        EXPECT_EQ(cards[card].count("lockTime") ? cards[card].at("lockTime") : "", "NULL") << card;
    }
    EXPECT_EQ(cards["B21GoldS2A"].count("locked") ? cards["B21GoldS2A"].at("locked") : "", "0");
    EXPECT_EQ(cards["B21RewardGold"].count("count") ? cards["B21RewardGold"].at("count") : "", "1");

    // The variant level: the Gold cell's badge at (150, 200) of the cell at (-237, 225).
    const PngImage variants = zptest::readPng(zptest::screenshotPath(run, "variants.png"));
    ASSERT_TRUE(variants.ok() && variants.width == 1334 && variants.height == 750) << run.log;
    int red = 0;
    for (int y = 150; y < 172; ++y)
        for (int x = 612; x < 634; ++x) {
            const unsigned char* p = variants.pixel(x, y);
            red += p[0] > 150 && p[1] < 80 && p[2] < 80;
        }
    EXPECT_GT(red, 100) << "the badge of the unclaimed reward";
    // The card level: the panel slid up over the lower screen (y -530, 400 high) with the reward
    // card, the avatar, the text, the bar and the buttons; the same area plain once it left.
    const PngImage cardsShot = zptest::readPng(zptest::screenshotPath(run, "cards.png"));
    const PngImage claimedShot = zptest::readPng(zptest::screenshotPath(run, "claimed.png"));
    ASSERT_TRUE(cardsShot.ok() && claimedShot.ok()) << run.log;
    EXPECT_GT(cardsShot.pixelsUnlikeFirst(200, 560, 1130, 730), 5000) << "the panel";
    EXPECT_EQ(claimedShot.pixelsUnlikeFirst(200, 560, 1130, 730), 0) << "the panel slid out after the claim";
    // Opened from the challenges, the Outpost Bronze cards with their panel.
    const PngImage outpost = zptest::readPng(zptest::screenshotPath(run, "outpost.png"));
    ASSERT_TRUE(outpost.ok()) << run.log;
    EXPECT_GT(outpost.pixelsUnlikeFirst(200, 560, 1130, 730), 5000) << "the Bronze variant's panel";
}
