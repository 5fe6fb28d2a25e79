// The create-clan form over its bundled layout: the tag check on the virtual clock against a
// recording command queue, and the form's rules, profanity checks, modes and sending against
// the loopback game server.

#include "ClanScreensKit.h"

#include "Home/TestScreen.h"
#include "ClanEmblems/EmblemEditorScreen.h"
#include "Clans/ClanAreaSetup.h"
#include "ClanEmblems/ClanEmblemsSetup.h"
#include "Clans/ClanInviteScreen.h"
#include "Clans/ClanMenuBar.h"
#include "Clans/CreateClanScreen.h"
#include "Clans/KaloClan.h"
#include "Clans/MyClanScreen.h"
#include "FakeCommandQueue.h"
#include "Networking/ZPServerCommand.h"
#include "Platform/ZPProfanityFilter.h"
#include "Screens/ZPOptionSelectScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextEdit.h"
#include "Widgets/NodeTextLabel.h"

namespace create_clan_screen_test {

using nlohmann::json;

// Milliseconds in a day (24 * 60 * 60 * 1000), because the dateModified values in the answers are
// in milliseconds, while the server clock below is set in seconds.
constexpr double kDayMs = 86400000.0;
constexpr double kServerNowSeconds = 1780000000.0;

// Every helper and test works on this one shared screen, so its fields outlive a test; that is why
// both fixtures reset some of them in SetUp.
CreateClanScreen* form() { return CreateClanScreen::screen(); }

// Callers use the result without a null check, so the name must be that of a text edit in the
// bundled layout.
std::shared_ptr<NodeTextEdit> box(const std::string& name)
{
    return form()->typedNodeNamed<NodeTextEdit>(name, "test", true);
}

std::string labelText(const std::string& name)
{
    // An absent label reads as "<missing>", which differs from an empty one, so a check for ""
    // can't pass because the label is gone.
    auto label = form()->typedNodeNamed<NodeTextLabel>(name, "test", true);
    return label ? label->getText() : "<missing>";
}

// ---- the tag check: a recording queue, the virtual clock ----

class CreateClanTagCheck : public zptest::screens::EnginePopupsFixture {
protected:
    void SetUp() override
    {
        EnginePopupsFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this one has to
        // stop itself before it uses a half-built engine.
        if (HasFatalFailure())
            return;
        // Fixes the server time that clan ages are measured against; serverMs() reads the same
        // clock.
        ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(kServerNowSeconds);
        // The clock is reset through the class and the two fields sit on the shared form, so a
        // check left from an earlier test could otherwise delay or suppress the first one here.
        CreateClanScreen::resetTagCheckClock();
        form()->lastCheckedTag.clear();
        form()->tagCheckInFlight = false;
        CreateClanScreen::showForNewClan();
        settle();
        ASSERT_TRUE(shown("CreateClanScreen"));
        // Drops whatever opening the form queued. The tests answer checks by position, starting at
        // 0, so the first tag check has to be the first command left in the queue.
        queue.commands.clear();
    }

    void type(const std::string& tag) { box("ClanTagBox")->setText(tag); }
    // A little more than one check interval of 60 Hz frames.
    void tick() { frames(22); }
    // Picks the tag checks out of the queue in the order they were sent. Answered checks stay in
    // the list, so the tests compare running totals.
    std::vector<std::string> askedTags() const
    {
        std::vector<std::string> tags;
        for (const auto& command : queue.commands)
            if (command->command == "GetClan") {
                // The fallback is true, so a command without getPlayers fails as well as one that
                // asks for the players. EXPECT is used because ASSERT can't appear in a function
                // that returns a value.
                EXPECT_EQ(command->parameters.value("getPlayers", true), false);
                tags.push_back(command->parameters.value("clanID", ""));
            }
        return tags;
    }
    double serverMs() const { return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0; }

