// The engine popups over their bundled layouts: the easy popup, the counted quick spinner, the
// status panel, and the overlay with its fading text and debug lines.

#include <algorithm>
#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "BundledScreensKit.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPScreenDescription.h"
#include "SceneGraph/NodeDynamic.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace {

using zptest::screens::BundledScreensFixture;

// Starts each test with the screens hidden and offers the shortcuts for the easy popup, whose
// buttons are found by name beneath its current window.
class PopupsTest : public BundledScreensFixture {
protected:
    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        ZPScreen::hideAll();
        // The spinner's count outlives a test, so it is set back here. If it were left at -1, the
        // first add of the next test would only bring it to 0 and the spinner would not show.
        ZPQuickSpinnerScreen::screen()->requestCount = 0;
        frames(2);
    }

    // Null in gives null out, so a lookup beneath a window that has already been taken out ends in
    // null and not in a crash.
    std::shared_ptr<NodeBase> under(const std::shared_ptr<NodeBase>& node, const std::string& nodeName)
    {
        return node ? node->getFirstDescendantMatching("", "", "", nodeName, "", "") : nullptr;
    }

    // The search starts at the current window and not at the root. A window on its way out still
    // holds buttons with the same names, and those must not be found.
    std::shared_ptr<NodeButton> popupButton(int i)
    {
        ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
        return std::dynamic_pointer_cast<NodeButton>(under(popup->currentWindow, "PopupButton" + std::to_string(i)));
    }

    // Presses as the button does it: the activity reaches the screen with the button node.
    bool press(int i)
    {
        // The result says that the screen handled the activity, not that the choice was taken: a
        // press before the popup is ready returns true as well. Whether it counted shows only in
        // the callback.
        std::shared_ptr<NodeButton> button = popupButton(i);
        return ZPEasyPopupScreen::screen()->handleNodeActivity("ButtonPressed", button, NodeActivityData());
    }
};

// Follows one popup through its states: built but not ready, ready, answered, then hidden and
// unloaded. The callback may run only at the step from ready to answered.
TEST_F(PopupsTest, EasyPopupBuildsItsWindowAndTakesOnePressOnceReady)
{
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    std::vector<int> heard;
    popup->showPopupScreenWithTitle("Non-Functional Gun", "It jams.", {"A", "B", "C"},
                                    [&](int i) { heard.push_back(i); });
    ASSERT_TRUE(shown("ZPEasyPopupScreen"));
    ASSERT_NE(popup->currentWindow, nullptr);
    EXPECT_EQ(popup->currentWindow->getName(), "MainContainer");
    auto title = std::dynamic_pointer_cast<NodeTextLabel>(under(popup->currentWindow, "TitleLabel"));
    ASSERT_NE(title, nullptr);
    // The title is shown in capitals whatever the caller passes.
    EXPECT_EQ(title->getText(), "NON-FUNCTIONAL GUN");
    auto content = std::dynamic_pointer_cast<NodeTextMultiLine>(under(popup->currentWindow, "ContentText"));
    ASSERT_NE(content, nullptr);

    // Before the layout reports the end of its transition a press does nothing.
    EXPECT_FALSE(popup->readyForInput);
    EXPECT_TRUE(press(1));
    EXPECT_TRUE(heard.empty());
    EXPECT_NE(popup->currentWindow, nullptr);

    frames(20);
    ASSERT_TRUE(popup->readyForInput) << "the layout's MoveInNode reports transitionFinished";
    // The button is fetched before the first press, because that press clears currentWindow and
    // popupButton(1) would then find nothing to press a second time.
    std::shared_ptr<NodeButton> second = popupButton(1);
    EXPECT_TRUE(press(1));
    // A second quick press finds the popup no longer ready.
    EXPECT_TRUE(popup->handleNodeActivity("ButtonPressed", second, NodeActivityData()));
    EXPECT_EQ(heard, (std::vector<int>{1}));
    EXPECT_EQ(popup->currentWindow, nullptr);
    // The button's parent is the button container and the next one up is the window. The window
    // has been renamed from "MainContainer", which keeps later lookups by that name away from it
    // while it leaves.
    EXPECT_EQ(second->getParent().lock()->getParent().lock()->getName(), "OldContainer");
    frames(30);
    EXPECT_FALSE(shown("ZPEasyPopupScreen")) << "removeIfReady hides it once no window is current";
    // This popup is unloaded when it hides, unlike the quick spinner, so the next show builds it
    // from the layout again.
    EXPECT_FALSE(popup->isScreenLoaded());
}

// Goes the way of a real finger, from the touch cache through the camera to the button, where the
// other tests hand the activity to the screen directly.
TEST_F(PopupsTest, ATapThroughTheTouchCacheOnAnEasyPopupsButtonCallsBackWithItsIndex)
{
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    std::vector<int> heard;
    popup->showPopupScreenWithTitle("Pick", "One of two.", {"LEFT", "RIGHT"}, [&](int i) { heard.push_back(i); });
    frames(20);
    ASSERT_TRUE(popup->readyForInput);

    // The screen point over a button's centre: the camera's touch mapping is linear, so two
    // corners give it, and it is inverted for the world point.
    std::shared_ptr<ZPOpenGLTransformation> camera = popup->cameraTransform;
    // transformTouchPoints overwrites its arguments: the corners go in as pixels and come out in
    // world units.
    float x0 = 0, y0 = 0, x1 = kWidth, y1 = kHeight;
    camera->transformTouchPoints(x0, y0);
    camera->transformTouchPoints(x1, y1);
    // The centre's share of the way from the first corner to the second is scaled to pixels. With
    // x0 = -1000 and x1 = 1000, a world x of 500 is three quarters across, which gives 0.75 *
    // kWidth. The same formula holds when the y axis runs the other way, as the signs cancel.
    const auto screenPoint = [&](const std::shared_ptr<NodeBase>& node) {
        const zcore::Rect box = node->getRenderBoundingRect();
        const float wx = box.origin.x + box.size.width / 2, wy = box.origin.y + box.size.height / 2;
        return zcore::Vec2((wx - x0) / (x1 - x0) * kWidth, (wy - y0) / (y1 - y0) * kHeight);
    };
    // Both events wait in the cache for the same frame, so one frame carries out a whole tap.
    const auto tapAt = [&](zcore::Vec2 point) {
        ZPMultiTouchManager::sharedManager()->addTouchEventToCache(ZPTouchEvent::Began, {{1, point}});
        ZPMultiTouchManager::sharedManager()->addTouchEventToCache(ZPTouchEvent::Ended, {{1, point}});
        frame();
    };
    std::shared_ptr<NodeButton> left = popupButton(0);
    std::shared_ptr<NodeButton> right = popupButton(1);
    ASSERT_NE(right, nullptr);
    // Both points are worked out while the popup stands still. The left one is used after the
    // popup has begun to leave, when the button's box could no longer be relied on.
    const zcore::Vec2 leftPoint = screenPoint(left);
    const zcore::Vec2 rightPoint = screenPoint(right);
    ASSERT_LT(leftPoint.x, rightPoint.x) << "the second button is on the right";
    ASSERT_GT(rightPoint.x, 0.0f);
    ASSERT_LT(rightPoint.x, static_cast<float>(kWidth));

    tapAt(zcore::Vec2(4, 4));
    EXPECT_TRUE(heard.empty()) << "a tap beside the buttons chooses nothing";
    tapAt(rightPoint);
    EXPECT_EQ(heard, (std::vector<int>{1}));
    // This touch lands where the left button stood while the window is fading, and must not turn
    // into a second answer.
    tapAt(leftPoint);
    EXPECT_EQ(heard, (std::vector<int>{1})) << "the popup took one answer and is leaving";
    frames(30);
    EXPECT_FALSE(shown("ZPEasyPopupScreen"));
}

