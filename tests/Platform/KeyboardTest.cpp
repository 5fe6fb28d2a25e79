#include <gtest/gtest.h>

#include "FakeTextNode.h"

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Core/AutoreleasePool.h"
#include "Foundation/Core/IMEDispatcher.h"
#include "Platform/GLView.h"
#include "Platform/ZCAccessoryTextField.h"
#include "Platform/ZCEAGLView.h"
#include "Platform/ZCEAGLViewTextInput.h"
#include "Platform/ZPKeyboardBridge.h"

using zcore::IMEKeyboardNotificationInfo;
using zcore::Rect;
using KeyboardNotification = ZCEAGLViewTextInput::KeyboardNotification;

namespace {

// The screens layer's bridge as far as the view sees it: records what the view reports and,
// like a node with allowed characters, answers with its own filtered text.
class FakeBridge : public ZPKeyboardBridge {
public:
    std::string typedTextChanged(const std::string& text) override
    {
        typed.push_back(text);
        return filter ? filter(text) : text;
    }
    void stopEdit() override { ++stops; }

    std::function<std::string(const std::string&)> filter;
    std::vector<std::string> typed;
    int stops = 0;
};

using FakeNode = zptest::FakeTextNode;

// A GL view only for its viewport and scale.
class ScaleGLView : public zcore::GLView {
public:
    ScaleGLView(float frameW, float frameH, float designW, float designH, zcore::ResolutionPolicy policy)
    {
        setFrameSize(frameW, frameH);
        setDesignResolutionSize(designW, designH, policy);
    }
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

void expectRect(const Rect& expected, const Rect& actual)
{
    EXPECT_FLOAT_EQ(expected.origin.x, actual.origin.x);
    EXPECT_FLOAT_EQ(expected.origin.y, actual.origin.y);
    EXPECT_FLOAT_EQ(expected.size.width, actual.size.width);
    EXPECT_FLOAT_EQ(expected.size.height, actual.size.height);
}

bool isValidUTF8(const std::string& text)
{
    return ZCAccessoryTextField::isValidUTF8(text);
}

// A 375 x 667-point view on a 2x screen, with its text input.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZPKeyboardBridge::install(&bridge);
        ZCEAGLView::setDefaultSurfaceKind(zhost::SurfaceKind::Pbuffer);
        ZCEAGLView::setMainScreen(Rect(0, 0, 375, 667), 2.0f);
        view = ZCEAGLView::viewWithFrame(Rect(0, 0, 375, 667), kEAGLColorFormatRGBA8, 0);
        ASSERT_NE(nullptr, view) << "no headless drawable";
        ASSERT_FLOAT_EQ(2.0f, view->contentScaleFactor());
        input = std::make_unique<ZCEAGLViewTextInput>(*view);
        glview = new ScaleGLView(750, 1334, 750, 1334, zcore::ResolutionPolicy::EXACT_FIT);
        input->setGLView(glview);
    }

    void TearDown() override
    {
        input.reset();
        if (glview != nullptr) {
            glview->release();
        }
        ZPKeyboardBridge::install(nullptr);
    }

    // The field open with a limit, as the bridge opens it.
    void openField(const std::string& text, int limit)
    {
        input->startKeyboard(text, limit);
        ASSERT_EQ(ZCEAGLViewTextInput::InputMode::AccessoryField, input->inputMode());
        bridge.typed.clear();
    }

    zcore::AutoreleasePool pool;  // drains the view last
    FakeBridge bridge;
    FakeNode node;
    ZCEAGLView* view = nullptr;
    ScaleGLView* glview = nullptr;
    std::unique_ptr<ZCEAGLViewTextInput> input;
};

