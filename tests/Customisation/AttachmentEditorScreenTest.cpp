// The attachment editor on the demo pistol, opened from the real customise hub: the magazine
// taken off and the gun refused until FIX puts it back, touches that select, drag and commit,
// the selection found again after the tree is rebuilt, the adds that go wrong, and the
// attachment limit.

#include "AttachmentEditorTestKit.h"

#include "Customisation/AttachmentSelectionScreen.h"
#include "Customisation/SelectedAttachmentDetails.h"
#include "Items/ZPModification.h"
#include "Widgets/NodeTextLabel.h"

using namespace attachment_editor_kit;
using nlohmann::json;

namespace {

class AttachmentEditorScreenTest : public AttachmentEditorScene {};

std::shared_ptr<ZPItem> charmOn(const std::string& mount)
{
    auto charm = std::make_shared<ZPItem>("KaloAttachment", "DemoCharm");
    auto place = std::make_shared<ZPModification>(json());
    place->modType = ZPItemModificationType::Move;
    place->nodeName = "Attach";
    place->baseResourceID = "KaloAttachment+DemoCharm";
    place->mountNodeName = mount;
    charm->addMod(place);
    return charm;
}

}  // namespace

// Taking the magazine off marks its well; the hub's accept is refused with the repair prompt,
// NO THANKS keeps everything, FIX brings the magazine back with one history entry and the
// next accept hands the working gun over.
TEST_F(AttachmentEditorScreenTest, TheMagazineTakenOffIsRefusedUntilFixPutsItBack)
{
    AttachmentEditorScreen* editor = openEditor();
    ASSERT_TRUE(shown("AttachmentEditorScreen"));
    std::shared_ptr<NodeAttach> magazine = attachNamed("MagAttach");
    ASSERT_TRUE(magazine) << "the pistol's magazine is an attachment of its own package";
    EXPECT_TRUE(editor->checkForFunctionalGun());
    EXPECT_FALSE(mountNamed("MagWell")->getInoperable());

    const int before = pushes();
    const json untouched = editor->editedItem->flatten(false);
    EXPECT_TRUE(editor->handleNodeActivity("removeSelectedAttachmentTapped", nullptr, NodeActivityData()));
    EXPECT_EQ(pushes(), before) << "nothing selected: nothing removed";
    EXPECT_EQ(editor->editedItem->flatten(false), untouched);

    const zcore::Vec2 at = screenPointOf(magazine);
    tap(at.x, at.y);
    ASSERT_EQ(editor->selectedAttachment, magazine);
    EXPECT_TRUE(editor->handleNodeActivity("removeSelectedAttachmentTapped", nullptr, NodeActivityData()));
    EXPECT_EQ(pushes(), before + 1);
    EXPECT_EQ(removeModsFor(editor->editedItem, "MagAttach"), 1);
    EXPECT_FALSE(attachNamed("MagAttach"));
    EXPECT_TRUE(mountNamed("MagWell")->getInoperable()) << "the required mount of the gun is marked";

    CustomizeGunScreen* hub = CustomizeGunScreen::screen();
    for (int pressed : {0, 1}) {
        SCOPED_TRACE(pressed ? "FIX" : "NO THANKS");
        hub->handleNodeActivity("acceptEditsTapped", nullptr, NodeActivityData());
        settle();
        EXPECT_TRUE(accepted.empty());
        EXPECT_EQ(hub->currentEditor, 2);
        ASSERT_TRUE(shown("ZPEasyPopupScreen"));
        EXPECT_EQ(popupTitle(), "NON-FUNCTIONAL GUN");
        pressPopupButton(pressed);
        for (int i = 0; i < 200 && !attachNamed("MagAttach"); ++i)
            frame();
    }
    EXPECT_EQ(pushes(), before + 2) << "FIX pushes one entry";
    EXPECT_EQ(removeModsFor(editor->editedItem, "MagAttach"), 0);
    ASSERT_TRUE(attachNamed("MagAttach"));
    EXPECT_TRUE(editor->checkForFunctionalGun());

    hub->handleNodeActivity("acceptEditsTapped", nullptr, NodeActivityData());
    settle();
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(removeModsFor(accepted[0], "MagAttach"), 0);
}