// The easy popup drawn on a phone-sized view, where its glyphs are large enough to be told
// apart from the panel and the buttons.
class EasyPopupDrawingTest : public PopupsTest {
protected:
    // The size is fixed at compile time because the box and frame helpers below index pixels with
    // it. It has to match the surface that the constructor asks for.
    static constexpr int kViewWidth = 1334;
    static constexpr int kViewHeight = 750;

    // The test framework constructs the fixture before it calls SetUp, so the size is in place by
    // the time the inherited SetUp runs.
    EasyPopupDrawingTest()
    {
        surfaceWidth = kViewWidth;
        surfaceHeight = kViewHeight;
    }

    // Surface pixels, top row 0; the ends are excluded.
    struct Box {
        // The box starts inside out, with its start at the far edge and its end at 0, so the first
        // pixel sets all four sides. Adding (10, 20) gives x 10 to 11 and y 20 to 21.
        int x0 = kViewWidth, y0 = kViewHeight, x1 = 0, y1 = 0;
        int count = 0;
        bool empty() const { return count == 0; }
        void add(int x, int y)
        {
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x + 1);
            y1 = std::max(y1, y + 1);
            ++count;
        }
        // The margin shrinks the box on every side. With x0 = 10, x1 = 30 and a margin of 4,
        // columns 14 to 25 are inside.
        bool contains(int x, int y, int margin) const
        {
            return x >= x0 + margin && x < x1 - margin && y >= y0 + margin && y < y1 - margin;
        }
    };

    struct Frame {
        std::vector<uint8_t> rgba;
        // Pixels lie row after row, four bytes each: (2, 1) starts at (1334 + 2) * 4 = 5344. The
        // coordinates are not checked, so callers must stay within the view.
        const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * kViewWidth + x) * 4]; }
    };

    // The layout's panel colour, and the face of the popup's button slices as the menu
    // package tool draws them.
    static bool isPanel(const uint8_t* p)
    {
        // Each channel may be off by 6, which allows for blending and rounding. The ranges of the
        // two colours do not meet, for example red 35 to 47 here against 54 to 66 for a button, so
        // no pixel counts as both.
        return std::abs(p[0] - 41) <= 6 && std::abs(p[1] - 43) <= 6 && std::abs(p[2] - 56) <= 6;
    }
    static bool isButtonFace(const uint8_t* p)
    {
        return std::abs(p[0] - 60) <= 6 && std::abs(p[1] - 110) <= 6 && std::abs(p[2] - 200) <= 6;
    }

    // A node's box on the surface, through the camera's touch mapping (linear, so two corners
    // give it).
    Box surfaceBox(const std::shared_ptr<NodeBase>& node)
    {
        std::shared_ptr<ZPOpenGLTransformation> camera = ZPEasyPopupScreen::screen()->cameraTransform;
        float wx0 = 0, wy0 = 0, wx1 = kViewWidth, wy1 = kViewHeight;
        camera->transformTouchPoints(wx0, wy0);
        camera->transformTouchPoints(wx1, wy1);
        const zcore::Rect r = node->getRenderBoundingRect();
        // A corner of the rectangle may land left or right and above or below its opposite,
        // depending on the way the camera's axes run. Both ends are therefore converted, and min
        // and max pick the upper left and lower right.
        const auto sx = [&](float wx) { return static_cast<int>(std::lround((wx - wx0) / (wx1 - wx0) * kViewWidth)); };
        const auto sy = [&](float wy) { return static_cast<int>(std::lround((wy - wy0) / (wy1 - wy0) * kViewHeight)); };
        Box box;
        // Only two pixels are added, the first and the last of the box. The 1 taken off below is
        // what add() puts back for the excluded end. The count of this box is therefore 2 and not
        // its area.
        box.add(std::min(sx(r.origin.x), sx(r.origin.x + r.size.width)),
                std::min(sy(r.origin.y), sy(r.origin.y + r.size.height)));
        box.add(std::max(sx(r.origin.x), sx(r.origin.x + r.size.width)) - 1,
                std::max(sy(r.origin.y), sy(r.origin.y + r.size.height)) - 1);
        return box;
    }

    // The frame once the popup with these texts is in.
    Frame shownFrame(const std::string& title, const std::string& message, const std::vector<std::string>& buttons)
    {
        // A popup still on screen is replaced by this one, and the frames that follow let the old
        // window leave before the pixels are read.
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(title, message, buttons, [](int) {});
        frames(30);
        // An EXPECT and not an ASSERT, because the test framework allows fatal assertions only in
        // functions that return nothing.
        EXPECT_TRUE(ZPEasyPopupScreen::screen()->readyForInput);
        return Frame{gl->readPixels()};
    }

    // Where two frames differ: what one text added.
    static Box changed(const Frame& a, const Frame& b, std::vector<int>* rows = nullptr)
    {
        Box box;
        // The optional list receives the number of differing pixels in each row. It is set to zero
        // first, so a caller may pass a list that was used before.
        if (rows)
            rows->assign(kViewHeight, 0);
        for (int y = 0; y < kViewHeight; ++y)
            for (int x = 0; x < kViewWidth; ++x) {
                const uint8_t* p = a.at(x, y);
                const uint8_t* q = b.at(x, y);
                // The three colour differences are added up and alpha is ignored. Differences of
                // 9, 9 and 6 make 24 and still count as equal; 9, 9 and 7 count as a change.
                if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24) {
                    box.add(x, y);
                    if (rows)
                        ++(*rows)[y];
                }
            }
        return box;
    }
};

