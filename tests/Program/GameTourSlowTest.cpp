// The whole game in one run: the real program, headless, against the local game server with its
// demo content, from start-up to the home screen and through every area and back home by the
// game's own buttons. Two scripts played in order make the tour; each starts and ends on the
// home screen. At each stop the journal shows the screen, a capture shows it drawn and the
// stores hold what the step changed; at the end the log holds no unexpected error and the
// server's player state is what the game keeps.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPSecureDictionary.h"
#include "Foundation/ZPYAML.h"
#include "GameTourSecondHalf.h"
#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "MatchServer.h"
#include "PlayerStore.h"
#include "Range/TargetRangeOptionsPopupScreen.h"
#include "Range/TargetRangeScreen.h"
#include "RunRecords.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace game_tour {

using nlohmann::json;

// The match's aim, from the level's own places. The range screen turns the view by its
// sensitivity (radians) for a drag across the whole run, the same across and down; the view
// starts in the middle of the level's window. A target faces the crosshair when the view's turn
// about Y is the target's angle about the firing point plus a quarter turn, and its turn about X
// lowers the view by the target's angle above the ground.
namespace game_tour_aim {

using nlohmann::json;

constexpr double kDegrees = 3.14159265358979323846 / 180.0;

// A target's place about the firing point, in millimetres, Y up.
struct LevelTarget {
    double x = 0;
    double y = 0;
    double z = 0;
    bool found = false;
};

LevelTarget levelTarget(const std::string& level, const std::string& name)
{
    json layout;
    try {
        layout = ZPYAML::readYAMLFileAtPath(zptest::builtBundleDir() + "/Packages/KaloRange+" + level + "+Data.yaml");
    } catch (const std::exception&) {
        return {};
    }
    if (!layout.is_object())
        return {};
    const json nodes = layout.value(json::json_pointer("/Clusters/Main/Nodes"), json::array());
    for (const json& node : nodes) {
        if (!node.is_object() || node.value("Name", "") != "RootLevelMount")
            continue;
        for (const json& child : node.value("Children", json::array()))
            if (child.is_object() && child.value("Name", "") == name) {
                const json position = child.value("Position", json::object());
                return {position.value("X", 0.0), position.value("Y", 0.0), position.value("Z", 0.0), true};
            }
    }
    return {};
}

// The rules of the level's row in the server's content.
KaloRangeRules levelRules(const std::string& level)
{
    KaloRangeRules rules;
    const json content =
        json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/range.json"), nullptr, false);
    if (!content.is_object())
        return rules;
    for (const json& row : content.value(json::json_pointer("/tables/KaloRange"), json::array()))
        if (row.value("key", "") == level)
            rules.readFrom(json::parse(row.value("rules", "{}"), nullptr, false));
    return rules;
}

std::string place(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Turns the <aim LEVEL TARGET FINGER WAIT> lines of a script into drags that put the target under
// the crosshair. Each shot kicks the view by an amount of its own, so an aim first pins the view
// against the edges it can: a drag a pixel at a time, down and (where the level's window bounds
// the turn across) to the left, which the screen stops at straight down or at the window's
// edge. From there one drag turns it onto the target. A turn across with no window goes on from
// where the earlier aims of the same level left it.
class MatchAim {
public:
    std::string expand(const std::string& script, int width, int height, std::vector<std::string>& problems)
    {
        std::istringstream lines(script);
        std::string out;
        for (std::string line; std::getline(lines, line);)
            out += line.rfind("<aim ", 0) == 0 ? aimLines(line, width, height, problems) : line + "\n";
        return out;
    }

private:
    std::string aimLines(const std::string& tag, int width, int height, std::vector<std::string>& problems)
    {
        std::istringstream words(tag.substr(1, tag.size() - 2));
        std::string kind;
        std::string level;
        std::string name;
        int finger = 0;
        int wait = 1;
        words >> kind >> level >> name >> finger >> wait;
        const LevelTarget target = levelTarget(level, name);
        if (!target.found)
            problems.push_back(tag + ": no such target");
        const KaloRangeRules rules = levelRules(level);
        const bool windowAcross = rules.rotationXSize != 360.0f;
        if (level != level_) {
            level_ = level;
            aimX_ = (rules.rotationXStart + rules.rotationXSize * 0.5 - 90.0) * kDegrees;
        }
        const double sensitivity = TargetRangeOptionsPopupScreen::DefaultSensitivity;
        const double acrossPerPixel = sensitivity / width;
        const double downPerPixel = sensitivity / height;

        // The pin: enough single pixels to cross the whole window (or half a turn down).
        const double acrossSteps = windowAcross ? rules.rotationXSize * kDegrees / acrossPerPixel : 0.0;
        const int steps = static_cast<int>(std::ceil(std::max(acrossSteps, rules.rotationYSize * kDegrees / downPerPixel))) + 2;
        const double pinX0 = windowAcross ? width - 13.0 : width / 2.0;
        const double pinY0 = 13.0;
        if (pinY0 - 3.0 + steps > height - 10.0 || (windowAcross && pinX0 + 3.0 - steps < 10.0))
            problems.push_back(tag + ": the pin does not fit on the run");
        const std::string f = std::to_string(finger) + " ";
        std::string out = "+" + std::to_string(wait) + " down " + f + place(pinX0) + " " + place(pinY0) + "\n";
        // A view right on an edge counts as outside the window, where a drag is not stopped:
        // a few pixels inwards first.
        double x = pinX0 + (windowAcross ? 3.0 : 0.0);
        double y = pinY0 - 3.0;
        out += "+0 move " + f + place(x) + " " + place(y) + "\n";
        for (int step = 0; step < steps; ++step) {
            x -= windowAcross ? 1.0 : 0.0;
            y += 1.0;
            out += "+0 move " + f + place(x) + " " + place(y) + "\n";
        }
        out += "+1 up " + f + place(x) + " " + place(y) + "\n";
        const double pinnedX = windowAcross ? (rules.rotationXStart - 90.0) * kDegrees : aimX_;
        const double pinnedY = (rules.rotationYStart + rules.rotationYSize - 90.0) * kDegrees;

        double wantX = std::atan2(target.z, target.x) + 90.0 * kDegrees;
        wantX = pinnedX + (windowAcross ? std::remainder(wantX - pinnedX - 180.0 * kDegrees, 360.0 * kDegrees) +
                                              180.0 * kDegrees
                                        : std::remainder(wantX - pinnedX, 360.0 * kDegrees));
        const double wantY = -std::atan2(target.y, std::hypot(target.x, target.z));
        if ((windowAcross && wantX - pinnedX > rules.rotationXSize * kDegrees) ||
            wantY < pinnedY - rules.rotationYSize * kDegrees)
            problems.push_back(tag + ": the target is outside the level's window");
        aimX_ = wantX;
        // The drag across and up, about the run's middle.
        const double dx = (wantX - pinnedX) / acrossPerPixel;
        const double dy = (wantY - pinnedY) / downPerPixel;
        const double x0 = width / 2.0 - dx / 2.0;
        const double y0 = height / 2.0 - dy / 2.0;
        constexpr int kSteps = 4;
        out += "+1 down " + f + place(x0) + " " + place(y0) + "\n";
        for (int step = 1; step <= kSteps; ++step)
            out += "+1 move " + f + place(x0 + dx * step / kSteps) + " " + place(y0 + dy * step / kSteps) + "\n";
        return out + "+1 up " + f + place(x0 + dx) + " " + place(y0 + dy) + "\n";
    }

    std::string level_;
    double aimX_ = 0.0;  // the turn across the last aim left, for a level with no window across
};

}  // namespace game_tour_aim

// The first half's last capture, on the home screen: its frame ends the first half.
const char* const kFirstHalfEnd = "home-after-trades.png";

// The script of the whole tour: the welcome reward's reveal, then both halves, then a quit.
std::string tourScript()
{
    std::string text = zptest::welcomeRevealTaps();
    game_tour_aim::MatchAim aim;
    for (const char* half : {"tour-1.txt", "tour-2.txt"}) {
        std::vector<std::string> missing;
        const std::string aimed =
            aim.expand(zptest::readFile(zptest::fixturesDir() + "/scripts/" + half), kTourWidth, kTourHeight, missing);
        text += zptest::expandLayoutTaps(aimed, kTourWidth, kTourHeight, &missing);
        for (const std::string& line : missing)
            ADD_FAILURE() << half << ": " << line;
    }
    return text + "+10 quit\n";
}

int frameOf(const json& line) { return line.value("frame", -1); }

int captureFrame(const zptest::ProgramRun& run, const std::string& file)
{
    for (const json& shot : zptest::journalEvents(run, "screenshot"))
        if (shot.value("file", "") == file)
            return frameOf(shot);
    return -1;
}

// How often each screen was shown up to the frame.
std::map<std::string, int> shownUpTo(const zptest::ProgramRun& run, int lastFrame)
{
    std::map<std::string, int> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown"))
        if (frameOf(line) <= lastFrame)
            ++shown[line.value("screen", "")];
    return shown;
}

// A capture of the run's size that holds a drawn screen: many colours, and more than a hundredth
// of it unlike its first pixel (not a blank or a placeholder fill).
void expectDrawn(const zptest::ProgramRun& run, const std::string& file)
{
    const zptest::PngImage image = zptest::readPng(zptest::screenshotPath(run, file));
    ASSERT_TRUE(image.ok() && image.width == kTourWidth && image.height == kTourHeight) << file;
    EXPECT_GT(image.distinctColours(), 24u) << file;
    EXPECT_GT(image.pixelsUnlikeFirst(0, 0, image.width, image.height), image.width * image.height / 100) << file;
}

// The run's object store, read only.
struct RunStore {
    sqlite3* db = nullptr;
    explicit RunStore(const zptest::ProgramRun& run)
    {
        EXPECT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                                  SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
    }
    ~RunStore() { sqlite3_close(db); }
    RunStore(const RunStore&) = delete;
    RunStore& operator=(const RunStore&) = delete;
    // Column 0 to column 1 of every row of the query.
    std::map<std::string, std::string> pairs(const char* sql) const
    {
        std::map<std::string, std::string> out;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* key = sqlite3_column_text(statement, 0);
            const unsigned char* value = sqlite3_column_text(statement, 1);
            out[key ? reinterpret_cast<const char*>(key) : ""] = value ? reinterpret_cast<const char*>(value) : "";
        }
        sqlite3_finalize(statement);
        return out;
    }
};