// A touch becomes a drag only beyond 25 screen units, and the step that starts it moves
// nothing; a tap on the selected attachment commits its move and deselects it, a tap that
// selects keeps the selection.
TEST_F(AttachmentEditorScreenTest, TouchesSelectDragBeyondTwentyFiveUnitsAndCommitOnTheNextTap)
{
    AttachmentEditorScreen* editor = openEditor();
    std::shared_ptr<NodeAttach> magazine = attachNamed("MagAttach");
    ASSERT_TRUE(magazine);
    const zcore::Vec2 at = screenPointOf(magazine);
    const int before = pushes();

    // Landing on it selects it (first), a tap on it then deselects (second, no move pending).
    touch(ZPTouchEvent::Began, at.x, at.y);
    EXPECT_EQ(editor->selectedAttachment, magazine) << "a finger that lands on it selects it";
    touch(ZPTouchEvent::Moved, at.x + 25.0f, at.y);
    EXPECT_FALSE(editor->dragging) << "25 units is still a tap";
    touch(ZPTouchEvent::Ended, at.x + 25.0f, at.y);
    EXPECT_EQ(editor->selectedAttachment, magazine) << "the touch that selected keeps it";
    tap(at.x, at.y);
    EXPECT_FALSE(editor->selectedAttachment) << "a tap on the selected one deselects";
    EXPECT_EQ(pushes(), before) << "nothing moved, nothing committed";

    touch(ZPTouchEvent::Began, at.x, at.y);
    const zcore::Vec3 start = magazine->getTransformation().position;
    touch(ZPTouchEvent::Moved, at.x, at.y + 26.0f);
    EXPECT_TRUE(editor->dragging);
    EXPECT_TRUE(editor->attachmentMoved);
    EXPECT_FLOAT_EQ(magazine->getTransformation().position.y, start.y) << "the step that starts a drag moves nothing";
    touch(ZPTouchEvent::Moved, at.x, at.y + 36.0f);
    EXPECT_LT(magazine->getTransformation().position.y, start.y) << "then it follows the finger down";
    touch(ZPTouchEvent::Ended, at.x, at.y + 36.0f);
    EXPECT_EQ(magazine->getTransformation().position, zcore::Vec3(0.0f, 0.0f, 0.0f)) << "a point attachment snaps home";
    EXPECT_EQ(pushes(), before) << "the move waits for its commit";
    tap(at.x, at.y);
    EXPECT_EQ(pushes(), before + 1) << "the tap on it commits the move";
    EXPECT_FALSE(editor->selectedAttachment);
    EXPECT_FALSE(editor->attachmentMoved);
}

// After the tree is built again (undo, redo, FIX) the selection is the same attachment in the
// new tree, so removing it works on the gun the player sees.
TEST_F(AttachmentEditorScreenTest, TheSelectionIsFoundAgainInTheRebuiltTree)
{
    AttachmentEditorScreen* editor = openEditor();
    std::shared_ptr<NodeAttach> old = attachNamed("MagAttach");
    ASSERT_TRUE(old);
    editor->selectAttachment(old);
    bool completed = false;
    editor->showZPItem(editor->editedItem, [&] { completed = true; });
    for (int i = 0; i < 200 && !completed; ++i)
        frame();
    ASSERT_TRUE(completed);
    std::shared_ptr<NodeAttach> fresh = attachNamed("MagAttach");
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(editor->selectedAttachment, fresh);
    editor->removeSelectedAttachmentTapped();
    EXPECT_FALSE(attachNamed("MagAttach")) << "the magazine the player sees went";
    EXPECT_TRUE(mountNamed("MagWell")->getInoperable());
}