// Title, message and buttons are drawn on the panel: the panel shows all around each button,
// and the message's glyphs stay on it, under the title and above the buttons, however many of
// its lines there are.
TEST_F(EasyPopupDrawingTest, TitleMessageAndButtonsAllSitOnThePanel)
{
    // The trade screen's flag warning is the longest message the game shows: six lines.
    const std::string longest =
        "You can block any user for any reason, but only flag them for review if they have been offensive. This would "
        "include profanity, racisim, threats, or any other vulgar or agressive behavior.\n\nWARNING: Flagging "
        "offensive because you do not like their offer may get you BANNED or PERMANENTLY MUTED. Only flag for review "
        "if it is truely offensive.";
    const std::string unfixed =
        "This gun is missing required attachments!\nUnless you cancel all of your changes, you will not be able to "
        "leave this screen while the gun is in an invalid state.\n\nAutomatically fix the issues?";
    struct Case {
        const char* what;
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
        // Checked against the widget's own count, so that a case meant to fill the panel cannot
        // quietly turn into a shorter one when the font or the wrapping changes.
        size_t lines;  // as the message wraps, blank ones included
    };
    const Case cases[] = {
        {"short, one button", "Saved", "Your design is saved.", {"OK"}, 1},
        {"short, two buttons", "STICKERS ADDED!", "In Messages, open the Kalovex stickers app to send ont to your friends",
         {"OK", "HELP"}, 1},
        {"five lines with a blank one, two buttons", "Non-Functional Gun", unfixed, {"CANCEL", "FIX"}, 5},
        {"six lines, one button", "OFFENSIVE CONTENT?", longest, {"OK"}, 6},
        {"six lines, two buttons", "OFFENSIVE CONTENT?", longest, {"CANCEL", "FLAG FOR STAFF"}, 6},
        {"six lines, three buttons", "OFFENSIVE CONTENT?", longest, {"CANCEL", "FLAG FOR STAFF", "BLOCK THIS USER"}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
        // Three frames with the same buttons, each adding one text to the one before. What differs
        // between the first two is the title alone, and between the last two the message alone, so
        // glyphs need no recognising.
        const Frame bare = shownFrame("", "", c.buttons);
        const Frame titled = shownFrame(c.title, "", c.buttons);
        const Frame full = shownFrame(c.title, c.message, c.buttons);
        auto content = std::dynamic_pointer_cast<NodeTextMultiLine>(under(popup->currentWindow, "ContentText"));
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->getLines().size(), c.lines);

        // The panel is first found by its colour in the finished frame and then compared with its
        // node's box. Both are needed: the node could be in place without being drawn.
        Box panel;
        for (int y = 0; y < kViewHeight; ++y)
            for (int x = 0; x < kViewWidth; ++x)
                if (isPanel(full.at(x, y)))
                    panel.add(x, y);
        // Drawn where its node is, and mostly bare: only the texts and the buttons cover it.
        std::shared_ptr<NodeBase> panelNode = under(popup->currentWindow, "Panel");
        ASSERT_NE(panelNode, nullptr);
        const Box placed = surfaceBox(panelNode);
        // The limit of 4 pixels is shared by both edges of an axis, so a panel that is shifted
        // sideways by 3 already fails with 6.
        EXPECT_LE(std::abs(panel.x0 - placed.x0) + std::abs(panel.x1 - placed.x1), 4) << panel.x0 << " " << panel.x1;
        EXPECT_LE(std::abs(panel.y0 - placed.y0) + std::abs(panel.y1 - placed.y1), 4) << panel.y0 << " " << panel.y1;
        // A few stray pixels of the same colour could span a large box as well. Asking for three
        // quarters of the area makes sure that it is a filled panel.
        ASSERT_GT(panel.count, (panel.x1 - panel.x0) * (panel.y1 - panel.y0) * 3 / 4) << "the panel behind the window";

        // The panel all around each button, at a few pixels from its edges; its face inside.
        int buttonsTop = kViewHeight;
        std::vector<Box> buttons;
        for (size_t i = 0; i < c.buttons.size(); ++i) {
            SCOPED_TRACE("button " + std::to_string(i));
            std::shared_ptr<NodeButton> button = popupButton(static_cast<int>(i));
            ASSERT_NE(button, nullptr);
            const Box b = surfaceBox(button);
            buttons.push_back(b);
            // Row 0 is at the top, so the smallest y0 belongs to the highest button, and that is
            // the one the message has to stay clear of.
            buttonsTop = std::min(buttonsTop, b.y0);
            const int mx = (b.x0 + b.x1) / 2, my = (b.y0 + b.y1) / 2, m = 8;
            // Eight points, at the middle of each side and off each corner, all 8 pixels out. The
            // end is excluded, so the right side starts from x1 - 1: a box from 100 to 200 is
            // probed at 92 and at 207.
            const std::pair<int, int> around[] = {{b.x0 - m, my},         {b.x1 - 1 + m, my},       {mx, b.y0 - m},
                                                  {mx, b.y1 - 1 + m},     {b.x0 - m, b.y0 - m},     {b.x1 - 1 + m, b.y0 - m},
                                                  {b.x0 - m, b.y1 - 1 + m}, {b.x1 - 1 + m, b.y1 - 1 + m}};
            for (const auto& [x, y] : around)
                EXPECT_TRUE(isPanel(full.at(x, y))) << "no panel at " << x << ", " << y;
            // A tenth of the width in from the left edge is inside the button but away from its
            // middle, where a glyph of the label could be hit in place of the face.
            EXPECT_TRUE(isButtonFace(full.at(b.x0 + (b.x1 - b.x0) / 10, my))) << "the button drawn in its box";
        }

        // The title's glyphs on the panel, at its top.
        const Box title = changed(bare, titled);
        // The test has to stop on an empty box, because its start lies beyond its end and the
        // position checks below would mean nothing.
        ASSERT_FALSE(title.empty()) << "no title drawn";
        // Two opposite corners are enough, since everything in between lies inside when both do.
        EXPECT_TRUE(panel.contains(title.x0, title.y0, 4) && panel.contains(title.x1 - 1, title.y1 - 1, 4));

        // The message's glyphs on the panel, below the title and clear of every button.
        std::vector<int> rows;
        const Box message = changed(titled, full, &rows);
        ASSERT_FALSE(message.empty()) << "no message drawn";
        EXPECT_TRUE(panel.contains(message.x0, message.y0, 4) && panel.contains(message.x1 - 1, message.y1 - 1, 4))
            << "message " << message.x0 << "," << message.y0 << " to " << message.x1 << "," << message.y1 << "; panel "
            << panel.x0 << "," << panel.y0 << " to " << panel.x1 << "," << panel.y1;
        // The end is excluded, so this asks for at least one free row: a title whose last row is
        // 99 has y1 = 100, and the message may begin at 101.
        EXPECT_GT(message.y0, title.y1) << "the message under the title";
        EXPECT_LT(message.y1 + 4, buttonsTop) << "the message above the buttons";
        // Every line drawn: as many bands of glyphs as lines that hold text.
        size_t bands = 0;
        // A band begins at a row with changed pixels under a row without any. The loop starts at 1
        // because it looks at the row above; the check against the panel already keeps the message
        // away from row 0.
        for (int y = 1; y < kViewHeight; ++y)
            bands += rows[y] > 0 && rows[y - 1] == 0 ? 1 : 0;
        // Blank lines draw nothing, so they are left out of the count. The five-line message with
        // one blank line has to give four bands.
        size_t written = 0;
        for (const std::string& line : content->getLines())
            written += line.empty() ? 0 : 1;
        EXPECT_EQ(bands, written);
    }
}

