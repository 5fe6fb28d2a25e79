// The whole program, headless, against the local game server: from start-up the script of
// tests/fixtures/scripts/social.txt opens the news feed from the home screen (which marks
// every published article read) and the knowledge base, and goes back from each. The journal,
// the captures and the saved settings are checked.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/ZPSecureDictionary.h"
#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"

namespace social_run_test {

using nlohmann::json;

std::string savedSettingsFile(const std::string& folder)
{
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().filename() == "Persistent_data_store-SecureDict.json")
            return it->path().string();
    return "";
}

}  // namespace social_run_test

TEST(SocialRunSlowTest, FromHomeTheNewsAreReadAndTheKnowledgeBaseOpens)
{
    using namespace social_run_test;
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("social-run-content"));
    const std::string out = zptest::freshFolder("social-run-out");
    const zptest::ProgramRun run = zptest::runKalovex(
        "social-run", "--headless --size 1334x750 --frames 4000 --game-server '" + server.descriptorPath() +
                          "' --script '" + zptest::fixturesDir() + "/scripts/social.txt' --out '" + out + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::map<std::string, int> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown"))
        ++shown[line.value("screen", "")];
    for (const char* screen : {"NewsFeedScreen", "KnowledgeBaseScreen"})
        EXPECT_GE(shown[screen], 1) << screen << "\n" << run.log;

    // The news button marks read up to the newest article already published; the one dated
    // ahead stays unread.
    const std::string settings = savedSettingsFile(run.home);
    ASSERT_FALSE(settings.empty());
    const json saved = json::parse(LoadSecureStringFromPath(settings), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved.value("NewsLastMSReadTime", json()), json(1766000000000.0)) << saved.dump();

    for (const char* capture : {"news.png", "knowledge.png"}) {
        const zptest::PngImage image = zptest::readPng(zptest::screenshotPath(run, capture));
        EXPECT_TRUE(image.ok() && image.width == 1334 && image.height == 750) << capture;
    }
}
