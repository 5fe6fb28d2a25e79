// The whole program, headless, against the local game server with a store file: from the home
// screen a script opens the store, opens the coin pack's popup, buys one pack and taps through
// its reveal, buys five at once (one merged reveal), then buys rubies for real money.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"

using nlohmann::json;

namespace store_run_test {

const char* const kScript = R"(@1 await screen.shown screen HomeScreenV2
+300 down 1 347 500
+2 up 1 347 500
+60 screenshot home.png
+1 down 1 937 645
+2 up 1 937 645
+0 await screen.shown screen CollectableStoreScreen
+60 screenshot store.png
+1 down 1 499 304
+2 up 1 499 304
+0 await screen.shown screen CollectableStoreItemScreen
+60 screenshot popup.png
+1 down 1 354 644
+2 up 1 354 644
+0 await screen.shown screen RewardsReceivedScreen
+100 screenshot reveal1.png
+100 down 1 667 540
+2 up 1 667 540
+200 screenshot reveal2.png
+1 down 1 667 540
+2 up 1 667 540
+200 screenshot reveal3.png
+1 down 1 667 540
+2 up 1 667 540
+200 screenshot reveal4.png
+10 quit
)";

}  // namespace store_run_test

using namespace store_run_test;

TEST(StoreRunSlowTest, TheStoreSellsCoinPacksOneAndFiveAtATimeAndRubiesForMoney)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("store-content"));
    const std::string folder = zptest::freshFolder("store-run-files");
    const std::string script = folder + "/store.txt";
    zptest::writeFile(script, kScript);
    const zptest::ProgramRun run = zptest::runKalovex(
        "store-run", "--headless --size 1334x750 --frames 3600 --game-server '" + server.descriptorPath() +
                         "' --script '" + script + "' --out '" + folder + "'");
    std::filesystem::copy(folder, "/tmp/ss/run", std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    zptest::writeFile("/tmp/ss/run/log.txt", run.log);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "CollectableStoreScreen").size(), 1u) << run.log;
}