// The tree a capture writes beside its frame: the popup's title where the frame shows its
// glyphs, each drawn line of its message in order (the blank one left out), a title left empty
// not listed, and its buttons with their labels.
TEST_F(EasyPopupDrawingTest, TheTreeListsTheDrawnTextsWhereTheFrameShowsThemAndTheButtonsLabels)
{
    using nlohmann::json;
    const std::vector<std::string> buttons = {"OK", "HELP"};
    // Returns a null value if the popup is not among the described screens, and the is_object
    // assertions below turn that into a clear failure.
    const auto popupOf = [](const json& tree) {
        for (const json& screen : tree.value("screens", json::array()))
            if (screen.value("screen", "") == "ZPEasyPopupScreen")
                return screen;
        return json();
    };
    // Collects every label of that node name, so a text that is listed twice is noticed just as
    // one that is missing.
    const auto labelsNamed = [](const json& screen, const std::string& node) {
        std::vector<json> found;
        for (const json& label : screen.value("labels", json::array()))
            if (label.value("node", "") == node)
                found.push_back(label);
        return found;
    };

    const Frame bare = shownFrame("", "", buttons);
    // The description is taken while the popup is on screen, and for the size of the frame, so its
    // rectangles can be compared with pixel positions directly.
    const json untitled = popupOf(json::parse(ZPScreenDescription::describeShownScreens(kViewWidth, kViewHeight)));
    ASSERT_TRUE(untitled.is_object());
    EXPECT_TRUE(labelsNamed(untitled, "TitleLabel").empty()) << untitled.dump();

    const Frame titled = shownFrame("Saved", "", buttons);
    // The title's box is measured without a message, since the message's glyphs would otherwise
    // widen it. The popup is then shown again with both texts, and the title is expected at the
    // same place.
    const Box drawn = changed(bare, titled);
    ASSERT_FALSE(drawn.empty());
    shownFrame("Saved", "The first line\n\nand the last one", buttons);
    const json popup = popupOf(json::parse(ZPScreenDescription::describeShownScreens(kViewWidth, kViewHeight)));
    ASSERT_TRUE(popup.is_object());

    const std::vector<json> titles = labelsNamed(popup, "TitleLabel");
    ASSERT_EQ(titles.size(), 1u) << popup.dump();
    EXPECT_EQ(titles[0]["text"], "SAVED");  // the popup shows its title in capitals
    EXPECT_FALSE(titles[0]["clipped"].get<bool>());
    // The rectangle holds left, top, width and height. The sums below give the right and bottom
    // edges, which are compared with the excluded ends of the box.
    const json rect = titles[0]["rect"];
    // The glyphs' box against the pixels the title changed (a pixel of edge either way).
    EXPECT_NEAR(rect[0].get<double>(), drawn.x0, 2.0);
    EXPECT_NEAR(rect[1].get<double>(), drawn.y0, 2.0);
    EXPECT_NEAR(rect[0].get<double>() + rect[2].get<double>(), drawn.x1, 2.0);
    EXPECT_NEAR(rect[1].get<double>() + rect[3].get<double>(), drawn.y1, 2.0);
    // Its tallest glyph is the height of its box; the message's smaller font is shorter.
    EXPECT_NEAR(titles[0]["pixelHeight"].get<double>(), rect[3].get<double>(), 1.5);

    const std::vector<json> lines = labelsNamed(popup, "ContentText");
    ASSERT_EQ(lines.size(), 2u) << popup.dump();
    EXPECT_EQ(lines[0]["text"], "The first line");
    EXPECT_EQ(lines[1]["text"], "and the last one");
    // The second line has to start below the end of the first, so the two are also in reading
    // order on the surface and not just in the list.
    EXPECT_GT(lines[1]["rect"][1].get<double>(), lines[0]["rect"][1].get<double>() + lines[0]["rect"][3].get<double>());
    EXPECT_LT(lines[0]["pixelHeight"].get<double>(), titles[0]["pixelHeight"].get<double>());

    int labelled = 0;
    // Searching backwards from position 0 can only match at the very start, so this accepts names
    // that begin with "PopupButton", whatever number follows.
    for (const json& button : popup.value("buttons", json::array()))
        if (button.value("node", "").rfind("PopupButton", 0) == 0) {
            ++labelled;
            EXPECT_TRUE(button["hasLabel"].get<bool>()) << button.dump();
            EXPECT_EQ(button["package"], "KaloMenu+ZPEasyPopupScreen");
        }
    EXPECT_EQ(labelled, 2) << popup.dump();
}

// A popup shown after others were taken out is drawn exactly as the same popup shown first:
// nothing of an earlier window (a button, a line of its message, its title) shows.
TEST_F(EasyPopupDrawingTest, APopupShownAgainIsDrawnAsWhenShownFirst)
{
    struct Popup {
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
    };
    // The three popups differ in the number of buttons and in the length of their texts, so
    // whatever stays behind from one has room to show beside another.
    const Popup three{"OFFENSIVE CONTENT?",
                      "You can block any user for any reason, but only flag them for review if they have been "
                      "offensive. This would include profanity, threats, or any other vulgar or agressive behavior.",
                      {"CANCEL", "FLAG FOR STAFF", "BLOCK THIS USER"}};
    const Popup one{"Saved", "Your design is saved.", {"OK"}};
    const Popup two{"Non-Functional Gun", "Automatically fix the issues?", {"CANCEL", "FIX"}};
    // The pairs go from more buttons to fewer, from fewer to more, and once from a popup to
    // itself, where only a doubled drawing could show.
    const std::vector<std::pair<Popup, Popup>> cases = {{three, one}, {one, three}, {two, one}, {two, two}, {three, two}};
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    // Hiding and running the frames unloads the screen, so the next show starts from the layout
    // and serves as the reference. The assertion inside returns from this lambda only and does not
    // end the test by itself.
    const auto unload = [&] {
        popup->hide();
        frames(30);
        ASSERT_FALSE(popup->isScreenLoaded());
    };
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before.title + " then " + after.title);
        unload();
        // The reference is taken right after an unload, before the other popup of the pair has
        // been shown in this round.
        const Frame fresh = shownFrame(after.title, after.message, after.buttons);
        unload();
        shownFrame(before.title, before.message, before.buttons);
        // Taken out by its button, then replaced while still on screen, then shown again.
        press(0);
        frames(30);
        // The first popup is up and ready when the second replaces it, so here the old window
        // leaves while the new one comes in. The press before covers the other way, with the old
        // window gone first.
        shownFrame(before.title, before.message, before.buttons);
        const Frame again = shownFrame(after.title, after.message, after.buttons);
        // The comparison ignores differences of up to 24 in a pixel's summed channels, so small
        // rounding in blending does not count as a leftover.
        const Box differs = changed(fresh, again);
        EXPECT_TRUE(differs.empty()) << differs.count << " pixels differ, from " << differs.x0 << "," << differs.y0
                                     << " to " << differs.x1 << "," << differs.y1;
    }
}

TEST_F(PopupsTest, TheSpinnerPackageDrawsTheDynamicNodesLoadingSpinner)
{
    // Any screen's node: the spinner's sheet comes with the bundled quick spinner layout.
    ZPQuickStatusScreen* status = ZPQuickStatusScreen::screen();
    ZPQuickStatusScreen::addQuickStatusScreenWithTitle("");
    frames(2);
    ASSERT_NE(status->nodeController, nullptr);
    std::shared_ptr<NodeRoot> root = status->nodeController->getRootNode();
    auto node = ZPNodeFactory::createAndLoad<NodeDynamic>("Picture", std::weak_ptr<NodeBase>(root),
                                                          nlohmann::json::parse(R"({"LayerField": 50})"));
    ASSERT_NE(node, nullptr);
    // The state is set by hand, so the spinner is drawn without a real load having to be under
    // way.
    node->spinnerState = NodeDynamic::SpinnerTurning;
    // The output is captured just around the frames that draw the spinner, because a missing
    // package shows itself there only as a logged message.
    testing::internal::CaptureStdout();
    frames(2);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find(NodeDynamicConstants::MissingSpinnerPackage), std::string::npos) << log;
    EXPECT_FALSE(node->spinnerSpriteMapID.empty());

    // A ring a tenth of the view high (19 pixels) round the node at the centre, its middle clear,
    // its opacity rising around it.
    const auto lit = [&](int x, int y) {
        // The mean of the three colour channels serves as brightness, with alpha left out.
        const std::array<uint8_t, 4> p = gl->pixel(x, y);
        return (p[0] + p[1] + p[2]) / 3;
    };
    const int centre = lit(128, 96);
    int dimmest = 255, brightest = 0;
    // The four points lie 8 pixels from the centre, one on each side. A ring 19 pixels high has an
    // outer radius of about 9.5, so they fall on its band.
    for (const auto& [x, y] : {std::pair{136, 96}, {120, 96}, {128, 104}, {128, 88}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_GT(lit(x, y), centre + 20) << "the ring is drawn";
        dimmest = std::min(dimmest, lit(x, y));
        brightest = std::max(brightest, lit(x, y));
    }
    EXPECT_GT(brightest, dimmest + 30) << "brighter on one side, so its turning shows";
    // This point is 36 pixels from the centre, far outside the ring, and has to look like the
    // clear middle.
    EXPECT_LT(std::abs(lit(128, 60) - centre), 10) << "nothing beyond the ring";
}

