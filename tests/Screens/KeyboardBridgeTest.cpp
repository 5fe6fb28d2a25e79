#include <gtest/gtest.h>

#include "FakeKeyboardTextBox.h"

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Core/AutoreleasePool.h"
#include "Platform/ZCEAGLView.h"
#include "Platform/ZCEAGLViewTextInput.h"
#include "Platform/ZPKeyboardBridge.h"
#include "Screens/ZPiOSKeyboardBridge.h"

using zcore::Rect;
using zptest::FakeKeyboardTextBox;

namespace {

using Log = std::vector<std::string>;

// A real headless view with its text input (the accessory field), handed to the bridge as
// the app does; the made-up keyboard's openings and closings are recorded.
class KeyboardBridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bridge's state is process-wide; every test starts from the untouched state.
        ZPiOSKeyboardBridge::ActiveTextBox.reset();
        ZPiOSKeyboardBridge::keyboard_shown = false;
        ZPiOSKeyboardBridge::install();
        makeView();
    }

    void TearDown() override
    {
        input.reset();
        EXPECT_EQ(nullptr, ZPiOSKeyboardBridge::MySystemScreen);  // the view took itself back
    }

    void makeView()
    {
        ZCEAGLView::setDefaultSurfaceKind(zhost::SurfaceKind::Pbuffer);
        ZCEAGLView::setMainScreen(Rect(0, 0, 320, 480), 1.0f);
        view = ZCEAGLView::viewWithFrame(Rect(0, 0, 320, 480), kEAGLColorFormatRGBA8, 0);
        ASSERT_NE(nullptr, view) << "no headless drawable";
        input = std::make_unique<ZCEAGLViewTextInput>(*view);
        input->setKeyboardVisibilityListener([this](bool shown) { keyboard.push_back(shown); });
    }

    std::shared_ptr<FakeKeyboardTextBox> makeNode(const std::string& name)
    {
        return std::make_shared<FakeKeyboardTextBox>(name, log);
    }

    bool fieldFocused() { return input->textField().isFirstResponder(); }
    const std::string& fieldText() { return input->textField().text(); }

    zcore::AutoreleasePool pool;  // drains the view last
    ZCEAGLView* view = nullptr;
    std::unique_ptr<ZCEAGLViewTextInput> input;
    std::vector<bool> keyboard;  // true: opened, false: closed
    std::shared_ptr<Log> log = std::make_shared<Log>();
};

TEST_F(KeyboardBridgeTest, TheViewHandsItselfToTheInstalledBridge)
{
    EXPECT_EQ(&ZPiOSKeyboardBridge::sharedBridge(), &ZPKeyboardBridge::shared());
    EXPECT_EQ(input.get(), ZPiOSKeyboardBridge::MySystemScreen);
    EXPECT_FALSE(ZPiOSKeyboardBridge::keyboard_shown);
}

TEST_F(KeyboardBridgeTest, SwitchingFieldsKeepsTheKeyboardUp)
{
    auto first = makeNode("first");
    auto second = makeNode("second");

    ZPiOSKeyboardBridge::startEdit(first, "Bob", 10);
    EXPECT_EQ((Log{"first:attach"}), *log);
    EXPECT_TRUE(fieldFocused());
    EXPECT_EQ("Bob", fieldText());
    EXPECT_EQ(10, input->textCapLength());
    EXPECT_TRUE(ZPiOSKeyboardBridge::keyboard_shown);

    // A second field: the first lets go before the second takes over; only the field changes,
    // and a limit of -1 reaches the view as it is.
    log->clear();
    ZPiOSKeyboardBridge::startEdit(second, "Alice", -1);
    EXPECT_EQ((Log{"first:detach", "second:attach"}), *log);
    EXPECT_EQ("Alice", fieldText());
    EXPECT_EQ(-1, input->textCapLength());
    input->paste(std::string(150, 'x'));  // no limit in the field
    EXPECT_EQ(155u, fieldText().size());

    // The same field again: detached and attached again, and its text sent again.
    log->clear();
    ZPiOSKeyboardBridge::startEdit(second, "Alice", 8);
    EXPECT_EQ((Log{"second:detach", "second:attach"}), *log);
    EXPECT_EQ("Alice", fieldText());
    EXPECT_EQ(8, input->textCapLength());

    // setText only replaces the field's text and limit.
    log->clear();
    ZPiOSKeyboardBridge::setText("Eve", 3);
    EXPECT_EQ("Eve", fieldText());
    EXPECT_EQ(3, input->textCapLength());
    EXPECT_TRUE(log->empty());

    EXPECT_EQ((std::vector<bool>{true}), keyboard);  // never closed and reopened
}