// An error line is one the program writes in one of its forms of failure; the tour expects the
// ones below, each for a reason of the run or of the demo content.
struct ExpectedError {
    const char* text;
    const char* why;
};
const std::vector<ExpectedError> kExpectedErrors = {};

bool matches(const std::string& line, const std::string& pattern)
{
    // "*" stands for the loopback server's port.
    const std::size_t star = pattern.find('*');
    if (star == std::string::npos)
        return line.rfind(pattern, 0) == 0;
    if (line.compare(0, star, pattern, 0, star) != 0)
        return false;
    std::size_t at = star;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])))
        ++at;
    return line.compare(at, pattern.size() - star - 1, pattern, star + 1, std::string::npos) == 0;
}

bool isErrorLine(const std::string& line)
{
    for (const char* form : {"ERROR", "Error", "error:", "Exception", "Failed", "failed", "Failure", "Invalid",
                             "not built yet", "MISSING", "missing", "Unable", "not found", "no Data.yaml",
                             // an answer too late for its refresh: the run no longer replays the same
                             "is not answered within"})
        if (line.find(form) != std::string::npos)
            return true;
    return false;
}

// The first half: start-up, the collection and two guns' firing screens, customising, cards,
// the store and its offer, a crate, and the trades.
void checkTourFirstHalf(const zptest::ProgramRun& run, zptest::InProcessGameServer& server)
{
    const int end = captureFrame(run, kFirstHalfEnd);
    ASSERT_GT(end, 0) << "the first half did not come back home\n" << run.log;

    // Each screen as often as the steps show it; every one shown was left again by the end.
    const std::map<std::string, int> shown = shownUpTo(run, end);
    const std::map<std::string, int> expected = {
        {"RewardsReceivedScreen", 5},       {"SpecialOfferScreen", 2},
        {"TradeNegotiationScreen", 2},      {"CollectionScreen", 1},              {"GunCardScreen", 2},
        {"GunFiringScreen", 2},             {"CustomizeGunScreen", 1},            {"SkinEditorScreen", 1},
        {"AttachmentEditorScreen", 1},      {"AttachmentSelectionScreen", 1},     {"MergeCardScreen", 1},
        {"MergeGroupScreen", 1},            {"ConfirmMergeScreen", 1},            {"CollectableStoreScreen", 1},
        {"CollectableStoreItemScreen", 1},  {"CollectableProbabilitiesPopupScreen", 1},
        {"CrateConfirmPurchaseScreen", 1},  {"CardCollectionScreen", 1},          {"CollectableCardScreen", 1},
        {"TradeSelectPartnerScreen", 1},    {"ConfirmTradeScreen", 1},            {"TradeCardScreen", 1},
        {"DeclinedOfferPopupScreen", 1},
    };
    for (const auto& [screen, count] : expected)
        EXPECT_EQ(shown.count(screen) ? shown.at(screen) : 0, count) << screen;
    // The set progress follows a reveal whose cards are new to a set: the welcome reward's always,
    // the others as the server's draws (seeded by the new player's identity) fall.
    const int progress = shown.count("RewardsReceivedProgressScreen") ? shown.at("RewardsReceivedProgressScreen") : 0;
    EXPECT_GE(progress, 1);
    EXPECT_LE(progress, 5);
    std::map<std::string, int> open;
    for (const json& line : run.journal) {
        if (frameOf(line) > end)
            break;
        const std::string event = line.value("event", "");
        if (event == "screen.shown")
            ++open[line.value("screen", "")];
        else if (event == "screen.hidden")
            --open[line.value("screen", "")];
    }
    const std::set<std::string> stayUp = {"HomeScreenV2", "BackgroundScreen", "ClanNotificationScreen", "ZPOverlayScreen"};
    for (const auto& [screen, count] : open)
        if (!stayUp.count(screen)) {
            EXPECT_EQ(count, 0) << screen << " is still up at the first half's end";
        }

    // Every stop's capture is a drawn screen.
    for (const char* capture :
         {"startup-offer.png", "startup-notice.png", "home.png", "collection.png", "pistol-card.png", "flash-notice.png",
          "pistol-firing.png", "skin-editor.png", "painted.png", "attachment-editor.png", "suppressor.png",
          "pistol-customised.png", "rifle-card.png", "rifle-firing.png", "home-after-collection.png", "merge-cards.png",
          "merge-group.png", "merge-select.png", "merge-confirm.png", "merge-progress.png", "home-after-merge.png",
          "store.png", "store-item.png", "pack-progress.png", "crate-odds.png", "crate-confirm.png", "crate-open.png",
          "offer.png", "home-after-store.png", "cards.png", "card.png", "trade-partner.png", "trade-theirs.png",
          "trade-mine.png", "trade-confirm.png", "trade-question.png", "home-after-hub.png", "trades.png",
          "trade-waiting.png", "trade-declined.png", kFirstHalfEnd})
        expectDrawn(run, capture);
    // Both guns are drawn on their firing screens, in the field between the buttons' rows (the
    // long gun is thinner than the pistol).
    const struct {
        const char* capture;
        int drawn;
    } firings[] = {{"pistol-firing.png", 100000}, {"rifle-firing.png", 60000}};
    for (const auto& firing : firings) {
        const zptest::PngImage gun = zptest::readPng(zptest::screenshotPath(run, firing.capture));
        ASSERT_TRUE(gun.ok()) << firing.capture;
        EXPECT_GT(gun.pixelsUnlikeFirst(180, 110, 1190, 640), firing.drawn) << firing.capture;
    }

    // Customising: one save of the pistol's design, painted and with the suppressor, kept in the
    // run's store as the server answered it.
    const std::vector<json> saves = server.commandsSent("SetCardLoadout2");
    ASSERT_EQ(saves.size(), 1u) << run.log;
    EXPECT_EQ(saves[0].value("card", ""), "DemoPistol");
    const json design = json::parse(saves[0].value("loadout", std::string("{}")), nullptr, false);
    ASSERT_TRUE(design.is_object()) << saves[0].dump();
    EXPECT_TRUE(design.contains("S") && design["S"].contains("Z") && !design["S"]["Z"].empty())
        << "the painted slide: " << design.dump();
    EXPECT_NE(design.dump().find("\"Suppressor\""), std::string::npos) << design.dump();
    const RunStore store(run);
    const auto loadouts = store.pairs("SELECT key, loadout FROM KaloLoadouts");
    const std::string savedKey = "DemoPistol--" + std::to_string(saves[0].value("loadoutIndex", 0));
    ASSERT_TRUE(loadouts.count(savedKey)) << savedKey;
    EXPECT_EQ(json::parse(loadouts.at(savedKey), nullptr, false), design);

    // Cards: the manual merge of two common AK-47s; the coin pack and the rubies pack bought once.
    std::vector<json> merges;
    for (const auto& [name, command] : zptest::commandsOf(server.logic().requestBodies()))
        if (name == "MergeCards")
            merges.push_back(command);
    ASSERT_FALSE(merges.empty()) << run.log;
    EXPECT_EQ(merges[0]["combineType"], "DemoQuiet");
    EXPECT_EQ(merges[0]["cards"], json::parse(R"(["DemoAK47Common", "DemoAK47Common"])"));
    const auto purchases = store.pairs("SELECT key, quantity FROM KaloPersonalPurchases");
    EXPECT_EQ(purchases.count("cardpack_DemoSet_Dawn Patrol_Coin Pack") ? purchases.at("cardpack_DemoSet_Dawn Patrol_Coin Pack") : "", "1");
    EXPECT_EQ(purchases.count("cardpack_DemoSet_Dawn Patrol_Limited Pack") ? purchases.at("cardpack_DemoSet_Dawn Patrol_Limited Pack") : "",
              "1");

    // The store's special offer: paid through the app store, and gone from the kept offers.
    std::vector<std::string> paid;
    for (const json& payment : zptest::journalEvents(run, "store.payment"))
        if (frameOf(payment) <= end)
            paid.push_back(payment.value("product", ""));
    EXPECT_EQ(paid, std::vector<std::string>{"com.kalovex.game.salebundle3"});
    const json offers = json::parse(LoadSecureStringFromPath(run.home + "/Documents/SpecialOffers-SecureDict.json"),
                                    nullptr, false);
    ASSERT_TRUE(offers.is_object()) << run.log;
    for (const json& entry : offers.value("StoreOffers", json::array()))
        EXPECT_NE(entry.value("key", ""), "NewCardsBundle");

    // The trades: the newest trade with DemoTrader is the player's offer, the Red Dot wanted and
    // the gilded AK-47 given, waiting for the trader; the trader's waiting offer is declined.
    json made;
    json declined;
    server.logic().withStore([&](zpgameserver::PlayerStore& players) {
        made = players.query("SELECT state, offer_json FROM trades WHERE partner_id = 'DemoTrader' ORDER BY trade_id DESC "
                             "LIMIT 1");
        declined = players.query("SELECT state FROM trades WHERE player_id = 'DemoTrader'");
    });
    ASSERT_EQ(made.size(), 1u) << run.log;
    EXPECT_EQ(made[0]["state"], "WAITING2") << made.dump();
    EXPECT_EQ(json::parse(made[0]["offer_json"].get<std::string>()), json::parse(R"([["GoldAK47Card"], ["DemoRedDotCard"]])"))
        << made.dump();
    ASSERT_EQ(declined.size(), 1u) << declined.dump();
    EXPECT_EQ(declined[0]["state"], "REJECTED");
}