TEST_F(PopupsTest, EasyPopupLaysOutOneTwoOrThreeButtons)
{
    // The positions are kept as JSON text because they mix a plain number for the middle button
    // with texts for the ones beside it.
    struct Case {
        size_t count;
        const char* xs;
        const char* width;
    };
    const Case cases[] = {
        {1, R"([0])", "40%PSW"},
        {2, R"(["28.333%PL", "28.333%PR"])", "40%PSW"},
        {3, R"(["16.66%PL", 0, "16.66%PR"])", "30%PSW"},
    };
    for (const Case& c : cases) {
        const nlohmann::json xs = nlohmann::json::parse(c.xs);
        for (size_t i = 0; i < c.count; ++i) {
            SCOPED_TRACE(std::to_string(c.count) + " buttons, button " + std::to_string(i));
            // Asked twice, with colours in between: nothing of one button's description stays for the next.
            const std::string text = "T" + std::to_string(i);
            ZPEasyPopupScreen::buttonDescription(c.count, i, "other", nlohmann::json::parse("[[1,0,0,1],[0,1,0,1],[0,0,1,1]]"),
                                                 nlohmann::json::parse("[[1,1,0,1],[0,1,1,1],[1,0,1,1]]"));
            // An empty list and null both stand for no colours here, so neither may add a colour
            // key.
            const nlohmann::json button =
                ZPEasyPopupScreen::buttonDescription(c.count, i, text, nlohmann::json::array(), nullptr);
            EXPECT_EQ(button["Text"], text);
            EXPECT_EQ(button["FontSize"], "27%PSH");
            // The JSON library treats a signed and an unsigned 1 as equal, so the type needs a
            // check of its own beside the value.
            EXPECT_TRUE(button["TextAlignment"].is_number_unsigned());
            EXPECT_EQ(button["TextAlignment"], 1u);
            // The seven keys are the text, font size, alignment, transformation, the two sizes and
            // the nine sprites. A colour key slipping in would make it eight.
            EXPECT_EQ(button.size(), 7u) << button.dump();
            EXPECT_EQ(button["Transformation"]["Position"]["X"], xs[i]);
            EXPECT_EQ(button["Transformation"]["Position"]["Y"], "50.0%PB");
            EXPECT_EQ(button["NineSpriteWidth"], c.width);
            EXPECT_EQ(button["NineSpriteHeight"], "75%PSH");
            EXPECT_EQ(button["NineSprites"].size(), 9u);
            EXPECT_EQ(button["NineSprites"][8], "button_BR");
            EXPECT_FALSE(button.contains("TextColor")) << "no colours given, none set";
            EXPECT_FALSE(button.contains("ButtonSpriteColor"));
        }
    }
    // Each button takes the colour at its own index: button 1 gets the second entry of both lists.
    const nlohmann::json colored = ZPEasyPopupScreen::buttonDescription(
        2, 1, "B", nlohmann::json::parse("[[1,0,0,1],[0,1,0,1]]"), nlohmann::json::parse("[[0,0,1,1],[1,1,0,1]]"));
    EXPECT_EQ(colored["TextColor"], nlohmann::json::parse("[0,1,0,1]"));
    EXPECT_EQ(colored["ButtonSpriteColor"], nlohmann::json::parse("[1,1,0,1]"));
    // No buttons, more than three, or an index equal to the count all give an empty object, so a
    // caller can recognise a button that cannot be laid out.
    EXPECT_EQ(ZPEasyPopupScreen::buttonDescription(0, 0, "B", nullptr, nullptr), nlohmann::json::object());
    EXPECT_EQ(ZPEasyPopupScreen::buttonDescription(4, 0, "B", nullptr, nullptr), nlohmann::json::object());
    EXPECT_EQ(ZPEasyPopupScreen::buttonDescription(2, 2, "B", nullptr, nullptr), nlohmann::json::object());

    // The live popup creates its buttons under the container with those names.
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    // No frame runs before the checks, so the buttons have to exist as soon as the call returns.
    popup->showPopupScreenWithTitle("t", "m", {"A", "B", "C"}, [](int) {});
    std::shared_ptr<NodeBase> container = under(popup->currentWindow, "ButtonContainer");
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->getChildren().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(popupButton(i), nullptr) << i;
        EXPECT_EQ(popupButton(i)->getText(), std::string(1, static_cast<char>('A' + i)));
    }
}

// Taken out, the window fades with everything under it, as it faded in, and all of it leaves.
TEST_F(PopupsTest, ATakenOutWindowFadesWithEverythingUnderIt)
{
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    popup->showPopupScreenWithTitle("leaving", "m", {"OK", "NO"}, [](int) {});
    frames(20);
    ASSERT_TRUE(popup->readyForInput);
    // The window and its parts are held here because currentWindow is cleared by the removal and
    // the lookups beneath it would then find nothing.
    const std::shared_ptr<NodeBase> window = popup->currentWindow;
    ASSERT_NE(window, nullptr);
    const std::vector<std::shared_ptr<NodeBase>> parts = {window, under(window, "TitleLabel"), under(window, "ContentText"),
                                                          popupButton(0), popupButton(1)};
    for (const auto& part : parts) {
        ASSERT_NE(part, nullptr);
        EXPECT_FLOAT_EQ(part->getColor().w, 1.0f) << part->getName();
    }
    popup->removeCurrentPopup();
    // Four frames land in the middle of the fade, where each part must be dimmer than before but
    // not yet gone. A part without a fade of its own would still be at 1.0.
    frames(4);
    for (const auto& part : parts) {
        EXPECT_LT(part->getColor().w, 0.9f) << part->getName() << " fades";
        EXPECT_GT(part->getColor().w, 0.0f) << part->getName() << " is still on its way out";
    }
    frames(30);
    // The nodes are still alive, as this list owns them, so an expired parent shows that they left
    // the tree and not that they were freed.
    for (const auto& part : parts)
        EXPECT_TRUE(part->getParent().expired()) << part->getName() << " left the tree";
    EXPECT_FALSE(shown("ZPEasyPopupScreen"));
}