    // Nothing is answered until a test calls succeed or fail, which lets a check stay in flight
    // for as long as the test needs.
    zptest::FakeCommandQueue queue;
};

TEST_F(CreateClanTagCheck, OnlyAFourCharacterTagIsAskedAboutOneAtATimeAndTheNextAfterTheAnswer)
{
    type("AB");
    tick();
    type("ABC");
    tick();
    EXPECT_TRUE(askedTags().empty()) << "shorter tags are not asked about";
    type("ABCD");
    // 10 frames at 60 Hz are about 0.17 s, under the 0.35 s interval; the 22 frames of tick() are
    // about 0.37 s, just over it.
    frames(10);
    EXPECT_TRUE(askedTags().empty()) << "nothing before 0.35 s of frames";
    tick();
    ASSERT_EQ(askedTags(), (std::vector<std::string>{"ABCD"}));
    EXPECT_TRUE(form()->tagCheckInFlight);

    // The tag changes while the check for ABCD is unanswered. Two whole intervals then pass, so it
    // is the open request that holds the next one back, not the timer.
    type("WXYZ");
    tick();
    tick();
    EXPECT_EQ(askedTags().size(), 1u) << "no second check while one is out";
    // A null answer means that no clan holds the tag. It also ends the check in flight, which
    // frees the next tick to ask about WXYZ.
    ASSERT_TRUE(queue.succeed(0, nullptr));
    EXPECT_EQ(labelText("ClanTagStatusLabel"), "CLAN TAG AVAILABLE");
    tick();
    EXPECT_EQ(askedTags(), (std::vector<std::string>{"ABCD", "WXYZ"})) << "the next tick takes the new tag up";
}

TEST_F(CreateClanTagCheck, TheClanAgeDecidesAndAnUnreadableAnswerCountsAsTaken)
{
    struct Case {
        const char* what;
        // The answer is built from the server time at the moment it is given, not when the table
        // is made, since the ticks in between move the clock. The exact 30-day case depends on
        // this.
        std::function<json(double nowMs)> reply;
        bool available;
    };
    // A clan gives up its tag once its last change is strictly more than 30 days old. 30 *
    // 86400000 is 2592000000 ms: an age of 2592001000 ms frees the tag, an age of exactly
    // 2592000000 ms does not. Answers with no readable date fall on the taken side.
    const std::vector<Case> cases = {
        {"no clan", [](double) { return json(nullptr); }, true},
        {"a clan changed a moment over 30 days ago",
         [](double now) { return json{{"clan", {{"dateModified", now - 30 * kDayMs - 1000}}}}; }, true},
        {"a clan changed exactly 30 days ago", [](double now) { return json{{"clan", {{"dateModified", now - 30 * kDayMs}}}}; },
         false},
        {"a clan changed today", [](double now) { return json{{"clan", {{"dateModified", now - 1000}}}}; }, false},
        {"a date that is text", [](double) { return json{{"clan", {{"dateModified", "yesterday"}}}}; }, false},
        {"no clan object", [](double) { return json{{"members", json::array()}}; }, false},
    };
    // One tag per case, so the list must be as long as the table. They differ because a tag that
    // was just checked is not asked about again while it stays in the box.
    const char* const tags[] = {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE", "FFFF"};
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        type(tags[i]);
        tick();
        // Fatal, because the next line answers command i and needs it to exist.
        ASSERT_EQ(askedTags().size(), i + 1);
        ASSERT_TRUE(queue.succeed(i, cases[i].reply(serverMs())));
        EXPECT_EQ(form()->tagAvailable, cases[i].available);
        EXPECT_EQ(labelText("ClanTagStatusLabel"), cases[i].available ? "CLAN TAG AVAILABLE" : "TAG ALREADY TAKEN");
        auto label = form()->typedNodeNamed<NodeTextLabel>("ClanTagStatusLabel", "test", true);
        // Compares the red channel alone: 0.46667 (119 of 255) for the available colour, full red
        // for the taken one.
        EXPECT_FLOAT_EQ(label->getColor().x, cases[i].available ? 0.46667f : 1.0f);
    }
}

TEST_F(CreateClanTagCheck, AFailedCheckIsAskedAgainAndAnEditedTagRetypedIsCheckedAgain)
{
    type("TEST");
    tick();
    // A failure ends the check without settling the tag, so the unchanged text is asked about
    // again on the next tick.
    ASSERT_TRUE(queue.fail(0, nullptr, "Error: offline"));
    EXPECT_FALSE(form()->tagCheckInFlight);
    tick();
    ASSERT_EQ(askedTags(), (std::vector<std::string>{"TEST", "TEST"})) << "the failure is repeated";
    // A clan changed at this very moment has an age of zero, so the tag is taken.
    ASSERT_TRUE(queue.succeed(1, json{{"clan", {{"dateModified", serverMs()}}}}));
    EXPECT_EQ(labelText("ClanTagStatusLabel"), "TAG ALREADY TAKEN");

    // Shortened, the answer goes; typed again, the same tag is asked about again.
    type("TES");
    tick();
    EXPECT_FALSE(form()->tagAvailable);
    EXPECT_EQ(labelText("ClanTagStatusLabel"), "");
    type("TEST");
    tick();
    // Two requests came from the failure and its repeat; the third shows that the short text in
    // between made the form forget its answer for TEST.
    EXPECT_EQ(askedTags().size(), 3u);
}

// ---- the form against the loopback game server ----

class CreateClanForm : public zptest::clans::ClanScreensFixture {
protected:
    void SetUp() override
    {
        ClanScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        // An invented word replaces the word lists, so the results don't depend on the real ones
        // and ordinary form text can't trip the filter.
        ZPProfanityFilter::ZPProfanityWordSet = {"zorkle"};
        ZPProfanityFilter::ZPProfanityScanSet = {"zorkle"};
        ZPProfanityFilter::ZPProfanityWhitelistSet = {"zorkleberry"};
        // Default links have no picker or editor behind them. Without this, links installed by one
        // test would still be there for the test that expects the "no link is installed" messages.
        CreateClanScreen::links() = CreateClanLinks();
        // Leaves the manager without a clan, so a clan found there later was put there by the test
        // or by a server answer.
        manager()->clearClanData();
        form()->minCP = 0;
        form()->openness = 0;
    }

