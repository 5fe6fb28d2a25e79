/*
 * Checks how a magazine hands out, counts and refills its rounds. buildMagazine puts one into a
 * small gun with recording actions, and the tests then drive it by direct calls, by notify
 * messages and by touch activities passed straight to it. Effects are read from the round counts
 * per section, the current section, the action journal and the messages that reach the screen. The
 * frame takes part as well, because it keeps its own reloading state beside the magazine's.
 */
#include "GunTestKit.h"

#include <algorithm>

#include "GunParts/NodeShell.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTouch.h"

using namespace zptest::guns;

// The gun, frame, magazine, screen and controller come from GunTest; this class adds the layout
// and the shell that shows a loaded magazine.
class MagazineTest : public GunTest {
public:
    // A magazine in a gun, with a full-magazine shell child like the one "EmitFullMagShell" adds.
    void buildMagazine(const std::string& layout, bool withShell = true)
    {
        // The actions are stored before the gun is built. They merely record that they ran, so a
        // reload has no effect of its own and the tests must send its completion themselves.
        storeActions(R"({"ReloadWeapon": {"ActionType": "Record", "Duration": 5, "TargetNode": "@Gun"},
                         "EmitReloadShell": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"},
                         "ReloadCompleted": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"}})");
        buildGun(R"({"FiringModes": ["SingleShot"]})", layout);
        if (withShell) {
            auto shell = make("Shell", R"({"Tags": ["FullMagShell"]})", "MagShell", magazine);
            shell->addTag("FullMagShell");
            // The shell is attached after the gun exists, because it needs the magazine as its
            // parent.
            controller->addNodeAndInitializeTree(shell, *magazine);
        }
    }

    std::vector<int> rounds() const
    {
        std::vector<int> out;
        for (int i = 0; i < magazine->getNumSections(); ++i)
            out.push_back(magazine->getRoundsInSection(i));
        return out;
    }

    // Hands the move directly to the magazine, bypassing the touch controller, so no TouchDown is
    // needed first.
    void drag(float dy)
    {
        TouchInformation touch;
        touch.touchState = TouchInformation::TouchMove;
        touch.delta = zcore::Vec2(0.0f, dy);
        magazine->handleNodeActivity("MagazineTouch", magazine->getTouchNode(), NodeActivityData::ofTouch(touch));
    }
};

TEST_F(MagazineTest, RoundsComeFromOneSectionAtATimeAndWrap)
{
    buildMagazine(R"({"NumSections": 2, "NumRoundsPerSection": 3})");
    ASSERT_NE(magazine->getFullMagShell(), nullptr);
    EXPECT_TRUE(magazine->getFullMagShell()->getRenderEnabled());
    EXPECT_EQ(rounds(), (std::vector<int>{3, 3}));
    // Section 0 gives its three rounds and the fourth comes from section 1: [3, 3] becomes [0, 2].
    // Two more empty section 1, and the current section wraps from 1 back to 0.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(magazine->useRound());
    EXPECT_EQ(rounds(), (std::vector<int>{0, 2}));
    EXPECT_EQ(magazine->getCurrentSection(), 1);
    EXPECT_TRUE(magazine->useRound());
    EXPECT_TRUE(magazine->useRound());
    EXPECT_EQ(rounds(), (std::vector<int>{0, 0}));
    EXPECT_EQ(magazine->getCurrentSection(), 0);
    EXPECT_TRUE(magazine->isEmpty());
    EXPECT_FALSE(magazine->getFullMagShell()->getRenderEnabled());
    EXPECT_EQ(magazine->toString(), "{ CurrentSection = 0, Section0 = 0, Section1 = 0 }");
    EXPECT_FALSE(magazine->useRound());
}

TEST_F(MagazineTest, AShellThatMustStayVisibleStaysVisible)
{
    buildMagazine(R"({"NumRoundsPerSection": 1, "FullMagShellAlwaysVisible": true})");
    magazine->useRound();
    EXPECT_TRUE(magazine->isEmpty());
    EXPECT_TRUE(magazine->getFullMagShell()->getRenderEnabled());
}

TEST_F(MagazineTest, UnlimitedAmmunitionNeverRunsOutButCountsTruly)
{
    // The setting is made before the gun is built, so that it already holds while the magazine is
    // set up.
    setSetting("UnlimitedAmmo", true);
    buildMagazine(R"({"NumSections": 2, "NumRoundsPerSection": 3})");
    magazine->useRound();
    EXPECT_TRUE(magazine->useRound());
    EXPECT_EQ(rounds(), (std::vector<int>{3, 3}));
    EXPECT_FALSE(magazine->isEmpty());
    EXPECT_TRUE(magazine->isFull());
    // Section 7 does not exist in this layout, yet with unlimited rounds it is not reported empty.
    EXPECT_FALSE(magazine->isSectionEmpty(7));
    EXPECT_EQ(magazine->getRoundCount(), 6);
    EXPECT_FALSE(frame->canReload());
    // No "MagazinePresent" and no "ShellPresent" are announced.
    EXPECT_EQ(screen->crossMessages(), std::vector<std::string>{"FiringModeChange"});
}