// Two rules are checked: a newer popup takes the place of the older one even from within a
// callback, and a call with unusable arguments still closes what was shown.
TEST_F(PopupsTest, EasyPopupReplacementAndRejectedCalls)
{
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    std::vector<std::string> heard;
    popup->showPopupScreenWithTitle("first", "m", {"OK"}, [&](int i) { heard.push_back("first " + std::to_string(i)); });
    frames(20);
    // Kept so that its new name can be checked after the replacement, when currentWindow already
    // points to the second window.
    std::shared_ptr<NodeBase> firstWindow = popup->currentWindow;
    // A second popup replaces the first; the first callback is dropped.
    popup->showPopupScreenWithTitle("second", "m", {"OK"}, [&](int i) {
        heard.push_back("second " + std::to_string(i));
        // A callback that shows the next popup at once.
        popup->showErrorWithMessage("No spins remaining!");
    });
    EXPECT_EQ(firstWindow->getName(), "OldContainer");
    ASSERT_NE(popup->currentWindow, nullptr);
    EXPECT_NE(popup->currentWindow, firstWindow);
    frames(30);
    EXPECT_TRUE(shown("ZPEasyPopupScreen")) << "the old window's removeIfReady leaves the new popup up";
    ASSERT_TRUE(popup->readyForInput);
    // The callback shows the error popup while this press is still being handled. The clean-up
    // after the callback must therefore not take away the window that has just been added.
    press(0);
    EXPECT_EQ(heard, (std::vector<std::string>{"second 0"}));
    frames(30);
    ASSERT_TRUE(shown("ZPEasyPopupScreen")) << "the error popup came in while the old window left";
    auto title = std::dynamic_pointer_cast<NodeTextLabel>(under(popup->currentWindow, "TitleLabel"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getText(), "ERROR");
    EXPECT_EQ(popupButton(0)->getText(), "OK");
    // The error popup has a single button, so there is nothing at index 1.
    EXPECT_EQ(popupButton(1), nullptr);

    // Calls the popup cannot show take the current popup out, show nothing and never call back.
    struct Rejected {
        const char* what;
        std::vector<std::string> texts;
        const char* textColors;
        const char* spriteColors;
    };
    const std::vector<Rejected> rejected = {
        {"four buttons", {"1", "2", "3", "4"}, "[]", "[]"},
        {"no button", {}, "[]", "[]"},
        {"colour count", {"1", "2"}, R"([[1,0,0,1]])", "[]"},
        {"colours not a list", {"1"}, R"({"a": [1,0,0,1]})", "[]"},
        {"sprite colours not a list", {"1"}, "[]", R"({"R": 1})"},
    };
    for (const Rejected& r : rejected) {
        SCOPED_TRACE(r.what);
        // A valid popup goes up first, so that the rejected call has something to take out.
        popup->showPopupScreenWithTitle("t", "m", {"OK"}, [](int) {});
        frames(20);
        bool called = false;
        popup->showPopupScreenWithTitle("t", "m", r.texts, nlohmann::json::parse(r.textColors), {},
                                        nlohmann::json::parse(r.spriteColors), [&](int) { called = true; });
        // The current window is gone at once, but the screen itself is only hidden after the old
        // window has finished leaving.
        EXPECT_EQ(popup->currentWindow, nullptr);
        frames(30);
        EXPECT_FALSE(shown("ZPEasyPopupScreen"));
        EXPECT_FALSE(called);
    }
}

// A popup shown after another one was taken out carries its own texts, buttons and touches
// only, whether it comes from the first one's callback or later, and its presses call back with
// their own index.
TEST_F(PopupsTest, APopupShownAgainCarriesOnlyItsOwnTextsButtonsAndTouches)
{
    struct Popup {
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
    };
    struct Case {
        const char* what;
        Popup first;
        int firstPress;  // -1: taken out by removeCurrentPopup
        Popup second;
        bool fromCallback;
        int secondPress;
    };
    const Popup three{"Block user?", "You can block any user for any reason.", {"CANCEL", "FLAG", "BLOCK"}};
    const Popup one{"Warning from staff", "Never trade cards for money.", {"OK"}};
    const Popup two{"Fix gun?", "This gun is missing required attachments!", {"CANCEL", "FIX"}};
    const Popup twoOther{"Sell card?", "Sell it for 40 coins?", {"NO", "SELL"}};
    // The cases cover fewer, equal and more buttons in the second popup, both from the first one's
    // callback and after the first has closed. A button of the first that stayed behind would be
    // found by name, by count or by its touch.
    const Case cases[] = {
        {"three buttons, then one from the callback", three, 2, one, true, 0},
        {"one button, then three from the callback", one, 0, three, true, 2},
        {"two, then two other texts later", two, 1, twoOther, false, 1},
        {"the same popup again after a take-out", two, -1, two, false, 0},
        {"two, then one later", two, 0, one, false, 0},
    };
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    // The popup's touchables with only a fresh popup's window up: what the second must leave.
    const auto freshTouchables = [&](const Popup& p) {
        popup->hide();
        frames(30);
        EXPECT_FALSE(popup->isScreenLoaded());
        popup->showPopupScreenWithTitle(p.title, p.message, p.buttons, [](int) {});
        frames(30);
        const size_t count = popup->touchController->getTouchableObjects().size();
        popup->hide();
        frames(30);
        return count;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t expectedTouchables = freshTouchables(c.second);
        std::vector<std::string> heard;
        // Used either inside the first popup's callback or after its closing. It captures by
        // reference, which works because both uses end within this round of the loop.
        const auto showSecond = [&] {
            popup->showPopupScreenWithTitle(c.second.title, c.second.message, c.second.buttons,
                                            [&](int i) { heard.push_back("second " + std::to_string(i)); });
        };
        popup->showPopupScreenWithTitle(c.first.title, c.first.message, c.first.buttons, [&](int i) {
            heard.push_back("first " + std::to_string(i));
            if (c.fromCallback)
                showSecond();
        });
        frames(20);
        ASSERT_TRUE(popup->readyForInput);
        if (c.firstPress >= 0)
            press(c.firstPress);
        else
            popup->removeCurrentPopup();
        // In this branch the first popup leaves completely before the second is shown. In the
        // callback cases the second is already up, and both windows move during the frames below.
        if (!c.fromCallback) {
            frames(30);
            EXPECT_FALSE(shown("ZPEasyPopupScreen")) << "the first one closed";
            showSecond();
        }
        frames(30);
        ASSERT_TRUE(shown("ZPEasyPopupScreen")) << "the second one came in after the first closed";
        ASSERT_NE(popup->currentWindow, nullptr);
        // Searched in the whole screen and not beneath the current window, because an old window
        // would sit beside the new one.
        EXPECT_EQ(popup->nodeNamed("OldContainer", false, nullptr), nullptr) << "the first window is gone";
        auto title = std::dynamic_pointer_cast<NodeTextLabel>(under(popup->currentWindow, "TitleLabel"));
        auto content = std::dynamic_pointer_cast<NodeTextMultiLine>(under(popup->currentWindow, "ContentText"));
        ASSERT_NE(title, nullptr);
        ASSERT_NE(content, nullptr);
        std::string upper = c.second.title;
        // The character is taken as unsigned because toupper is undefined for negative values,
        // which a plain char may hold.
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
        EXPECT_EQ(title->getText(), upper);
        EXPECT_EQ(content->getText(), c.second.message);
        // The root holds one window with one title, one message and the second's buttons only.
        std::shared_ptr<NodeBase> root = popup->nodeController->getRootNode();
        // The counts are taken from the root, so a second window, title or message anywhere in the
        // tree is noticed, even one that is not drawn.
        EXPECT_EQ(root->getAllDescendantsMatching("", "", "", "MainContainer", "", "").size(), 1u);
        EXPECT_EQ(root->getAllDescendantsMatching("", "", "", "TitleLabel", "", "").size(), 1u);
        EXPECT_EQ(root->getAllDescendantsMatching("", "", "", "ContentText", "", "").size(), 1u);
        std::shared_ptr<NodeBase> container = under(popup->currentWindow, "ButtonContainer");
        ASSERT_NE(container, nullptr);
        ASSERT_EQ(container->getChildren().size(), c.second.buttons.size());
        for (size_t i = 0; i < c.second.buttons.size(); ++i) {
            std::shared_ptr<NodeButton> button = popupButton(static_cast<int>(i));
            ASSERT_NE(button, nullptr) << i;
            EXPECT_EQ(button->getText(), c.second.buttons[i]);
        }
        // Buttons count from 0, so the number of buttons is the first index that must not exist. A
        // second popup with one button must have no "PopupButton1".
        EXPECT_EQ(popupButton(static_cast<int>(c.second.buttons.size())), nullptr) << "no leftover button";
        EXPECT_EQ(popup->touchController->getTouchableObjects().size(), expectedTouchables) << "no leftover touch";

        ASSERT_TRUE(popup->readyForInput);
        press(c.secondPress);
        // A popup that was taken out by removeCurrentPopup does not call back, so only the second
        // entry is expected then. The first case expects "first 2" and then "second 0".
        const std::string firstHeard = c.firstPress >= 0 ? "first " + std::to_string(c.firstPress) : "";
        std::vector<std::string> expected;
        if (!firstHeard.empty())
            expected.push_back(firstHeard);
        expected.push_back("second " + std::to_string(c.secondPress));
        EXPECT_EQ(heard, expected);
        frames(30);
        EXPECT_FALSE(shown("ZPEasyPopupScreen"));
    }
}

// Popups shown one after another with no frame between (a screen's load showing a warning on
// each of its loads) each find their own window while the windows taken out pile up under the
// background; the frames after take every old window out and leave the last popup answering.
TEST_F(PopupsTest, PopupsShownWithoutFramesBetweenEachFindTheirOwnWindow)
{
    struct Popup {
        const char* title;
        std::vector<std::string> buttons;
    };
    // The first and the fourth popup are the same, so finding the right window cannot depend on
    // the texts being different.
    const std::vector<Popup> popups = {
        {"Warning from staff", {"OK"}}, {"Block user?", {"CANCEL", "FLAG", "BLOCK"}}, {"Fix gun?", {"CANCEL", "FIX"}},
        {"Warning from staff", {"OK"}}, {"Sell card?", {"NO", "SELL"}}};
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    std::vector<std::string> heard;
    std::vector<std::shared_ptr<NodeBase>> windows;
    for (size_t n = 0; n < popups.size(); ++n) {
        const Popup& p = popups[n];
        // The inner parentheses are needed: the title is a plain character pointer, and adding a
        // string literal to it directly would not compile.
        SCOPED_TRACE(p.title + (" #" + std::to_string(n)));
        // The number is captured by value, because the callback runs after the loop, when the
        // variable is gone.
        popup->showPopupScreenWithTitle(p.title, "message " + std::to_string(n), p.buttons,
                                        [&heard, n](int i) { heard.push_back(std::to_string(n) + ":" + std::to_string(i)); });
        ASSERT_NE(popup->currentWindow, nullptr);
        EXPECT_EQ(popup->currentWindow->getName(), "MainContainer");
        // Every window shown before must already carry the old name, so a search for
        // "MainContainer" can only find the newest.
        for (const std::shared_ptr<NodeBase>& earlier : windows) {
            EXPECT_NE(popup->currentWindow, earlier);
            EXPECT_EQ(earlier->getName(), "OldContainer");
        }
        EXPECT_EQ(popup->currentWindow->getParent().lock(), popup->backgroundNode) << "added under the background";
        windows.push_back(popup->currentWindow);
        std::shared_ptr<NodeBase> root = popup->nodeController->getRootNode();
        EXPECT_EQ(root->getAllDescendantsMatching("", "", "", "MainContainer", "", "").size(), 1u);
        // No frame has run, so no old window could leave: at popup n there are exactly n of them,
        // none at the first and four at the last.
        EXPECT_EQ(root->getAllDescendantsMatching("", "", "", "OldContainer", "", "").size(), n);
        std::string upper = p.title;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
        auto title = std::dynamic_pointer_cast<NodeTextLabel>(under(popup->currentWindow, "TitleLabel"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getText(), upper);
        std::shared_ptr<NodeBase> container = under(popup->currentWindow, "ButtonContainer");
        ASSERT_NE(container, nullptr);
        ASSERT_EQ(container->getChildren().size(), p.buttons.size());
        for (size_t i = 0; i < p.buttons.size(); ++i)
            EXPECT_EQ(popupButton(static_cast<int>(i))->getText(), p.buttons[i]);
    }
    frames(30);
    ASSERT_TRUE(shown("ZPEasyPopupScreen")) << "the old windows' removeIfReady leaves the last popup up";
    EXPECT_EQ(popup->nodeNamed("OldContainer", false, nullptr), nullptr) << "every old window is gone";
    // The loop stops one short of the end, because the last window is the one still shown.
    for (size_t n = 0; n + 1 < windows.size(); ++n)
        EXPECT_TRUE(windows[n]->getParent().expired()) << "window " << n << " still in the tree";
    ASSERT_TRUE(popup->readyForInput);
    // The last popup has number 4 and its second button has index 1, which gives "4:1".
    press(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"4:1"})) << "only the last popup calls back";
    frames(30);
    EXPECT_FALSE(shown("ZPEasyPopupScreen"));
}