    // The player out of the demo clan, on the server and in the record.
    void leaveDemoClan()
    {
        // The membership is cleared in the server's store and then in the local user record, so
        // the two agree. The server refuses to found a clan for a player who is still in one.
        server->logic().withStore([&](zpgameserver::PlayerStore& store) {
            zpgameserver::clan_directory::ensureMembers(store, server->logic().content(), player, 0);
            zpgameserver::clan_directory::setMembership(store, player, {"", 0}, 0);
        });
        user()->clan = "";
    }

    void openForNewClan()
    {
        CreateClanScreen::showForNewClan();
        settle();
        ASSERT_TRUE(shown("CreateClanScreen"));
    }

    // A form that passes every rule: what the pickers of later work would give, typed boxes.
    void fillValidForm()
    {
        // These three are set directly on the form, with no picker and no server check. Callers
        // tap create before running any frames, so the tag check gets no chance to replace
        // tagAvailable. The role boxes are left as they are.
        form()->specialties = {"Trading", "Ranges", "Casual"};
        form()->emblemLayers = {"Backing_Shield_0", "Icon_Owl_0"};
        form()->tagAvailable = true;
        box("ClanNameBox")->setText("Test Clan");
        box("ClanTagBox")->setText("TEST");
        box("BioBox")->setText("We test things properly.");
    }

    void tapCreate()
    {
        // Hands the form the activity itself, with no node and empty data, so no button has to be
        // found or touched.
        form()->handleNodeActivity("createButtonTapped", nullptr, NodeActivityData());
    }

    // The openness picker opened and left without a pick, then the form's back button.
    void openPickerThenGoBack()
    {
        // Hiding the picker gives the form no value. In modify mode just having opened it is
        // enough for back to ask about discarding; in create mode it makes no difference.
        form()->handleNodeActivity("opennessBoxTouched", nullptr, NodeActivityData());
        settle();
        ZPOptionSelectScreen::screen()->hide();
        settle();
        form()->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData());
        settle();
    }
};

