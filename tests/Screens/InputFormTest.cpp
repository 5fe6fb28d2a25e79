// The input form over its bundled layout: the field and button rows it shows for each count,
// the indices and cleaned texts its callback hears, the length limit, the back button, the
// reports for what it cannot show, and secret fields through the keyboard bridge.

#include <nlohmann/json.hpp>

#include "BundledScreensKit.h"
#include "Foundation/Core/AutoreleasePool.h"
#include "Platform/ZCEAGLView.h"
#include "Platform/ZCEAGLViewTextInput.h"
#include "Screens/ZPAppDelegateBase.h"
#include "Screens/ZPInputScreen.h"
#include "SceneGraph/NodeTouch.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextEdit.h"
#include "Widgets/NodeTextLabel.h"

namespace {

// visibleButtons() reports names in the order of this table, not from left to right, so a list
// compared with its result has to follow the same order. Button2of3 comes first and serves both
// the one-button form and the middle of the three-button one.
const char* const kAllButtons[] = {"Button2of3", "Button1of2", "Button2of2", "Button1of3", "Button3of3",
                                   "Button1of4", "Button2of4", "Button3of4", "Button4of4"};

class InputForm : public zptest::screens::EnginePopupsFixture {
protected:
    // One call of the form's callback: the zero-based place of the tapped button, or -1 for the
    // back button, with the field texts in field order.
    struct Answer {
        int index;
        std::vector<std::string> values;
    };

    // A callback that records every answer and keeps the form open unless told otherwise.
    ZPInputScreen::InputCallback recorder(bool closes = false)
    {
        // The lambda keeps a raw pointer to the fixture and writes into its answers, so it must
        // not be called once the test is over. Its return value tells the form whether to close.
        return [this, closes](int index, std::vector<std::string> values) {
            answers.push_back({index, std::move(values)});
            return closes;
        };
    }

    // Looks a node up by name on each call. The result is null both when no such node exists and
    // when it is of another type than T. The form's screen itself is not checked, so it has to
    // exist already.
    template <class T>
    std::shared_ptr<T> formNode(const std::string& nodeName)
    {
        return std::dynamic_pointer_cast<T>(ZPInputScreen::screen()->nodeNamed(nodeName, false, nullptr));
    }

    std::vector<std::string> visibleButtons()
    {
        std::vector<std::string> names;
        // A button that is missing from the tree is left out just like a hidden one, so a renamed
        // layout node shows up as a difference in the compared list and not as a crash.
        for (const char* buttonName : kAllButtons)
            if (auto button = formNode<NodeButton>(buttonName); button && button->getRenderEnabled())
                names.push_back(buttonName);
        return names;
    }

    std::vector<std::string> visibleFields()
    {
        std::vector<std::string> names;
        for (const char* fieldName : {"Field1of1", "Field1of2", "Field2of2"})
            if (auto field = formNode<NodeTextEdit>(fieldName); field && field->getRenderEnabled())
                names.push_back(fieldName);
        return names;
    }

