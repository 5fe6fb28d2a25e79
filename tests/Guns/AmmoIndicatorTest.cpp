/*
 * Drives an ammunition indicator through notices and checks which icons it asks for, moves, marks
 * and removes. IconAction takes the place of the layout's stored actions: it adds a tagged icon or
 * writes a line to a log, which the tests read back with logOf. Icon arrivals can be held in a
 * queue, so that notices can come in before the icons do. The log and the queue are function
 * statics shared by the tests, so SetUp has to clear them before build makes a gun and announces
 * its magazine and then its shell.
 */
#include "GunTestKit.h"

#include <deque>

#include "Actions/ZPActionFactory.h"
#include "GunParts/NodeAmmoIndicator.h"
#include "GunParts/NodeShell.h"
#include "Rendering/ZPOpenGLTransformation.h"

using namespace zptest::guns;

namespace ammo_indicator_test_detail {
// What the indicator's layout actions did, as "<action> <icon>" plus the offset or sprite.
std::vector<std::string>& iconLog()
{
    static std::vector<std::string> lines;
    return lines;
}

// Icons whose arrival the test holds back (when holding).
struct HeldIcons {
    bool holding = false;
    // Requests in the order they were made; a test runs an entry and then removes it.
    std::deque<std::function<void()>> arrivals;
    // Counted when an icon arrives, not when it is asked for, so held icons are numbered in the
    // order they are let in.
    int made = 0;
};
HeldIcons& held()
{
    static HeldIcons icons;
    return icons;
}

// Stands for the layout's icon actions: "EmitShell" adds an icon node tagged as the indicator's
// under the calling node; "OffsetShell" moves its node along x; the rest only log.
class IconAction : public ZPAction {
public:
    using ZPAction::ZPAction;
    std::string getType() const override { return "IconAction"; }
    std::shared_ptr<ZPAction> willStart() override
    {
        // The base class may hand back another action than this one. In that case this one does
        // nothing itself and passes that result on.
        std::shared_ptr<ZPAction> started = ZPAction::willStart();
        if (started.get() != this)
            return started;
        std::shared_ptr<NodeBase> node = getCallingNode().lock();
        const json data = getSourceInformation();
        const std::string name = getActionName();
        if (!node)
            return started;
        if (name == "EmitShell") {
            const std::string cluster = data.value("ClusterID", std::string());
            // Held weakly, because a queued arrival can outlive the indicator; a shared pointer
            // here would keep the node alive and arrive would add an icon to it.
            std::weak_ptr<NodeBase> parent = node;
            auto arrive = [parent, cluster] {
                std::shared_ptr<NodeBase> indicator = parent.lock();
                if (!indicator)
                    return;
                auto icon = ZPNodeFactory::create<NodeBase>(json::object(), "Icon" + std::to_string(++held().made),
                                                            indicator->getBaseResourceSpecification(), "", "", indicator);
                // Tagged before it joins the tree, so that the tag is already there when the
                // indicator handles its new child.
                icon->addTag("AmmoIndicatorShell");
                iconLog().push_back("EmitShell " + icon->getName() + " " + cluster);
                indicator->getController().lock()->addNodeAndInitializeTree(icon, *indicator);
            };
            // The arrival is either queued for the test or run at once, inside the indicator's own
            // call that started the action.
            if (held().holding)
                held().arrivals.push_back(arrive);
            else
                arrive();
            return started;
        }
        std::string line = name + " " + node->getName();
        if (name == "OffsetShell") {
            const float x = data["Offset"]["X"].get<float>();
            // Offsets add to the present position, so an icon at 44 needs -44 to get back to 0.
            // The move is real, not just logged, because a test reads the position afterwards.
            node->getTransformation().position.x += x;
            // Rounded to a whole number so that the log lines can be compared as text, for example
            // "OffsetShell Icon3 10".
            line += " " + std::to_string(static_cast<int>(std::lround(x)));
        } else if (name == "SetSpentShell") {
            line += " " + data.value("Sprite", std::string());
        }
        iconLog().push_back(line);
        return started;
    }
};

// Returns what follows the action's name, in log order: "OffsetShell Icon3 10" gives "Icon3 10".
// The space in the search text keeps a longer action name with the same beginning from matching.
std::vector<std::string> logOf(const std::string& action)
{
    std::vector<std::string> found;
    for (const std::string& line : iconLog())
        if (line.rfind(action + " ", 0) == 0)
            found.push_back(line.substr(action.size() + 1));
    return found;
}
} // namespace ammo_indicator_test_detail

