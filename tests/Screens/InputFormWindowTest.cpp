// The first whole keyboard cycle, in a real window under a private X server: a tap on the
// input form's field opens the keyboard, text typed as SDL text events goes through the host
// input into the keyboard's field, through the bridge into the text field, which draws it;
// a tap on "SEND" replayed through the touch cache hands the cleaned text to the callback.

#include <GLES2/gl2.h>

#include "HeadlessGL.h"
#include "Screens/ZPInputScreen.h"
#include "Widgets/NodeTextEdit.h"
#include "Widgets/NodeTextLabel.h"
#include "WindowScreensKit.h"

namespace {

class InputFormInAWindow : public zptest::screens::ScreensInAWindow {
protected:
    // Dark pixels (the field's black text) in the field's band around row y.
    int darkPixelsAround(int y)
    {
        const std::vector<uint8_t> rgba = zptest::readFramebufferRGBA(kWidth, kHeight);
        int dark = 0;
        for (int row = y - 6; row <= y + 6; ++row)
            for (int x = 40; x < kWidth - 40; ++x) {
                const size_t at = (static_cast<size_t>(row) * kWidth + static_cast<size_t>(x)) * 4;
                if (rgba[at] < 60 && rgba[at + 1] < 60 && rgba[at + 2] < 60)
                    ++dark;
            }
        return dark;
    }

};

TEST_F(InputFormInAWindow, TypedTextReachesTheFieldAndATapOnSendAnswersWithTheCleanedText)
{
    std::vector<std::pair<int, std::vector<std::string>>> heard;
    ZPInputScreen::showPopup("LEAVE US FEEDBACK", {"Short Message To Developers"}, {"SEND"}, false,
                             [&](int index, std::vector<std::string> values) {
                                 heard.emplace_back(index, std::move(values));
                                 return true;
                             });
    settle();
    auto field = std::dynamic_pointer_cast<NodeTextEdit>(ZPInputScreen::screen()->nodeNamed("Field1of1", false, nullptr));
    ASSERT_NE(field, nullptr);

    // The layout's camera is 1500 units high: the field (y 200) and the send button (y -300)
    // sit at these rows of the 192-pixel window.
    const float fieldRow = kHeight / 2.0f - 200.0f * kHeight / 1500.0f;
    const float sendRow = kHeight / 2.0f + 300.0f * kHeight / 1500.0f;
    const int darkBefore = darkPixelsAround(static_cast<int>(fieldRow));
    tap(kWidth / 2.0f, fieldRow);
    ASSERT_TRUE(keyboard->textField().isFirstResponder()) << "the tap on the field opened the keyboard";

    type("Great game <3 ");
    type("\xC3\xA9t\xC3\xA9!");
    EXPECT_EQ(keyboard->textField().text(), "Great game <3 \xC3\xA9t\xC3\xA9!");
    EXPECT_EQ(field->text, "Great game <3 \xC3\xA9t\xC3\xA9!");
    ASSERT_NE(field->textNode, nullptr);
    EXPECT_EQ(field->textNode->getText(), "Great game <3 t!") << "the label draws the letters its font has";
    frames(2);
    EXPECT_GT(darkPixelsAround(static_cast<int>(fieldRow)), darkBefore + 20) << "the text is drawn";

    tap(kWidth / 2.0f, sendRow);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, 0);
    EXPECT_EQ(heard[0].second, std::vector<std::string>{"Great game 3 t!"});
    settle();
    EXPECT_FALSE(shown("ZPInputScreen"));
    EXPECT_FALSE(keyboard->textField().isFirstResponder()) << "the field's keyboard went with the form";
}

}  // namespace