// Adds that cannot go on leave the item as it was: no free mount (a fading text, no history
// entry), a row missing from the store (the error message); an internal attachment put back
// pushes its entry at once.
TEST_F(AttachmentEditorScreenTest, AddsWithoutAMountOrRowChangeNothingAndAnInternalAddPushesAtOnce)
{
    AttachmentEditorScreen* editor = openEditor();
    ASSERT_TRUE(zptest::signStoredRow("KaloAttachment", "DemoCharm"));
    editor->selectAttachment(attachNamed("MagAttach"));
    editor->removeSelectedAttachmentTapped();
    ASSERT_EQ(removeModsFor(editor->editedItem, "MagAttach"), 1);
    settle();

    struct Case {
        const char* name;
        bool external;
        const char* node;
        const char* id;
        const char* fading;
        const char* message;
        int pushed;
    };
    for (const Case& c : {Case{"no mount", true, "Attach", "KaloAttachment+DemoCharm", "No free mount for this attachment", "", 0},
                          Case{"no row", true, "Attach", "KaloAttachment+NoSuchThing", "", "Could not find attachment in database?", 0},
                          Case{"internal", false, "MagAttach", "KaloGun+DemoPistol", "", "", 1}}) {
        SCOPED_TRACE(c.name);
        ZPFadingTextPopup::showText("");
        services.messageBox->shown.clear();
        const int before = pushes();
        const int removes = removeModsFor(editor->editedItem, "MagAttach");
        auto details = std::make_shared<SelectedAttachmentDetails>(editor->gunController, c.external, c.node, c.id,
                                                                   "KaloGun+DemoPistol", c.external ? "" : "MagWell");
        editor->receiveSelectedAttachment(details);
        for (int i = 0; i < 100; ++i)
            frame();
        EXPECT_EQ(fadingText(), c.fading);
        if (*c.message) {
            ASSERT_FALSE(services.messageBox->shown.empty());
            EXPECT_EQ(services.messageBox->shown.back().title.value_or(""), "Error");
            EXPECT_EQ(services.messageBox->shown.back().message.value_or(""), c.message);
        } else {
            EXPECT_TRUE(services.messageBox->shown.empty());
        }
        EXPECT_EQ(pushes(), before + c.pushed);
        EXPECT_EQ(editor->editedItem->numExternalAttachments(), 0u);
        EXPECT_EQ(removeModsFor(editor->editedItem, "MagAttach"), c.external ? removes : 0);
    }
    EXPECT_TRUE(attachNamed("MagAttach"));
}

// Thirteen external attachments are the most: the add button says so and the list stays
// closed; with twelve the list opens, getting a null screen data outside a contest.
TEST_F(AttachmentEditorScreenTest, TheAddButtonStopsAtThirteenExternalAttachments)
{
    AttachmentEditorScreen* editor = openEditor();
    for (uint32_t count : {13u, 12u}) {
        SCOPED_TRACE(count);
        auto item = std::make_shared<ZPItem>("KaloGun", "DemoPistol");
        for (uint32_t i = 0; i < count; ++i)
            item->addExternalAttachment(charmOn("CharmMount"));
        ASSERT_EQ(item->numExternalAttachments(), count);
        editor->editedItem = item;
        ZPFadingTextPopup::showText("");
        editor->handleNodeActivity("addAttachmentTapped", nullptr, NodeActivityData());
        settle();
        if (count == 13) {
            EXPECT_EQ(fadingText(), "You can only add 13 attachments to your gun!");
            EXPECT_FALSE(shown("AttachmentSelectionScreen"));
        } else {
            EXPECT_EQ(fadingText(), "");
            EXPECT_TRUE(shown("AttachmentSelectionScreen"));
            EXPECT_TRUE(AttachmentSelectionScreen::screen()->screenData.is_null());
        }
    }
}

namespace {

class AttachmentEditorContentTest : public AttachmentEditorScene {
protected:
    void SetUp() override
    {
        AttachmentEditorScene::SetUp();
        if (HasFatalFailure())
            return;
        // The demo attachments' rows as the server sends them, signed.
        const json content =
            json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/attachments.json"));
        for (const json& row : content["tables"]["KaloAttachment"]) {
            ASSERT_TRUE(store()->setRowValue(row, "KaloAttachment")) << row["key"];
            ASSERT_TRUE(zptest::signStoredRow("KaloAttachment", row["key"])) << row["key"];
        }
    }

    // The add button's commit, then the pick as the selection screen hands it over (the first
    // free mount chosen).
    void add(AttachmentEditorScreen* editor, const std::string& key)
    {
        editor->finishActiveMove();
        auto details = std::make_shared<SelectedAttachmentDetails>(editor->gunController, true, "Attach",
                                                                   "KaloAttachment+" + key, "KaloGun+DemoPistol", "");
        details->selectInitialMount();
        editor->receiveSelectedAttachment(details);
        for (int i = 0; i < 300 && !(editor->selectedAttachment && attachOf(key)); ++i) {
            frame();
            zptest::runSchedulerFor(std::chrono::milliseconds(2));
        }
    }
    static std::vector<std::shared_ptr<NodeAttach>> attachesOf(const std::string& key)
    {
        std::vector<std::shared_ptr<NodeAttach>> found;
        if (std::shared_ptr<NodeBase> root = gunRoot())
            for (const auto& node : root->getAllDescendantsMatching("NodeAttach", "KaloAttachment+" + key, "", "", "", ""))
                if (auto attach = std::dynamic_pointer_cast<NodeAttach>(node))
                    found.push_back(attach);
        return found;
    }
    static std::shared_ptr<NodeAttach> attachOf(const std::string& key)
    {
        auto all = attachesOf(key);
        return all.empty() ? nullptr : all.front();
    }
    static std::string mountOf(const std::shared_ptr<NodeAttach>& node)
    {
        auto parent = node ? node->getParent().lock() : nullptr;
        return parent ? parent->getName() : "";
    }
    static size_t itemsOf(const std::shared_ptr<ZPItem>& item, const std::string& mount)
    {
        auto found = item->externalAttachments.find(mount);
        return found == item->externalAttachments.end() ? 0 : found->second.size();
    }
};

}  // namespace