TEST_F(CreateClanForm, TheRulesAreCheckedInOrderAndOnlyTheFirstFailureShows)
{
    openForNewClan();
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* text;
    };
    const std::string bio300(300, 'b');
    // Each change breaks a form that is otherwise valid. The first breaks two rules, and the
    // specialty text wins over the tag text, which shows the order. Four spaces fail the
    // two-character name rule, so the name is measured without its outer spaces.
    const std::vector<Case> cases = {
        {"two specialties and a bad tag", [] { form()->specialties[2] = ""; box("ClanTagBox")->setText("AB"); },
         "You must select 3 Specialties for your clan"},
        {"an emblem without layers", [] { form()->emblemLayers.clear(); }, "You must create an emblem for your clan"},
        {"six emblem layers", [] { form()->emblemLayers.assign(6, "Icon_Owl_3"); },
         "You must create an emblem for your clan"},
        {"a tag of three", [] { box("ClanTagBox")->setText("TES"); }, "Your clan tag must be exactly 4 characters long"},
        {"a tag not known to be free", [] { form()->tagAvailable = false; }, "The tag you selected is already in use"},
        {"a one-character name", [] { box("ClanNameBox")->setText("T"); },
         "Your clan name must be at least 2 characters long"},
        {"a name of spaces", [] { box("ClanNameBox")->setText("    "); },
         "Your clan name must be at least 2 characters long"},
        {"a bio of five", [] { box("BioBox")->setText("abcde"); }, "Your clan bio must be at least 6 characters long"},
        // The box keeps 300 bytes; a longer text set past it still meets the rule.
        {"a bio of 301", [&] { box("BioBox")->text = bio300 + "b"; },
         "Your clan bio must be under 300 characters long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores every field the cases touch, so one broken rule doesn't carry over into the
        // next case.
        fillValidForm();
        c.change();
        // Clears the last message. Neighbouring cases share a text, such as the two emblem cases,
        // and a leftover one would pass for a new failure.
        ZPFadingTextPopup::showText("");
        tapCreate();
        EXPECT_EQ(fadingText(), c.text);
        EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0) << "nothing sent";
    }
    EXPECT_TRUE(commandsNamed("CreateClan").empty());

    // A bio of exactly 300 bytes and a two-character name pass.
    fillValidForm();
    // The limits themselves are allowed: 300 bytes pass where 301 fail, and two characters pass
    // where one fails.
    box("BioBox")->setText(bio300);
    box("ClanNameBox")->setText("TC");
    ZPFadingTextPopup::showText("");
    tapCreate();
    EXPECT_EQ(fadingText(), "");
    ASSERT_TRUE(waitForServer());
    // This counts what was sent, not what was accepted; the player has not left the demo clan
    // here.
    EXPECT_EQ(commandsNamed("CreateClan").size(), 1u);
}

TEST_F(CreateClanForm, EveryTextIsCheckedForProfanityInOrderBeforeAnythingIsSent)
{
    openForNewClan();
    // Pairs each box with the words the warning uses for it. The bio comes last, so a bad word
    // there can serve as the later offence for each of the others.
    const std::vector<std::pair<const char*, const char*>> boxes = {
        {"LeaderBox", "leader role"}, {"CoLeaderBox", "co_leader role"}, {"OfficerBox", "officer role"},
        {"MemberBox", "member role"}, {"ClanNameBox", "clan name"},     {"BioBox", "clan bio"}};
    for (const auto& [name, part] : boxes) {
        SCOPED_TRACE(name);
        fillValidForm();
        // fillValidForm() doesn't touch the role boxes, so the bad word of the previous round has
        // to be removed here or it would be reported first.
        for (const char* role : {"LeaderBox", "CoLeaderBox", "OfficerBox", "MemberBox"})
            box(role)->setText("");
        box(name)->setText(std::string(name) == "BioBox" ? "a zorkle of a clan" : "zorkle");
        // A later box with a bad word too: the earlier one is named.
        box("BioBox")->setText(std::string(name) == "BioBox" ? "a zorkle of a clan" : "still a zorkle bio");
        tapCreate();
        ASSERT_FALSE(services.messageBox->shown.empty());
        // The list keeps the boxes of earlier rounds, so the newest is read. The part named
        // differs from round to round, so an old message can't satisfy the check below.
        EXPECT_EQ(services.messageBox->shown.back().title.value_or(""), "PROFANITY DETECTED");
        EXPECT_EQ(services.messageBox->shown.back().message.value_or(""),
                  std::string("Placing offensive content in the ") + part +
                      " can result in a permanent ban. Revise and try it again.");
    }
    fillValidForm();
    box("ClanTagBox")->setText("ZORK");
    // The tag holds four characters and "zorkle" has six, so a shorter bad word is needed to test
    // it.
    ZPProfanityFilter::ZPProfanityWordSet = {"zork"};
    tapCreate();
    EXPECT_EQ(services.messageBox->shown.back().message.value_or(""),
              "Placing offensive content in the clan tag can result in a permanent ban. Revise and try it again.");
    EXPECT_TRUE(commandsNamed("CreateClan").empty());
}

