#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClanEmblems/ClanEmblemsSetup.h"
#include "ClanEmblems/ClanStoreScreen.h"
#include "ClanEmblems/EmblemEditorScreen.h"
#include "Clans/MyClanScreen.h"
#include "EmblemScreensKit.h"
#include "Widgets/NodeWebImage.h"

namespace node_emblem_test {

using Keys = std::vector<std::string>;
using nlohmann::json;

class NodeEmblemTest : public zptest::emblems::EmblemScreensFixture {
protected:
    // The buy screen's preview emblem, for a component of the demo content.
    std::shared_ptr<NodeEmblem> openEmblem()
    {
        const nlohmann::json ownership = fetchOwnership();
        EXPECT_TRUE(ownership.is_array()) << ownership;
        EXPECT_TRUE(ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloEmblemLayer", "Icon_Star_1").exists);
        EmblemUpgradeBuyScreen::showForPurchase(ClanStoreItem{"Icon_Star_1", "Star", "Icon", 1, 60, 0}, ownership, [] {});
        settle();
        auto emblem = EmblemUpgradeBuyScreen::screen()->typedNodeNamed<NodeEmblem>("Component", "test");
        return emblem;
    }
    // Frames, with the loaded pictures handed to the main thread between them, until the flip
    // has ended (at most 300 frames).
    void finishFlip(NodeEmblem& emblem)
    {
        for (int i = 0; i < 300 && emblem.getFlipState() != NodeEmblem::FlipIdle; ++i)
            pumpedFrame();
    }
    // The lock of the editor cell that holds the emblem, when the cell shows it.
    static std::shared_ptr<NodeBase> shownLock(const NodeEmblem& emblem)
    {
        const std::shared_ptr<NodeBase> cell = emblem.getParent().lock();
        if (cell)
            for (const std::shared_ptr<NodeBase>& child : cell->getChildren())
                if (child && child->getName() == "LockIcon" && child->getRenderEnabled())
                    return child;
        return nullptr;
    }
    // The RGB of the 3 x 3 screen pixels around the node's centre.
    std::vector<int> pixelsAround(ZPScreen& screen, const NodeBase& node)
    {
        const zcore::Mat4& world = node.getTransformation().worldMatrix;
        float x = world.m[12], y = world.m[13];
        screen.cameraTransform->inverseTransformTouchPoints(x, y);
        const std::vector<unsigned char> all = pixels();
        std::vector<int> around;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = std::clamp(static_cast<int>(x) + dx, 0, kWidth - 1);
                const int py = std::clamp(kHeight - 1 - static_cast<int>(y) + dy, 0, kHeight - 1);
                const auto at = all.begin() + (static_cast<long>(py) * kWidth + px) * 4;
                around.insert(around.end(), at, at + 3);
            }
        return around;
    }
    static int shownLayers(const NodeEmblem& emblem)
    {
        int shown = 0;
        for (const auto& entry : emblem.getLayerNodes())
            shown += entry.second->getRenderEnabled();
        return shown;
    }
};

TEST_F(NodeEmblemTest, TheLayoutMakesAnEmblemWhoseLayersAreRecycled)
{
    std::shared_ptr<NodeEmblem> emblem = openEmblem();
    ASSERT_NE(emblem, nullptr) << "the layout's \"Emblem\" is a NodeEmblem";
    ASSERT_NE(emblem->getBackImage(), nullptr);
    EXPECT_EQ(emblem->getBackImage()->getLayerField(), 2.0f);

    emblem->setEmblemLayers({"", "Icon_Star_1", ""});
    EXPECT_EQ(emblem->getLayerKeys(), (Keys{"Icon_Star_1"}));
    const int made = emblem->getLayerNodesCreated();
    emblem->setEmblemLayers({"Icon_Star_1"});
    EXPECT_EQ(emblem->getLayerNodesCreated(), made) << "the same keys again make no node";

    emblem->setEmblemLayers({"Backing_Round_0", "Icon_Star_1"});
    EXPECT_EQ(emblem->getLayerNodesCreated(), made + 1);
    ASSERT_EQ(emblem->getLayerNodes().size(), 2u);
    EXPECT_NEAR(emblem->getLayerNodes().at("Backing_Round_0")->getLayerField(), -0.04f, 1e-6f);
    EXPECT_NEAR(emblem->getLayerNodes().at("Icon_Star_1")->getLayerField(), -0.01f, 1e-6f);

    const std::shared_ptr<NodeWebImage> backing = emblem->getLayerNodes().at("Backing_Round_0");
    emblem->setEmblemLayers({"Icon_Star_1"});
    ASSERT_EQ(emblem->getSpareLayerNodes().size(), 1u);
    EXPECT_EQ(emblem->getSpareLayerNodes()[0], backing);
    EXPECT_FALSE(backing->getRenderEnabled()) << "a spare is hidden";

    // A border takes the spare: the same node, now showing the border at the border's place.
    emblem->setEmblemLayers({"Border_Laurel_1", "Icon_Star_1"});
    EXPECT_EQ(emblem->getLayerNodesCreated(), made + 1);
    EXPECT_TRUE(emblem->getSpareLayerNodes().empty());
    EXPECT_EQ(emblem->getLayerNodes().at("Border_Laurel_1"), backing);
    EXPECT_NEAR(backing->getLayerField(), -0.03f, 1e-6f);
    EXPECT_EQ(backing->getItemKey(), "Border_Laurel_1");

    // A key without a row is left out; the rest shows.
    emblem->setEmblemLayers({"Icon_Star_1", "Icon_Nothing_0"});
    EXPECT_EQ(emblem->getLayerNodes().size(), 1u);
    EXPECT_EQ(emblem->getSpareLayerNodes().size(), 1u) << "the spare stays when its key has no row";
}

// The flip on the surface: the back at state 1 (pictures still loading), the layers at state 4,
// a new set of layers turning over again from state 1 even halfway through a turn.
TEST_F(NodeEmblemTest, TheFlipShowsTheBackUntilTheLayersHaveLoadedAndThenTheLayers)
{
    std::shared_ptr<NodeEmblem> emblem = openEmblem();
    ASSERT_NE(emblem, nullptr);
    finishFlip(*emblem);

    emblem->setEmblemLayers({"Backing_Round_0", "Icon_Star_1"});
    EXPECT_EQ(emblem->getFlipState(), NodeEmblem::FlipWaitingForImages);
    EXPECT_TRUE(emblem->getBackImage()->getRenderEnabled());
    EXPECT_EQ(shownLayers(*emblem), 0);
    frame();
    const int backAtStart = backPixels(pixels());
    EXPECT_GT(backAtStart, 1000) << "state " << emblem->getFlipState() << ": the back shows";

    finishFlip(*emblem);
    ASSERT_EQ(emblem->getFlipState(), NodeEmblem::FlipIdle);
    frame();
    const std::vector<unsigned char> done = pixels();
    EXPECT_LT(backPixels(done), 200) << "state 4: the back is gone";
    EXPECT_FALSE(emblem->getBackImage()->getRenderEnabled());
    EXPECT_EQ(shownLayers(*emblem), 2);
    EXPECT_NE(emblem->getTransformation().rotation.x, 90.0f);

    // Halfway through the turn a new emblem starts over from state 1.
    emblem->setEmblemLayers({"Backing_Round_0"});
    for (int i = 0; i < 300 && emblem->getFlipState() != NodeEmblem::FlipTurningAway; ++i)
        pumpedFrame();
    ASSERT_EQ(emblem->getFlipState(), NodeEmblem::FlipTurningAway);
    frames(3);
    emblem->setEmblemLayers({"Icon_Star_1"});
    EXPECT_EQ(emblem->getFlipState(), NodeEmblem::FlipWaitingForImages);
    finishFlip(*emblem);
    EXPECT_EQ(emblem->getFlipState(), NodeEmblem::FlipIdle);
}

// Without a flip the layers show at once and the node never turns; a picture that never loads
// keeps a flipping emblem on its back at state 1; no keys at all start no flip.
TEST_F(NodeEmblemTest, WithoutFlipLayersShowAtOnceAndAMissingPictureKeepsTheBack)
{
    std::shared_ptr<NodeEmblem> emblem = openEmblem();
    ASSERT_NE(emblem, nullptr);
    finishFlip(*emblem);
    const float rotation = emblem->getTransformation().rotation.x;

    ASSERT_TRUE(emblem->setNodeValue(false, "FlipToImage"));
    emblem->setEmblemLayers({"Backing_Round_0", "Icon_Star_1"});
    EXPECT_EQ(emblem->getFlipState(), NodeEmblem::FlipIdle);
    EXPECT_EQ(shownLayers(*emblem), 2);
    EXPECT_FALSE(emblem->getBackImage()->getRenderEnabled());
    frames(30);
    EXPECT_EQ(emblem->getTransformation().rotation.x, rotation) << "never turns";
    EXPECT_LT(backPixels(pixels()), 200);
    ASSERT_TRUE(emblem->setNodeValue(true, "FlipToImage"));

    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    ZPRow later = store->getPackageForType("KaloEmblemLayer", "Icon_Bolt_2");
    ASSERT_TRUE(later.exists);
    later["versionAvailable"] = "77";  // no picture of that version anywhere
    ASSERT_TRUE(store->setRowValue(later));
    emblem->setEmblemLayers({"Backing_Round_0", "Icon_Bolt_2"});
    for (int i = 0; i < 40; ++i)
        pumpedFrame();
    EXPECT_EQ(emblem->getFlipState(), NodeEmblem::FlipWaitingForImages);
    EXPECT_GT(backPixels(pixels()), 1000);

    emblem->setEmblemLayers({"", ""});
    EXPECT_TRUE(emblem->getLayerNodes().empty());
    EXPECT_EQ(emblem->getSpareLayerNodes().size(), 2u);
    EXPECT_EQ(emblem->getFlipState(), NodeEmblem::FlipWaitingForImages) << "no keys start no flip";
}

// A clan page shows the clan's emblem: once the layers' pictures are in, each layer draws its
// picture at the emblem's place, the backing around the icon and the icon over it.
TEST_F(NodeEmblemTest, TheClanPageDrawsEachLayerOfTheClansEmblem)
{
    ClanEmblemsSetup::install();
    fetchOwnership();
    MyClanScreen::showWithClanData(json::parse(R"({"members": [], "clan": {"ID": "redl-0003", "name": "Red Lanterns",
        "tag": "REDL", "openness": 0, "minCP": 0, "members": 1, "leader": "DemoLantern",
        "roleNames": ["Member", "Officer", "Co-Leader", "Leader"], "emblem": ["Backing_Round_0", "Icon_Star_1"]}})"));
    settle();
    std::shared_ptr<NodeEmblem> emblem = MyClanScreen::screen()->typedNodeNamed<NodeEmblem>("Emblem", "test");
    ASSERT_NE(emblem, nullptr);
    ASSERT_EQ(emblem->getLayerNodes().size(), 2u);
    finishFlip(*emblem);
    ASSERT_EQ(emblem->getFlipState(), NodeEmblem::FlipIdle);
    frames(60);  // a picture from the bundle fades in
    const std::string checked = expectLayersDrawn(*MyClanScreen::screen(), *emblem);
    EXPECT_NE(checked.find("Backing_Round_0 at ("), std::string::npos) << checked;
    EXPECT_NE(checked.find("Icon_Star_1 at ("), std::string::npos) << checked;
}