TEST_F(KeyboardBridgeTest, TheFieldShowsWhatTheNodeAccepted)
{
    struct Case {
        const char* what;
        int fieldLimit;
        int nodeLimit;
        bool uppercaseOnly;
        std::string allowed;
        std::vector<std::string> typed;  // one edit each (typing or pasting)
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"upper case only", 10, 10, true, "", {"a", "b", "1"}, "AB1"},
        {"allowed characters", 10, 10, true, "ABC", {"a", "x", "b", "c", "d"}, "ABC"},
        {"node limit below the field's", -1, 10, false, "", {"abcdefghij", "k"}, "abcdefghij"},
        {"paste cut to the node's limit", -1, 10, false, "", {"abcdefghijkl"}, "abcdefghij"},
        {"text beyond ASCII goes both ways", 10, 10, false, "", {"\xC3\xA9t\xC3\xA9"}, "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto node = makeNode("node");
        node->lengthLimit = c.nodeLimit;
        node->uppercaseOnly = c.uppercaseOnly;
        node->allowed = c.allowed;
        ZPiOSKeyboardBridge::startEdit(node, "", c.fieldLimit);
        for (const std::string& typed : c.typed) {
            input->typeText(typed);
        }
        EXPECT_EQ(c.shown, fieldText());
        EXPECT_EQ(c.shown, node->getContentText());
        ZPiOSKeyboardBridge::stopKeyboard();
    }

    // The eleventh character comes back as the ten the node keeps.
    auto node = makeNode("node");
    node->lengthLimit = 10;
    ZPiOSKeyboardBridge::startEdit(node, "", -1);
    EXPECT_EQ("abcdefghij", ZPiOSKeyboardBridge::sharedBridge().typedTextChanged("abcdefghijk"));
    EXPECT_EQ("node:setText abcdefghijk", log->back());
}

TEST_F(KeyboardBridgeTest, ADestroyedNodeIsSkipped)
{
    auto node = makeNode("gone");
    ZPiOSKeyboardBridge::startEdit(node, "abc", 10);
    node.reset();
    log->clear();

    // Typed text comes back unchanged and the field keeps it.
    input->typeText("d");
    EXPECT_EQ("abcd", fieldText());
    EXPECT_EQ("xyz", ZPiOSKeyboardBridge::sharedBridge().typedTextChanged("xyz"));

    // No detach for it, on "Done" or when another field starts.
    input->pressReturn();
    auto next = makeNode("next");
    ZPiOSKeyboardBridge::startEdit(next, "", 10);
    ZPiOSKeyboardBridge::stopKeyboard();
    EXPECT_EQ((Log{"next:attach", "next:detach"}), *log);

    // A node gone before its edit starts: the one before lets go, the keyboard opens, and
    // nothing is attached.
    log->clear();
    std::weak_ptr<ZPiOSKeyboardBridgeNode> expired = makeNode("never");
    ZPiOSKeyboardBridge::startEdit(expired, "q", 10);
    EXPECT_TRUE(fieldFocused());
    EXPECT_EQ((Log{"next:detach"}), *log);
}