using namespace ammo_indicator_test_detail;

class AmmoIndicatorTest : public GunTest {
public:
    // Also called by hand in tests that loop over cases, after TearDown, so it has to leave
    // nothing of the case before.
    void SetUp() override
    {
        GunTest::SetUp();
        ZPActionFactory::registerActionType(
            "IconAction", [](const json& data, std::weak_ptr<NodeBase> caller, std::vector<std::string> ids,
                             std::string base, float percent) {
                return std::make_shared<IconAction>(data, std::move(caller), std::move(ids), std::move(base), percent);
            });
        iconLog().clear();
        // Starts the icon count at 0 again, which makes the first icon of every build Icon1.
        held() = HeldIcons();
        // Every duration is 0, so effects are there as soon as a notice returns and no test has to
        // advance the clock. RemoveShell is the one real action, so that removed icons do leave
        // the indicator's children.
        storeActions(R"({"EmitShell": {"ActionType": "IconAction", "Duration": 0, "Nodes": ["Self"]},
                         "OffsetShell": {"ActionType": "IconAction", "Duration": 0, "Nodes": ["Self"]},
                         "SetSpentShell": {"ActionType": "IconAction", "Duration": 0, "Nodes": ["Self"]},
                         "DropShell": {"ActionType": "IconAction", "Duration": 0, "Nodes": ["Self"]},
                         "RemoveShell": {"ActionType": "RemoveNodes", "Duration": 0, "Nodes": ["Self"]},
                         "Disappear": {"ActionType": "IconAction", "Duration": 0, "Nodes": ["Self"]}})");
    }

    // A gun whose magazine has sections x rounds, a shell of padding 10, and an indicator whose box
    // is the given width (a camera 100 wide times the percentage).
    void build(int sectionCount, int rounds, const std::string& percentage, const std::string& extra = "")
    {
        // Set before the indicator is built, because its box is a share of the camera's width: 100
        // x 0.54 = 54.
        auto camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 100, 100), 0.0f, 1.0f, false, false);
        controller->setTransform(camera);
        buildGun(R"({"FiringModes": ["SingleShot"]})", R"({"NumSections": )" + std::to_string(sectionCount) +
                                                           R"(, "NumRoundsPerSection": )" + std::to_string(rounds) + "}");
        // The shell's padding becomes the spacing between icons, and its type turns up in the
        // icon's cluster name and in the spent sprite's name.
        auto shell = make("Shell", R"({"Padding": 10, "ShellType": "Brass"})", "MagShell", magazine);
        shell->addTag("FullMagShell");
        controller->addNodeAndInitializeTree(shell, *magazine);
        // The extra text is pasted into the JSON object straight after the percentage, so it must
        // start with a comma.
        indicator = std::dynamic_pointer_cast<NodeAmmoIndicator>(
            make("AmmoIndicator", R"({"AmmoBoxScreenWidthPercentage": )" + percentage + extra + "}", "Ammo",
                 controller->getRootNode()));
        controller->addNodeAndInitializeTree(indicator, *controller->getRootNode());
        ASSERT_FLOAT_EQ(camera->getWidth(), 100.0f);
        // The magazine is announced before the shell. The shell notice asks for one template icon,
        // Icon1; once its spacing is known, the icons for the rounds follow from Icon2 on.
        indicator->notify("MagazinePresent", *magazine);
        indicator->notify("ShellPresent", *magazine);
    }

    // An emptied section stays in the list with size 0. The last entry is the section the magazine
    // uses first.
    std::vector<size_t> sectionSizes() const
    {
        std::vector<size_t> sizes;
        for (const auto& section : indicator->getSections())
            sizes.push_back(section.size());
        return sizes;
    }

    // Sends a notice with the frame as its sender, where build uses the magazine.
    void message(const std::string& key) { indicator->notify(key, *frame); }

    std::shared_ptr<NodeAmmoIndicator> indicator;
};

