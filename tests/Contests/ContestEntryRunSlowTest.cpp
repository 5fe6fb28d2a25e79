// The whole program, headless, against the local game server: from the home screen to the hub,
// the list's entering contest, its start page, the gun choice (the demo pistol), the
// customisation screen with "SUBMIT" and one painted zone, the entry's name typed into the
// prompt, "SUBMIT ENTRY" and "NOT NOW"; then the time-to-vote screen, "VOTE NOW", three medals
// dragged onto three entries and a tap on an emptied medal box, which sends the vote. The
// script is kept as tests/fixtures/scripts/contest.txt and checked against the shipped layouts.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace contest_entry_run_test {

using nlohmann::json;
using zptest::LayoutPoint;

constexpr int kWidth = 1334;
constexpr int kHeight = 750;

LayoutPoint point(const std::string& package, const std::string& name)
{
    const LayoutPoint found = zptest::layoutNodePoint("KaloMenu+" + package, name);
    EXPECT_TRUE(found.found) << package << " " << name;
    return found;
}

std::string node(const std::string& package, const std::string& name, int finger, int waitFrames = 1)
{
    return zptest::tapLines(point(package, name), finger, kWidth, kHeight, waitFrames);
}

int pixelX(double x) { return static_cast<int>(kWidth / 2.0 + x * kHeight / 1500.0); }
int pixelY(double y) { return static_cast<int>(kHeight / 2.0 - y * kHeight / 1500.0); }

// A finger put down on a point, moved in twelve steps to another and lifted there.
std::string drag(const LayoutPoint& from, const LayoutPoint& to, int finger, int waitFrames)
{
    std::string s = "+" + std::to_string(waitFrames) + " down " + std::to_string(finger) + " " +
                    std::to_string(pixelX(from.x)) + " " + std::to_string(pixelY(from.y)) + "\n";
    for (int step = 1; step <= 12; ++step) {
        const double t = step / 12.0;
        s += "+1 move " + std::to_string(finger) + " " + std::to_string(pixelX(from.x + (to.x - from.x) * t)) + " " +
             std::to_string(pixelY(from.y + (to.y - from.y) * t)) + "\n";
    }
    return s + "+2 up " + std::to_string(finger) + " " + std::to_string(pixelX(to.x)) + " " +
           std::to_string(pixelY(to.y)) + "\n";
}

// The button of the list's third row (the contest judged last): rows 13 % of the scroll box's
// width high, one "BoxPadding" apart below its top; the button 37.2 % of the row's width (98.5 %
// of the box's) right of its middle.
LayoutPoint thirdRowButton()
{
    LayoutPoint box = zptest::layoutNodePoint("KaloMenu+V3_ContestsListScreen", "VerticalScrollBox");
    const double width = 2400.0, height = 1240.0, padding = 16.0;
    const double rowHeight = 0.13 * width;
    box.x += 0.372 * 0.985 * width;
    box.y += height / 2.0 - (rowHeight / 2.0 + padding + 2 * (rowHeight + padding));
    return box;
}

// The skin editor's orb, the palette's red swatch, a tap beside the orb to close it and a tap
// on the pistol's slide (surface pixels of the customise run on this surface size), then the
// hub's accept button.
const char* const kPaintTheSlide = R"(+300 down 6 1087 455
+2 up 6 1087 455
+60 down 6 397 720
+2 up 6 397 720
+30 down 6 100 300
+2 up 6 100 300
+60 down 6 550 180
+2 up 6 550 180
+30 screenshot painted.png
+60 down 7 1077 38
+2 up 7 1077 38
)";

