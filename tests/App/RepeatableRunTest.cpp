// A headless run is repeatable: the whole program, run twice with one script against the game
// server program on the same content (a fresh server each time), makes the same frames, the
// same journal and the same sound, byte for byte, however the replies, downloads and loads
// happened to fall in wall time. A new player's session does so too when both runs and both
// servers are given one seed: the welcome reveal, the start-up offer's drawn card, the store and
// a pack's cards.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "SideBySide.h"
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
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos;
         at = text.find(from, at + to.size()))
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

// What one run is given: its script (written out as it stands), the program's options before
// the common ones, and the server's content folder and options.
struct RunSetup {
    std::string script;
    std::string options;
    std::string content;
    std::vector<std::string> serverOptions;
};

std::string everyRefresh(int step, int last, std::vector<int>& refreshes)
{
    std::string captures;
    for (int refresh = step; refresh <= last; refresh += step) {
        refreshes.push_back(refresh);
        captures += (captures.empty() ? "" : ",") + std::to_string(refresh);
    }
    return captures;
}

RepeatedRun runOnce(const std::string& name, const RunSetup& setup, const std::string& captures,
                    const std::vector<int>& refreshes)
{
    zptest::GameServerProcess server(setup.content, setup.serverOptions);
    RepeatedRun run;
    const std::string home = zptest::freshFolder(name);
    zptest::writeFile(home + "/script.txt", setup.script);
    run.program = zptest::runKalovex(name,
                                     setup.options + " --game-server '" + server.descriptorPath() + "' --script '" +
                                         home + "/script.txt' --capture " + captures + " --out '" + home +
                                         "/frames' --audio-wave '" + home + "/mix.wav'",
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

// The two runs side by side: each has its own server, home and seeds.
std::pair<RepeatedRun, RepeatedRun> runTwice(const std::string& name, const RunSetup& setup,
                                             const std::string& captures, const std::vector<int>& refreshes)
{
    const std::string suffixes[] = {"-1", "-2"};
    std::vector<RepeatedRun> runs = zptest::sideBySide(
        suffixes, [&](const std::string& suffix) { return runOnce(name + suffix, setup, captures, refreshes); });
    return {std::move(runs[0]), std::move(runs[1])};
}

TEST(RepeatableRunSlowTest, TwoHeadlessRunsOfOneScriptMakeTheSameFramesJournalAndSound)
{
    // Twenty frames from the start-up through the shots.
    std::vector<int> refreshes;
    const std::string captures = everyRefresh(15, 300, refreshes);
    std::vector<std::string> missing;
    const RunSetup setup = {zptest::expandLayoutTaps(kScript, 896, 414, &missing),
                            "--headless --size 896x414 --scale 1 --demo-gun DemoPistol",
                            zptest::gameServerContentDir(),
                            {}};
    ASSERT_TRUE(missing.empty()) << missing.front();
    const auto [first, second] = runTwice("repeatable-run", setup, captures, refreshes);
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

// A new player on a 1334 x 750 surface: the welcome reveal tapped through, the start-up offer
// (its card drawn from a pool) closed with its back button, the store opened from the home
// screen's bar, the demo packs' view button and the coin pack bought with the welcome coins; its
// reveal tapped through to the set's progress, then the app goes to the background, where the
// offer's reminder is scheduled.
const char* const kSessionScript = R"(+0 await screen.shown screen SpecialOfferScreen
+90 down 1 507 655
+2 up 1 507 655
+0 await screen.hidden screen SpecialOfferScreen
+60 down 2 937 645
+2 up 2 937 645
+0 await screen.shown screen CollectableStoreScreen
+90 down 3 499 504
+2 up 3 499 504
+0 await screen.shown screen CollectableStoreItemScreen
+60 down 4 429 651
+2 up 4 429 651
+0 await-next screen.shown screen RewardsReceivedScreen
+500 down 1 667 540
+2 up 1 667 540
+200 down 1 667 540
+2 up 1 667 540
+0 await-next screen.shown screen RewardsReceivedProgressScreen
+60 background
+30 quit
)";

// The shipped content without the demo trade's declined notice, which would cover the store.
// What the server's own clock decides follows the wall clock, which no seed fixes, so two things
// that count down to the server's times stay out: the store's card of the day (the day's card
// and the time to the next) and the home screen's wait for the first free card pack (an hour
// from the account's creation, in the server's whole seconds).
std::string sessionContent()
{
    const std::string folder = zptest::gameServerContentCopy("repeatable-session-content");
    zptest::dropRejectedTradeNotice(folder);
    nlohmann::json home = nlohmann::json::parse(zptest::readFile(folder + "/home.json"));
    EXPECT_TRUE(home["homeRewards"].contains("firstCardDelaySeconds"));
    home["homeRewards"]["firstCardDelaySeconds"] = 0;
    zptest::writeFile(folder + "/home.json", home.dump(1));
    nlohmann::json store = nlohmann::json::parse(zptest::readFile(folder + "/store.json"));
    nlohmann::json& sections = store["tables"]["KaloCollectableCardStore"][0]["store"]["Sections"];
    nlohmann::json kept = nlohmann::json::array();
    for (const nlohmann::json& section : sections)
        if (!section.value("TimedSection", false))
            kept.push_back(section);
    EXPECT_LT(kept.size(), sections.size()) << "the store has a timed section";
    sections = kept;
    zptest::writeFile(folder + "/store.json", store.dump(1));
    return folder;
}

TEST(RepeatableRunSlowTest, ANewPlayersSessionWithOneSeedMakesTheSameFramesJournalAndSound)
{
    std::vector<int> refreshes;
    const std::string captures = everyRefresh(30, 2700, refreshes);
    // One wall time for both runs' clocks, taken now: the server's dates stay near it.
    const long long start =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const RunSetup setup = {"@1 await lifecycle.stage stage 5\n" + zptest::welcomeRevealTaps() + kSessionScript,
                            "--headless --size 1334x750 --frames 3600 --seed 5 --start-time " + std::to_string(start),
                            sessionContent(),
                            {"--seed", "118"}};
    const auto [first, second] = runTwice("repeatable-session", setup, captures, refreshes);
    ASSERT_EQ(first.program.exitCode, 0) << first.program.log;
    ASSERT_EQ(second.program.exitCode, 0) << second.program.log;

    // The session went where the script says: the offer, the store, the pack and two reveals,
    // each with the set's progress, and the offer's reminder on the run's own clock.
    for (const char* screen : {"SpecialOfferScreen", "CollectableStoreScreen", "CollectableStoreItemScreen"})
        EXPECT_EQ(zptest::screenEvents(first.program, "screen.shown", screen).size(), 1u)
            << screen << first.program.log;
    EXPECT_EQ(zptest::screenEvents(first.program, "screen.shown", "RewardsReceivedScreen").size(), 2u);
    EXPECT_EQ(zptest::screenEvents(first.program, "screen.shown", "RewardsReceivedProgressScreen").size(), 2u);
    const std::vector<nlohmann::json> offers =
        zptest::screenEvents(first.program, "screen.shown", "SpecialOfferScreen");
    const std::vector<nlohmann::json> reminders = zptest::journalEvents(first.program, "notify.schedule");
    ASSERT_EQ(reminders.size(), 1u) << first.program.log;
    ASSERT_FALSE(offers.empty());
    // The start-up offer stays 24 hours from its showing and is recalled six hours before.
    const double shownAt = static_cast<double>(start) + offers[0].value("frame", 0) / 60.0;
    EXPECT_NEAR(reminders[0].value("fireTime", 0.0), shownAt + 18 * 3600.0, 1.0);

    EXPECT_EQ(first.journal, second.journal);
    std::size_t compared = 0;
    for (std::size_t i = 0; i < refreshes.size(); ++i) {
        SCOPED_TRACE(refreshes[i]);
        if (first.frames[i].empty() && second.frames[i].empty())
            continue;
        ++compared;
        EXPECT_TRUE(first.frames[i] == second.frames[i]) << "the frame differs";
    }
    EXPECT_GT(compared, 60u) << "frames from the start-up to the pack's progress";
    EXPECT_TRUE(first.wave == second.wave) << "the mix differs";
}

}  // namespace repeatable_run_test
