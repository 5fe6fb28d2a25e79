// The program played by a script, headless: the script's touches, screenshot and quit, the
// frames saved with --capture and --out, and the journal of it all; a bad script or capture
// list ends the run with exit code 2 before the app starts.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "TestFiles.h"

namespace scripted_run_test {

using zptest::ProgramRun;

std::string scriptFile(const std::string& name, const std::string& text)
{
    const std::string path = zptest::freshFolder(name) + "/script.txt";
    zptest::writeFile(path, text);
    return path;
}

TEST(KalovexScriptSlowTest, AScriptedRunTouchesSavesItsFramesAndQuitsWhereTheScriptSays)
{
    const std::string script = scriptFile("scripted-run-script", R"(# a tap and a drag, a screenshot, then the end
@10  down 1 100 100
+2   move 1 140 100
+2   up 1 140 100
@15  screenshot tapped.png
@30  quit
)");
    const std::string out = zptest::freshFolder("scripted-run-out") + "/frames";
    const ProgramRun run = zptest::runKalovex("scripted-run", "--headless --size 320x180 --scale 1 --script '" + script +
                                                                  "' --capture 5,20,400 --out '" + out + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // The journal names each saved frame, in the order they were drawn; the capture past the
    // quit never happens.
    const std::vector<nlohmann::json> shots = zptest::journalEvents(run, "screenshot");
    ASSERT_EQ(shots.size(), 3u) << run.log;
    EXPECT_EQ(shots[0]["file"], "frame-000005.png");
    EXPECT_EQ(shots[0]["refresh"], 5);
    EXPECT_EQ(shots[1]["file"], "tapped.png");
    EXPECT_FALSE(shots[1].contains("refresh"));
    EXPECT_EQ(shots[2]["file"], "frame-000020.png");
    EXPECT_LT(shots[0]["frame"].get<int>(), shots[1]["frame"].get<int>());
    for (const nlohmann::json& shot : shots) {
        const std::string path = shot["path"].get<std::string>();
        EXPECT_EQ(path, out + "/" + shot["file"].get<std::string>());
        const zptest::PngImage image = zptest::readPng(path);
        ASSERT_TRUE(image.ok()) << path;
        EXPECT_EQ(image.width, 320);
        EXPECT_EQ(image.height, 180);
        EXPECT_EQ(image.pixel(0, 0)[3], 255) << "saved as the screen shows it: opaque";
    }
    EXPECT_FALSE(std::filesystem::exists(out + "/frame-000400.png"));

    // The quit at refresh 30 ends the run after that refresh.
    const std::vector<nlohmann::json> states = zptest::journalEvents(run, "app.state");
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back()["state"], "terminate");
    EXPECT_EQ(states.back()["frame"], 31);
}

TEST(KalovexScriptSlowTest, ABadScriptOrCaptureListEndsTheRunWithCodeTwoBeforeTheLaunch)
{
    struct Case {
        const char* name;
        std::string arguments;
        const char* logged;
    };
    const std::string bad = scriptFile("bad-script", "@1 down 1 10 10\n+1 move 1 20 20\n+1 lift 1 20 20\n");
    const std::string good = scriptFile("good-script", "@1 quit\n");
    const Case cases[] = {
        {"bad-line", "--headless --script '" + bad + "'", "line 3: unknown command \"lift\""},
        {"missing-script", "--headless --script '" + bad + ".none'", "cannot read the script"},
        {"bad-capture", "--headless --script '" + good + "' --capture 5,x", "Option --capture needs refresh numbers"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = zptest::runKalovex(c.name, c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.name << "\n" << run.log;
        EXPECT_NE(run.log.find(c.logged), std::string::npos) << c.name << "\n" << run.log;
        EXPECT_TRUE(zptest::journalEvents(run, "app.state").empty()) << c.name << ": the app never started";
    }
}

}  // namespace scripted_run_test
