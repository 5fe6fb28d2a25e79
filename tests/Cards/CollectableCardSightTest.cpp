// A gun card's details as the player sees them in the default window (1792 x 828), drawn by
// real GLES2 on Mesa over both bundled layouts (with and without the market): every line of the
// statistics, scrolled into view in turn, shows at least 12 px high, never over the buttons at
// the bottom, and no two lines of one column run into each other.

#include "CardScreensKit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "Cards/CollectableCardScreen.h"
#include "GameConfiguration.h"
#include "LabelSight.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/ZPScrollMotion.h"

namespace collectable_card_sight_test {

class CollectableCardSightTest : public card_screens_kit::CardScreensScene {
protected:
    CollectableCardSightTest()
    {
        surfaceWidth = 1792;
        surfaceHeight = 828;
    }
    void addPackages(const std::string&) override
    {
        zptest::resourcepackage::copyFromBuiltBundle(bundleDir, "ZephrinPreviewConfig.yaml");
    }

    // The screen's buttons (not those in the details) in pixels, y from the top of the surface.
    std::vector<zcore::Rect> buttonRects(ZPScreen& screen)
    {
        std::vector<zcore::Rect> rects;
        for (const std::shared_ptr<NodeBase>& node :
             screen.nodeController->getRootNode()->getAllDescendantsMatching("NodeButton", "", "", "", "", "")) {
            if (!node->getRenderEnabled() || node->getName() == "wiki")
                continue;
            zcore::Rect r = ZPScrollMotion::worldToHardwarePixels(*node, node->getRenderBoundingRect());
            r.origin.y = static_cast<float>(surfaceHeight) - (r.origin.y + r.size.height);
            rects.push_back(r);
        }
        return rects;
    }
    static bool meets(const zptest::LabelSight& ink, const zcore::Rect& r)
    {
        return ink.left <= r.origin.x + r.size.width && r.origin.x <= ink.right && ink.top <= r.origin.y + r.size.height &&
               r.origin.y <= ink.bottom;
    }
    // The bottom edge of the box's visible part, in pixels from the top of the surface.
    int boxBottom(const NodeBase& box)
    {
        const zcore::Rect r = ZPScrollMotion::worldToHardwarePixels(box, box.getRenderBoundingRect());
        return std::min(surfaceHeight, static_cast<int>(static_cast<float>(surfaceHeight) - r.origin.y));
    }
};

}  // namespace collectable_card_sight_test

using namespace collectable_card_sight_test;

TEST_F(CollectableCardSightTest, EveryDetailLineShowsAboveTheButtonsWithoutRunningIntoTheNext)
{
    putGun("AK-47", {{"manufacturer", "Kalashnikov Concern"}, {"caliber", "7.62x39mm"}, {"country", "Soviet Union"},
                     {"designers", "Mikhail Kalashnikov"}, {"serviceStart", "1949"}, {"wars", "WW2, Gulf"},
                     {"wiki", "https://example.com/ak"}});
    put("KaloAbbreviation", {{"key", "WW2"}, {"fullName", "Second World War"}, {"priority", "2"},
                             {"startYear", "1939"}, {"endYear", "1945"}});
    put("KaloAbbreviation", {{"key", "Gulf"}, {"fullName", "Gulf War"}, {"priority", "1"},
                             {"startYear", "1990"}, {"endYear", "1991"}});
    putCard("GunCard", {{"points", "150"}});
    for (const bool market : {false, true}) {
        SCOPED_TRACE(market ? "with the market" : "without the market");
        ASSERT_TRUE(zptest::loadGameConfiguration(configurationWith(market ? R"("ShowMarket": true)" : "", "")));
        CollectableCardScreen::showScreenForCardKey("GunCard");
        settle();
        ASSERT_TRUE(shown("CollectableCardScreen"));
        CollectableCardScreen* card = CollectableCardScreen::screen();
        auto box = std::dynamic_pointer_cast<NodeScrollContainer>(card->nodeNamed("ScrollBox", false, nullptr));
        ASSERT_TRUE(box);
        const std::vector<zcore::Rect> buttons = buttonRects(*card);
        ASSERT_GE(buttons.size(), 3u);
        const int bottom = boxBottom(*box);

        const std::vector<std::shared_ptr<NodeTextLabel>> texts = zptest::textsUnder(*box);
        std::vector<std::string> seen;
        for (const auto& label : texts)
            seen.push_back(label->getDrawText());
        for (const char* text : {"Card Statistics", "Gun Origin", "Used in Wars", "Second World War", "1939-1945",
                                 "Gulf War", "Kalashnikov Concern"})
            EXPECT_NE(std::find(seen.begin(), seen.end(), text), seen.end()) << text;

        // Scrolled up line by line, each shows above the buttons. Its ink, where it stands
        // unscrolled, is kept for the columns below.
        struct Ink {
            std::shared_ptr<NodeTextLabel> label;
            int top, bottom;
        };
        std::vector<Ink> inks;
        const float pixelsPerUnit = static_cast<float>(surfaceHeight) / card->cameraTransform->getHeight();
        for (const auto& label : texts) {
            SCOPED_TRACE(label->getName() + " \"" + label->getDrawText() + "\"");
            for (int step = 0; step < 40; ++step) {
                const zcore::Rect r = ZPScrollMotion::worldToHardwarePixels(*label, label->getRenderBoundingRect());
                if (static_cast<float>(surfaceHeight) - r.origin.y < static_cast<float>(bottom) - 20.0f)
                    break;
                box->transitionToDeltaClamped(0.0f, 60.0f, 0.05f);
                frames(6);
            }
            const zptest::LabelSight sight =
                zptest::labelSight(*label, [&] { frame(0.0); }, surfaceWidth, surfaceHeight);
            EXPECT_GT(sight.changed, 0) << "hidden, or scrolled out of its box";
            const std::string text = label->getDrawText();
            if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c); })) {
                EXPECT_GE(sight.height(), 12);
            }
            for (const zcore::Rect& button : buttons)
                EXPECT_FALSE(meets(sight, button)) << "drawn over a button";
            const int shift = static_cast<int>(std::lround(box->scrollOffset.y * pixelsPerUnit));
            if (sight.changed > 0)
                inks.push_back({label, sight.top + shift, sight.bottom + shift});
        }

        // Lines of one column (the same left edge or right edge) keep apart.
        for (std::size_t i = 0; i < inks.size(); ++i)
            for (std::size_t j = i + 1; j < inks.size(); ++j) {
                const zcore::Rect a = inks[i].label->getRenderBoundingRect();
                const zcore::Rect b = inks[j].label->getRenderBoundingRect();
                const bool column = std::abs(a.origin.x - b.origin.x) < 1.0f ||
                                    std::abs(a.origin.x + a.size.width - b.origin.x - b.size.width) < 1.0f;
                const bool overlap = inks[i].top <= inks[j].bottom && inks[j].top <= inks[i].bottom;
                EXPECT_FALSE(column && overlap) << "\"" << inks[i].label->getDrawText() << "\" runs into \""
                                                << inks[j].label->getDrawText() << "\"";
            }
        card->hide();
        settle();
    }
}
