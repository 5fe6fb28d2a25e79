// The undo and redo history of an item being customised.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Items/ZPItem.h"
#include "Items/ZPItemEditStack.h"
#include "Skinning/ItemSkinValue.h"
#include "TestFiles.h"

using nlohmann::json;

namespace item_edit_stack_test {

// Builds items that differ by key, so a test can tell which snapshot the stack returned. The
// history behaves as a list with a cursor: a push adds a copy after the cursor and drops what lay
// beyond it, undo and redo move the cursor and return the snapshot it lands on, and both return
// null at their end. The height is the cursor's index, so it is -1 when empty and 0 with one
// snapshot.
std::shared_ptr<ZPItem> named(const std::string& key) { return std::make_shared<ZPItem>("KaloGun", key); }

}  // namespace item_edit_stack_test

using namespace item_edit_stack_test;

TEST(ItemEditStack, FreshAndSingleSnapshot)
{
    ZPItemEditStack stack;
    EXPECT_FALSE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());
    EXPECT_FALSE(stack.undo());
    EXPECT_FALSE(stack.redo());
    EXPECT_FALSE(stack.getTopItem());
    EXPECT_EQ(stack.stackHeight(), -1);

    // A null item is ignored, so the height stays at -1.
    stack.pushItem(nullptr, ZPItemEditStack::Sticker);
    EXPECT_EQ(stack.stackHeight(), -1);
    stack.pushItem(named("A"), ZPItemEditStack::Attachment);
    EXPECT_EQ(stack.stackHeight(), 0);
    EXPECT_FALSE(stack.canUndo());
    // The top item is the snapshot that undo would return, not the current one, so a single
    // snapshot yields null.
    EXPECT_FALSE(stack.getTopItem());
    EXPECT_EQ(stack.getChangeTypeOfLastAction(), ZPItemEditStack::Attachment);
    stack.reset();
    EXPECT_EQ(stack.stackHeight(), -1);
    EXPECT_EQ(zptest::capturedStdout([&] { stack.logStack(); }), "Implement If Needed:\n");
}

TEST(ItemEditStack, UndoRedoAndAPushThatEndsTheRedoHistory)
{
    ZPItemEditStack stack;
    stack.pushItem(named("A"), ZPItemEditStack::Skin);
    stack.pushItem(named("B"), ZPItemEditStack::Attachment);
    stack.pushItem(named("C"), ZPItemEditStack::Sticker);
    EXPECT_EQ(stack.getTopItem()->itemKey, "B");
    EXPECT_EQ(stack.stackHeight(), 2);

    EXPECT_EQ(stack.getChangeTypeOfLastAction(), ZPItemEditStack::Sticker);
    EXPECT_EQ(stack.undo()->itemKey, "B");
    EXPECT_TRUE(stack.canRedo());
    EXPECT_EQ(stack.redo()->itemKey, "C");
    EXPECT_EQ(stack.getChangeTypeOfLastAction(), ZPItemEditStack::Sticker);
    EXPECT_FALSE(stack.redo());
    EXPECT_EQ(stack.undo()->itemKey, "B");
    // Reaches the first snapshot; a further undo returns null and leaves the height at 0.
    EXPECT_EQ(stack.undo()->itemKey, "A");
    EXPECT_FALSE(stack.undo());
    EXPECT_EQ(stack.stackHeight(), 0);

    // The cursor stands on A, so D takes the place of B and C and the height becomes 1.
    stack.pushItem(named("D"), ZPItemEditStack::Skin);
    EXPECT_FALSE(stack.canRedo());
    EXPECT_EQ(stack.stackHeight(), 1);
    EXPECT_EQ(stack.undo()->itemKey, "A");
    EXPECT_EQ(stack.redo()->itemKey, "D");
}

TEST(ItemEditStack, KeepsTheNewestHundred)
{
    ZPItemEditStack stack;
    for (int i = 0; i < 101; ++i)
        stack.pushItem(named(std::to_string(i)), i % 2 ? ZPItemEditStack::Sticker : ZPItemEditStack::Skin);
    // The 101st push drops item "0", leaving 100 snapshots with the cursor at index 99.
    EXPECT_EQ(stack.stackHeight(), 99);
    std::shared_ptr<ZPItem> oldest;
    while (stack.canUndo())
        oldest = stack.undo();
    EXPECT_EQ(oldest->itemKey, "1");
    // Item "1" was pushed as a Sticker, so the change types move along with their items when the
    // oldest is dropped.
    EXPECT_EQ(stack.getChangeTypeOfLastAction(), ZPItemEditStack::Sticker);
}

// Neither the pushed item nor what the stack hands out shares anything with the history.
TEST(ItemEditStack, SnapshotsAreCopiesBothWays)
{
    auto gun = std::make_shared<ZPItem>(json::parse(R"({"K": "g", "S": {"Z": {"body": [1, 2, 3]}}})"), nullptr);
    ZPItemEditStack stack;
    stack.pushItem(gun, ZPItemEditStack::Skin);
    // Changed between the pushes: the first snapshot must keep [1, 2, 3] and the second hold [0,
    // 2, 3].
    gun->skin->zones["body"]->red = 0.0f;
    stack.pushItem(gun, ZPItemEditStack::Skin);
    gun->itemKey = "changed";

    auto top = stack.getTopItem();
    // If this were shared with the history, the undo below would return a body with green 0.
    top->skin->zones["body"]->green = 0.0f;
    auto undone = stack.undo();
    EXPECT_EQ(undone->flatten(true), json::parse(R"({"K": "g", "M": [], "S": {"Z": {"body": [1, 2, 3]}}})"));
    undone->skin->zones["body"]->blue = 0.0f;
    undone->itemKey = "painted";
    auto redone = stack.redo();
    EXPECT_EQ(redone->itemKey, "g");
    EXPECT_EQ(redone->flatten(true)["S"]["Z"]["body"], json::parse("[0, 2, 3]"));
    EXPECT_EQ(stack.undo()->flatten(true)["S"]["Z"]["body"], json::parse("[1, 2, 3]"));
}
