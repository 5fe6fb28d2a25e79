// The program played by a script, headless: the script's touches, screenshot and quit, the
// frames saved with --capture and --out, and the journal of it all; a bad script or capture
// list ends the run with exit code 2 before the app starts. Against the local game server, a
// script types into the input form (--demo-input) and delivers a push; every screen shown and
// hidden is in the journal.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LoopbackGameServer.h"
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
    const ProgramRun run = zptest::runKalovex("scripted-run", "--headless --size 320x180 --scale 1 --script '" +
                                                                  script + "' --capture 5,20,400 --out '" + out + "'");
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

// The first line of a kind in the journal, or null.
nlohmann::json firstEvent(const ProgramRun& run, const std::string& event)
{
    const std::vector<nlohmann::json> found = zptest::journalEvents(run, event);
    return found.empty() ? nlohmann::json() : found.front();
}

TEST(KalovexScriptSlowTest, TypedTextReachesTheInputFormsCallbackAndAPushReachesTheScreens)
{
    // The welcome reward's reveal or a start-up offer's popup would cover the form.
    zptest::GameServerProcess server(zptest::contentWithoutWelcomeReward("input-run-content"));
    // On 896 x 414 the form's field is at y 152 and its one button ("OK") at y 290, both
    // centred. The script starts once the form's line is in the journal.
    const std::string script = scriptFile("input-run-script", R"(@1   await screen.shown screen ZPInputScreen
+30  down 1 448 152
+1   up 1 448 152
+5   text "Gun <One>"
+1   key backspace
+1   text "é2"
+1   key return
+5   down 1 448 290
+1   up 1 448 290
# The app passes pushes on once the start-up is running.
+1   await lifecycle.stage stage 5
+30  remote-notification {"aps": {"alert": "Hi #1"}, "id": 7}
+30  quit
)");
    const ProgramRun run = zptest::runKalovex(
        "input-run", "--headless --size 896x414 --scale 1 --demo-input 'Name your gun' --game-server '" +
                         server.descriptorPath() + "' --script '" + script + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // The form came up once, on its layer, before the script's first touch, and went once.
    const std::vector<nlohmann::json> shown = zptest::screenEvents(run, "screen.shown", "ZPInputScreen");
    const std::vector<nlohmann::json> hidden = zptest::screenEvents(run, "screen.hidden", "ZPInputScreen");
    ASSERT_EQ(shown.size(), 1u) << run.log;
    ASSERT_EQ(hidden.size(), 1u) << run.log;
    EXPECT_EQ(shown[0]["layer"], 57.0);
    EXPECT_EQ(hidden[0]["layer"], 57.0);

    // The typing as the callback got it: the backspace took the ">", the field's cleaning
    // dropped "<" and the accented letter; the button was the first. The form closed after.
    const nlohmann::json entered = firstEvent(run, "demo-input.entered");
    ASSERT_TRUE(entered.is_object()) << run.log;
    EXPECT_EQ(entered["button"], 0);
    EXPECT_EQ(entered["fields"], nlohmann::json::parse(R"(["Gun One2"])"));
    EXPECT_LT(shown[0]["frame"].get<int>(), entered["frame"].get<int>());
    EXPECT_LE(entered["frame"].get<int>(), hidden[0]["frame"].get<int>());

    // The push: delivered by the host's push client with its payload, then on to the screens.
    const nlohmann::json push = firstEvent(run, "push.received");
    ASSERT_TRUE(push.is_object()) << run.log;
    EXPECT_EQ(push["payload"], nlohmann::json::parse(R"({"aps": {"alert": "Hi #1"}, "id": 7})"));
    std::vector<nlohmann::json> notices;
    for (const nlohmann::json& notice : zptest::journalEvents(run, "screen.notification"))
        if (notice.value("name", "") == "PushReceived")
            notices.push_back(notice);
    ASSERT_EQ(notices.size(), 1u) << run.log;
    EXPECT_GE(notices[0]["frame"].get<int>(), push["frame"].get<int>());
}

TEST(KalovexScriptSlowTest, TextWithNoFieldHoldingTheKeyboardEndsTheRunWithCodeTwoAndTheLine)
{
    const std::string script =
        scriptFile("no-field-script", "# nothing has opened the keyboard\n@20 text \"hello\"\n@40 quit\n");
    const ProgramRun run =
        zptest::runKalovex("no-field", "--headless --size 320x180 --scale 1 --script '" + script + "'");
    EXPECT_EQ(run.exitCode, 2) << run.log;
    EXPECT_NE(run.log.find("HostScript: line 2: no text field has the keyboard"), std::string::npos) << run.log;
    const std::vector<nlohmann::json> states = zptest::journalEvents(run, "app.state");
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back()["state"], "terminate");
    EXPECT_EQ(states.back()["frame"], 21) << "the run ends after the refresh of the line";
}

}  // namespace scripted_run_test