std::string script()
{
    std::string s = "# A contest entry and a vote on a 1334 x 750 headless run (made by ContestEntryRunSlowTest).\n";
    s += "@1 await screen.shown screen HomeScreenV2\n";
    s += node("V11_HomeScreen", "ContestButton", 1, 300);
    s += "+0 await screen.shown screen ContestsMyEntriesScreen\n";
    s += node("V11_ContestsMyEntriesScreen", "EnterButton", 2, 90);
    s += "+0 await screen.shown screen ContestsListScreen\n";
    s += zptest::tapLines(thirdRowButton(), 3, kWidth, kHeight, 90);
    s += "+0 await screen.shown screen ContestStartScreen\n";
    s += "+90 screenshot start.png\n";
    s += node("ContestStartScreen", "StartButton", 4);
    s += "+0 await screen.shown screen ContestSelectGunScreen\n";
    s += "+90 screenshot guns.png\n";
    // The demo pistol: the second collected gun in byte order ("AK-47", "Demo pistol", ...).
    s += zptest::tapLines(zptest::layoutCellPoint("KaloMenu+ContestSelectGunScreen", "CollectionController", "Guns", 0, 1,
                                                  true),
                          5, kWidth, kHeight, 1);
    s += "+0 await screen.shown screen SkinEditorScreen\n";
    s += kPaintTheSlide;
    s += "+0 await screen.shown screen ZPInputScreen\n";
    s += node("ZPInputScreen", "Field1of1", 8, 40);
    s += "+10 text \"Night Shade\"\n";
    s += node("ZPInputScreen", "Button2of2", 9, 10);
    // "NOT NOW", the first of the save question's two buttons.
    s += "+0 await screen.shown screen ZPEasyPopupScreen\n";
    s += zptest::tapLines(zptest::layoutBoxPoint("KaloMenu+ZPEasyPopupScreen", "ButtonContainer", 0.28333, 0.5, "Window"),
                          10, kWidth, kHeight, 60);
    s += "+0 await screen.shown screen ContestTimeToVoteScreen\n";
    s += "+60 screenshot time-to-vote.png\n";
    s += node("V3_ContestTimeToVoteScreen", "VoteNowButton", 11);
    s += "+0 await screen.shown screen ContestVotingScreen\n";
    s += "+0 await screen.hidden screen ContestVoteLoadingScreen\n";
    s += "+120 screenshot ballot.png\n";
    // Gold on the third entry, silver on the first, bronze on the fourth.
    s += drag(point("ContestVotingScreen", "Gold"), point("ContestVotingScreen", "Entry3"), 12, 10);
    s += drag(point("ContestVotingScreen", "Silver"), point("ContestVotingScreen", "Entry1"), 13, 30);
    s += drag(point("ContestVotingScreen", "Bronze"), point("ContestVotingScreen", "Entry4"), 14, 30);
    s += "+60 screenshot medals.png\n";
    // The emptied gold box is the vote button now.
    s += node("ContestVotingScreen", "GoldBox", 15, 10);
    s += "+180 screenshot voted.png\n";
    s += "+10 quit\n";
    return s;
}

// The mean colour of a square of the capture around a layout point (half its side in layout units).
zptest::MeanColour meanAround(const zptest::PngImage& image, double x, double y, double half)
{
    return image.meanColour(pixelX(x - half), pixelY(y + half), pixelX(x + half), pixelY(y - half));
}

// Pixels of the box that differ from the entry's plain backing.
int drawnPixels(const zptest::PngImage& image, const LayoutPoint& centre, double half, const unsigned char* backing)
{
    int drawn = 0;
    for (int py = pixelY(centre.y + half); py <= pixelY(centre.y - half); ++py)
        for (int px = pixelX(centre.x - half); px <= pixelX(centre.x + half); ++px) {
            const unsigned char* p = image.pixel(px, py);
            if (std::abs(p[0] - backing[0]) + std::abs(p[1] - backing[1]) + std::abs(p[2] - backing[2]) > 30)
                ++drawn;
        }
    return drawn;
}

