// The team picker and the judging-slot card over their bundled layouts, against the loopback
// game server ("JoinTeam") and the real object store.

#include "ContestHubKit.h"

#include "../Crates/LoggedLines.h"
#include "Product/ZPProductUserManager.h"
#include "Contests/ChooseTeamScreen.h"
#include "Contests/CrateSlotJudgingScreen.h"
#include "Contests/KaloTeamStats.h"
#include "Crates/KaloEarnedCrateDataParser.h"
#include "Items/NodePreview.h"
#include "Widgets/NodeTextLabel.h"

namespace choose_team_test {

using namespace contest_hub_kit;

class ChooseTeamScreenTest : public ContestHubScene {
protected:
    // The server's new players have no team, and its figures of this month are those the
    // joining test puts in the store (3, 8, 5), so the server hides the team the picker hides.
    void addServerContent(const std::string& folder) override
    {
        // The template is edited as parsed JSON and written back to the same path, so the rest of
        // the bundled content stays as it was.
        json contests = json::parse(zptest::readFile(folder + "/contests.json"));
        contests["newUserData"].erase("teamPicked");
        const std::string month = std::to_string(currentUTCMonth());
        int team = 0;
        // The counter rises inside the key, so "3" goes to Team1Joined, "8" to Team2Joined and "5"
        // to Team3Joined, each followed by the current UTC month. Only rows already in the table
        // are changed; a key without a row is not added.
        for (const char* joins : {"3", "8", "5"}) {
            const std::string key = "Team" + std::to_string(++team) + "Joined" + month;
            for (json& row : contests["tables"]["KaloTeamStats"])
                if (row["key"] == key)
                    row["value"] = joins;
        }
        zptest::writeFile(folder + "/contests.json", contests.dump(1));
    }
    static ZPProductUserManager* user() { return ZPProductUserManager::sharedManager(); }
    // Writes the client's own copy of the three monthly counts, under the same key form the server
    // content uses. The counts are stored as text, so later checks compare with "5" and not 5.
    static void putJoins(int team1, int team2, int team3)
    {
        const std::string month = std::to_string(currentUTCMonth());
        int team = 0;
        for (const int joins : {team1, team2, team3})
            put("KaloTeamStats", {{"key", "Team" + std::to_string(++team) + "Joined" + month}, {"value", std::to_string(joins)}});
    }
    // A node that is absent, or is not a text label, gives "<missing>", so a layout error fails as
    // a readable text mismatch instead of a null dereference.
    static std::string labelText(ZPScreen* screen, const std::string& node)
    {
        const auto label = std::dynamic_pointer_cast<NodeTextLabel>(screen->nodeNamed(node, false, nullptr));
        return label ? label->getText() : "<missing>";
    }
    // Shows the picker for a player without a team; the calls of its completion land in heard.
    ChooseTeamScreen* openPicker(std::vector<bool>& heard)
    {
        // Both fields are reset before the call because either can keep the picker from asking,
        // and a join made earlier in the same test leaves teamPicked true. The completion keeps a
        // reference to heard, so the caller's vector must outlive the picker's use of it.
        user()->discordID = "";
        user()->teamPicked = false;
        ChooseTeamScreen::showIfNeeded([&heard](bool joined) { heard.push_back(joined); });
        settle();
        return ChooseTeamScreen::screen();
    }
};

// The picker asks only when no team is picked and the identifier is short. The limit lies between
// four and five characters: "abcd" is asked, "abcde" is not, and a picked team rules out "abcd" as
// well.
TEST_F(ChooseTeamScreenTest, APlayerWithATeamOrALongChatIdentifierIsNotAsked)
{
    struct Case {
        const char* discordID;
        bool teamPicked;
        bool asked;
    };
    const Case cases[] = {
        {"abcd", false, true}, {"abcde", false, false}, {"", true, false}, {"abcd", true, false}, {"", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.discordID) + (c.teamPicked ? " picked" : " not picked"));
        user()->discordID = c.discordID;
        user()->teamPicked = c.teamPicked;
        std::vector<bool> heard;
        ChooseTeamScreen::showIfNeeded([&heard](bool joined) { heard.push_back(joined); });
        settle();
        EXPECT_EQ(shown("ChooseTeamScreen"), c.asked);
        // A player who is not asked counts as joined, so the completion hears true without any
        // tap. For one who is asked it must stay silent until a choice is made.
        EXPECT_EQ(heard, c.asked ? std::vector<bool>{} : std::vector<bool>{true});
        // Hiding and running two frames takes the picker down before the next case, so its shown
        // check cannot pass on what this case left up.
        ChooseTeamScreen::screen()->hide();
        frames(2);
    }
}

