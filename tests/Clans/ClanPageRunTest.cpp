// The whole program headless against the loopback game server and its clan chat service, in
// this test process: from the home screen's clan button to the clan page of Night Owls, its
// member order "SKILL" and the clan store; and a clan link that a player without a clan follows
// to the page of Red Lanterns and joins it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ClanDirectory.h"
#include "Foundation/ZPSecureDictionary.h"
#include "GameServerLogic.h"
#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace clan_page_run_test {

using nlohmann::json;
using zptest::ProgramRun;

// The fixture script with its layout taps made into touches at the layouts' places.
ProgramRun runScript(const std::string& name, const std::string& script, zptest::InProcessGameServer& server,
                     const std::string& options = "")
{
    const std::string out = zptest::freshFolder(name + "-out");
    std::vector<std::string> missing;
    const std::string scriptPath = out + "/" + script;
    zptest::writeFile(scriptPath, zptest::expandLayoutTaps(zptest::readFile(zptest::fixturesDir() + "/scripts/" + script),
                                                           1024, 768, &missing));
    EXPECT_TRUE(missing.empty()) << missing.front();
    return zptest::runKalovex(name, "--headless --size 1024x768 --game-server '" + server.descriptorPath() +
                                        "' --script '" + scriptPath + "' --out '" + out + "' " + options);
}

// Distinct colours inside a rectangle of an image.
size_t coloursIn(const zptest::PngImage& image, int x0, int y0, int x1, int y1)
{
    std::vector<unsigned> seen;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = image.pixel(x, y);
            const unsigned colour = (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
            if (std::find(seen.begin(), seen.end(), colour) == seen.end())
                seen.push_back(colour);
        }
    return seen.size();
}

json persistentSettings(const ProgramRun& run)
{
    return json::parse(LoadSecureStringFromPath(run.home + "/Documents/Persistent_data_store-SecureDict.json"), nullptr,
                       false);
}

}  // namespace clan_page_run_test

using namespace clan_page_run_test;

TEST(ClanPageRunSlowTest, TheClanButtonLeadsToTheClanPageItsSkillOrderAndTheClanStore)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("clan-page-content"));
    const ProgramRun run = runScript("clan-page-run", "clan-page.txt", server);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_EQ(zptest::screenEvents(run, "screen.shown", "MyClanScreen").size(), 1u) << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "ZPOptionSelectScreen").size(), 1u);
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "ClanStoreScreen").size(), 1u) << run.log;

    // The page: the emblem beside the clan's name (view (-880, 430): pixels 25-100, 140-190),
    // member rows in the list (pixels 520-1000, 140-520).
    const zptest::PngImage page = zptest::readPng(zptest::screenshotPath(run, "page.png"));
    ASSERT_TRUE(page.ok()) << run.log;
    EXPECT_GT(coloursIn(page, 25, 140, 100, 190), 3u) << "the emblem drawn";
    EXPECT_GT(coloursIn(page, 520, 140, 1000, 520), 20u) << "member rows with their texts";
    EXPECT_TRUE(zptest::readPng(zptest::screenshotPath(run, "sorted.png")).ok());
    EXPECT_TRUE(zptest::readPng(zptest::screenshotPath(run, "store.png")).ok());

    const json persistent = persistentSettings(run);
    ASSERT_TRUE(persistent.is_object());
    EXPECT_EQ(persistent.value("LastClanSort", json()), "SKILL");

    const std::vector<json> shared = zptest::journalEvents(run, "share");
    ASSERT_EQ(shared.size(), 1u) << run.log;
    EXPECT_NE(shared[0].value("text", "").find("JoinMyClan7.html?ClanTag=NOWL"), std::string::npos) << shared[0];

    // The line bought with rubies past the clan ownership notice: the clan owns the component,
    // the player paid its price.
    ASSERT_EQ(zptest::screenEvents(run, "screen.shown", "EmblemUpgradeBuyScreen").size(), 1u) << run.log;
    ASSERT_EQ(zptest::screenEvents(run, "screen.shown", "ZPDoNotAskAgainPopupScreen").size(), 1u) << run.log;
    const std::vector<json> bought = [&] {
        std::vector<json> found;
        for (const std::string& body : server.logic().requestBodies())
            for (const json& command : json::parse(body, nullptr, false).value("commands", json::array()))
                if (command.value("command", "") == "BuyEmblem")
                    found.push_back(command);
        return found;
    }();
    ASSERT_EQ(bought.size(), 1u) << run.log;
    const std::string component = bought[0]["emblem"];
    const json cost = bought[0]["cost"];
    ASSERT_TRUE(cost.contains("Rubies")) << cost;
    json owned;
    std::int64_t rubies = -1;
    server.logic().withStore([&](zpgameserver::PlayerStore& store) {
        owned = store.query("SELECT max_rarity FROM emblems_owned WHERE clan_key = ? AND base_key = ?",
                            {"nowl-0001", component});
        // The run's player is the demo clan's one plain member.
        const json players = store.query("SELECT player_id FROM clan_members WHERE clan_key = ? AND role = 0",
                                         {"nowl-0001"});
        if (players.size() == 1)
            rubies = zpgameserver::PlayerState(store, players[0]["player_id"].get<std::string>()).balance("Rubies");
    });
    ASSERT_EQ(owned.size(), 1u) << component;
    // The starting 500 less the price.
    EXPECT_EQ(rubies, 500 - cost["Rubies"].get<std::int64_t>());
}

