// The multi-select list as the player sees it in the default window (1792 x 828), drawn by
// real GLES2 on Mesa over its bundled layout: it dims what lies under it, every row shows at
// least 12 px high, and its back arrow stands beside the header instead of over it.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "BundledScreensKit.h"
#include "HeadlessGL.h"
#include "LabelSight.h"
#include "Screens/ZPMultiSelectScreen.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/ZPScrollMotion.h"

namespace {

class MultiSelectSight : public zptest::screens::EnginePopupsFixture {
protected:
    MultiSelectSight()
    {
        surfaceWidth = 1792;
        surfaceHeight = 828;
    }
};

TEST_F(MultiSelectSight, TheListDimsWhatLiesUnderItAndEveryRowShowsBesideASmallBackArrow)
{
    // What lies under the list is white.
    screens->preRenderBlock = [] {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    ZPMultiSelectScreen::showPopup(
        "DEBUG MENU", {"Factory Reset To New User", "Toggle Menu Overlay", "Start Subscription", "Show Inactive Items"},
        [](int) {});
    ZPMultiSelectScreen* list = ZPMultiSelectScreen::screen();
    settle();
    ASSERT_TRUE(shown("ZPMultiSelectScreen"));

    // A corner far from every row and the arrow: dimmed to dark.
    frame(0.0);
    const auto corner = gl->pixel(surfaceWidth - 20, surfaceHeight - 20);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 3 * 80) << "the screens under the list are not dimmed";

    auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(list->nodeNamed("CollectionViewer", false, nullptr));
    ASSERT_TRUE(viewer);
    std::vector<std::shared_ptr<NodeBase>> texts = {list->nodeNamed("HeaderText", false, nullptr)};
    for (const auto& [index, placed] : viewer->activeCells)
        if (placed.nodes.size() == 2)
            texts.push_back(placed.nodes[1]);
    // The last row has no descenders: its height is that of its capitals.
    ASSERT_EQ(texts.size(), 5u);
    zptest::LabelSight header;
    for (const std::shared_ptr<NodeBase>& text : texts) {
        ASSERT_TRUE(text);
        auto* label = dynamic_cast<NodeTextLabel*>(text.get());
        SCOPED_TRACE(label ? label->getText() : text->getName());
        const zptest::LabelSight sight = zptest::labelSight(
            *text, [&] { frame(0.0); }, surfaceWidth, surfaceHeight);
        EXPECT_GT(sight.changed, 0) << "the row does not show";
        EXPECT_GE(sight.height(), 12);
        if (text->getName() == "HeaderText")
            header = sight;
    }

    // The arrow: at most a tenth of the window high, clear of the header's text.
    const std::shared_ptr<NodeBase> arrow = list->nodeNamed("BackButton", false, nullptr);
    ASSERT_TRUE(arrow);
    const zcore::Rect box = ZPScrollMotion::worldToHardwarePixels(*arrow, arrow->getRenderBoundingRect());
    EXPECT_LE(box.size.height, surfaceHeight / 10.0f);
    EXPECT_LT(box.origin.x + box.size.width, static_cast<float>(header.left)) << "the arrow reaches over the header";
}

}  // namespace
