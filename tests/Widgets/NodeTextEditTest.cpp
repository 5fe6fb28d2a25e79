/*
 * Checks a text field built from JSON: its child nodes, the rules typed text passes through, and
 * editing by two routes. One route attaches the field to the engine's input dispatcher with a fake
 * view that records keyboard states; the other taps the field and goes through the keyboard bridge
 * to a headless view's text input. On both, the field's frame turns red while it is edited and
 * grey when it lets go. The bridge, the director and the dispatcher are shared by the whole
 * process, so tests start from reset keyboard state and remove any view they installed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Contrast.h"
#include "FakeGLView.h"
#include "Screens/ZPAppDelegateBase.h"
#include "WidgetTestKit.h"
#include "Foundation/Core/AutoreleasePool.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/IMEDispatcher.h"
#include "Foundation/ZPString.h"
#include "Platform/ZCEAGLView.h"
#include "Platform/ZCEAGLViewTextInput.h"
#include "Screens/ZPiOSKeyboardBridge.h"
#include "Widgets/NodeTextEdit.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace {

using zptest::widgets::WidgetTest;

// Frame colours: grey while the field is idle, red while it is being edited.
constexpr zcore::Vec4 kGrey{0.6f, 0.6f, 0.6f, 1.0f};
constexpr zcore::Vec4 kRed{0.69f, 0.137f, 0.137f, 1.0f};

// Compares component by component, so a failure shows which one differs, with the caller's text
// naming the moment.
void expectColor(const zcore::Vec4& want, const zcore::Vec4& got, const std::string& what)
{
    EXPECT_FLOAT_EQ(want.x, got.x) << what;
    EXPECT_FLOAT_EQ(want.y, got.y) << what;
    EXPECT_FLOAT_EQ(want.z, got.z) << what;
    EXPECT_FLOAT_EQ(want.w, got.w) << what;
}

// Fields of 400 x 60 under the widget kit's controller; keyboard tests add the real headless
// view with its text input, handed to the keyboard bridge as the app does.
class NodeTextEditTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A plain sprite of one by one makes a node's scale equal its drawn size, which the last
        // test uses: a scale of 420 draws 420 wide.
        spriteSizes({{"1x1", zcore::Size(1.0f, 1.0f)}});
        // The bridge keeps the edited field and the keyboard flag in static members, so both are
        // cleared here; a field left over from one test would otherwise count as edited in the
        // next.
        ZPiOSKeyboardBridge::ActiveTextBox.reset();
        ZPiOSKeyboardBridge::keyboard_shown = false;
        ZPAppDelegateBase::connectEngineLayers();
    }
    void TearDown() override
    {
        // The text input was built on the view and its listener writes into this fixture, so it
        // goes first, while both still exist.
        input.reset();
        WidgetTest::TearDown();
    }

    std::shared_ptr<NodeTextEdit> field(const std::string& extra = "", const std::string& name = "Name")
    {
        // The extra text is placed before the closing brace, so it has to be empty or begin with a
        // comma. Two fields in one test need different names to be told apart.
        return make<NodeTextEdit>("TextEdit", R"({"Dimensions": {"Width": 400, "Height": 60})" + extra + "}", name);
    }

    void makeKeyboard()
    {
        // The surface kind and the screen are static settings of the view class, so they are set
        // before the view is made.
        ZCEAGLView::setDefaultSurfaceKind(zhost::SurfaceKind::Pbuffer);
        ZCEAGLView::setMainScreen(zcore::Rect(0, 0, 320, 480), 1.0f);
        view = ZCEAGLView::viewWithFrame(zcore::Rect(0, 0, 320, 480), kEAGLColorFormatRGBA8, 0);
        ASSERT_NE(nullptr, view) << "no headless drawable";
        input = std::make_unique<ZCEAGLViewTextInput>(*view);
        // Each change is appended in order, so a test can compare the whole history and also
        // notice a keyboard that was closed and opened again needlessly.
        input->setKeyboardVisibilityListener([this](bool shown) { keyboard.push_back(shown); });
    }

    // The touch goes to the child that covers the field, not to the field itself, and reaches the
    // field as an activity.
    static void tap(NodeTextEdit& node) { sendTouch(*node.touchNode, TouchInformation::TouchUp); }

    // Declared first and so destroyed last: members go in reverse order, which keeps the pool
    // alive until the text input is gone.
    zcore::AutoreleasePool pool;
    // A plain pointer that the fixture never deletes; it stays null in tests that do not call
    // makeKeyboard.
    ZCEAGLView* view = nullptr;
    std::unique_ptr<ZCEAGLViewTextInput> input;
    std::vector<bool> keyboard;  // true: opened, false: closed
};

} // namespace

TEST_F(NodeTextEditTest, BuildsItsChildrenInAGreyFrame)
{
    auto node = field(R"(, "Sprite": "Panel", "ScaleForPPM": false, "TitleText": "Your name", "LengthLimit": 12)");
    ASSERT_NE(node, nullptr) << "\"TextEdit\" makes a text field";
    EXPECT_EQ(node->getType(), "NodeTextEdit");
    EXPECT_TRUE(node->amIOfType("NodeTextEdit"));
    EXPECT_TRUE(node->amIOfType("NodeBase"));
    EXPECT_EQ(node->getSprite(), "1x1") << "the field's own sprite is always the plain one";

    ASSERT_TRUE(node->touchNode && node->backgroundNode && node->titleNode && node->textNode);
    EXPECT_EQ(node->touchNode->getName(), "Name_Touch");
    EXPECT_EQ(node->backgroundNode->getName(), "CardBack");
    EXPECT_EQ(node->titleNode->getName(), "title");
    EXPECT_EQ(node->textNode->getName(), "Name_title");
    EXPECT_FLOAT_EQ(node->touchNode->getWidth(), 400.0f);
    EXPECT_EQ(node->titleNode->getText(), "Your name");
    EXPECT_EQ(node->limitNode, nullptr) << "a limit from the layout shows no counter";
    expectColor(kGrey, node->backgroundNode->getColor(), "idle frame");
    EXPECT_FLOAT_EQ(node->backgroundNode->getLayerField(), -0.00105f);

    // The frame stands out by 0.003 of the camera's width on each axis, behind the field.
    const float margin = 0.003f * camera->getWidth();
    // The scale is the framed size as a percentage of the field's own. With a margin of about
    // 3.07, 403.07 / 400 gives 100.77% and 63.07 / 60 gives 105.12%, so the margin is equally wide
    // on both axes although the percentages differ.
    EXPECT_EQ(node->backgroundNode->getNodeData()["Transformation"]["Scale"],
              json::parse(R"(["100.77%PSW", "105.12%PSH", 1])"));
    // The percentages are rounded to two decimals, which can shift 400 by up to 0.02, hence the
    // tolerance.
    EXPECT_NEAR(node->backgroundNode->getSpriteSize().width, 400.0f + margin, 0.05f);
    EXPECT_NEAR(node->backgroundNode->getSpriteSize().height, 60.0f + margin, 0.05f);

    // Only the setter makes the counter. A new limit shows it at once, and -1, meaning no limit,
    // takes it away again.
    node->setLengthLimit(200);
    ASSERT_NE(node->limitNode, nullptr);
    EXPECT_EQ(node->limitNode->getName(), "Name_limit");
    EXPECT_EQ(node->limitNode->getText(), "0/200");
    EXPECT_EQ(node->limitNode->getTextAlignment(), 2);
    node->setLengthLimit(-1);
    EXPECT_EQ(node->limitNode, nullptr);
}

TEST_F(NodeTextEditTest, TypedTextPassesLimitThenUpperCaseThenAllowedCharacters)
{
    // 125 letters of two bytes make 250 bytes, so the limits below, which count bytes, fall inside
    // this text.
    const std::string accented = [] {
        std::string text;
        for (int i = 0; i < 125; ++i)
            text += "\xC3\xA9";  // é, two bytes
        return text;
    }();
    struct Case {
        const char* what;
        std::string keys;
        std::string typed;
        std::string kept;
    };
    // Several cases only come out right in one order. "abcd" must be upper-cased before the
    // filter, or nothing would pass it. "abaa" is cut to "aba" and then loses its b, giving "aa";
    // filtering first would give "aaa". At a limit of 199 the hundredth accented letter would end
    // at byte 200, so 99 letters, or 198 bytes, remain.
    const std::vector<Case> cases = {
        {"byte limit", R"(, "LengthLimit": 200)", std::string(250, 'x'), std::string(200, 'x')},
        {"filter order", R"(, "UppercaseOnly": true, "AllowedCharacters": ["A", "B", "C"])", "abcd", "ABC"},
        {"limit before filter", R"(, "LengthLimit": 3, "AllowedCharacters": ["a"])", "abaa", "aa"},
        {"upper case is ASCII only", R"(, "UppercaseOnly": true)", "\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9"},
        {"a limit never splits a character", R"(, "LengthLimit": 199)", accented, accented.substr(0, 198)},
        {"whole characters fill the limit", R"(, "LengthLimit": 200)", accented, accented.substr(0, 200)},
        {"an allowed character may be accented", R"(, "AllowedCharacters": ["\u00e9", "x"])", "\xC3\xA9yx", "\xC3\xA9x"},
        {"stray bytes are dropped", "", "a\xFF" "b\xC3", "ab"},
        {"setText keeps line breaks", "", "a\nb", "a\nb"},
        {"no limit", "", std::string(300, 'y'), std::string(300, 'y')},
    };
    for (const Case& c : cases) {
        auto node = field(c.keys);
        node->setText(c.typed);
        EXPECT_EQ(node->text, c.kept) << c.what;
        // The field keeps accented letters, but the label that draws the text gets a stripped
        // copy, so the two may differ.
        EXPECT_EQ(node->textNode->getText(), ZPString::stripUnicode(c.kept)) << c.what;
        // The JSON writer throws on invalid UTF-8, so a character cut in half or a stray byte
        // would show up here.
        EXPECT_NO_THROW((void)json(node->text).dump()) << c.what << ": the text can travel as JSON";
    }

    auto counted = field(R"(, "LengthLimit": 200)");
    // The limit from the layout already cuts the text; the setter is called as well because the
    // counter does not exist without it.
    counted->setLengthLimit(200);
    counted->setText(std::string(250, 'x'));
    EXPECT_EQ(counted->limitNode->getText(), "200/200");
}

TEST_F(NodeTextEditTest, AllowedCharactersReadOneCharacterPerElement)
{
    // true stands for Y and false for N, 7.9 gives its 7 and -3 only its minus sign. The string of
    // two characters does not add its B, and the empty string, the null and the object add
    // nothing.
    auto node = field(R"(, "AllowedCharacters": ["A", true, false, 7.9, -3, "AB", "", null, {"x": 1}, "\u00e9"])");
    EXPECT_EQ(node->getAllowedCharacters(), (std::set<std::string>{"A", "Y", "N", "7", "-", "\xC3\xA9"}));

    // A new value replaces the old set instead of adding to it, so nothing of the earlier
    // characters is left.
    node->setNodeValue(json::parse(R"("ABC")"), "AllowedCharacters");
    EXPECT_TRUE(node->getAllowedCharacters().empty()) << "a value that is not an array leaves the set empty";

    // A number with no integer value stops the reading; what came before it stays.
    const std::string log = zptest::widgets::logOf(
        [&] { node->setNodeValue(json::parse(R"(["Q", 1e300, "R"])"), "AllowedCharacters"); });
    EXPECT_NE(log.find("Failed to parse allowed characters in text edit"), std::string::npos) << log;
    EXPECT_EQ(node->getAllowedCharacters(), (std::set<std::string>{"Q"}));
}

TEST_F(NodeTextEditTest, TitleShowsWhileEmptyAndBackspaceRemovesWholeCharacters)
{
    auto node = field(R"(, "TitleText": "Name")");
    node->setLengthLimit(200);
    // The counter shows bytes, as the limit does: one for the a and two for the accented letter
    // make 3.
    node->setText("a\xC3\xA9");
    EXPECT_EQ(node->titleNode->getText(), "");
    EXPECT_EQ(node->limitNode->getText(), "3/200");

    node->deleteBackward();
    EXPECT_EQ(node->text, "a") << "the accented character goes as a whole";
    EXPECT_EQ(node->limitNode->getText(), "1/200");
    node->deleteBackward();
    EXPECT_EQ(node->text, "");
    EXPECT_EQ(node->titleNode->getText(), "Name");
    EXPECT_EQ(node->textNode->getText(), "");
    EXPECT_EQ(node->limitNode->getText(), "0/200");
    node->deleteBackward();  // nothing left: nothing happens
    EXPECT_EQ(node->text, "");

    node->setTitleText("Other");
    EXPECT_EQ(node->titleNode->getText(), "Other") << "an empty field shows a new title at once";
    node->setText("x");
    // The new title is stored while typed text hides it and appears once the text is empty again.
    node->setTitleText("Hidden");
    EXPECT_EQ(node->titleNode->getText(), "");
    node->setText("");
    EXPECT_EQ(node->titleNode->getText(), "Hidden");

    // Layout keys store their text as it is, without touching the children.
    node->setNodeValue(json("abc"), "Text");
    EXPECT_EQ(node->text, "abc");
    EXPECT_EQ(node->textNode->getText(), "");
}

TEST_F(NodeTextEditTest, RenderFlagAndDisabledState)
{
    auto node = field();
    node->setLengthLimit(5);
    // One flag drives drawing and touch together, so a field that is not drawn cannot be tapped
    // either.
    node->setRenderEnabled(false);
    EXPECT_FALSE(node->backgroundNode->getRenderEnabled());
    EXPECT_FALSE(node->titleNode->getRenderEnabled());
    EXPECT_FALSE(node->textNode->getRenderEnabled());
    EXPECT_FALSE(node->touchNode->getTouchEnabled());
    EXPECT_TRUE(node->limitNode->getRenderEnabled()) << "the counter keeps its own flag";
    node->setRenderEnabled(true);
    EXPECT_TRUE(node->textNode->getRenderEnabled());
    EXPECT_TRUE(node->touchNode->getTouchEnabled());

    auto hidden = field(R"(, "RenderEnabled": false)", "Hidden");
    EXPECT_FALSE(hidden->textNode->getRenderEnabled()) << "the flag reaches children made on load";
    EXPECT_FALSE(hidden->touchNode->getTouchEnabled());

    // Disabling tints the field's own sprite; the frame's colour is a separate matter and keeps
    // showing whether the field is edited.
    node->setDisabled(true);
    expectColor({0.45f, 0.45f, 0.45f, 1.0f}, node->getColor(), "disabled");
    node->setDisabled(false);
    expectColor({1.0f, 1.0f, 1.0f, 1.0f}, node->getColor(), "enabled");
}

TEST_F(NodeTextEditTest, InputMethodAttachesFeedsAndDetaches)
{
    auto* glView = zptest::FakeGLView::create();
    // Attaching opens the keyboard through the director's view, so the fake must be in place
    // before the field attaches.
    zcore::Director::getInstance()->setOpenGLView(glView);
    auto* dispatcher = zcore::IMEDispatcher::sharedDispatcher();
    auto node = field(R"(, "TitleText": "T", "UppercaseOnly": true)");
    node->setLengthLimit(4);

    EXPECT_TRUE(node->attachWithIME());
    expectColor(kRed, node->backgroundNode->getColor(), "attached");
    EXPECT_EQ((std::vector<bool>{true}), glView->keyboardStates);

    const char typed[] = "ab\ncd\re\0zz";
    // sizeof - 1 leaves out only the closing NUL, so all ten bytes go in, including the NUL in the
    // middle. Without the line breaks "abcde" is left before that NUL, and the limit of 4 makes it
    // "ABCD".
    dispatcher->dispatchInsertText(typed, sizeof(typed) - 1);
    EXPECT_EQ(node->text, "ABCD") << "line breaks dropped, cut at the NUL, then the limit";
    EXPECT_EQ(dispatcher->getContentText(), "ABCD");
    EXPECT_EQ(node->limitNode->getText(), "4/4");
    dispatcher->dispatchDeleteBackward();
    EXPECT_EQ(node->text, "ABC");

    EXPECT_TRUE(node->detachWithIME());
    expectColor(kGrey, node->backgroundNode->getColor(), "detached");
    EXPECT_EQ((std::vector<bool>{true, false}), glView->keyboardStates);
    // A second detach reports false and must not close the keyboard again, so the recorded states
    // stay the same.
    EXPECT_FALSE(node->detachWithIME()) << "not attached any more";
    EXPECT_EQ((std::vector<bool>{true, false}), glView->keyboardStates);
    dispatcher->dispatchInsertText("x", 1);
    EXPECT_EQ(node->text, "ABC");

    node->attachWithIME();
    // The host holds the field as its child, so it has to let go as well before the reset can
    // destroy the field while it is still attached.
    host->detachChild(*node);
    node.reset();
    dispatcher->dispatchInsertText("x", 1);  // the destroyed field left the dispatcher
    EXPECT_EQ(dispatcher->getContentText(), "");
    // The director outlives this test, so it must not keep pointing at the fake view.
    zcore::Director::getInstance()->setOpenGLView(nullptr);
}

TEST_F(NodeTextEditTest, TapsEditThroughTheKeyboardBridge)
{
    makeKeyboard();
    // Text from the layout is stored unfiltered, so "bob" stays in lower case until the first key
    // runs the whole text through the field's rules.
    auto first = field(R"(, "Text": "bob", "LengthLimit": 6, "UppercaseOnly": true)", "First");
    auto second = field("", "Second");

    tap(*first);
    EXPECT_EQ((std::vector<bool>{true}), keyboard) << "a tap opens the keyboard";
    EXPECT_TRUE(input->textField().isFirstResponder());
    EXPECT_EQ(input->textField().text(), "bob");
    // The field hands its own limit to the keyboard's text input, which then refuses further keys
    // by itself.
    EXPECT_EQ(input->textCapLength(), 6);
    expectColor(kRed, first->backgroundNode->getColor(), "edited field");

    // "bob" with b, y and a space makes six bytes, so t and a no longer fit. The rules apply to
    // the whole text and not just to the new key, which is why the old letters become capitals
    // too.
    for (const char* key : {"b", "y", " ", "t", "a"})
        input->typeText(key);  // the view's own cap stops the last two
    EXPECT_EQ(first->text, "BOBBY ") << "the field's rules, cut at six bytes";
    EXPECT_EQ(input->textField().text(), "BOBBY ") << "the keyboard shows what the field kept";

    // Editing moves over without closing the keyboard: the history still holds one opening and
    // nothing else.
    tap(*second);
    expectColor(kGrey, first->backgroundNode->getColor(), "the first lets go");
    expectColor(kRed, second->backgroundNode->getColor(), "the second takes over");
    EXPECT_EQ(input->textField().text(), "");
    EXPECT_EQ((std::vector<bool>{true}), keyboard) << "the keyboard stays up";

    input->doneButtonPressed();
    expectColor(kGrey, second->backgroundNode->getColor(), "done");
    EXPECT_EQ(first->text, "BOBBY ");

    // A disabled field declines the tap and opens nothing.
    keyboard.clear();
    second->setDisabled(true);
    EXPECT_FALSE(second->handleNodeActivity("touchEvent", second->touchNode, NodeActivityData()));
    EXPECT_TRUE(keyboard.empty());
    expectColor(kGrey, second->backgroundNode->getColor(), "still idle");

    // Destroying any field takes the keyboard down, even while another one is edited.
    tap(*first);
    EXPECT_EQ((std::vector<bool>{true}), keyboard);
    // Both the host's hold on the field and the local pointer must go before the field is
    // destroyed.
    host->detachChild(*second);
    second.reset();
    EXPECT_EQ((std::vector<bool>{true, false}), keyboard);
    EXPECT_FALSE(input->textField().isFirstResponder());
    expectColor(kGrey, first->backgroundNode->getColor(), "the edited field was let go");
}

TEST_F(NodeTextEditTest, ALayoutsScaleSizesTheWhiteFieldWhoseHintAndTextBothRead)
{
    // A layout sizes the field by its scale: the white sprite is drawn at that size, while its
    // children keep their own size and measure the field.
    auto node = make<NodeTextEdit>("TextEdit", R"({"Scale": {"X": 420, "Y": 90, "Z": 1}, "ScaleForPPM": false, "TitleText": "PROFILE ID"})", "Id");
    ASSERT_TRUE(node && node->touchNode && node->backgroundNode && node->titleNode && node->textNode);
    EXPECT_NEAR(node->getRenderBoundingRect().size.width, 420.0f, 0.01f);
    EXPECT_NEAR(node->getRenderBoundingRect().size.height, 90.0f, 0.01f);
    EXPECT_FLOAT_EQ(node->touchNode->getWidth(), 420.0f);
    EXPECT_NEAR(node->titleNode->getFontSize(), 36.0f, 0.01f) << "40% of the field's height";
    EXPECT_NEAR(node->backgroundNode->getRenderBoundingRect().size.width, 420.0f + 0.003f * camera->getWidth(), 0.05f);

    // The hint and the typed text on the field's own white, at the 3:1 a player can read.
    const zcore::Vec4 field = node->getColor();
    expectColor(zcore::Vec4(1, 1, 1, 1), field, "the field");
    EXPECT_GE(zptest::contrastOver(node->titleNode->getColor(), field), 3.0) << "the hint of the empty field";
    EXPECT_GE(zptest::contrastOver(node->textNode->getColor(), field), 3.0) << "the typed text";
    // Contrast is compared as a ratio: a hint at exactly 3:1 would need typed text above 6:1, so
    // darkening the hint also raises what the text must reach.
    EXPECT_GT(zptest::contrastOver(node->textNode->getColor(), field), 2 * zptest::contrastOver(node->titleNode->getColor(), field))
        << "the hint stays plainly lighter than what was typed";
}