// An added attachment goes on the first free mount that takes it and is selected; its entry
// reaches the history at the next commit. A rail scope dragged along the top rail takes the
// position of the whole horizontal travel, written into the item at the commit.
TEST_F(AttachmentEditorContentTest, AddedAttachmentsGoOnTheirMountsAndARailDragMovesTheScope)
{
    AttachmentEditorScreen* editor = openEditor();
    const int before = pushes();
    add(editor, "Suppressor");
    std::shared_ptr<NodeAttach> suppressor = attachOf("Suppressor");
    ASSERT_TRUE(suppressor);
    EXPECT_EQ(mountOf(suppressor), "MuzzleMount");
    EXPECT_EQ(editor->selectedAttachment, suppressor);
    EXPECT_TRUE(editor->attachmentAdded);
    EXPECT_EQ(pushes(), before) << "an external add waits for its commit";
    EXPECT_EQ(itemsOf(editor->editedItem, "MuzzleMount"), 1u);

    add(editor, "RedDot");
    EXPECT_EQ(pushes(), before + 1) << "the next add committed the suppressor";
    std::shared_ptr<NodeAttach> scope = attachOf("RedDot");
    ASSERT_TRUE(scope);
    ASSERT_EQ(mountOf(scope), "TopRail");
    EXPECT_FLOAT_EQ(scope->getRailMountLocationPercentage(), 0.5f);
    frames(100);

    // Grab it, go 26 right (the drag starts, nothing moves), then 40 more.
    const zcore::Vec2 at = screenPointOf(scope);
    touch(ZPTouchEvent::Began, at.x, at.y);
    ASSERT_EQ(editor->selectedAttachment, scope);
    touch(ZPTouchEvent::Moved, at.x + 26.0f, at.y);
    ASSERT_TRUE(editor->dragging);
    touch(ZPTouchEvent::Moved, at.x + 66.0f, at.y);
    const float width = mountNamed("TopRail")->getWidth();
    const float expected = std::min(1.0f, std::max(0.0f, editor->railDragDistance / width + 0.5f));
    EXPECT_GT(editor->railDragDistance, 0.0f);
    EXPECT_NEAR(editor->dragRailPosition, expected, 1e-4f) << "the whole travel since the finger went down";
    touch(ZPTouchEvent::Ended, at.x + 66.0f, at.y);
    EXPECT_GT(scope->getRailMountLocationPercentage(), 0.5f);
    tap(static_cast<float>(kWidth) - 2.0f, 2.0f);  // empty space: commit and deselect
    EXPECT_EQ(pushes(), before + 2);
    ASSERT_EQ(itemsOf(editor->editedItem, "TopRail"), 1u);
    const auto placed = editor->editedItem->externalAttachments["TopRail"].front();
    ASSERT_FALSE(placed->internalModifications.empty());
    EXPECT_NEAR(placed->internalModifications.front()->positionPercent, scope->getRailMountLocationPercentage(), 1e-4f);
    EXPECT_EQ(itemsOf(editor->editedItem, "MuzzleMount"), 1u);
}

// The design's paint stays through an added attachment: the item rebuilt from the editor's tree
// keeps the skin it came with.
TEST_F(AttachmentEditorContentTest, AnAddedAttachmentKeepsTheDesignsPaint)
{
    auto painted = std::make_shared<ZPItem>("KaloGun", "DemoPistol");
    painted->skin = std::make_shared<ItemSkinValue>();
    painted->skin->zones["1"] = std::make_shared<ZoneSkinValue>();
    AttachmentEditorScreen* editor = openEditor(painted);
    add(editor, "Suppressor");
    editor->finishActiveMove();
    const std::shared_ptr<ZPItem> saved = editor->getValidatedItem();
    ASSERT_TRUE(saved);
    EXPECT_EQ(itemsOf(saved, "MuzzleMount"), 1u);
    ASSERT_TRUE(saved->skin) << saved->flatten(false).dump();
    EXPECT_TRUE(saved->skin->zones.count("1")) << saved->flatten(false).dump();
}