TEST_F(CreateClanForm, AFoundedClanIsThePlayersLedClanAndTheAreaMovesToItsPage)
{
    // The server turns down a founder who still belongs to a clan, so this has to come before the
    // form is sent.
    leaveDemoClan();
    ClanAreaSetup::install();
    ClanEmblemsSetup::install();
    // A plain test screen takes the place of the search page.
    ClanMenuBar::links().searchScreen = [] { return static_cast<ZPScreen*>(TestScreen::screen()); };
    ClanMenuBar::openClanArea(nullptr);
    settle();
    ASSERT_TRUE(shown("ClanMenuBar"));
    // The invites tab's button lays the new-clan form down.
    ClanInviteScreen::screen()->handleNodeActivity("createClanButtonTapped", nullptr, NodeActivityData());
    settle();
    ASSERT_TRUE(shown("CreateClanScreen"));
    EXPECT_FALSE(form()->modifyMode);
    fillValidForm();
    // Outer spaces are cut, so this is sent as "Scout". The three spaces in the member box are cut
    // to nothing and give the default "Member".
    box("OfficerBox")->setText("  Scout  ");
    box("MemberBox")->setText("   ");
    // Index 2 of the minimum CP rows stands for 25000 and index 1 of the openness rows for "By
    // Request"; the command carries the CP value and the openness index.
    form()->minCPPicked(2);
    form()->opennessPicked(1);
    tapCreate();
    ASSERT_TRUE(waitForServer());
    settle();

    const std::vector<json> sent = commandsNamed("CreateClan");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["area"], "global");
    // The form sends the new clan's ID itself, 32 characters long. The checks below follow that
    // same ID into the manager, the user record and the server's store.
    EXPECT_EQ(sent[0]["clanID"].get<std::string>().size(), 32u);
    // The names are ordered by role number, from member at 0 to leader at 3, which is the reverse
    // of the order in which the profanity check reads the boxes.
    EXPECT_EQ(sent[0]["roleNames"], (json{"Member", "Scout", "Co-Leader", "Leader"})) << "empty boxes send defaults";
    EXPECT_EQ(sent[0]["minCP"], 25000);
    EXPECT_EQ(sent[0]["openness"], 1);
    EXPECT_EQ(sent[0]["specialties"], (json{"Trading", "Ranges", "Casual"}));

    ASSERT_NE(manager()->clan, nullptr);
    EXPECT_EQ(manager()->clan->tag, "TEST");
    EXPECT_EQ(manager()->clan->ID, sent[0]["clanID"]);
    EXPECT_EQ(user()->clan, sent[0]["clanID"]);
    EXPECT_EQ(user()->clanRole, 3);
    EXPECT_EQ(ClanMenuBar::screen()->currentTab, 1);
    EXPECT_TRUE(shown("MyClanScreen"));
    EXPECT_FALSE(shown("CreateClanScreen"));
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    // The number tells the failures apart: -1 means the player has no membership, -2 a membership
    // in some other clan, and 3 the leader role expected here.
    int role = -1;
    server->logic().withStore([&](zpgameserver::PlayerStore& store) {
        if (auto membership = zpgameserver::clan_directory::membershipOf(store, player))
            role = membership->clan == sent[0]["clanID"] ? membership->role : -2;
    });
    EXPECT_EQ(role, 3);
}

TEST_F(CreateClanForm, AServerRefusalShowsItsErrorAndKeepsTheForm)
{
    // Still in the demo clan: the server refuses.
    openForNewClan();
    fillValidForm();
    tapCreate();
    ASSERT_TRUE(waitForServer());
    EXPECT_EQ(messageBoxTitles().back(), "ERROR");
    EXPECT_NE(services.messageBox->shown.back().message.value_or("").find("leave your clan"), std::string::npos);
    EXPECT_TRUE(shown("CreateClanScreen"));
    EXPECT_EQ(box("ClanNameBox")->text, "Test Clan");
    // A refusal must release the spinner too, or the form would stay covered.
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    EXPECT_EQ(manager()->clan, nullptr);
}

