// The skin editor's bottom panel as the player sees it in the default window (1792 x 828),
// drawn by real GLES2 on Mesa over the bundled layout: the two rows of swatches the viewer
// shows, and every tab beside them (colours, then patterns), stand inside the window with room
// below them, each tab's caption readable.

#include "SkinEditorTestKit.h"

#include "LabelSight.h"
#include "SceneGraph/NodeActivityData.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/ZPScrollMotion.h"

namespace skin_editor_sight_test {

class SkinEditorSightTest : public skin_editor_kit::SkinEditorScene {
protected:
    SkinEditorSightTest()
    {
        surfaceWidth = 1792;
        surfaceHeight = 828;
    }

    // The lowest pixel row (from the top of the surface) the node's box reaches.
    int bottomPixel(const NodeBase& node) const
    {
        const zcore::Rect r = ZPScrollMotion::worldToHardwarePixels(node, node.getRenderBoundingRect());
        return surfaceHeight - static_cast<int>(r.origin.y);
    }

    // Each caption shows, at least 12 px high, ending at least 4 px above the window's bottom.
    void expectCaptionsShow(SkinEditorScreen& editor, const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            std::shared_ptr<NodeBase> label = editor.nodeNamed(name, false, nullptr);
            ASSERT_TRUE(label);
            const zptest::LabelSight sight = zptest::labelSight(*label, [&] { frame(0.0); }, surfaceWidth, surfaceHeight);
            EXPECT_GT(sight.changed, 0);
            EXPECT_GE(sight.height(), 12);
            EXPECT_LE(sight.bottom, surfaceHeight - 5) << "at or past the window's bottom edge";
        }
    }
};

}  // namespace skin_editor_sight_test

using namespace skin_editor_sight_test;

TEST_F(SkinEditorSightTest, TheSwatchRowsAndEveryTabStandInsideTheWindow)
{
    SkinEditorScreen* editor = openOnDemoPistol();
    frames(30);
    auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(editor->nodeNamed("ScrollSelector", false, nullptr));
    ASSERT_TRUE(viewer);
    // The viewer shows two rows of swatches, both whole and inside the window.
    EXPECT_LE(bottomPixel(*viewer), surfaceHeight - 5);
    int whole = 0;
    const zcore::Rect box = viewer->getRenderBoundingRect();
    for (const std::shared_ptr<NodeBase>& child : viewer->getChildren()) {
        if (child->getName() != "cell")
            continue;
        const zcore::Rect r = child->getRenderBoundingRect();
        if (r.origin.y >= box.origin.y - 0.5f && r.origin.y + r.size.height <= box.origin.y + box.size.height + 0.5f)
            ++whole;
    }
    EXPECT_EQ(whole, 20) << "two rows of ten swatches in the viewer";

    expectCaptionsShow(*editor, {"SwatchesButton_Text", "FavoriteColorsButton_Text", "CustomButton_Text",
                                 "ActiveButton_Text"});
    editor->handleNodeActivity("patternPannelSelected", nullptr, NodeActivityData());
    frames(30);
    expectCaptionsShow(*editor, {"PatternsButton_Text", "FavoritePatternsButton_Text", "CategoriesButton_Text",
                                 "SearchButton_Icon", "OwnedButton_Text"});
}
