// A headless run is repeatable: the whole program, run twice with one script against the game
// server program on the same content (a fresh server each time), makes the same frames, the
// same journal and the same sound, byte for byte, however the replies, downloads and loads
// happened to fall in wall time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "TestFiles.h"

namespace repeatable_run_test {

// The demo pistol (896 x 414, as in the demo gun run): the flash notice turned off, the slide
// racked, two shots. The script starts from the firing screen's journal line, so it never
// guesses how long start-up takes. The notice's "TURN OFF" (the second of two buttons) is where
// the popup's layout puts it.
const char* const kScript = R"(@1 await screen.shown screen GunFiringScreen
<box KaloMenu+ZPEasyPopupScreen ButtonContainer 0.71667 0.5 Window 1 30>
+29 down 1 357 89
+1  move 1 397 89
+1  move 1 457 89
+1  move 1 507 89
+1  up 1 507 89
+40 down 1 150 330
+1  up 1 150 330
+45 down 1 150 330
+1  up 1 150 330
+40 quit
)";

struct RepeatedRun {
    zptest::ProgramRun program;
    std::vector<std::string> journal;  // normalised lines
    std::vector<std::string> frames;   // the saved files' bytes, in capture order
    std::string wave;
};

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Each line less what must differ: its wall times ("t", "wallSeconds"), the run's own folder,
// and the player's identity, which stays drawn from the system's random source.
std::vector<std::string> normalisedJournal(const zptest::ProgramRun& run)
{
    std::string userID;
    for (const nlohmann::json& login : zptest::journalEvents(run, "push.login"))
        userID = login.value("externalUserID", "");
    std::vector<std::string> lines;
    for (nlohmann::json record : run.journal) {
        record.erase("t");
        record.erase("wallSeconds");
        std::string line = replaceAll(record.dump(), run.home, "<home>");
        lines.push_back(replaceAll(line, userID, "<user>"));
    }
    return lines;
}

RepeatedRun runOnce(const std::string& name, const std::string& captures, const std::vector<int>& refreshes)
{
    zptest::GameServerProcess server;
    RepeatedRun run;
    const std::string home = zptest::freshFolder(name);
    std::vector<std::string> missing;
    zptest::writeFile(home + "/script.txt", zptest::expandLayoutTaps(kScript, 896, 414, &missing));
    EXPECT_TRUE(missing.empty()) << missing.front();
    run.program = zptest::runKalovex(
        name,
        "--headless --size 896x414 --scale 1 --demo-gun DemoPistol --game-server '" + server.descriptorPath() +
            "' --script '" + home + "/script.txt' --capture " + captures + " --out '" + home + "/frames' --audio-wave '" +
            home + "/mix.wav'",
        home);
    run.journal = normalisedJournal(run.program);
    for (int refresh : refreshes) {
        char file[32];
        std::snprintf(file, sizeof file, "/frame-%06d.png", refresh);
        run.frames.push_back(zptest::readFile(home + "/frames" + file));
    }
    run.wave = zptest::readFile(home + "/mix.wav");
    return run;
}

TEST(RepeatableRunSlowTest, TwoHeadlessRunsOfOneScriptMakeTheSameFramesJournalAndSound)
{
    // Twenty frames from the start-up through the shots.
    std::vector<int> refreshes;
    std::string captures;
    for (int refresh = 15; refresh <= 300; refresh += 15) {
        refreshes.push_back(refresh);
        captures += (captures.empty() ? "" : ",") + std::to_string(refresh);
    }
    const RepeatedRun first = runOnce("repeatable-run-1", captures, refreshes);
    const RepeatedRun second = runOnce("repeatable-run-2", captures, refreshes);
    ASSERT_EQ(first.program.exitCode, 0) << first.program.log;
    ASSERT_EQ(second.program.exitCode, 0) << second.program.log;

    // The runs did something worth comparing: the firing screen came up, shots were heard.
    ASSERT_EQ(zptest::screenEvents(first.program, "screen.shown", "GunFiringScreen").size(), 1u) << first.program.log;
    EXPECT_GT(first.wave.size(), 44u + 300u * 735u * 4u) << "the mix of the whole run";

    EXPECT_EQ(first.journal, second.journal);
    for (std::size_t i = 0; i < refreshes.size(); ++i) {
        SCOPED_TRACE(refreshes[i]);
        ASSERT_FALSE(first.frames[i].empty());
        EXPECT_TRUE(first.frames[i] == second.frames[i]) << "the frame differs";
    }
    EXPECT_TRUE(first.wave == second.wave) << "the mix differs";
}

}  // namespace repeatable_run_test