    // Answers in the order they were given. Tests that show the form several times clear this
    // between rounds, because they compare its size with the taps of one round.
    std::vector<Answer> answers;
};

TEST_F(InputForm, SanitizeKeepsOnlyTheAllowedAsciiInOrder)
{
    struct Case {
        const char* text;
        const char* kept;
    };
    // Unwanted bytes are dropped with nothing put in their place. In the first case the two bytes
    // of the accented letter and all the brackets go while the letters inside the brackets stay,
    // which gives "Caf bxyz ok". The tab and the newline leave no space behind, and a text of only
    // multi-byte characters ends up empty.
    const Case cases[] = {
        {"Caf\xC3\xA9 <b>[x]{y}(z) ok", "Caf bxyz ok"},
        {"New Password1!", "New Password1!"},
        {"!#$%&'*+-=/\\?^_`|~,.@;:\" ", "!#$%&'*+-=/\\?^_`|~,.@;:\" "},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", ""},
        {"tab\there\nnewline", "tabherenewline"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZPInputScreen::sanitizeString(c.text), c.kept);
    }
}

TEST_F(InputForm, EachButtonCountUsesItsRowAndGivesIndicesInRowOrder)
{
    struct Case {
        std::vector<std::string> texts;
        // The layout's button for each text, by position: texts[i] belongs on row[i], and tapping
        // row[i] must answer with index i.
        std::vector<std::string> row;
    };
    const Case cases[] = {
        {{"SEND"}, {"Button2of3"}},
        {{"CANCEL", "SAVE"}, {"Button1of2", "Button2of2"}},
        {{"A", "B", "C"}, {"Button1of3", "Button2of3", "Button3of3"}},
        {{"A", "B", "C", "D"}, {"Button1of4", "Button2of4", "Button3of4", "Button4of4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.front() + " of " + std::to_string(c.texts.size()));
        answers.clear();
        ZPInputScreen::showPopup("Enter Gun Name", {"Gun name"}, c.texts, false, recorder());
        ASSERT_TRUE(shown("ZPInputScreen"));
        // Read before settle(), which runs frames until the transition type is back to None.
        EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::LayDown);
        settle();
        // The row is put into the order of kAllButtons before comparing. For three buttons the
        // expected list is Button2of3, Button1of3, Button3of3, although the row itself runs 1, 2,
        // 3.
        std::vector<std::string> expectedVisible;
        for (const char* buttonName : kAllButtons)
            if (std::find(c.row.begin(), c.row.end(), buttonName) != c.row.end())
                expectedVisible.push_back(buttonName);
        EXPECT_EQ(visibleButtons(), expectedVisible);
        for (size_t i = 0; i < c.row.size(); ++i) {
            auto button = formNode<NodeButton>(c.row[i]);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->getText(), c.texts[i]);
            // The label shows it: the layout's button has a text child to write it into.
            ASSERT_NE(button->getTextNode(), nullptr) << c.row[i] << " has no label";
            EXPECT_EQ(button->getTextNode()->getDrawText(), c.texts[i]);
            EXPECT_TRUE(button->getTextNode()->getRenderEnabled());
            EXPECT_TRUE(button->determineTouchEnabledStatus());
            // The button's own tap: "ButtonPressed" (ignored), then its generated activity.
            button->buttonTapped();
        }
        // All buttons of a row can be tapped in one showing because recorder() returns false. Four
        // buttons give four answers with the indices 0 to 3; a count above that would mean
        // "ButtonPressed" was taken for a choice too.
        ASSERT_EQ(answers.size(), c.row.size());
        for (size_t i = 0; i < answers.size(); ++i)
            EXPECT_EQ(answers[i].index, static_cast<int>(i));
        EXPECT_TRUE(shown("ZPInputScreen")) << "false keeps the form open";
        // The form has to leave the stack before the next case, since showing it while it is up
        // only stores the new arguments and would leave the old row on screen.
        ZPInputScreen::screen()->hide();
    }
}

TEST_F(InputForm, FieldsShowTheirTitlesAndTheLimitReachesTheOneFieldFormOnly)
{
    ZPInputScreen::showPopup("CARD REQUEST", {"Message"}, {"CANCEL", "SEND"}, false, recorder(), 100);
    settle();
    EXPECT_EQ(visibleFields(), std::vector<std::string>{"Field1of1"});
    EXPECT_EQ(formNode<NodeTextLabel>("TitleLabel")->getText(), "CARD REQUEST") << "the title keeps its case";
    auto field = formNode<NodeTextEdit>("Field1of1");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getTitleText(), "Message");
    EXPECT_EQ(field->getLengthLimit(), 100);
    ASSERT_NE(field->limitNode, nullptr) << "the counter shows";
    // 120 characters against a limit of 100: the field keeps the first 100 it has room for, and
    // the counter reads "100/100".
    field->setText(std::string(120, 'x'));
    EXPECT_EQ(field->text.size(), 100u);
    EXPECT_EQ(field->limitNode->getText(), "100/100");
    ZPInputScreen::screen()->hide();