TEST_F(AmmoIndicatorTest, IconsTakeTheirSlotsWhenTheyFitAndACounterOtherwise)
{
    struct Case {
        const char* percentage;
        int mode;
        size_t icons;
    };
    // The last of the six slots is at 54, so a box of exactly 54 still fits and 53 falls back to
    // the counter. A width of 0 leaves nothing laid out.
    for (const Case c : {Case{"0.54", NodeAmmoIndicator::PerRound, 6}, Case{"1", NodeAmmoIndicator::PerRound, 6},
                         Case{"0.53", NodeAmmoIndicator::Counter, 0}, Case{"0", NodeAmmoIndicator::NotLaidOut, 0}}) {
        SCOPED_TRACE(c.percentage);
        // Rebuilds the fixture for each case. The pair keeps the calls balanced, as the framework
        // has already run SetUp once and runs TearDown after the last case.
        TearDown();
        SetUp();
        build(2, 3, c.percentage);
        EXPECT_EQ(indicator->getDisplayMode(), c.mode);
        // One child per round, or just the counter's icon.
        EXPECT_EQ(indicator->getChildren().size(), c.icons + (c.mode == NodeAmmoIndicator::Counter ? 1 : 0))
            << "the template icon is taken away";
        if (c.mode == NodeAmmoIndicator::NotLaidOut) {
            EXPECT_FLOAT_EQ(indicator->getBoxWidth(), 0.0f);
            continue;
        }
        EXPECT_FLOAT_EQ(indicator->getShellSpacing(), 10.0f);
        // Icons stand 10 apart, and a new section adds the default pad of 4: 20 + 10 + 4 = 34.
        EXPECT_EQ(indicator->getSlotPositions(), (std::vector<float>{0, 10, 20, 34, 44, 54}));
        EXPECT_EQ(indicator->getDisplayedRoundCount(), 6);
        EXPECT_EQ(logOf("EmitShell").front(), "Icon1 KaloGun+Test+Brass");
        if (c.mode == NodeAmmoIndicator::PerRound) {
            EXPECT_EQ(sectionSizes(), (std::vector<size_t>{3, 3}));
            EXPECT_EQ(logOf("OffsetShell"), (std::vector<std::string>{"Icon2 0", "Icon3 10", "Icon4 20", "Icon5 34",
                                                                      "Icon6 44", "Icon7 54"}));
            EXPECT_EQ(indicator->getCurrentSection(), 1) << "the magazine's first section is the last one here";
        } else {
            EXPECT_NE(indicator->getCounterShell(), nullptr);
            EXPECT_EQ(indicator->counterText(), "x6");
        }
    }
}

TEST_F(AmmoIndicatorTest, ShotsMarkTheChamberIconSpentAndEjectionsDropIt)
{
    // Icon1 was the template, so section 0 holds Icon2 to Icon4 and section 1 Icon5 to Icon7. The
    // chamber icon is the last of the current section, Icon7.
    build(2, 3, "1");
    message("SpentShell");
    // Marking swaps the sprite, the shell type plus "_spent", and leaves the icon in its section
    // until a drop takes it.
    EXPECT_EQ(logOf("SetSpentShell"), std::vector<std::string>{"Icon7 Brass_spent"});
    message("DropShell");
    message("DropShell");
    message("DropShell");
    EXPECT_EQ(logOf("DropShell"), (std::vector<std::string>{"Icon7", "Icon6", "Icon5"}));
    EXPECT_EQ(sectionSizes(), (std::vector<size_t>{3, 0}));
    EXPECT_EQ(indicator->getCurrentSection(), 0) << "an emptied section gives way to the next";
    EXPECT_EQ(indicator->getDisplayedRoundCount(), 3);
    EXPECT_EQ(indicator->getChildren().size(), 3u) << "dropped icons are removed";
}