TEST(ClanPageRunSlowTest, AClanLinkOpensTheClanAndAPlayerWithoutAClanJoinsIt)
{
    zptest::InProcessGameServer server(zptest::clanlessContentFolder("clan-link-content"));
    const ProgramRun run = runScript("clan-link-run", "clan-link.txt", server);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_EQ(zptest::screenEvents(run, "screen.shown", "MyClanScreen").size(), 1u) << run.log;
    // The other clan's own bar with its title "VIEWING RED LANTERNS" (view (100, 660): pixels
    // 380-780, 25-70).
    const zptest::PngImage other = zptest::readPng(zptest::screenshotPath(run, "other.png"));
    ASSERT_TRUE(other.ok()) << run.log;
    EXPECT_GT(coloursIn(other, 380, 25, 780, 70), 4u) << "the title's text";
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "ZPEasyPopupScreen").size(), 1u) << "the JOIN CLAN question";

    // The link's tag went as the command's argument; the player is a member now.
    bool askedByTag = false;
    for (const std::string& body : server.logic().requestBodies())
        askedByTag = askedByTag || body.find(R"("clanID":"REDL")") != std::string::npos;
    EXPECT_TRUE(askedByTag);
    json members;
    server.logic().withStore([&](zpgameserver::PlayerStore& store) {
        members = store.query("SELECT player_id FROM clan_members WHERE clan_key = ? AND player_id != ?",
                              {"redl-0003", "DemoLantern"});
    });
    ASSERT_EQ(members.size(), 1u) << run.log;
}

TEST(ClanPageRunSlowTest, APlayerWithoutAClanFindsAClanAndTheNewClanFormStopsAtTheSpecialties)
{
    zptest::InProcessGameServer server(zptest::clanlessContentFolder("clan-create-content"));
    const ProgramRun run = runScript("clan-create-run", "clan-create.txt", server);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // The search tab with its suggested clans' rows (pixels 100-920, 200-600).
    ASSERT_GE(zptest::screenEvents(run, "screen.shown", "ClanSearchScreen").size(), 1u) << run.log;
    const zptest::PngImage search = zptest::readPng(zptest::screenshotPath(run, "search.png"));
    ASSERT_TRUE(search.ok()) << run.log;
    EXPECT_GT(coloursIn(search, 100, 200, 920, 600), 20u) << "rows with emblems and texts";

    // The demo tag searched for opened that clan's page.
    ASSERT_EQ(zptest::screenEvents(run, "screen.shown", "MyClanScreen").size(), 1u) << run.log;
    bool askedForTheDemoClan = false;
    bool checkedTheNewTag = false;
    bool sentCreate = false;
    for (const std::string& body : server.logic().requestBodies()) {
        askedForTheDemoClan = askedForTheDemoClan || body.find(R"("clanID":"NOWL")") != std::string::npos;
        checkedTheNewTag = checkedTheNewTag || body.find(R"("clanID":"TEST")") != std::string::npos;
        sentCreate = sentCreate || body.find(R"("command":"CreateClan")") != std::string::npos;
    }
    EXPECT_TRUE(askedForTheDemoClan);

    // The form: typed boxes, both pickers, the tag checked with the server; the first rule
    // that fails without the specialty picker refuses.
    ASSERT_EQ(zptest::screenEvents(run, "screen.shown", "CreateClanScreen").size(), 1u) << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "ZPOptionSelectScreen").size(), 2u) << run.log;
    EXPECT_TRUE(checkedTheNewTag) << "the typed tag was asked about";
    EXPECT_NE(run.log.find("CreateClanScreen: not sent: You must select 3 Specialties for your clan"), std::string::npos)
        << run.log;
    EXPECT_EQ(run.log.find("CreateClanScreen: not sent: ", run.log.find("not sent: You must") + 1), std::string::npos)
        << "one refusal";
    EXPECT_FALSE(sentCreate);
    const zptest::PngImage form = zptest::readPng(zptest::screenshotPath(run, "form.png"));
    ASSERT_TRUE(form.ok()) << run.log;
    // The typed name in its box (view (-500, 470): pixels 40-470, 125-160).
    EXPECT_GT(coloursIn(form, 40, 125, 470, 160), 3u) << "the typed name";
}