TEST_F(PopupsTest, QuickSpinnerCountsItsRequests)
{
    ZPQuickSpinnerScreen* spinner = ZPQuickSpinnerScreen::screen();
    // add, add, remove: still shown; the last remove runs EndScreen, which hides it.
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // With two requests outstanding, the first removal only lowers the count to 1, and the spinner
    // must still be there 30 frames later.
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    frames(2);
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    frames(30);
    EXPECT_TRUE(shown("ZPQuickSpinnerScreen"));
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    // The removal only starts the closing animation; the screen is hidden when the animation ends,
    // so it is still shown directly after the call.
    EXPECT_TRUE(shown("ZPQuickSpinnerScreen")) << "EndScreen runs first";
    frames(30);
    EXPECT_FALSE(shown("ZPQuickSpinnerScreen"));
    EXPECT_TRUE(spinner->isScreenLoaded()) << "the spinner stays loaded";

    // Over-removal goes below zero; adds must make up the difference first.
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    // From -1 the first add reaches 0 and shows nothing, and the second reaches 1 and shows the
    // spinner. One more removal brings it back to 0, so code that pairs its calls stays in
    // balance.
    EXPECT_EQ(spinner->requestCount, -1);
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    EXPECT_FALSE(shown("ZPQuickSpinnerScreen"));
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    EXPECT_TRUE(shown("ZPQuickSpinnerScreen"));
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    frames(30);
    EXPECT_FALSE(shown("ZPQuickSpinnerScreen"));
    EXPECT_EQ(spinner->requestCount, 0);
}