TEST_F(KeyboardTest, AccessoryFieldEdits)
{
    enum class Op { Type, Paste, Backspace };
    struct Case {
        const char* what;
        int limit;
        std::string start;
        Op op;
        std::string input;
        std::string expected;  // the field afterwards
    };
    const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units, four bytes
    const std::string eAcute = "\xC3\xA9";
    std::string fiveSmiles;
    std::string sixSmiles;
    std::string tenEAcutes;
    for (int i = 0; i < 5; ++i) fiveSmiles += smile;
    sixSmiles = fiveSmiles + smile;
    for (int i = 0; i < 10; ++i) tenEAcutes += eAcute;

    const std::vector<Case> cases = {
        {"eleventh character refused", 10, "abcdefghij", Op::Type, "k", "abcdefghij"},
        {"tenth character accepted", 10, "abcdefghi", Op::Type, "j", "abcdefghij"},
        {"paste of 12 refused whole", 10, "", Op::Paste, "abcdefghijkl", ""},
        {"paste of 10 accepted", 10, "", Op::Paste, "abcdefghij", "abcdefghij"},
        {"paste that overflows a partly filled field refused whole", 10, "abcdef", Op::Paste, "ghijk", "abcdef"},
        {"two-byte letters count once", 10, "", Op::Paste, tenEAcutes, tenEAcutes},
        {"characters above U+FFFF count twice", 10, "", Op::Paste, fiveSmiles, fiveSmiles},
        {"six of them are too long", 10, "", Op::Paste, sixSmiles, ""},
        {"negative limit allows any length", -1, "", Op::Paste, std::string(300, 'x'), std::string(300, 'x')},
        {"backspace after a two-byte letter", 10, "a" + eAcute, Op::Backspace, "", "a"},
        {"backspace after a four-byte character", 10, "a" + smile, Op::Backspace, "", "a"},
        {"backspace after a three-byte letter", 10, "\xE4\xBD\xA0\xE5\xA5\xBD", Op::Backspace, "", "\xE4\xBD\xA0"},
        {"backspace on an empty field", 10, "", Op::Backspace, "", ""},
        {"cut-off sequence refused", 10, "a", Op::Type, "\xC3", "a"},
        {"stray continuation byte refused", 10, "a", Op::Type, "\x80", "a"},
        {"encoded surrogate refused", 10, "a", Op::Paste, "b\xED\xA0\x80", "a"},
        {"over-long NUL refused", 10, "a", Op::Type, "\xC0\x80", "a"},
        {"a field over its limit can still be shortened", 3, "abcdef", Op::Backspace, "", "abcde"},
        {"but not lengthened", 3, "abcdef", Op::Type, "g", "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openField(c.start, c.limit);
        ASSERT_EQ(c.start, input->textField().text());
        switch (c.op) {
        case Op::Type: input->typeText(c.input); break;
        case Op::Paste: input->paste(c.input); break;
        case Op::Backspace: input->pressBackspace(); break;
        }
        EXPECT_EQ(c.expected, input->textField().text());
        EXPECT_TRUE(isValidUTF8(input->textField().text()));
        // Only an edit that happened is reported to the bridge, with the whole new text.
        const bool changed = c.expected != c.start;
        EXPECT_EQ(changed ? std::vector<std::string>{c.expected} : std::vector<std::string>{}, bridge.typed);
        input->endKeyboard();
    }
}

TEST_F(KeyboardTest, FieldShowsWhatTheNodeAccepted)
{
    // A node that takes upper-case letters only.
    bridge.filter = [](const std::string& text) {
        std::string kept;
        for (char c : text) {
            if (c >= 'a' && c <= 'z') {
                kept += static_cast<char>(c - 'a' + 'A');
            } else if (c >= 'A' && c <= 'Z') {
                kept += c;
            }
        }
        return kept;
    };
    openField("", 10);
    for (const char* typed : {"a", "1", "b", "-"}) {
        input->typeText(typed);
    }
    EXPECT_EQ("AB", input->textField().text());
    // Each edit sees the node's text so far, not what was typed before.
    EXPECT_EQ((std::vector<std::string>{"a", "A1", "Ab", "AB-"}), bridge.typed);

    // A node answer cut inside a character is shown up to its last whole character.
    bridge.filter = [](const std::string&) { return std::string("ok\xC3"); };
    input->typeText("x");
    EXPECT_EQ("ok", input->textField().text());
}

TEST_F(KeyboardTest, BridgeOpensAndClosesTheField)
{
    // The text input handed itself to the bridge when its bar was built.
    EXPECT_EQ(input.get(), bridge.screen());
    EXPECT_EQ(100, input->textCapLength());
    EXPECT_EQ("Done", input->customAccessoryView().doneButtonTitle);
    EXPECT_EQ(ZCEAGLViewTextInput::InputMode::None, input->inputMode());

    input->startKeyboard("Bob", 10);
    EXPECT_TRUE(input->textField().isFirstResponder());
    EXPECT_FALSE(view->isFirstResponder());  // the field took the focus over
    EXPECT_TRUE(view->isUseUITextField());
    EXPECT_EQ("Bob", input->textField().text());
    EXPECT_EQ(10, input->textCapLength());
    EXPECT_TRUE(input->isKeyboardShown());

    input->setText("Al", 5);
    EXPECT_EQ("Al", input->textField().text());
    EXPECT_EQ(5, input->textCapLength());
    EXPECT_TRUE(input->textField().isFirstResponder());

    // Return is "Done": the bridge hears stopEdit and the keyboard goes.
    input->pressReturn();
    EXPECT_EQ(1, bridge.stops);
    EXPECT_FALSE(input->textField().isFirstResponder());
    EXPECT_FALSE(input->isKeyboardShown());
    EXPECT_EQ(ZCEAGLViewTextInput::InputMode::None, input->inputMode());

    input->startKeyboard("", 10);
    input->endKeyboard();
    EXPECT_FALSE(input->textField().isFirstResponder());
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(input->isKeyboardShown());
    EXPECT_EQ(1, bridge.stops);  // endKeyboard comes from the bridge: no stopEdit back

    // Keys without a focused field or view go nowhere.
    input->typeText("z");
    EXPECT_EQ("", input->textField().text());
    EXPECT_TRUE(bridge.typed.empty());
}

TEST_F(KeyboardTest, InputMethodPathAndMarkedText)
{
    ASSERT_TRUE(node.attachWithIME());
    view->becomeFirstResponder();  // as the GL view does for an attached node
    input->syncKeyboardVisibility();
    ASSERT_EQ(ZCEAGLViewTextInput::InputMode::InputMethod, input->inputMode());

    input->composeText("ni");  // composing: nothing typed yet
    EXPECT_TRUE(node.calls.empty());
    ASSERT_TRUE(input->markedText().has_value());

    input->typeText("\xE4\xBD\xA0");  // the committed text drops the composition
    EXPECT_FALSE(input->markedText().has_value());

    input->composeText("ha");
    input->unmarkText();  // an abandoned composition is typed as it stands
    input->unmarkText();  // once

    input->composeText("x");
    input->pressBackspace();  // drops the composition, deletes in the node

    input->typeText("\xE4\xBD");  // cut-off character: refused
    input->typeText("");         // empty: not sent
    input->pressReturn();
    input->pressControlKey(zcore::EventKeyboard::KeyCode::KEY_ESCAPE);

    const std::string escape = std::to_string(static_cast<int>(zcore::EventKeyboard::KeyCode::KEY_ESCAPE));
    EXPECT_EQ((std::vector<std::string>{"insert:\xE4\xBD\xA0", "insert:ha", "delete", "insert:\n", "key:" + escape}),
              node.calls);
    EXPECT_EQ("", input->textField().text());  // the field is not involved

    // Taking the focus again forgets a composition left from before.
    input->composeText("old");
    view->resignFirstResponder();
    input->syncKeyboardVisibility();
    view->becomeFirstResponder();
    input->syncKeyboardVisibility();
    input->unmarkText();
    EXPECT_EQ(5u, node.calls.size());
    EXPECT_TRUE(node.detachWithIME());
}

TEST_F(KeyboardTest, KeyboardFramesInEngineCoordinates)
{
    struct Case {
        const char* what;
        zcore::ResolutionPolicy policy;
        float designW;
        float designH;
        Rect begin;  // expected, design units
        Rect end;
    };
    // Keyboard 216 points high sliding up to the bottom of the 375 x 667 view.
    const std::vector<Case> cases = {
        {"viewport fills the drawable", zcore::ResolutionPolicy::EXACT_FIT, 750, 1334, Rect(0, -432, 750, 432),
         Rect(0, 0, 750, 432)},
        // Viewport 750 x 2668 at y -667, scale 2: the hidden part below counts in.
        {"viewport larger than the drawable", zcore::ResolutionPolicy::NO_BORDER, 375, 1334,
         Rect(0, -549.5f, 375, 549.5f), Rect(0, 0, 375, 549.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* gl = new ScaleGLView(750, 1334, c.designW, c.designH, c.policy);
        input->setGLView(gl);
        node.keyboard.clear();

        KeyboardNotification n;
        n.name = KeyboardNotification::Name::WillShow;
        n.beginFrame = Rect(0, 667, 375, 216);
        n.endFrame = Rect(0, 451, 375, 216);
        n.duration = 0.25;
        input->onUIKeyboardNotification(n);
        ASSERT_EQ(1u, node.keyboard.size());
        EXPECT_EQ("willShow", node.keyboard[0].first);
        expectRect(c.begin, node.keyboard[0].second.begin);
        expectRect(c.end, node.keyboard[0].second.end);
        EXPECT_FLOAT_EQ(0.25f, node.keyboard[0].second.duration);
        ASSERT_TRUE(input->keyboardShowNotification().has_value());

        input->setGLView(glview);
        gl->release();
    }
}

TEST_F(KeyboardTest, DidShowAndDidHideMoveTheCaretAndTheTouchRule)
{
    KeyboardNotification shown;
    shown.name = KeyboardNotification::Name::DidShow;
    shown.beginFrame = Rect(0, 667, 375, 216);
    shown.endFrame = Rect(0, 451, 375, 216);
    input->onUIKeyboardNotification(shown);

    ASSERT_EQ(1u, node.keyboard.size());
    expectRect(Rect(0, 0, 750, 432), node.keyboard[0].second.end);
    const float fontSize = static_cast<float>(static_cast<int>(ZCEAGLViewTextInput::kSmallSystemFontSize));
    expectRect(Rect(0, 667 - (0 + 432 + fontSize), 750, 0), input->caretRectForPosition());
    EXPECT_TRUE(input->isKeyboardShown());

    // While shown, a touch on the view takes the focus from the field.
    input->textField().becomeFirstResponder();
    view->touchesBegan({ZCTouchPoint{7, 10, 10, 0, 0}});
    EXPECT_FALSE(input->textField().isFirstResponder());
    view->touchesEnded({ZCTouchPoint{7, 10, 10, 0, 0}});

    KeyboardNotification hidden = shown;
    hidden.name = KeyboardNotification::Name::DidHide;
    input->onUIKeyboardNotification(hidden);
    expectRect(Rect::ZERO, input->caretRectForPosition());
    EXPECT_FALSE(input->isKeyboardShown());
    EXPECT_EQ("didHide", node.keyboard.back().first);

    // Once hidden, touches leave a focused field alone.
    input->textField().becomeFirstResponder();
    view->touchesBegan({ZCTouchPoint{8, 10, 10, 0, 0}});
    EXPECT_TRUE(input->textField().isFirstResponder());
    view->touchesEnded({ZCTouchPoint{8, 10, 10, 0, 0}});

    // An unknown notification changes nothing.
    KeyboardNotification other = shown;
    other.name = KeyboardNotification::Name::Other;
    const std::size_t heard = node.keyboard.size();
    input->onUIKeyboardNotification(other);
    EXPECT_EQ(heard, node.keyboard.size());
    expectRect(Rect::ZERO, input->caretRectForPosition());
}

TEST_F(KeyboardTest, FocusChangesPostKeyboardNotifications)
{
    std::vector<bool> visibility;
    input->setKeyboardVisibilityListener([&](bool shown) { visibility.push_back(shown); });
    input->setKeyboardHeight(216);

    view->becomeFirstResponder();
    input->syncKeyboardVisibility();
    input->syncKeyboardVisibility();  // no change, no second show
    ASSERT_EQ(2u, node.keyboard.size());
    EXPECT_EQ("willShow", node.keyboard[0].first);
    EXPECT_EQ("didShow", node.keyboard[1].first);
    expectRect(Rect(0, -432, 750, 432), node.keyboard[1].second.begin);
    expectRect(Rect(0, 0, 750, 432), node.keyboard[1].second.end);
    EXPECT_TRUE(input->isKeyboardShown());

    // Another edit field asks for the keyboard: the stored will-show is delivered again.
    input->doAnimationWhenAnotherEditBeClicked();
    ASSERT_EQ(3u, node.keyboard.size());
    EXPECT_EQ("willShow", node.keyboard[2].first);

    // Focus passing from the view to the field keeps the keyboard up.
    input->startKeyboard("", 10);
    EXPECT_EQ(3u, node.keyboard.size());

    input->endKeyboard();
    ASSERT_EQ(5u, node.keyboard.size());
    EXPECT_EQ("willHide", node.keyboard[3].first);
    EXPECT_EQ("didHide", node.keyboard[4].first);
    expectRect(Rect(0, 0, 750, 432), node.keyboard[4].second.begin);
    EXPECT_FALSE(input->isKeyboardShown());
    EXPECT_EQ((std::vector<bool>{true, false}), visibility);
}

}  // namespace