    // The same limit of 100 is passed again, this time with two fields, and neither of them takes
    // it over.
    ZPInputScreen::showPopup("CHANGE PASSWORD", {"Old Password", "New Password. Minimum 6 alpha numeric characters"},
                             {"CHANGE", "CANCEL"}, false, recorder(), 100);
    settle();
    EXPECT_EQ(visibleFields(), (std::vector<std::string>{"Field1of2", "Field2of2"}));
    EXPECT_EQ(formNode<NodeTextEdit>("Field2of2")->getTitleText(), "New Password. Minimum 6 alpha numeric characters");
    for (const char* fieldName : {"Field1of2", "Field2of2"}) {
        SCOPED_TRACE(fieldName);
        EXPECT_EQ(formNode<NodeTextEdit>(fieldName)->getLengthLimit(), -1) << "the layout's limit";
    }
    EXPECT_FALSE(formNode<NodeTextEdit>("Field1of1")->getRenderEnabled()) << "the limit reaches no visible field";
}

TEST_F(InputForm, TapsHandTheCleanedTextsAndOnlyTrueCloses)
{
    // The callback captures this by reference and reads it at each tap, so one showing can first
    // refuse to close and later agree.
    bool closes = false;
    ZPInputScreen::showPopup("CHANGE PASSWORD", {"Old Password", "New Password"}, {"CHANGE", "CANCEL"}, true,
                             [&](int index, std::vector<std::string> values) {
                                 answers.push_back({index, std::move(values)});
                                 return closes;
                             });
    settle();
    ZPInputScreen* form = ZPInputScreen::screen();
    formNode<NodeTextEdit>("Field1of2")->setText("old <pass>");
    // An accented letter as two UTF-8 bytes. The "w" after it is no hex digit, so the escape ends
    // where it should; a letter from a to f there would be read as part of it.
    formNode<NodeTextEdit>("Field2of2")->setText("n\xC3\xA9w pass");
    ASSERT_TRUE(formNode<NodeBase>("BackButton")->getRenderEnabled());

    // The handler returns false for a choice as well as for an ignored activity, so only the
    // number of recorded answers tells them apart.
    EXPECT_FALSE(form->handleNodeActivity("ButtonPressed", nullptr, NodeActivityData()));
    EXPECT_FALSE(form->handleNodeActivity("button2", nullptr, NodeActivityData()));
    EXPECT_FALSE(form->handleNodeActivity("backTouch", nullptr, NodeActivityData()));
    ASSERT_EQ(answers.size(), 2u) << "ButtonPressed is no choice";
    // "button2" counts from one and the callback's index from zero, hence 1.
    EXPECT_EQ(answers[0].index, 1);
    EXPECT_EQ(answers[0].values, (std::vector<std::string>{"old pass", "nw pass"}));
    EXPECT_EQ(answers[1].index, -1);
    EXPECT_EQ(answers[1].values, answers[0].values);
    EXPECT_TRUE(shown("ZPInputScreen"));
    // The cleaning works on what is handed to the callback and leaves the field alone, so a form
    // that stays open still shows what was typed.
    EXPECT_EQ(formNode<NodeTextEdit>("Field1of2")->text, "old <pass>") << "the typed text stays";

    closes = true;
    form->handleNodeActivity("button1", nullptr, NodeActivityData());
    EXPECT_EQ(answers.back().index, 0);
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp);
    settle();
    EXPECT_FALSE(shown("ZPInputScreen"));
    // The screen object outlives its closing and is used again below; what goes is its loaded
    // content. Nodes fetched before this point do not belong to the next showing.
    EXPECT_FALSE(form->isScreenLoaded()) << "rebuilt at the next show";

    // Without the back button allowed, it stays hidden and its tap is no answer.
    answers.clear();
    ZPInputScreen::showPopup("Enter Gun Name", {"Gun name"}, {"CANCEL", "SAVE"}, false, recorder());
    settle();
    EXPECT_FALSE(formNode<NodeBase>("BackButton")->getRenderEnabled());
    // Sent straight to the handler, past the hidden node, so it is the handler itself that has to
    // refuse it.
    form->handleNodeActivity("backTouch", nullptr, NodeActivityData());
    EXPECT_TRUE(answers.empty());
}