// The run and its checks; inside the namespace, so its names win over those other files of a
// unity batch bring in.
void runThroughAnEntryToAVote()
{
    const std::string scriptPath = zptest::fixturesDir() + "/scripts/contest.txt";
    EXPECT_EQ(zptest::readFile(scriptPath), script()) << "the script follows the shipped layouts";

    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("contest-entry-run-content"));
    const std::string out = zptest::freshFolder("contest-entry-run-out");
    const zptest::ProgramRun run = zptest::runKalovex(
        "contest-entry-run", "--headless --size 1334x750 --frames 9000 --game-server '" + server.descriptorPath() +
                                 "' --script '" + scriptPath + "' --out '" + out + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::vector<std::string> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown"))
        shown.push_back(line.value("screen", ""));
    std::size_t at = 0;
    for (const char* screen : {"ContestStartScreen", "ContestSelectGunScreen", "CustomizeGunScreen",
                               "ContestTimeToVoteScreen", "ContestVotingScreen"}) {
        const auto next = std::find(shown.begin() + static_cast<std::ptrdiff_t>(at), shown.end(), screen);
        EXPECT_NE(next, shown.end()) << screen << " in order\n" << run.log;
        at = std::min(static_cast<std::size_t>(next - shown.begin()), shown.size());
    }

    // The time-to-vote card asks for the votes the shipped configuration names after an entry
    // ("Judge other players' designs to finish your entry" over "Votes Remaining: 0" before).
    std::vector<std::string> remaining;
    const std::string tree = zptest::screenshotPath(run, "time-to-vote.png");
    const json drawn = json::parse(zptest::readFile(tree.substr(0, tree.size() - 4) + ".tree.json"), nullptr, false);
    for (const json& screen : drawn.value("screens", json::array()))
        for (const json& label : screen.value("labels", json::array()))
            if (label.value("node", "") == "ContestsRemaining")
                remaining.push_back(label.value("text", ""));
    EXPECT_EQ(remaining, std::vector<std::string>{"Votes Remaining: 1"}) << drawn.dump();

    // The entry: sent without a loadout slot, named as typed, with the painted zone; the
    // server's row reached the store.
    const std::vector<json> designs = server.commandsSent("SetDesign");
    ASSERT_EQ(designs.size(), 1u) << run.log;
    EXPECT_EQ(designs[0].value("contest", ""), "Harvest-4200000000");
    EXPECT_FALSE(designs[0].contains("loadoutSlot"));
    EXPECT_EQ(designs[0]["design"]["N"], "Night Shade");
    EXPECT_EQ(designs[0]["design"]["K"], "DemoPistol");
    EXPECT_TRUE(designs[0]["design"]["S"]["Z"].is_object() && !designs[0]["design"]["S"]["Z"].empty())
        << designs[0].dump();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    std::string entryKey;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key FROM KaloEntries WHERE contestStartDate = '4200000000'", -1, &statement,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        entryKey = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    const auto entry = zptest::storedRow(db, "KaloEntries", entryKey);
    sqlite3_close(db);
    ASSERT_TRUE(entry.count("designName")) << "no entry row for the contest";
    EXPECT_EQ(entry.at("designName"), "Night Shade");

    // The vote: gold on the third entry, silver on the first, bronze on the fourth.
    const std::vector<json> votes = server.commandsSent("Vote");
    ASSERT_EQ(votes.size(), 1u) << run.log;
    EXPECT_EQ(votes[0]["votes"], json::array({2, 0, 3, 1})) << votes[0].dump();
    const std::vector<json> ballots = server.commandsSent("GetBallot");
    ASSERT_FALSE(ballots.empty());

    // The emptied medal boxes read "VOTE", gold once all three medals lie on entries; the full
    // boxes of the ballot read nothing.
    const auto voteMarks = [&](const std::string& capture) {
        std::vector<json> marks;
        const std::string path = zptest::screenshotPath(run, capture);
        const json tree = json::parse(zptest::readFile(path.substr(0, path.size() - 4) + ".tree.json"), nullptr, false);
        for (const json& screen : tree.value("screens", json::array()))
            for (const json& label : screen.value("labels", json::array()))
                if (label.value("text", "") == "VOTE")
                    marks.push_back(label);
        return marks;
    };
    EXPECT_TRUE(voteMarks("ballot.png").empty());
    const std::vector<json> marks = voteMarks("medals.png");
    EXPECT_EQ(marks.size(), 3u) << run.log;
    for (const json& mark : marks)
        EXPECT_GT(mark["color"][0].get<double>() + mark["color"][1].get<double>() - 2 * mark["color"][2].get<double>(), 1.0)
            << "gold: " << mark.dump();

    // The captures: four previews drawn over their backings; each medal resting on its entry.
    const zptest::PngImage ballot = zptest::readPng(zptest::screenshotPath(run, "ballot.png"));
    const zptest::PngImage medals = zptest::readPng(zptest::screenshotPath(run, "medals.png"));
    ASSERT_TRUE(ballot.ok() && medals.ok()) << run.log;
    const unsigned char backing[3] = {36, 38, 51};
    for (int n = 1; n <= 4; ++n) {
        const LayoutPoint centre = point("ContestVotingScreen", "Entry" + std::to_string(n));
        EXPECT_GT(drawnPixels(ballot, centre, 160, backing), 400) << "entry " << n;
    }
    struct Resting {
        const char* box;
        double r, g, b;
    };
    for (const Resting& medal : {Resting{"Entry3Box", 240, 190, 40}, Resting{"Entry1Box", 190, 196, 204},
                                 Resting{"Entry4Box", 196, 112, 52}}) {
        const LayoutPoint box = point("ContestVotingScreen", medal.box);
        const zptest::MeanColour seen = meanAround(medals, box.x + 20, box.y, 12);
        EXPECT_LT(std::abs(seen.r - medal.r) + std::abs(seen.g - medal.g) + std::abs(seen.b - medal.b), 60.0)
            << medal.box << ": " << seen.describe();
    }
}

}  // namespace contest_entry_run_test

TEST(ContestEntryRunSlowTest, FromTheHomeScreenThroughAnEntryToAVote)
{
    contest_entry_run_test::runThroughAnEntryToAVote();
}
