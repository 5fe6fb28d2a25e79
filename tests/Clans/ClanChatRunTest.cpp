// The whole program headless against the loopback game server and its clan chat service, in
// this test process: a script taps the home screen's clan button, the clan area opens on the
// chat with the demo clan's messages, and a typed text goes out and comes back. A second run
// has the service drop the connection on the text, and the client reconnects after a second.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ClanChatService.h"
#include "Foundation/ZPSecureDictionary.h"
#include "GameServerLogic.h"
#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace clan_chat_run_test {

using zptest::ProgramRun;

std::string scriptPath() { return zptest::fixturesDir() + "/scripts/clan-chat.txt"; }

ProgramRun runClanChat(const std::string& name, zptest::InProcessGameServer& server)
{
    const std::string out = zptest::freshFolder(name + "-out");
    return zptest::runKalovex(name, "--headless --size 1024x768 --game-server '" + server.descriptorPath() +
                                        "' --script '" + scriptPath() + "' --capture 650 --out '" + out + "'");
}

// The pixels of a rectangle of an image differ somewhere between two images.
bool regionDiffers(const zptest::PngImage& a, const zptest::PngImage& b, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!std::equal(a.pixel(x, y), a.pixel(x, y) + 3, b.pixel(x, y)))
                return true;
    return false;
}

size_t count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace clan_chat_run_test

using namespace clan_chat_run_test;

TEST(ClanChatRunSlowTest, TheHomeScreensClanButtonOpensTheChatAndATypedTextComesBack)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("clan-chat-content"));
    const ProgramRun run = runClanChat("clan-chat-run", server);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    ASSERT_EQ(zptest::screenEvents(run, "screen.shown", "ClanMenuBar").size(), 1u) << run.log;
    ASSERT_EQ(zptest::screenEvents(run, "screen.shown", "ClanChatScreen").size(), 1u) << "the chat tab, connected";
    EXPECT_TRUE(zptest::journalEvents(run, "alert").empty()) << run.log;

    // The service's side: the bare request, the key the account's secret makes, the tagged text.
    const std::vector<std::string> seen = server.server().clanChat().journal();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "GetConnection");
    EXPECT_EQ(count(seen, "GetConnection"), 1u);
    EXPECT_NE(std::find_if(seen.begin(), seen.end(),
                           [](const std::string& line) {
                               return line.rfind("ClientAuthenticate ", 0) == 0 && line.size() > 7 &&
                                      line.compare(line.size() - 6, 6, "key ok") == 0;
                           }),
              seen.end())
        << testing::PrintToString(seen);
    EXPECT_EQ(count(seen, "ClanText tag ok"), 1u) << testing::PrintToString(seen);
    EXPECT_EQ(count(seen, "tag wrong"), 0u);

    // The chat list shows the demo clan's messages; after the send its last cell is new. The
    // chat viewer spans x 333-997 and y 129-600 of the frame; its last visible cell the bottom
    // fifth.
    const zptest::PngImage before = zptest::readPng(zptest::screenshotPath(run, "chat.png"));
    const zptest::PngImage after = zptest::readPng(zptest::screenshotPath(run, "sent.png"));
    ASSERT_TRUE(before.ok()) << run.log;
    ASSERT_TRUE(after.ok());
    ASSERT_EQ(before.width, 1024);
    EXPECT_GT(before.distinctColours(), 20u) << "text cells drawn";
    EXPECT_TRUE(regionDiffers(before, after, 333, 505, 997, 600)) << "a new text cell at the bottom";
    EXPECT_TRUE(zptest::readPng(zptest::screenshotPath(run, "frame-000650.png")).ok());

    // Loading the chat saved the time it was viewed at the persistent level.
    const std::string saved = LoadSecureStringFromPath(run.home + "/Documents/Persistent_data_store-SecureDict.json");
    const nlohmann::json persistent = nlohmann::json::parse(saved, nullptr, false);
    ASSERT_TRUE(persistent.is_object()) << saved;
    ASSERT_TRUE(persistent.contains("LastClanChatViewed")) << saved;
    EXPECT_GT(persistent["LastClanChatViewed"].get<double>(), 1.0e12) << "server milliseconds";
}

TEST(ClanChatRunSlowTest, ADroppedConnectionIsRetriedAfterOneSecond)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("clan-chat-content"));
    zpgameserver::TestSwitches switches;
    switches.dropClanChatOnText = 1;
    server.logic().setSwitches(switches);
    const ProgramRun run = runClanChat("clan-chat-drop-run", server);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    const size_t closed = run.log.find("Websocket: Closed!");
    const size_t scheduled = run.log.find("Scheduling retry multiplayer server #1 at 1.000000 seconds");
    ASSERT_NE(closed, std::string::npos) << run.log;
    ASSERT_NE(scheduled, std::string::npos) << run.log;
    EXPECT_LT(closed, scheduled);
    EXPECT_NE(run.log.find("Websocket: Opened Connection!", scheduled), std::string::npos) << "reopened after the retry";

    const std::vector<std::string> seen = server.server().clanChat().journal();
    EXPECT_EQ(count(seen, "GetConnection"), 2u) << testing::PrintToString(seen);
    EXPECT_EQ(count(seen, "ClanText tag ok"), 1u) << "the text that was dropped";
    EXPECT_TRUE(zptest::journalEvents(run, "alert").empty()) << run.log;
}