TEST_F(MagazineTest, VolleyTakesOneRoundFromEachLoadedSection)
{
    buildMagazine(R"({"NumSections": 3, "NumRoundsPerSection": 2})", false);
    magazine->notify("SetMagazineChamber1", *magazine);
    magazine->useRound();
    magazine->useRound();  // [2, 0, 2], then section 2 gives one
    magazine->useRound();
    ASSERT_EQ(rounds(), (std::vector<int>{2, 0, 1}));
    // The volley skips empty sections and succeeds if at least one gave a round: [2, 0, 1] becomes
    // [1, 0, 0], then [0, 0, 0], and the third call finds nothing to take.
    EXPECT_TRUE(magazine->useRoundFromEachSection());
    EXPECT_EQ(rounds(), (std::vector<int>{1, 0, 0}));
    EXPECT_TRUE(magazine->useRoundFromEachSection());
    EXPECT_FALSE(magazine->useRoundFromEachSection());
}

TEST_F(MagazineTest, ChamberMessagesSetTheSectionOnlyWhenItExists)
{
    buildMagazine(R"({"NumSections": 4, "NumRoundsPerSection": 2})", false);
    // Drops what building the gun announced, so the single entry counted below belongs to the
    // chamber message.
    screen->activities.clear();
    magazine->notify("SetMagazineChamber3", *magazine);
    EXPECT_EQ(magazine->getCurrentSection(), 3);
    ASSERT_EQ(screen->activities.size(), 1u);
    EXPECT_EQ(screen->activities[0].data, json::parse(R"({"Message": "SetSection3", "Nodes": ["#SpentShell"]})"));
    // With four sections the valid numbers are 0 to 3. One past the end, a negative, a letter and
    // a missing number must leave the section alone and announce nothing.
    for (const char* key : {"SetMagazineChamber4", "SetMagazineChamber-1", "SetMagazineChamberX", "SetMagazineChamber"}) {
        SCOPED_TRACE(key);
        magazine->notify(key, *magazine);
        EXPECT_EQ(magazine->getCurrentSection(), 3);
    }
    EXPECT_EQ(screen->activities.size(), 1u);
    magazine->useRound();
    magazine->useRound();
    EXPECT_EQ(magazine->getCurrentSection(), 0);
}

// The message acts on the current section: section 1 goes from 2 back to 3 rounds, and the step
// onward wraps to section 0.
TEST_F(MagazineTest, ReloadSectionRefillsAndMovesOn)
{
    buildMagazine(R"({"NumSections": 2, "NumRoundsPerSection": 3})", false);
    magazine->notify("SetMagazineChamber1", *magazine);
    magazine->useRound();
    magazine->notify("ReloadSection", *magazine);
    EXPECT_EQ(rounds(), (std::vector<int>{3, 3}));
    EXPECT_EQ(magazine->getCurrentSection(), 0);
}

TEST_F(MagazineTest, LayoutsWithoutSectionsOrWithUnknownTypesAreRefused)
{
    buildMagazine(R"({"NumSections": 0, "NumRoundsPerSection": 3, "MagazineType": "standard"})", false);
    // A layout asking for no sections still gets one, so there is a section for the current index
    // to point at.
    EXPECT_EQ(magazine->getNumSections(), 1);
    EXPECT_EQ(magazine->getMagazineType(), NodeMagazine::MagazineType::Standard);
    // Moves to another type first, so that the final Standard cannot be just the value left from
    // building.
    magazine->setMagazineType("IndividualShell");
    magazine->setMagazineType("");
    EXPECT_EQ(magazine->getMagazineType(), NodeMagazine::MagazineType::Standard);
}

TEST_F(MagazineTest, DraggingTheMagazineOutReloadsOnceUntilCompleted)
{
    buildMagazine(R"({"NumRoundsPerSection": 3})", false);
    ASSERT_NE(magazine->getTouchNode(), nullptr);
    EXPECT_EQ(magazine->getTouchNode()->getName(), "Mag_Touch");
    magazine->useRound();
    // Neither the short pull of -30 nor the push back of 30 starts a reload; the pull of -50 does.
    drag(-30.0f);
    drag(30.0f);
    EXPECT_FALSE(frame->isReloading());
    drag(-50.0f);
    EXPECT_TRUE(frame->isReloading());
    EXPECT_TRUE(magazine->isReloading());
    zptest::actionJournal().clear();
    // A longer pull during a running reload must not start ReloadWeapon again; the journal was
    // emptied just before, so it has to stay empty.
    drag(-100.0f);
    EXPECT_TRUE(zptest::journalOf("ReloadWeapon").empty());
    // Magazine and frame are told separately, since each clears its own reloading flag.
    magazine->notify("ReloadCompleted", *magazine);
    frame->notify("ReloadCompleted", *magazine);
    EXPECT_EQ(magazine->getRoundCount(), 3);
    EXPECT_FALSE(magazine->isReloading());
    EXPECT_FALSE(frame->isReloading());
}

TEST_F(MagazineTest, IndividualShellsReloadOnlyTheMissingRounds)
{
    buildMagazine(R"({"NumRoundsPerSection": 8, "MagazineType": "IndividualShell"})", false);
    for (int i = 0; i < 3; ++i)
        magazine->useRound();
    // Three of eight rounds are gone, so three messages emit one shell each. The fourth finds no
    // round missing and starts ReloadCompleted instead of another shell.
    for (int i = 0; i < 3; ++i)
        magazine->notify("ReloadShells", *magazine);
    const auto starts = [](const std::string& name) {
        const auto& lines = zptest::actionJournal();
        return std::count(lines.begin(), lines.end(), name + " start");
    };
    EXPECT_EQ(starts("EmitReloadShell"), 3);
    EXPECT_EQ(starts("ReloadCompleted"), 0);
    magazine->notify("ReloadShells", *magazine);
    EXPECT_EQ(starts("EmitReloadShell"), 3);
    EXPECT_EQ(starts("ReloadCompleted"), 1);
}