TEST_F(InputForm, ASecondShowWhileShownOnlyStoresItsArguments)
{
    ZPInputScreen::showPopup("FIRST", {"One"}, {"OK"}, false, recorder());
    settle();
    ZPInputScreen::showPopup("SECOND", {"A", "B"}, {"X", "Y", "Z"}, true, recorder(true));
    ZPInputScreen* form = ZPInputScreen::screen();
    // The stored arguments are already those of the second call, while the nodes below still show
    // the first: one title, one field and the single button.
    EXPECT_EQ(form->title, "SECOND");
    EXPECT_EQ(form->fieldCount, 2);
    EXPECT_EQ(formNode<NodeTextLabel>("TitleLabel")->getText(), "FIRST");
    EXPECT_EQ(visibleFields(), std::vector<std::string>{"Field1of1"});
    EXPECT_EQ(visibleButtons(), std::vector<std::string>{"Button2of3"});
}

TEST_F(InputForm, WhatTheFormCannotShowIsReportedAndStrayTapsAreIgnored)
{
    struct Case {
        const char* what;
        std::vector<std::string> fields;
        std::vector<std::string> buttons;
        const char* report;
    };
    const Case cases[] = {
        {"no field", {}, {"OK"}, "Input screen only supports one to two inputs"},
        {"three fields", {"a", "b", "c"}, {"OK"}, "Input screen only supports one to two inputs"},
        {"no button", {"a"}, {}, "Input screen only supports one to four buttons"},
        {"five buttons", {"a"}, {"1", "2", "3", "4", "5"}, "Input screen only supports one to four buttons"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answers.clear();
        // Only showPopup() runs inside the capture, so the report has to come from the call
        // itself. No frame is run before the checks below either, so the rows must already be set
        // up when it returns.
        const std::string log = zptest::capturedStdout(
            [&] { ZPInputScreen::showPopup("T", c.fields, c.buttons, false, recorder()); });
        EXPECT_NE(log.find(c.report), std::string::npos) << log;
        ASSERT_TRUE(shown("ZPInputScreen")) << "the form still shows";
        if (c.fields.size() != 1 && c.fields.size() != 2) {
            EXPECT_TRUE(visibleFields().empty());
        }
        // Five buttons hide every row; the form does not fall back to the first four.
        if (c.buttons.empty() || c.buttons.size() > 4) {
            EXPECT_TRUE(visibleButtons().empty());
            // The activity of a button the form did not set up is no answer.
            ZPInputScreen::screen()->handleNodeActivity("button1", nullptr, NodeActivityData());
            EXPECT_TRUE(answers.empty());
        }
        ZPInputScreen::screen()->hide();
    }

    ZPInputScreen::showPopup("T", {"a"}, {"A", "B"}, false, recorder());
    ZPInputScreen* form = ZPInputScreen::screen();
    // With "button" removed these leave "3", "0", "X", nothing, "-1" and "2x". The form has two
    // buttons, so 3 is one too many and 0 one too few, and "2x" must not be read as 2.
    for (const char* stray : {"button3", "button0", "buttonX", "button", "button-1", "buttonbutton2x"}) {
        SCOPED_TRACE(stray);
        const std::string log =
            zptest::capturedStdout([&] { form->handleNodeActivity(stray, nullptr, NodeActivityData()); });
        EXPECT_NE(log.find("ZPInputScreen handleNodeActivity: no button for"), std::string::npos) << log;
    }
    EXPECT_TRUE(answers.empty());
    form->handleNodeActivity("buttonbutton2", nullptr, NodeActivityData());
    ASSERT_EQ(answers.size(), 1u) << "every \"button\" is removed before the number is read";
    EXPECT_EQ(answers[0].index, 1);

    // A form shown without a callback reports the tap and stays.
    ZPInputScreen::screen()->hide();
    ZPInputScreen::showPopup("T", {"a"}, {"OK"}, false, nullptr);
    const std::string log =
        zptest::capturedStdout([&] { form->handleNodeActivity("button1", nullptr, NodeActivityData()); });
    EXPECT_NE(log.find("ZPInputScreen: a tap with no callback"), std::string::npos) << log;
    EXPECT_TRUE(shown("ZPInputScreen"));
}

TEST_F(InputForm, ASecretFieldIsMaskedOnScreenAndInTheKeyboardsField)
{
    // The accessory field of a real headless view, handed to the bridge as the app does.
    zcore::AutoreleasePool pool;
    ZPAppDelegateBase::connectEngineLayers();
    ZCEAGLView::setDefaultSurfaceKind(zhost::SurfaceKind::Pbuffer);
    ZCEAGLView::setMainScreen(zcore::Rect(0, 0, 320, 480), 1.0f);
    ZCEAGLView* view = ZCEAGLView::viewWithFrame(zcore::Rect(0, 0, 320, 480), kEAGLColorFormatRGBA8, 0);
    ASSERT_NE(view, nullptr);
    auto keyboard = std::make_unique<ZCEAGLViewTextInput>(*view);

    // The last list marks secret fields by position: Field1of2 is masked and Field2of2 is not.
    ZPInputScreen::showPopup("CHANGE PASSWORD", {"Old Password", "New Password"}, {"CHANGE", "CANCEL"}, false,
                             recorder(), -1, {true, false});
    settle();
    auto secret = formNode<NodeTextEdit>("Field1of2");
    auto plain = formNode<NodeTextEdit>("Field2of2");
    ASSERT_NE(secret, nullptr);
    ASSERT_NE(plain, nullptr);

    // A tap on the secret field opens the keyboard masked; typing goes through the bridge.
    secret->handleNodeActivity("touchEvent", nullptr, NodeActivityData());
    ASSERT_TRUE(keyboard->textField().isFirstResponder());
    EXPECT_TRUE(keyboard->textField().isSecureTextEntry());
    keyboard->typeText("hunter2");
    // The node keeps the real text and only its label is masked, one asterisk for each of the
    // seven characters. The keyboard's field masks the same text with seven bullets of three bytes
    // each.
    EXPECT_EQ(secret->text, "hunter2");
    EXPECT_EQ(secret->textNode->getText(), "*******");
    EXPECT_EQ(keyboard->textField().displayText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"
                                                   "\xE2\x80\xA2\xE2\x80\xA2");

    // The plain field opens the same keyboard unmasked.
    plain->handleNodeActivity("touchEvent", nullptr, NodeActivityData());
    // Both fields share one keyboard field, so the masking and the text of the secret one have to
    // be replaced when the plain one takes over.
    EXPECT_FALSE(keyboard->textField().isSecureTextEntry());
    keyboard->typeText("s3cret!");
    EXPECT_EQ(plain->textNode->getText(), "s3cret!");
    EXPECT_EQ(keyboard->textField().displayText(), "s3cret!");

    // The capture covers the tap that hands over the texts, not the typing before it. Both texts
    // consist of allowed characters, so they reach the callback unchanged and unmasked.
    const std::string log = zptest::capturedStdout(
        [&] { ZPInputScreen::screen()->handleNodeActivity("button1", nullptr, NodeActivityData()); });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].values, (std::vector<std::string>{"hunter2", "s3cret!"})) << "the callback hears the texts";
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    ZPInputScreen::screen()->hide();
    // The keyboard goes before the autorelease pool, which is declared first and so destroyed
    // last. An ASSERT that leaves the test early keeps the same order.
    keyboard.reset();
}

}  // namespace
