// The negotiation screen as the player sees it: drawn with real GLES2 on a 1334 x 750 headless
// surface over its bundled layout, read back and checked region by region at the places of its
// own nodes: the window, both offer rows with an offered card and an empty slot each, the labels,
// the buttons and the chat with the partner's bubble and text.

#include "TradeScreensKit.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "Trading/TradeNegotiationScreen.h"
#include "Widgets/NodeScrollContainer.h"
#include "MainThreadPump.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Widgets/NodeWebImage.h"
#include "Widgets/ZPScrollMotion.h"

namespace trade_negotiation_draw_test {

using trade_screens_kit::json;
using Rgb = std::array<int, 3>;

constexpr int kRunWidth = 1334;
constexpr int kRunHeight = 750;

// The layout's colours as drawn over the black behind the screen (its window is 97 % opaque).
constexpr Rgb kWindow = {25, 27, 37};
constexpr Rgb kSlotShade = {51, 51, 64};
constexpr Rgb kChatBack = {15, 18, 25};

class TradeNegotiationDrawTest : public trade_screens_kit::TradeScreensScene {
protected:
    void setUpDisplay() override
    {
        gl = std::make_unique<zptest::HeadlessGL>(kRunWidth, kRunHeight);
        ASSERT_TRUE(gl->ok()) << "no headless OpenGL ES 2 context";
    }
    void attachGLView() override
    {
        zcore::Director::getInstance()->setOpenGLView(
            zptest::FakeGLView::create(static_cast<float>(kRunWidth), static_cast<float>(kRunHeight)));
    }
    void SetUp() override
    {
        TradeScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        glManager->UpdateHardwareScreenScale(1.0f, kRunWidth, kRunHeight);
    }

    static TradeNegotiationScreen* negotiation() { return TradeNegotiationScreen::screen(); }

    // The node's drawn rectangle in pixels, rows from the top as the read-back gives them.
    struct PixelBox {
        int left = 0, top = 0, width = 0, height = 0;
    };
    static PixelBox boxOf(const std::string& name)
    {
        std::shared_ptr<NodeBase> node = negotiation()->nodeNamed(name, false, nullptr);
        if (!node)
            return {};
        const zcore::Rect r = ZPScrollMotion::worldToHardwarePixels(*node, node->getRenderBoundingRect());
        return {static_cast<int>(std::lround(r.origin.x)),
                static_cast<int>(std::lround(kRunHeight - r.origin.y - r.size.height)),
                static_cast<int>(std::lround(r.size.width)), static_cast<int>(std::lround(r.size.height))};
    }
    Rgb at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * kRunWidth + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    static bool near(const Rgb& a, const Rgb& b, int tolerance = 6)
    {
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] - b[c]) > tolerance)
                return false;
        return true;
    }
    // The share of the box's pixels far from every colour given.
    double shareUnlike(const PixelBox& box, const std::vector<Rgb>& colours) const
    {
        int unlike = 0;
        int total = 0;
        for (int y = std::max(box.top, 0); y < std::min(box.top + box.height, kRunHeight); ++y)
            for (int x = std::max(box.left, 0); x < std::min(box.left + box.width, kRunWidth); ++x) {
                ++total;
                bool close = false;
                for (const Rgb& colour : colours)
                    close = close || near(at(x, y), colour, 12);
                unlike += !close;
            }
        return total == 0 ? 0.0 : static_cast<double>(unlike) / total;
    }
    static std::string show(const Rgb& c)
    {
        return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
    }

    // Frames until the pictures are ready, the frames of their fade-in, then the screen read
    // back into pixels; false when the pictures never got ready.
    bool drawnOnce(const std::function<bool()>& picturesReady)
    {
        const bool ready = zptest::pumpMainThreadUntil(
            [&] {
                frame();
                return picturesReady();
            },
            std::chrono::seconds(8));
        frames(static_cast<int>(ZPDynamicTextureDrawer::FadeInTime * 60) + 6);
        pixels = gl->readPixels();
        return ready;
    }

    std::vector<uint8_t> pixels;
};

}  // namespace trade_negotiation_draw_test

using trade_negotiation_draw_test::TradeNegotiationDrawTest;