TEST_F(AmmoIndicatorTest, SectionsCountFromTheEndAndWrap)
{
    build(4, 1, "1");
    struct Case {
        const char* key;
        int section;
    };
    // The cases build on each other. With four sections SetSection n selects 3 - n, and advancing
    // from 3 wraps to 0. "3.0" reads as 3; "X" is not read as 0, which would give 3, and the
    // section stays at 0.
    for (const Case c : {Case{"SetSection0", 3}, Case{"AdvanceSection", 0}, Case{"RecedeSection", 3},
                         Case{"SetSection2", 1}, Case{"SetSection3.0", 0}, Case{"SetSectionX", 0},
                         Case{"RecedeSection", 3}, Case{"AdvanceSection", 0}}) {
        message(c.key);
        EXPECT_EQ(indicator->getCurrentSection(), c.section) << c.key;
    }
}

TEST_F(AmmoIndicatorTest, NoticesThatArriveWhileIconsLoadAreReplayedSpentFirst)
{
    build(1, 3, "1");
    // A reload: the icons drop, then new ones are asked for and arrive late.
    message("DropAll");
    // Switched on after the first icons are in, so that only those of the reload are held back.
    held().holding = true;
    message("MagazineReloaded");
    ASSERT_EQ(held().arrivals.size(), 3u);
    iconLog().clear();
    // The drop is sent before the spent notice on purpose of the order checked below: replayed as
    // sent, it would take Icon7 away and the mark would fall on Icon6.
    message("DropShell");
    message("SpentShell");
    EXPECT_TRUE(logOf("SetSpentShell").empty());
    EXPECT_TRUE(logOf("DropShell").empty());
    while (!held().arrivals.empty()) {
        // Run before it is popped, so that the function object still exists while it executes.
        held().arrivals.front()();
        held().arrivals.pop_front();
    }
    // Icon1 to Icon4 came with the build, so the three late ones are Icon5 to Icon7 and the
    // chamber icon is Icon7.
    const std::vector<std::string> expected{"SetSpentShell Icon7 Brass_spent", "DropShell Icon7"};
    std::vector<std::string> replayed;
    for (const std::string& line : iconLog())
        if (line.rfind("SetSpentShell", 0) == 0 || line.rfind("DropShell", 0) == 0)
            replayed.push_back(line);
    EXPECT_EQ(replayed, expected);
    EXPECT_EQ(indicator->getPendingShellLoads(), 0);
    EXPECT_EQ(sectionSizes(), std::vector<size_t>{2});
    EXPECT_EQ(indicator->getDisplayedRoundCount(), 2) << "a replayed drop is counted once";
}