// What the server keeps of the player is what the run's store holds: the cards and their
// counts, the packs bought and the season's points.
void checkServerAgrees(const zptest::ProgramRun& run, zptest::InProcessGameServer& server)
{
    std::map<std::string, std::string> serverCards;
    std::map<std::string, std::string> serverPurchases;
    json seasons;
    server.logic().withStore([&](zpgameserver::PlayerStore& players) {
        const json accounts = players.query("SELECT player_id FROM accounts WHERE player_id NOT LIKE 'Demo%'");
        ASSERT_EQ(accounts.size(), 1u) << accounts.dump();
        const std::string player = accounts[0]["player_id"].get<std::string>();
        for (const json& row : players.query("SELECT card_key, count FROM home_collectable_cards WHERE player_id = ? AND "
                                             "count > 0",
                                             {player}))
            serverCards[row["card_key"].get<std::string>()] = std::to_string(row["count"].get<long long>());
        seasons = players.query("SELECT month, row_json FROM season_status WHERE player_id = ?", {player});
    });
    const RunStore store(run);
    EXPECT_EQ(store.pairs("SELECT key, count FROM KaloOwnedCollectableCards WHERE CAST(count AS INTEGER) > 0"), serverCards);
    const auto points = store.pairs("SELECT key, points FROM KaloUserSeasonStatus");
    for (const json& season : seasons) {
        const json row = json::parse(season["row_json"].get<std::string>(), nullptr, false);
        const std::string key = row.is_object() ? row.value("key", "") : "";
        ASSERT_TRUE(points.count(key)) << season.dump();
        EXPECT_EQ(std::stod(points.at(key)), row.value("points", json(0)).is_string()
                                                  ? std::stod(row["points"].get<std::string>())
                                                  : row.value("points", 0.0))
            << key;
    }
}