TEST(ClanPageRunSlowTest, APlayerWithoutAClanAcceptsTheDemoInvitationFromTheSearchTab)
{
    zptest::InProcessGameServer server(zptest::clanlessContentFolder("clan-accept-content"));
    const ProgramRun run = runScript("clan-accept-run", "clan-accept.txt", server);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_EQ(zptest::screenEvents(run, "screen.shown", "ClanSearchScreen").size(), 1u) << run.log;
    // The search tab: the invitation's row and the suggested clans' rows with their emblems
    // (the list's left half, pixels 60-500, 150-640).
    const zptest::PngImage search = zptest::readPng(zptest::screenshotPath(run, "search.png"));
    ASSERT_TRUE(search.ok()) << run.log;
    EXPECT_GT(coloursIn(search, 60, 150, 500, 640), 20u) << "rows with emblems and texts";
    ASSERT_EQ(zptest::screenEvents(run, "screen.shown", "MyClanScreen").size(), 1u) << run.log;

    bool acceptedWithoutCode = false;
    for (const std::string& body : server.logic().requestBodies())
        for (const json& command : json::parse(body, nullptr, false).value("commands", json::array()))
            if (command.value("command", "") == "JoinClan")
                acceptedWithoutCode = command.value("clanID", "") == "iron-0002" && !command.contains("inviteCode");
    EXPECT_TRUE(acceptedWithoutCode) << run.log;
    // The server lists the player as a member of the inviting clan, and the invitation is gone.
    json members;
    server.logic().withStore([&](zpgameserver::PlayerStore& store) {
        members = store.query("SELECT player_id, role FROM clan_members WHERE clan_key = ? AND player_id != ?",
                              {"iron-0002", "DemoFinch"});
    });
    ASSERT_EQ(members.size(), 1u) << run.log;
    EXPECT_EQ(members[0]["role"], "0") << "a member";
}

// Clan page, clan store, back: every tab of the bar and its BACK still answer, each step
// waited for in the journal (a step that does not answer holds the script, so the later
// captures are never made).
TEST(ClanPageRunSlowTest, AfterTheClanStoreTheTabsAndBackStillAnswer)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("clan-store-back-content"));
    const ProgramRun run = runScript("clan-store-back-run", "clan-store-back.txt", server, "--frames 3000");
    std::vector<std::string> steps;
    for (const json& line : run.journal) {
        const std::string event = line.value("event", "");
        if (event == "screen.shown" || event == "screen.hidden")
            steps.push_back(event.substr(7) + " " + line.value("screen", ""));
    }
    std::string sequence;
    for (const std::string& step : steps)
        sequence += step + "\n";
    ASSERT_EQ(run.exitCode, 0) << sequence << run.log;
    for (const char* capture : {"store.png", "back.png", "specialty.png", "rewards.png", "again.png", "home.png"})
        EXPECT_TRUE(zptest::readPng(zptest::screenshotPath(run, capture)).ok()) << capture << "\n" << sequence;
    // The specialty's name is shown for a tap on its picture; the tab's tap shows no other.
    const auto labelsOf = [&](const std::string& capture) {
        std::vector<std::string> texts;
        const std::string tree = zptest::screenshotPath(run, capture);
        const json document =
            json::parse(zptest::readFile(tree.substr(0, tree.size() - 4) + ".tree.json"), nullptr, false);
        for (const json& screen : document.value("screens", json::array()))
            for (const json& label : screen.value("labels", json::array()))
                texts.push_back(label.value("text", ""));
        return texts;
    };
    const auto shows = [](const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    EXPECT_TRUE(shows(labelsOf("specialty.png"), "Range shooting"));
    EXPECT_FALSE(shows(labelsOf("rewards.png"), "Trading"));
    // The store left nothing over the page: it went, and the bar and its tabs went with BACK.
    const auto last = [&](const std::string& step) {
        return std::find(steps.rbegin(), steps.rend(), step) - steps.rbegin();
    };
    EXPECT_LT(last("hidden ClanStoreScreen"), last("shown ClanStoreScreen")) << sequence;
    EXPECT_LT(last("hidden ClanMenuBar"), last("shown ClanMenuBar")) << sequence;
    EXPECT_LT(last("hidden MyClanScreen"), last("shown MyClanScreen")) << sequence;
}
