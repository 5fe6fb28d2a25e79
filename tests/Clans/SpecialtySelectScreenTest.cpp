// The specialty picker over its bundled layout, with the loopback game server's specialty rows
// in the store, opened directly and from the clan form through the filled link.

#include "ClanScreensKit.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "Clans/ClanAreaSetup.h"
#include "Clans/CreateClanScreen.h"
#include "Clans/SpecialtySelectScreen.h"
#include "Networking/ZPServerCommand.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace specialty_select_screen_test {

using nlohmann::json;

SpecialtySelectScreen* picker() { return SpecialtySelectScreen::screen(); }

class SpecialtySelectScreenTest : public zptest::clans::ClanScreensFixture {
protected:
    void SetUp() override
    {
        ClanScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        bool synced = false;
        ZPServerCommand::syncAllTableTimesWithSuccess([&](const json&) { synced = true; },
                                                      [&](const json&, const std::string&) { synced = true; });
        ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return synced; }, std::chrono::milliseconds(20000)));
        ASSERT_TRUE(waitForServer());
    }

    void open(const std::unordered_set<std::string>& excluded)
    {
        SpecialtySelectScreen::showForSelection([this](std::string key) { answers.push_back(key); }, excluded);
        settle();
        ASSERT_TRUE(shown("SpecialtySelectScreen"));
    }
    std::vector<std::string> offeredKeys() const
    {
        std::vector<std::string> keys;
        for (const ZPRow& row : picker()->specialtyRows)
            keys.push_back(row.primaryKey());
        return keys;
    }

    std::vector<std::string> answers;
};

// Highest priority first; unusable and excluded rows left out, and a second opening with
// another set shows that set's rows.
TEST_F(SpecialtySelectScreenTest, UsableRowsNotExcludedAreOfferedByPriority)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    ZPRow ranges = store->getPackageForType("KaloClanSpecialties", "Ranges");
    ASSERT_TRUE(ranges.exists);
    ranges["isActive"] = "0";
    ASSERT_TRUE(store->setRowValue(ranges));

    struct Case {
        std::unordered_set<std::string> excluded;
        std::vector<std::string> offered;
    };
    const std::vector<Case> cases = {
        {{}, {"Collecting", "Trading", "Contests", "Competitive", "Casual"}},
        {{"Trading", "Casual", "Collecting"}, {"Contests", "Competitive"}},
        {{"Contests"}, {"Collecting", "Trading", "Competitive", "Casual"}},
    };
    for (const Case& c : cases) {
        open(c.excluded);
        EXPECT_EQ(offeredKeys(), c.offered);
        auto viewer = picker()->typedNodeNamed<NodeCollectionViewer>("SpecialtyCollectionViewer", "test", true);
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->totalItems, static_cast<int>(c.offered.size()));
        // The first cell names the first row.
        ASSERT_TRUE(viewer->activeCells.count(0));
        const NodeVector& cell = viewer->activeCells.at(0).nodes;
        ASSERT_GE(cell.size(), 3u);
        auto name = std::dynamic_pointer_cast<NodeTextLabel>(cell[2]);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->getText(), store->getPackageForType("KaloClanSpecialties", c.offered[0])["name"]);
        picker()->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData());
        settle();
    }
}

// Back answers "" once, a tap answers the row's key once; either hides the picker, and the
// unloaded picker holds no callback.
TEST_F(SpecialtySelectScreenTest, BackAndTapEachAnswerOnceAndTheCallbackIsDroppedOnUnload)
{
    open({"Trading"});
    EXPECT_TRUE(picker()->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    settle();
    EXPECT_EQ(answers, (std::vector<std::string>{""}));
    EXPECT_FALSE(shown("SpecialtySelectScreen"));
    EXPECT_FALSE(picker()->onSpecialtySelected);
    EXPECT_TRUE(picker()->specialtyRows.empty());

    open({"Trading"});
    picker()->itemWasTapped(1, 0, 1, nullptr);
    picker()->itemWasTapped(99, 0, 99, nullptr);
    settle();
    EXPECT_EQ(answers, (std::vector<std::string>{"", "Ranges"}));
    EXPECT_FALSE(shown("SpecialtySelectScreen"));
    EXPECT_FALSE(picker()->handleNodeActivity("somethingElse", nullptr, NodeActivityData()));

    // Shown again without a new callback: back hides it and calls nothing.
    picker()->showWithTransition(ZPTransitionType::LayDown);
    settle();
    picker()->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData());
    settle();
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_FALSE(shown("SpecialtySelectScreen"));
}

// From the clan form: the slots already chosen are not offered and the tapped specialty fills
// the slot touched.
TEST_F(SpecialtySelectScreenTest, TheClanFormsSlotOpensThePickerAndTakesTheChoice)
{
    ClanAreaSetup::install();
    CreateClanScreen::showForNewClan();
    settle();
    ASSERT_TRUE(shown("CreateClanScreen"));
    CreateClanScreen* form = CreateClanScreen::screen();
    form->setSpecialty(0, "Collecting");
    form->handleNodeActivity("sepcialty2Touched", nullptr, NodeActivityData());
    settle();
    ASSERT_TRUE(shown("SpecialtySelectScreen"));
    EXPECT_EQ(picker()->excludedSpecialties, (std::unordered_set<std::string>{"Collecting"}));
    EXPECT_EQ(offeredKeys().front(), "Trading");
    picker()->itemWasTapped(0, 0, 0, nullptr);
    settle();
    EXPECT_EQ(form->specialties[1], "Trading");
    auto label = form->typedNodeNamed<NodeTextMultiLine>("Specialty2Label", "test", true);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getText(), "Trading");
    EXPECT_TRUE(shown("CreateClanScreen"));
    EXPECT_FALSE(shown("SpecialtySelectScreen"));
}

}  // namespace specialty_select_screen_test