// The picker drops the team with the highest count and fills its two slots with the others in list
// order. On a tie the later team is dropped: 4,4,2 leaves indices 0 and 2, and 7,7,7 leaves 0 and
// 1.
TEST_F(ChooseTeamScreenTest, TheMostJoinedTeamThisMonthIsNeverOffered)
{
    struct Case {
        int joins[3];
        std::array<int, 2> offered;  // list indices of slots 1 and 2
    };
    const Case cases[] = {
        {{3, 8, 5}, {0, 2}}, {{4, 4, 2}, {0, 2}}, {{7, 7, 7}, {0, 1}}, {{9, 1, 1}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.joins[0]) + "," + std::to_string(c.joins[1]) + "," + std::to_string(c.joins[2]));
        putJoins(c.joins[0], c.joins[1], c.joins[2]);
        std::vector<bool> heard;
        ChooseTeamScreen* picker = openPicker(heard);
        ASSERT_TRUE(shown("ChooseTeamScreen"));
        EXPECT_EQ(picker->slotTeams, c.offered);
        for (std::size_t slot = 0; slot < 2; ++slot) {
            // Slots count from 0 in slotTeams but from 1 in the layout's node names, so slot 0 is
            // checked against Team1Name and Team1Patch, whichever team it holds.
            const std::string number = std::to_string(slot + 1);
            const auto team = static_cast<std::size_t>(c.offered[slot]);
            EXPECT_EQ(labelText(picker, "Team" + number + "Name"), KaloTeamConstants::kTeamNames[team]);
            EXPECT_EQ(picker->nodeNamed("Team" + number + "Patch", false, nullptr)->getSprite(),
                      KaloTeamConstants::kTeamPatchSprites[team]);
        }
        picker->hide();
        frames(2);
    }
    EXPECT_FALSE(activity(ChooseTeamScreen::screen(), "backButtonTapped"));
}

TEST_F(ChooseTeamScreenTest, JoiningSendsTheSlotsTeamOnceAndASecondJoinIsRefused)
{
    // With 3, 8, 5 the second team is hidden, so slot 2 holds list index 2. The request carries
    // the team number counted from 1, which is why tapping slot 2 must send 3 and not 2.
    putJoins(3, 8, 5);
    std::vector<bool> heard;
    ChooseTeamScreen* picker = openPicker(heard);
    bool shownWhenHeard = false;
    // This replaces the completion that openPicker installed, so one join adds one entry to heard.
    // It also records whether the picker was still active at that moment, which cannot be read
    // once everything has settled.
    picker->completion = [&](bool joined) {
        heard.push_back(joined);
        shownWhenHeard = picker->isScreenActive();
    };
    ASSERT_TRUE(activity(picker, "tappedTeam2"));
    // The spinner has to be counted before waitUntilIdle, since the finished request takes it down
    // again.
    EXPECT_EQ(spinnerCount(), 1);
    ASSERT_TRUE(waitUntilIdle());
    settle();
    ASSERT_EQ(sent("JoinTeam").size(), 1u);
    EXPECT_EQ(sent("JoinTeam")[0]["team"], 3);
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_TRUE(shownWhenHeard) << "the completion runs before the picker starts hiding";
    EXPECT_FALSE(shown("ChooseTeamScreen"));
    EXPECT_EQ(spinnerCount(), 0);
    // The server's record: the team, picked, and the month's join one more than the content's.
    EXPECT_EQ(user()->team, 3);
    EXPECT_TRUE(user()->teamPicked);
    // putJoins left "5" in this row, so a different value shows that the server's answer has
    // updated the client's store.
    const ZPRow joined = row("KaloTeamStats", "Team3Joined" + std::to_string(currentUTCMonth()));
    ASSERT_TRUE(joined.exists);
    EXPECT_NE(joined["value"], "5");

    // A second join is refused: the alert comes before the completion hears false.
    std::vector<bool> again;
    // openPicker clears the local teamPicked, which lets the picker appear again although
    // user()->team is still 3 from the first join.
    picker = openPicker(again);
    // Alerts are counted from here, so the checks below see only what the second join adds. The
    // count taken inside the completion proves the order: it must already be one higher when false
    // is heard.
    const std::size_t before = services.messageBox->shown.size();
    std::size_t alertsWhenHeard = 0;
    picker->completion = [&](bool joinedAgain) {
        again.push_back(joinedAgain);
        alertsWhenHeard = services.messageBox->shown.size();
    };
    ASSERT_TRUE(activity(picker, "tappedTeam1"));
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_EQ(again, std::vector<bool>{false});
    EXPECT_EQ(alertsWhenHeard, before + 1);
    ASSERT_EQ(services.messageBox->shown.size(), before + 1);
    EXPECT_EQ(services.messageBox->shown.back().title.value_or(""), "Error");
    EXPECT_EQ(services.messageBox->shown.back().message.value_or(""), "Error: You are already in a team");
    EXPECT_FALSE(shown("ChooseTeamScreen"));
    EXPECT_EQ(spinnerCount(), 0);
}