TEST_F(KeyboardBridgeTest, DoneAndStopKeyboardCloseTheKeyboard)
{
    auto node = makeNode("name");
    ZPiOSKeyboardBridge::startEdit(node, "", 10);
    input->typeText("x");

    // "Done": the node lets go but stays the active one; the view puts the keyboard away.
    log->clear();
    input->pressReturn();
    EXPECT_EQ((Log{"name:detach"}), *log);
    EXPECT_FALSE(ZPiOSKeyboardBridge::keyboard_shown);
    EXPECT_EQ(node, ZPiOSKeyboardBridge::ActiveTextBox.lock());
    EXPECT_FALSE(fieldFocused());
    EXPECT_EQ("x", node->getContentText());  // the text stays as typed

    // The next edit opens the keyboard again.
    ZPiOSKeyboardBridge::startEdit(node, "x", 10);
    EXPECT_TRUE(fieldFocused());
    EXPECT_EQ((std::vector<bool>{true, false, true}), keyboard);

    // The engine closes it.
    log->clear();
    ZPiOSKeyboardBridge::stopKeyboard();
    EXPECT_EQ((Log{"name:detach"}), *log);
    EXPECT_FALSE(ZPiOSKeyboardBridge::keyboard_shown);
    EXPECT_FALSE(fieldFocused());
    EXPECT_EQ((std::vector<bool>{true, false, true, false}), keyboard);
}

TEST_F(KeyboardBridgeTest, StopKeyboardWithoutAnEditStillClosesTheView)
{
    input->startKeyboard("", 10);  // the field is up, though no node asked for it
    ZPiOSKeyboardBridge::keyboard_shown = true;
    ZPiOSKeyboardBridge::stopKeyboard();
    EXPECT_FALSE(fieldFocused());
    EXPECT_FALSE(ZPiOSKeyboardBridge::keyboard_shown);
    EXPECT_EQ((std::vector<bool>{true, false}), keyboard);
    EXPECT_TRUE(log->empty());
}

TEST_F(KeyboardBridgeTest, AKeyboardTheViewPutAwayIsOpenedAgain)
{
    auto first = makeNode("first");
    auto second = makeNode("second");
    ZPiOSKeyboardBridge::startEdit(first, "one", 10);

    // A touch while the keyboard is up takes the focus from the field, as a tap on another
    // text field does before that field starts its edit.
    view->touchesBegan({ZCTouchPoint{1, 10, 10, 0, 0}});
    view->touchesEnded({ZCTouchPoint{1, 10, 10, 0, 0}});
    ASSERT_FALSE(fieldFocused());

    ZPiOSKeyboardBridge::startEdit(second, "two", 5);
    EXPECT_TRUE(fieldFocused());
    EXPECT_EQ("two", fieldText());
    EXPECT_EQ(5, input->textCapLength());
    EXPECT_EQ((std::vector<bool>{true, false, true}), keyboard);
    input->typeText("!");
    EXPECT_EQ("two!", second->getContentText());
}

TEST_F(KeyboardBridgeTest, WithoutAViewNothingHappens)
{
    input.reset();  // the view takes itself back from the bridge
    ASSERT_EQ(nullptr, ZPiOSKeyboardBridge::MySystemScreen);

    auto node = makeNode("alone");
    ZPiOSKeyboardBridge::startEdit(node, "abc", 10);
    ZPiOSKeyboardBridge::setText("def", 10);
    ZPiOSKeyboardBridge::sharedBridge().stopEdit();
    ZPiOSKeyboardBridge::stopKeyboard();
    EXPECT_TRUE(log->empty());
    EXPECT_FALSE(ZPiOSKeyboardBridge::keyboard_shown);
    EXPECT_TRUE(ZPiOSKeyboardBridge::ActiveTextBox.expired());
}

TEST_F(KeyboardBridgeTest, AViewMadeBeforeTheBridgeIsTakenOver)
{
    input.reset();
    ZPKeyboardBridge::install(nullptr);  // the neutral bridge gets the next view
    makeView();
    ASSERT_EQ(input.get(), ZPKeyboardBridge::shared().screen());

    // The first edit puts the bridge in place, with that view.
    auto node = makeNode("late");
    ZPiOSKeyboardBridge::startEdit(node, "hi", 10);
    EXPECT_EQ(&ZPiOSKeyboardBridge::sharedBridge(), &ZPKeyboardBridge::shared());
    EXPECT_EQ(input.get(), ZPiOSKeyboardBridge::MySystemScreen);
    EXPECT_TRUE(fieldFocused());
    input->typeText("!");
    EXPECT_EQ("hi!", node->getContentText());
}

}  // namespace