// A second scope put on the same place overlaps the first, which floats up; the commit takes
// the floating one off the item.
TEST_F(AttachmentEditorContentTest, AnAttachmentStillFloatingAtTheCommitLeavesTheItem)
{
    AttachmentEditorScreen* editor = openEditor();
    add(editor, "RedDot");
    add(editor, "RedDot");
    ASSERT_EQ(attachesOf("RedDot").size(), 2u);
    ASSERT_EQ(itemsOf(editor->editedItem, "TopRail"), 2u);
    int floating = 0;
    for (const auto& scope : attachesOf("RedDot"))
        floating += scope->isColliding() && scope != editor->selectedAttachment ? 1 : 0;
    EXPECT_EQ(floating, 1) << "the scope under the new one floats up";
    const int before = pushes();
    editor->finishActiveMove();
    EXPECT_EQ(pushes(), before + 1);
    EXPECT_EQ(itemsOf(editor->editedItem, "TopRail"), 1u);
    EXPECT_EQ(attachesOf("RedDot").size(), 1u);
}

// While an attachment is dragged the camera steps back by the finger's height on the screen:
// 0.4 at the outer 5 %, 0.2 at the next 5 %, else 0.1. With "UseMaxBounds" false it never moves.
TEST_F(AttachmentEditorScreenTest, TheCameraStepsBackNearTheScreenEdgesUnlessMaxBoundsAreOff)
{
    AttachmentEditorScreen* editor = openEditor();
    std::shared_ptr<NodeAttach> magazine = attachNamed("MagAttach");
    ASSERT_TRUE(magazine);
    const zcore::Vec2 at = screenPointOf(magazine);
    struct Case {
        float heightFraction;
        float margin;
    };
    for (const Case& c : {Case{0.03f, 0.4f}, Case{0.97f, 0.4f}, Case{0.07f, 0.2f}, Case{0.93f, 0.2f}, Case{0.5f, 0.1f}}) {
        SCOPED_TRACE(c.heightFraction);
        touch(ZPTouchEvent::Began, at.x, at.y);
        touch(ZPTouchEvent::Moved, at.x + 30.0f, at.y);
        ASSERT_TRUE(editor->dragging);
        touch(ZPTouchEvent::Moved, at.x + 30.0f, c.heightFraction * static_cast<float>(kHeight));
        EXPECT_FLOAT_EQ(editor->cameraMargin, c.margin);
        touch(ZPTouchEvent::Ended, at.x + 30.0f, c.heightFraction * static_cast<float>(kHeight));
        tap(2.0f, 2.0f);
        frames(40);
    }

    editor->screenData = json{{"UseMaxBounds", false}};
    frames(100);
    const ZPTransformState before = editor->gunTransform->getCurrentTransform();
    editor->cameraMargin = 0.0f;
    editor->fitCameraToGun(0.4f, 0.3f);
    editor->removeSelectedAttachmentTapped();
    editor->selectAttachment(attachNamed("MagAttach"));
    editor->removeSelectedAttachmentTapped();
    frames(100);
    EXPECT_EQ(editor->gunTransform->getCurrentTransform(), before) << "the camera stays put";
}

// A single-point attachment with no mount it may go to stays where it is when dragged.
TEST_F(AttachmentEditorScreenTest, APointAttachmentWithNowhereToGoStaysPutWhenDragged)
{
    AttachmentEditorScreen* editor = openEditor();
    std::shared_ptr<NodeAttach> magazine = attachNamed("MagAttach");
    std::shared_ptr<NodeMount> well = mountNamed("MagWell");
    ASSERT_TRUE(magazine && well);
    // Off its well and onto the gun's top node, with no mount of the gun taking magazines.
    std::shared_ptr<NodeBase> frameNode = well->getParent().lock();
    ASSERT_TRUE(frameNode);
    well->detachChild(*magazine);
    frameNode->attachNodeAsChild(*magazine);
    well->setNodeValue(json::array(), "RealType");
    magazine->clearValidMounts();
    ASSERT_TRUE(magazine->getValidMounts().empty());
    editor->rebuildAttachmentGroups();
    editor->selectAttachment(magazine);
    editor->dragging = true;
    editor->touchActive = true;
    editor->touchMove(10.0f, 10.0f);
    editor->touchMove(20.0f, 20.0f);
    EXPECT_EQ(magazine->getParent().lock(), frameNode) << "still on the node it was on";
    EXPECT_FALSE(editor->closestMount);
}