// Entry and crate slot are tied together by the contest's start date alone: putEntry stores it as
// contestStartDate, and judgingSlot puts it at the end of the contest name. A test must give both
// the same date for the card to find its entry.
class CrateSlotJudgingScreenTest : public ContestHubScene {
protected:
    static void putEntry(const std::string& startDate, const std::string& name, const std::string& design)
    {
        // The key comes from the date only, so the two dated entries get separate keys, while the
        // loop over unreadable designs reuses one key for its three designs.
        put("KaloEntries", {{"key", "E" + startDate}, {"contestStartDate", startDate}, {"designName", name}, {"design", design}});
    }
    static std::shared_ptr<KaloEarnedCrateDataParser> judgingSlot(const std::string& startDate)
    {
        // The date is spliced between two raw strings: "1700000100" gives the contest
        // "Test-1700000100".
        return std::make_shared<KaloEarnedCrateDataParser>(
            json::parse(R"([{"status": "Judging", "contest": "Test-)" + startDate + R"(", "type": "DailyCrate"}])"), 0);
    }
    CrateSlotJudgingScreen* open(const std::string& startDate)
    {
        CrateSlotJudgingScreen::showScreenForCrateData(judgingSlot(startDate));
        settle();
        return CrateSlotJudgingScreen::screen();
    }
    // The preview is looked up beneath its mount and not by screen-wide name. Null means there is
    // no mount, no matching descendant, or one that is not a NodePreview.
    static std::shared_ptr<NodePreview> preview(CrateSlotJudgingScreen* screen)
    {
        const auto mount = screen->nodeNamed("PreviewMount", false, nullptr);
        return mount ? std::dynamic_pointer_cast<NodePreview>(mount->getFirstDescendantMatching("", "", "", "CrateGunPreview", "", ""))
                     : nullptr;
    }
    static std::string gunName(CrateSlotJudgingScreen* screen)
    {
        const auto label = std::dynamic_pointer_cast<NodeTextLabel>(screen->nodeNamed("GunNameText", false, nullptr));
        return label ? label->getText() : "<missing>";
    }
};

// Two slots are opened in turn on the same screen, so a name, item or image tag kept from the
// first would show up in the second pass.
TEST_F(CrateSlotJudgingScreenTest, EachSlotShowsItsOwnEntryAndBackRevealsTheScreenBelow)
{
    putEntry("1700000100", "Night Shade", R"({"T": "KaloGun", "K": "DemoPistol", "N": "Night Shade", "M": []})");
    putEntry("1700000200", "Sun Burst", R"({"T": "KaloGun", "K": "DemoPistol", "N": "Sun Burst", "M": []})");
    for (const auto& [date, name] : {std::pair<const char*, const char*>{"1700000100", "Night Shade"},
                                     {"1700000200", "Sun Burst"}}) {
        SCOPED_TRACE(date);
        CrateSlotJudgingScreen* screen = open(date);
        ASSERT_TRUE(shown("CrateSlotJudgingScreen"));
        EXPECT_EQ(gunName(screen), name);
        const std::shared_ptr<NodePreview> made = preview(screen);
        ASSERT_TRUE(made);
        // Each contest's entry keeps its own image.
        EXPECT_EQ(made->getTag(), std::string("CratePreviewTag-") + date);
        EXPECT_EQ(made->getPreviewType(), "StoreCard");
        EXPECT_EQ(made->getItem()->itemName, name);
        EXPECT_FALSE(activity(screen, "openButtonTapped"));
        EXPECT_TRUE(activity(screen, "backButtonTapped"));
        // The transition is read before settle, while the hide started by the back button is still
        // the latest one.
        EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp);
        settle();
        EXPECT_FALSE(shown("CrateSlotJudgingScreen"));
    }
}

TEST_F(CrateSlotJudgingScreenTest, ADesignThatDoesNotReadAlertsAndShowsTheNameWithoutAPreview)
{
    for (const char* design : {"", R"({"T": "KaloGun", "K": "Demo)", "not a design"}) {
        SCOPED_TRACE(design);
        putEntry("1700000300", "Broken", design);
        std::vector<std::string> lines;
        // The pointer is declared outside the lambda because the screen must open while the log is
        // being captured, yet is still needed for the checks afterwards.
        CrateSlotJudgingScreen* screen = nullptr;
        lines = zptest::rewards::loggedLines([&] { screen = open("1700000300"); });
        ASSERT_TRUE(shown("CrateSlotJudgingScreen"));
        // The search compares whole lines, so the message must match exactly and not merely appear
        // inside a longer line.
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "CrateSlotJudgingScreen setUpGunPreview: Invalid design string in entry."),
                  lines.end());
        // The name can still be shown because it comes from the entry's designName, not from the
        // design that failed to read.
        EXPECT_EQ(gunName(screen), "Broken");
        EXPECT_FALSE(preview(screen));
        screen->hide();
        frames(2);
    }
}

}  // namespace choose_team_test
