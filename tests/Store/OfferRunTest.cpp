// The whole program, headless, against the local game server with a store file: a new player's
// start-up offer comes up from the home hub's popup chooser, is closed, opened again from the
// store's offer cell and bought; a second run closes it without buying. Each run ends in the
// background, where the active offers' expiry notifications are scheduled.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPSecureDictionary.h"
#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"
#include "TestPaths.h"

using nlohmann::json;

namespace offer_run_test {

// The server's content with the start-up offer sold as one of the app's store products, and a
// store file that lists it ("cancelled" unless the script says otherwise).
struct OfferRunFiles {
    std::string content;
    std::string storeFile;
    std::string out;
};

OfferRunFiles offerRunFiles(const std::string& name)
{
    OfferRunFiles files;
    files.content = zptest::gameServerContentCopy(name + "-content");
    zptest::dropWelcomeReward(files.content);
    zptest::dropRejectedTradeNotice(files.content);
    json offers = json::parse(zptest::readFile(files.content + "/offers.json"));
    for (json& row : offers["tables"]["KaloSpecialOffer"])
        if (row.value("key", "") == "StartupBundle")
            row["iAP"] = "salebundle5";
    zptest::writeFile(files.content + "/offers.json", offers.dump(1));
    files.out = zptest::freshFolder(name + "-out");
    json store = json::parse(zptest::readFile(zptest::sourceDir() + "/Resources/DevStore.json"));
    store["products"]["salebundle5"] = json{{"price", "4.99"}, {"currency", "USD"}};
    store["results"]["salebundle5"] = "cancelled";
    files.storeFile = files.out + "/store.json";
    zptest::writeFile(files.storeFile, store.dump(1));
    return files;
}

zptest::ProgramRun runOffers(const zptest::InProcessGameServer& server, const OfferRunFiles& files, const char* script)
{
    // The notifications' calendar is the test's own.
    setenv("TZ", "UTC", 1);
    return zptest::runKalovex(files.out.substr(files.out.rfind('/') + 1) + "-home",
                              "--headless --size 1334x750 --frames 2400 --game-server '" + server.descriptorPath() +
                                  "' --store-file '" + files.storeFile + "' --script '" + zptest::fixturesDir() +
                                  "/scripts/" + script + "' --out '" + files.out + "'");
}

json savedOffers(const zptest::ProgramRun& run)
{
    return json::parse(LoadSecureStringFromPath(run.home + "/Documents/SpecialOffers-SecureDict.json"), nullptr, false);
}

}  // namespace offer_run_test

using namespace offer_run_test;

TEST(OfferRunSlowTest, TheStartUpOfferIsShownClosedOpenedFromTheStoreAndBought)
{
    const OfferRunFiles files = offerRunFiles("offer-run");
    zptest::InProcessGameServer server(files.content);
    const zptest::ProgramRun run = runOffers(server, files, "offers.txt");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "SpecialOfferScreen").size(), 2u) << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "CollectableStoreScreen").size(), 1u);
    // The server was told the offer and its drawn contents, then the store was paid.
    std::vector<json> told;
    for (const auto& [name, command] : zptest::commandsOf(server.logic().requestBodies()))
        if (name == "SetSpecialOffer")
            told.push_back(command);
    ASSERT_EQ(told.size(), 1u) << run.log;
    EXPECT_EQ(told[0].value("offer", ""), "StartupBundle");
    EXPECT_EQ(told[0]["cards"].size(), 2u);
    EXPECT_EQ(told[0]["reticles"], json::parse(R"(["RedDot"])"));
    std::vector<std::string> paid;
    for (const json& payment : zptest::journalEvents(run, "store.payment"))
        paid.push_back(payment.value("product", ""));
    EXPECT_EQ(paid, std::vector<std::string>{"com.kalovex.game.salebundle5"});
    // The bought offer is no longer active: nothing to remind the player of.
    EXPECT_TRUE(zptest::journalEvents(run, "notify.schedule").empty());

    // The popup's card viewer (1500 x 420 units at (0, -170)) shows cards, not one flat fill.
    const zptest::PngImage popup = zptest::readPng(zptest::screenshotPath(run, "popup.png"));
    ASSERT_TRUE(popup.ok()) << run.log;
    EXPECT_GT(popup.distinctColours(300, 365, 1034, 555), 20u);

    // Shown once by its trigger (the store's opening counts no showing); the entry is gone.
    const json saved = savedOffers(run);
    ASSERT_TRUE(saved.is_object()) << run.log;
    EXPECT_EQ(saved.value("Show--StartupBundle", 0), 1);
    ASSERT_TRUE(saved.contains("StoreOffers"));
    for (const json& entry : saved["StoreOffers"])
        EXPECT_NE(entry.value("key", ""), "StartupBundle");
}

TEST(OfferRunSlowTest, AnOfferLeftUnboughtIsRemindedOfSixHoursBeforeItEnds)
{
    const OfferRunFiles files = offerRunFiles("offer-kept-run");
    zptest::InProcessGameServer server(files.content);
    const zptest::ProgramRun run = runOffers(server, files, "offers-kept.txt");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    EXPECT_TRUE(zptest::journalEvents(run, "store.payment").empty());
    const json saved = savedOffers(run);
    ASSERT_TRUE(saved.is_object() && saved.contains("StoreOffers")) << run.log;
    ASSERT_EQ(saved["StoreOffers"].size(), 1u);
    EXPECT_EQ(saved["StoreOffers"][0].value("key", ""), "StartupBundle");
    const double deadline = saved["StoreOffers"][0].value("deadline", 0.0);
    const std::vector<json> scheduled = zptest::journalEvents(run, "notify.schedule");
    ASSERT_EQ(scheduled.size(), 1u) << run.log;
    EXPECT_EQ(scheduled[0].value("identifier", ""), "Offer0");
    // The deadline is on the server's clock, the fire time on the run's: a headless run learns
    // the server's time from its first answer, a few wall seconds after its clock started.
    EXPECT_NEAR(scheduled[0].value("fireTime", 0.0), deadline - 6 * 3600.0, 30.0);
}