TEST_F(AmmoIndicatorTest, AReloadKeepsTheChamberIconOnlyWhenARoundIsChambered)
{
    struct Case {
        const char* label;
        const char* key;
        int chamberState;
        bool kept;
    };
    const Case cases[] = {
        {"reloading with a round chambered", "MagazineReloading", 1, true},
        {"reloading with the chamber empty", "MagazineReloading", 0, false},
        {"dropping all with a round chambered", "DropAll", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        build(2, 3, "1");
        // Set before the notice, because the chamber's state decides whether an icon is kept.
        frame->chamberState = c.chamberState;
        message("DropShell");  // one round gone: Icon7
        iconLog().clear();
        message(c.key);
        EXPECT_EQ(logOf("Disappear"), std::vector<std::string>{"Ammo"});
        EXPECT_EQ(indicator->getDisplayMode(), NodeAmmoIndicator::NotLaidOut);
        // Six icons less the one dropped leave five; a kept chamber icon is spared, which makes
        // four drops.
        EXPECT_EQ(logOf("DropShell").size(), c.kept ? 4u : 5u);
        ASSERT_EQ(indicator->getKeptChamberShell() != nullptr, c.kept);
        if (!c.kept)
            continue;
        // The kept icon (the last of the chamber's section) goes back to the first slot ...
        EXPECT_EQ(indicator->getKeptChamberShell()->getName(), "Icon6");
        EXPECT_EQ(logOf("OffsetShell"), std::vector<std::string>{"Icon6 -44"});
        // ... and once the new rounds are in, to the chamber slot after them.
        message("MagazineReloaded");
        // The chamber slot stands apart like a new section: 54 + 10 + 4 = 68. With it the count is
        // 6 + 1 = 7.
        EXPECT_EQ(indicator->getSlotPositions().back(), 68.0f);
        EXPECT_EQ(indicator->getDisplayedRoundCount(), 7);
        EXPECT_EQ(logOf("OffsetShell").back(), "Icon6 68");
        EXPECT_FLOAT_EQ(indicator->getKeptChamberShell()->getTransformation().position.x, 68.0f);
        // The next shot is the chambered round.
        message("SpentShell");
        EXPECT_EQ(logOf("SetSpentShell"), std::vector<std::string>{"Icon6 Brass_spent"});
        // Dropping everything afterwards takes the kept icon as well.
        iconLog().clear();
        frame->chamberState = 0;
        message("DropAll");
        // The six new icons and the kept one.
        EXPECT_EQ(logOf("DropShell").size(), 7u);
        EXPECT_EQ(indicator->getKeptChamberShell(), nullptr);
    }
}

TEST_F(AmmoIndicatorTest, TheCounterCountsDownAndGivesWayToIconsWhenTheyFit)
{
    // 12 rounds in one section: slots up to 110 in a box of 53.
    build(1, 12, "0.53");
    ASSERT_EQ(indicator->getDisplayMode(), NodeAmmoIndicator::Counter);
    EXPECT_EQ(indicator->counterText(), "x12");
    // Keeps the counter icon alive after the indicator lets go of it, so that its lost parent can
    // be checked below.
    const auto counter = indicator->getCounterShell();
    // Seven rounds would need slots up to 60, still more than 53, so the counter stays.
    for (int i = 0; i < 5; ++i)
        message("DropShell");
    EXPECT_EQ(indicator->getDisplayMode(), NodeAmmoIndicator::Counter);
    EXPECT_EQ(indicator->counterText(), "x7");
    // 110 - 6 x 10 = 50 fits.
    message("DropShell");
    EXPECT_EQ(indicator->getDisplayMode(), NodeAmmoIndicator::PerRound);
    EXPECT_EQ(indicator->getCounterShell(), nullptr);
    EXPECT_EQ(counter->getParent().lock(), nullptr) << "the counter icon is removed";
    EXPECT_EQ(sectionSizes(), std::vector<size_t>{6});
}

TEST_F(AmmoIndicatorTest, LayoutValuesOfTheWrongTypeAreReportedAndSkipped)
{
    // Three values of the wrong type and one good one, 2.5. The first three keys must keep their
    // defaults while the good value is taken.
    build(1, 3, "1", R"(, "Font": 7, "FontSize": "big", "BetweenSectionPad": [1], "FontXOffset": 2.5)");
    EXPECT_EQ(indicator->getJSONValueForKey("Font"), json("Standard"));
    EXPECT_EQ(indicator->getJSONValueForKey("FontSize"), json(1.0));
    EXPECT_EQ(indicator->getJSONValueForKey("BetweenSectionPad"), json(4.0));
    EXPECT_EQ(indicator->getJSONValueForKey("FontXOffset"), json(2.5));
    EXPECT_EQ(indicator->getJSONValueForKey("AmmoBoxScreenWidthPercentage"), json(1.0));
    EXPECT_FALSE(indicator->getIncludeInMaxBoundingRect());
    EXPECT_NE(indicator->getCounterFont(), nullptr);
    EXPECT_EQ(indicator->getDisplayMode(), NodeAmmoIndicator::PerRound) << "the rest of the layout still works";
}

TEST_F(AmmoIndicatorTest, IconsBeyondTheSlotsAreLoggedAndLeftAlone)
{
    build(1, 2, "1");
    // Capturing starts after the build, so the text holds just what the extra icon causes; it has
    // to be ended by GetCapturedStdout.
    testing::internal::CaptureStdout();
    indicator->notify("ShellPresent", *magazine);  // one more icon than the magazine holds
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("NodeAmmoIndicator onChildLoaded: 1 extra child nodes loaded."), std::string::npos) << out;
    // The surplus icon joins no section.
    EXPECT_EQ(sectionSizes(), std::vector<size_t>{2});
}