void checkLogErrors(const zptest::ProgramRun& run)
{
    const std::vector<TourExpectedLogLine> secondHalf = tourSecondHalfExpectedLogLines();
    std::istringstream in(run.log);
    for (std::string line; std::getline(in, line);) {
        if (!isErrorLine(line))
            continue;
        bool known = false;
        for (const ExpectedError& expected : kExpectedErrors)
            known = known || matches(line, expected.text);
        for (const TourExpectedLogLine& expected : secondHalf)
            known = known || line.find(expected.part) != std::string::npos;
        EXPECT_TRUE(known) << "an error line no step expects: " << line;
    }
}

}  // namespace game_tour

TEST(GameTourSlowTest, EveryAreaAndBackHomeWithTheServerAgreeing)
{
    zptest::InProcessGameServer server;
    // The match's clock follows the run's frames and its draws come from a seed, so the tour
    // meets the same match at the same frames however busy the machine is. The bots hit now and
    // then, so the plates the shots are meant for mostly still stand.
    zpgameserver::MatchServer::Timings timings;
    timings.botHitEverySeconds = 10.0;
    timings.frameSeconds = 1.0 / 60.0;
    timings.seed = 97;
    server.logic().matchServer().setTimings(timings);
    const std::string folder = zptest::freshFolder("game-tour-files");
    const std::string scriptPath = folder + "/tour.txt";
    zptest::writeFile(scriptPath, game_tour::tourScript());
    // The app store file lists the special offers' products; a whole game takes longer than
    // one area's run.
    const zptest::ProgramRun run = zptest::runGameScript("game-tour", game_tour::kTourWidth, game_tour::kTourHeight, 40000,
                                                         server.descriptorPath(), scriptPath, folder, 780);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    game_tour::checkTourFirstHalf(run, server);
    checkTourSecondHalf(run, server);
    game_tour::checkServerAgrees(run, server);
    game_tour::checkLogErrors(run);
}