// The buy and upgrade screen draws the component it sells.
TEST_F(NodeEmblemTest, TheBuyScreenDrawsTheComponentItSells)
{
    std::shared_ptr<NodeEmblem> emblem = openEmblem();
    ASSERT_NE(emblem, nullptr);
    settleEmblems(*EmblemUpgradeBuyScreen::screen());
    ASSERT_EQ(emblem->getFlipState(), NodeEmblem::FlipIdle);
    const std::string checked = expectLayersDrawn(*EmblemUpgradeBuyScreen::screen(), *emblem);
    EXPECT_NE(checked.find("Icon_Star_1 at ("), std::string::npos) << checked;
}

// The emblem editor draws the design it edits and the component of each cell it shows whole.
TEST_F(NodeEmblemTest, TheEmblemEditorDrawsTheLayersOfItsDesignAndOfItsCells)
{
    joinClan(1, nightOwls(1));
    ASSERT_FALSE(HasFatalFailure());
    syncTables();
    EmblemEditorScreen::startWithImages({"Backing_Shield_2", "Border_Ring_1", "Icon_Owl_3"}, [](const Keys&) {});
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_TRUE(shown("EmblemEditorScreen"));
    EmblemEditorScreen& editor = *EmblemEditorScreen::screen();
    settleEmblems(editor);

    int design = 0, cells = 0, locked = 0;
    for (const std::shared_ptr<NodeEmblem>& emblem : shownEmblems(editor)) {
        SCOPED_TRACE(emblem->getName());
        if (std::shared_ptr<NodeBase> lock = shownLock(*emblem)) {
            // A component the clan does not own: its lock covers the component.
            ++locked;
            const std::vector<int> withLock = pixelsAround(editor, *lock);
            lock->setRenderEnabled(false);
            frame();
            const std::vector<int> withoutLock = pixelsAround(editor, *lock);
            lock->setRenderEnabled(true);
            frame();
            EXPECT_NE(withLock, withoutLock) << "the lock is drawn over " << emblem->getLayerKeys().front();
            continue;
        }
        const std::string checked = expectLayersDrawn(editor, *emblem);
        if (emblem->getName() == "Emblem") {
            ++design;
            EXPECT_EQ(emblem->getLayerNodes().size(), 3u);
            for (const std::string key : {"Backing_Shield_2", "Border_Ring_1", "Icon_Owl_3"})
                EXPECT_NE(checked.find(key + " at ("), std::string::npos) << checked;
        } else {
            cells += checked.find(" at (") != std::string::npos;
        }
    }
    EXPECT_EQ(design, 1) << "the design's emblem is on the screen";
    EXPECT_GE(cells, 2) << "cells whose component was seen on the screen";
    EXPECT_GE(locked, 1) << "a cell of a component the clan does not own is on the screen";
}

// The clan store draws the component of each of its lines that it shows whole.
TEST_F(NodeEmblemTest, TheClanStoreDrawsTheComponentOfEachLine)
{
    joinClan(3, nightOwls(3));
    ASSERT_FALSE(HasFatalFailure());
    syncTables();
    MyClanScreen::screen()->show();
    settle();
    ClanStoreScreen::showClanStore();
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_TRUE(shown("ClanStoreScreen"));
    ClanStoreScreen& store = *ClanStoreScreen::screen();
    settleEmblems(store);

    int checked = 0;
    for (const std::shared_ptr<NodeEmblem>& emblem : shownEmblems(store)) {
        ASSERT_EQ(emblem->getLayerKeys().size(), 1u);
        SCOPED_TRACE(emblem->getLayerKeys().front());
        checked += expectLayersDrawn(store, *emblem).find(" at (") != std::string::npos;
    }
    EXPECT_GE(checked, 2) << "lines whose component was seen on the screen";
}

}  // namespace node_emblem_test