TEST_F(TradeNegotiationDrawTest, TheWindowBothOfferRowsTheirCardsTheButtonsAndTheChatAreDrawn)
{
    namespace t = trade_negotiation_draw_test;
    const std::string me = ZPIdentityManager::sharedManager()->currentUser->UserID;
    // The demo trader gives his MP5 for the player's AK and wrote once.
    TradeNegotiationScreen::showScreenForTrade(
        std::make_shared<t::json>(t::json{{"userID_1", "DemoTrader"}, {"userID_2", me}, {"name_1", "DemoTrader"},
                                    {"name_2", "Me"}, {"avatar_1", "Hydra"}, {"avatar_2", "Wolf"},
                                    {"points_1", 2100}, {"points_2", 40}, {"status", "WAITING2"},
                                    {"offer", t::json::array({t::json::array({"DemoMP5Rare"}), t::json::array({"DemoAK47Common"})}).dump()},
                                    {"textStream", t::json::array({{{"1", "Would you swap your AK for my MP5?"}}}).dump()}}),
        [](bool) {});
    settle();
    frames(3);
    ASSERT_TRUE(shown("TradeNegotiationScreen"));
    // The offered cards' pictures come from the server's picture folder, then fade in.
    const auto picturesShow = [] {
        for (const char* name : {"ReceivingCard1", "GivingCard1"}) {
            auto image = std::dynamic_pointer_cast<NodeWebImage>(negotiation()->nodeNamed(name, false, nullptr));
            if (!image || !image->getTextureReady() || image->spinnerState != NodeDynamic::SpinnerNone)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(drawnOnce(picturesShow));
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(t::kRunWidth) * t::kRunHeight * 4);

    // The window, in its margin left of the first slots and between the two rows.
    const PixelBox window = boxOf("Window");
    const PixelBox firstGiven = boxOf("GiveBacking1");
    const PixelBox firstReceived = boxOf("ReceiveBacking1");
    ASSERT_GT(window.width, 0);
    ASSERT_LT(window.width, t::kRunWidth) << "the window fits the screen";
    const t::Rgb margin = at((window.left + firstGiven.left) / 2, (firstReceived.top + firstReceived.height + firstGiven.top) / 2);
    EXPECT_TRUE(near(margin, t::kWindow)) << show(margin);

    // Each row: its offered card in slot 1 drawn over the slot (mostly neither shade nor window),
    // the card art of the two sides unlike each other, and an empty slot 3 showing its shade.
    struct Row {
        const char* card;
        const char* emptyShade;
        const char* label;
    };
    std::vector<t::Rgb> cardMiddles;
    for (const Row& row : {Row{"ReceiveBacking1", "ReceiveBacking3", "ReceivingLabel"},
                           Row{"GiveBacking1", "GiveBacking3", "GivingLabel"}}) {
        const PixelBox card = boxOf(row.card);
        ASSERT_GT(card.width, 20) << row.card;
        EXPECT_LT(card.width, 200) << row.card << ": a slot, not a screen";
        EXPECT_GT(shareUnlike(card, {t::kSlotShade, t::kWindow}), 0.3) << row.card << ": no card drawn";
        cardMiddles.push_back(at(card.left + card.width / 2, card.top + card.height / 2 + card.height / 5));
        const PixelBox empty = boxOf(row.emptyShade);
        const t::Rgb shade = at(empty.left + empty.width / 2, empty.top + empty.height / 2);
        EXPECT_TRUE(near(shade, t::kSlotShade)) << row.emptyShade << " " << show(shade);
        // The count line: light text over the window.
        EXPECT_GT(shareUnlike(boxOf(row.label), {t::kWindow}), 0.05) << row.label << ": no text drawn";
    }
    EXPECT_FALSE(near(cardMiddles[0], cardMiddles[1], 20)) << "the MP5 and the AK look alike: "
                                                               << show(cardMiddles[0]) << " " << show(cardMiddles[1]);

    // The four answers: each button face drawn, not only its label.
    for (const char* button : {"AcceptButton", "CounterButton", "DeclineButton", "MessageButton"}) {
        const PixelBox face = boxOf(button);
        EXPECT_GT(shareUnlike(face, {t::kWindow}), 0.8) << button;
    }

    // The chat: its back at the top of the area, the partner's bubble over it and his text in it.
    const PixelBox chat = boxOf("ChatScroll");
    ASSERT_GT(chat.width, 20);
    EXPECT_LT(chat.height, t::kRunHeight) << "the chat area measures its own height";
    const t::Rgb chatTop = at(chat.left + 10, chat.top + 10);
    EXPECT_TRUE(near(chatTop, t::kChatBack)) << show(chatTop);
    auto scroll = negotiation()->typedNodeNamed<NodeScrollContainer>("ChatScroll", "test", true);
    ASSERT_NE(scroll, nullptr);
    std::shared_ptr<NodeBase> bubble = scroll->getFirstDescendantMatching("", "", "", "backgroundleft", "", "");
    std::shared_ptr<NodeBase> text = scroll->getFirstDescendantMatching("", "", "", "textleft", "", "");
    ASSERT_TRUE(bubble && text);
    const zcore::Rect b = ZPScrollMotion::worldToHardwarePixels(*bubble, bubble->getRenderBoundingRect());
    const PixelBox bubbleBox{static_cast<int>(b.origin.x), static_cast<int>(t::kRunHeight - b.origin.y - b.size.height),
                             static_cast<int>(b.size.width), static_cast<int>(b.size.height)};
    EXPECT_GE(bubbleBox.top, chat.top) << "the newest bubble is in view";
    EXPECT_LE(bubbleBox.top + bubbleBox.height, chat.top + chat.height) << "the newest bubble is in view";
    EXPECT_GT(shareUnlike(bubbleBox, {t::kChatBack, t::kWindow}), 0.8) << "no bubble drawn";
    // The text over the bubble: light pixels in the bubble's middle band.
    int light = 0;
    for (int y = bubbleBox.top + bubbleBox.height / 3; y < bubbleBox.top + 2 * bubbleBox.height / 3; ++y)
        for (int x = bubbleBox.left; x < bubbleBox.left + bubbleBox.width; ++x) {
            const t::Rgb p = at(x, y);
            light += p[0] > 150 && p[1] > 150 && p[2] > 150;
        }
    EXPECT_GT(light, 20) << "the message is hidden behind its bubble";
}

TEST_F(TradeNegotiationDrawTest, ALongChatMadeNearItsViewDrawsAsTheChatMadeWholeAtLoadAndScrolled)
{
    namespace t = trade_negotiation_draw_test;
    const std::string me = ZPIdentityManager::sharedManager()->currentUser->UserID;
    t::json stream = t::json::array();
    // Messages of one line each: the chat's fixed steps give a message one line's room.
    for (int i = 0; i < 60; ++i)
        stream.push_back({{(i / 3) % 2 == 0 ? "1" : "2", "One more card from it? Line " + std::to_string(i)}});
    const t::json trade{{"userID_1", "DemoTrader"}, {"userID_2", me}, {"name_1", "DemoTrader"},
                        {"name_2", "Me"}, {"avatar_1", "Hydra"}, {"avatar_2", "Wolf"},
                        {"points_1", 2100}, {"points_2", 40}, {"status", "WAITING2"},
                        {"offer", t::json::array({t::json::array({"DemoMP5Rare"}), t::json::array({"DemoAK47Common"})}).dump()},
                        {"textStream", stream.dump()}};
    // Every picture of the screen settled (shown and faded in, or known missing), then the chat
    // area's pixels.
    const auto chatPixels = [this] {
        const auto picturesShow = [] {
            bool ready = true;
            negotiation()->nodeController->getRootNode()->runBlockOnTree([&ready](NodeBase& node) {
                auto* image = dynamic_cast<NodeWebImage*>(&node);
                if (image && !node.doNotRender() && image->spinnerState != NodeDynamic::SpinnerNone)
                    ready = false;
            });
            return ready;
        };
        EXPECT_TRUE(drawnOnce(picturesShow));
        const PixelBox chat = boxOf("ChatScroll");
        std::vector<uint8_t> area;
        for (int y = std::max(chat.top, 0); y < std::min(chat.top + chat.height, t::kRunHeight); ++y)
            for (int x = std::max(chat.left, 0); x < std::min(chat.left + chat.width, t::kRunWidth); ++x)
                for (int c = 0; c < 3; ++c)
                    area.push_back(pixels[(static_cast<std::size_t>(y) * t::kRunWidth + x) * 4 + c]);
        return area;
    };
    // At load, then jumped far up the chat through the container, and back down by a drag's worth.
    const float usual = negotiation()->chatMargin;
    const auto drawn = [&](float margin) {
        negotiation()->chatMargin = margin;
        if (shown("TradeNegotiationScreen"))
            negotiation()->reloadWithTrade(std::make_shared<t::json>(trade));
        else
            TradeNegotiationScreen::showScreenForTrade(std::make_shared<t::json>(trade), [](bool) {});
        settle();
        std::vector<std::vector<uint8_t>> views{chatPixels()};
        auto scroll = negotiation()->typedNodeNamed<NodeScrollContainer>("ChatScroll", "test", true);
        EXPECT_NE(scroll, nullptr);
        if (!scroll)
            return views;
        scroll->jumpToPositionX(0.0f, 450.0f + 5000.0f);
        views.push_back(chatPixels());
        scroll->jumpToPositionX(0.0f, 450.0f - 700.0f);
        views.push_back(chatPixels());
        negotiation()->chatMargin = usual;
        return views;
    };
    const std::vector<std::vector<uint8_t>> whole = drawn(1.0e6f);
    ASSERT_EQ(whole.size(), 3u);
    // The usual margin, and none at all: what comes into view is made before it is drawn.
    for (const float margin : {usual, 0.0f}) {
        const std::vector<std::vector<uint8_t>> near = drawn(margin);
        ASSERT_EQ(near.size(), 3u);
        for (size_t v = 0; v < whole.size(); ++v) {
            ASSERT_EQ(near[v].size(), whole[v].size()) << "view " << v;
            ASSERT_FALSE(whole[v].empty());
            size_t differ = 0;
            for (size_t i = 0; i < whole[v].size(); ++i)
                differ += near[v][i] != whole[v][i];
            EXPECT_EQ(differ, 0u) << "margin " << margin << ", view " << v << ": channels that differ";
        }
    }
    // The views are the chat's own: a scroll changed what is drawn.
    EXPECT_NE(whole[0], whole[1]);
}