TEST_F(CreateClanForm, ThePickersSetTheirValuesAndTheSeamsChangeNothing)
{
    openForNewClan();
    struct Pick {
        int index;
        int minCP;
        const char* text;
    };
    // The rows build on each other. There are eight options, so 7 is the last valid index; 8 and
    // -1 come after the pick of 3 and must leave its 50,000 in place.
    for (const Pick& pick : {Pick{0, 0, "None"}, Pick{7, 1000000, "1,000,000"}, Pick{3, 50000, "50,000"},
                             Pick{8, 50000, "50,000"}, Pick{-1, 50000, "50,000"}}) {
        form()->minCPPicked(pick.index);
        EXPECT_EQ(form()->minCP, pick.minCP) << pick.index;
        EXPECT_EQ(labelText("MinCPBoxText"), pick.text) << pick.index;
    }
    // The same rule with three rows: index 3 is out of range and keeps "Closed", then 1 moves on
    // to "By Request".
    for (const auto& [index, openness, text] :
         std::vector<std::tuple<int, int, const char*>>{{2, 2, "Closed"}, {3, 2, "Closed"}, {1, 1, "By Request"}}) {
        form()->opennessPicked(index);
        EXPECT_EQ(form()->openness, openness) << index;
        EXPECT_EQ(labelText("OpennessBoxText"), text) << index;
    }
    form()->handleNodeActivity("minCPBoxTouched", nullptr, NodeActivityData());
    settle();
    EXPECT_TRUE(shown("ZPOptionSelectScreen"));
    EXPECT_EQ(ZPOptionSelectScreen::screen()->options.size(), 8u);

    // With no link installed a tap leaves just a log line, so standard output is captured around
    // the two taps.
    testing::internal::CaptureStdout();
    form()->handleNodeActivity("sepcialty2Touched", nullptr, NodeActivityData());
    form()->handleNodeActivity("emblemButtonTapped", nullptr, NodeActivityData());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("CreateClanScreen: no link is installed for the specialty picker; nothing changes."),
              std::string::npos);
    EXPECT_NE(log.find("CreateClanScreen: no link is installed for the emblem editor; nothing changes."),
              std::string::npos);
    EXPECT_EQ(form()->specialties[1], "");
    EXPECT_TRUE(form()->emblemLayers.empty());
    // The clan area's set-up links the emblem button to the game's emblem editor.
    ClanAreaSetup::install();
    ClanEmblemsSetup::install();
    form()->handleNodeActivity("emblemButtonTapped", nullptr, NodeActivityData());
    settle();
    EXPECT_TRUE(shown("EmblemEditorScreen"));
    EmblemEditorScreen::screen()->hide();
    settle();

    // A filled picker slot: the chosen key shows with its name; back ("") keeps the slot. The
    // specialty rows come from the server's tables.
    bool synced = false;
    // Both callbacks set the flag, so a failed sync ends the wait at once instead of running into
    // the 20 second limit.
    ZPServerCommand::syncAllTableTimesWithSuccess([&](const json&) { synced = true; },
                                                  [&](const json&, const std::string&) { synced = true; });
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return synced; }, std::chrono::milliseconds(20000)));
    ASSERT_TRUE(waitForServer());
    std::set<std::string> offered;
    // Stands in for the specialty picker: it notes which keys it was told are already chosen, then
    // answers twice on the spot, first with a key and then with the empty text of a back tap.
    CreateClanScreen::links().selectSpecialty = [&](std::set<std::string> chosen, std::function<void(std::string)> picked) {
        offered = chosen;
        picked("Ranges");
        picked("");
    };
    form()->specialties[0] = "Trading";
    form()->handleNodeActivity("sepcialty2Touched", nullptr, NodeActivityData());
    // Empty slots are left out of the set, so with one slot filled the picker is given one key.
    EXPECT_EQ(offered, (std::set<std::string>{"Trading"}));
    EXPECT_EQ(form()->specialties[1], "Ranges");
    auto label = form()->typedNodeNamed<NodeTextMultiLine>("Specialty2Label", "test", true);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->getRenderEnabled());
}