// Takes every touch it is offered and counts them, so a count of 0 proves that no touch got
// through to it.
class TouchCatcher : public ZPScreen {
public:
    bool touchBegin(float, float, long) override
    {
        ++begins;
        return true;
    }
    int begins = 0;
};

TEST_F(PopupsTest, AnAddDuringTheSpinnersClosingKeepsItUpAndModal)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    frames(20);
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    // Three frames are enough for the closing to be under way but not to finish it.
    frames(3);
    ASSERT_TRUE(shown("ZPQuickSpinnerScreen")) << "closing";
    // Modal while closing too: a screen below that takes every touch hears nothing.
    auto below = std::make_shared<TouchCatcher>();
    below->screenLayer = 5;
    screens->registerScreen(below, "Below");
    below->show();
    // The touch is blocked and at the same time not claimed: the result is false, yet the screen
    // below has not been asked.
    EXPECT_FALSE(screens->touchBeginX(10, 10, 1));
    EXPECT_EQ(below->begins, 0);
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The frames run well past the end of the closing that was already under way, so a hide left
    // over from it would have taken effect by now.
    frames(40);
    EXPECT_TRUE(shown("ZPQuickSpinnerScreen")) << "a request is outstanding";
    // A late removeSpinnerScreen is ignored while the count is above zero.
    ZPQuickSpinnerScreen::screen()->handleNodeActivity("removeSpinnerScreen", nullptr, NodeActivityData());
    EXPECT_TRUE(shown("ZPQuickSpinnerScreen"));
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    frames(30);
    EXPECT_FALSE(shown("ZPQuickSpinnerScreen"));
}

TEST_F(PopupsTest, QuickStatusPanelShowsItsTitleAndDoesNotCount)
{
    ZPQuickStatusScreen* panel = ZPQuickStatusScreen::screen();
    ZPQuickStatusScreen::addQuickStatusScreenWithTitle("LOADING");
    ASSERT_TRUE(shown("ZPQuickStatusScreen"));
    ASSERT_NE(panel->statusLabel, nullptr);
    EXPECT_EQ(panel->statusLabel->getText(), "LOADING");
    // A second add does not call for a second removal: one removal hides the panel, at once and
    // without a frame, where the spinner would stay up.
    ZPQuickStatusScreen::addQuickStatusScreenWithTitle("LOADING");
    ZPQuickStatusScreen::removeQuickStatusScreen();
    EXPECT_FALSE(shown("ZPQuickStatusScreen"));
    // The panel is also unloaded, whereas the quick spinner stays loaded between uses.
    EXPECT_FALSE(panel->isScreenLoaded());
}

TEST_F(PopupsTest, FadingTextReplacesTheLastAndRemovesItself)
{
    ZPOverlayScreen* overlay = ZPOverlayScreen::screen();
    ASSERT_TRUE(shown("ZPOverlayScreen")) << "hideAll shows the overlay";
    frames(1);
    ASSERT_NE(overlay->nodeController, nullptr);
    // The numbering runs on for the life of the process, so the names are checked relative to
    // where it stands now.
    const int firstID = ZPFadingTextPopup::Fading_Text_Popup_ID;
    std::vector<std::shared_ptr<NodeTextLabel>> texts;
    for (const char* text : {"one", "two", "three"}) {
        ZPFadingTextPopup::showText(text);
        // The static node points only to the newest text, so each one is kept here to see later
        // what became of it.
        texts.push_back(ZPFadingTextPopup::node);
        frames(10);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_NE(texts[i], nullptr);
        EXPECT_EQ(texts[i]->getName(), std::to_string(firstID + static_cast<int>(i)) + "_FadingTextPopup");
        // Both sides are true only for the third text: it has a parent, and the two before it must
        // have been detached when their successor came.
        EXPECT_EQ(texts[i]->getParent().lock() != nullptr, i == 2) << "only the last text is attached";
    }
    EXPECT_EQ(texts[2]->getText(), "three");
    frames(60);
    EXPECT_GT(texts[2]->getColor().w, 0.5f) << "faded in";
    // At 60 frames a second, the 10 + 60 + 270 = 340 frames since the last text was shown are
    // about 5.7 s, which leaves a margin over its lifetime.
    frames(4 * 60 + 30);
    EXPECT_EQ(texts[2]->getParent().lock(), nullptr) << "removed itself after about 4.29 s";

    // No controller: nothing shown and the numbering stays.
    const int before = ZPFadingTextPopup::Fading_Text_Popup_ID;
    ZPFadingTextPopup::showText("lost", nullptr);
    EXPECT_EQ(ZPFadingTextPopup::Fading_Text_Popup_ID, before);
}

// A screen with nothing but a layout name, a layer and the covering flag, which are the values the
// overlay's lines are checked for.
class PlainScreen : public ZPScreen {
public:
    PlainScreen(const std::string& layout, float layer, bool covers)
    {
        // Without a layout the resource info is not set, and the overlay has to cope with that: it
        // leaves the place of the layout's name blank.
        if (!layout.empty())
            baseResourceInfo = new ZPBaseResourceInfo(layout);
        screenLayer = layer;
        coversScreensBelow = covers;
    }
};

TEST_F(PopupsTest, DebugOverlayListsTheScreensAndTheFrameRate)
{
    auto add = [&](const std::string& screenName, const std::string& layout, float layer, bool covers) {
        auto screen = std::make_shared<PlainScreen>(layout, layer, covers);
        screen->name = screenName;
        screens->registerScreen(screen, screenName);
        screen->show();
        return screen.get();
    };
    // The screens are added from the lowest layer to the highest, while the overlay lists them
    // from the top down, so its order cannot simply be that of registration.
    add("Bottom", "", 3, false);
    add("Middle", "KaloMenu+ZPQuickStatusScreen", 5, true);
    add("Top", "KaloMenu+ZPIntroScreen", 7, false);
    frames(2);
    ZPOverlayScreen* overlay = ZPOverlayScreen::screen();
    overlay->toggleOverlay();
    ASSERT_TRUE(overlay->overlayIsOn());
    // Sixty steps of a thirtieth of a second make two seconds, enough for the overlay to work out
    // a rate of 30.0. The time is passed in, so the result does not depend on the machine.
    for (int i = 0; i < 60; ++i)
        overlay->refreshOverlayLines(1.0f / 30.0f);
    EXPECT_EQ(overlay->overlayLine(0), "ZPOverlayScreen  -  ");
    EXPECT_EQ(overlay->overlayLine(1), "Top  -  KaloMenu+ZPIntroScreen");
    EXPECT_EQ(overlay->overlayLine(2), "Middle  -  KaloMenu+ZPQuickStatusScreen");
    // The middle screen covers what lies below it, so the bottom one is still listed but marked as
    // not drawing.
    EXPECT_EQ(overlay->overlayLine(3), "Bottom  -    -  (NOT DRAWING)");
    EXPECT_EQ(overlay->overlayLine(4), "");
    EXPECT_EQ(overlay->overlayLine(13), "FPS: 30.0");
    overlay->toggleOverlay();
    EXPECT_FALSE(overlay->overlayIsOn());
    // Switching the overlay off also clears its lines, so old entries cannot be seen when it is
    // switched on again.
    EXPECT_EQ(overlay->overlayLine(0), "");
}

}  // namespace