TEST_F(CreateClanForm, ModifyModeLoadsTheClanSendsModifyClanAndAsksBeforeDiscarding)
{
    // The clan is incomplete on purpose: two specialties out of three and two role names out of
    // four, so loading has gaps to deal with.
    json clan = json::parse(R"({"ID": "nowl-0001", "name": "Night Owls", "tag": "NOWL", "bio": "Late shifts, steady aim.",
        "specialties": ["Trading", "Ranges"], "minCP": 0, "openness": 0, "roleNames": ["Recruit", "Officer"],
        "emblem": ["Backing_Shield_2", "Icon_Owl_3"]})");
    manager()->setClan(clan);
    // The manager's clan is local data. The server goes by its own store, so the player is given
    // the leader role there before the change is sent.
    setServerRole(player, 3);
    // Loading fills the slots for which the clan has a specialty and leaves the third alone, so
    // "Casual" survives. It also completes the three specialties that saving requires.
    form()->specialties = {"", "", "Casual"};
    // The clan page's edit button.
    ClanAreaSetup::install();
    ClanEmblemsSetup::install();
    MyClanScreen::screen()->handleNodeActivity("editButtonTapped", nullptr, NodeActivityData());
    settle();
    ASSERT_TRUE(shown("CreateClanScreen"));
    auto button = form()->typedNodeNamed<NodeButton>("CreateButton", "test", true);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getText(), "SAVE CHANGES");
    EXPECT_TRUE(box("ClanNameBox")->getDisabled());
    EXPECT_TRUE(box("ClanTagBox")->getDisabled());
    EXPECT_EQ(box("MemberBox")->text, "Recruit");
    EXPECT_EQ(box("LeaderBox")->text, "Leader") << "a missing role name reads as the default";
    EXPECT_EQ(labelText("MinCPBoxText"), "0") << "a loaded 0 is a number, not None";
    EXPECT_TRUE(form()->tagAvailable) << "the clan's own tag";
    // 30 frames are 0.5 s, longer than the 0.35 s check interval, so a tag check would have gone
    // out by now if the form wanted one.
    frames(30);
    ASSERT_TRUE(waitForServer());
    EXPECT_TRUE(commandsNamed("GetClan").empty()) << "the own tag is not asked about";
    EXPECT_EQ(form()->specialties, (std::array<std::string, 3>{"Trading", "Ranges", "Casual"}));

    box("BioBox")->setText("Night shifts, steady aim.");
    tapCreate();
    ASSERT_TRUE(waitForServer());
    settle();
    const std::vector<json> sent = commandsNamed("ModifyClan");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["bio"], "Night shifts, steady aim.");
    // The name box is locked in this mode, and the command leaves out both the name and the clan's
    // ID.
    EXPECT_FALSE(sent[0].contains("name"));
    EXPECT_FALSE(sent[0].contains("clanID"));
    EXPECT_FALSE(shown("CreateClanScreen")) << "saved, the form leaves";

    // Back after a picker: the discard question; "CANCEL" stays, "DISCARD" leaves.
    CreateClanScreen::showForModify();
    settle();
    openPickerThenGoBack();
    EXPECT_EQ(popupTitle(), "DISCARD CHANGES");
    // Button 0 is "CANCEL" and button 1 is "DISCARD".
    pressPopupButton(0);
    settle();
    EXPECT_TRUE(shown("CreateClanScreen"));
    // The picker is not opened again, yet the question returns: cancelling does not clear the
    // form's note of unsaved changes.
    form()->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData());
    settle();
    pressPopupButton(1);
    settle();
    EXPECT_FALSE(shown("CreateClanScreen"));

    // In create mode back leaves at once, picker or not; the new form sends what it shows.
    form()->minCPPicked(4);
    openForNewClan();
    EXPECT_EQ(form()->minCP, 0);
    EXPECT_EQ(labelText("MinCPBoxText"), "None");
    EXPECT_EQ(form()->openness, 0);
    EXPECT_EQ(form()->lastCheckedTag, "");
    openPickerThenGoBack();
    EXPECT_FALSE(shown("CreateClanScreen"));
    EXPECT_FALSE(shown("ZPEasyPopupScreen"));
}

}  // namespace create_clan_screen_test
