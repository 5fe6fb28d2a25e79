// Every scroll box of a bundled layout, built as its screen builds it in the default window
// (1792 x 828), stands where its layout draws it: its "Dimensions" are world units of the
// screen, so it clips its rows to the panel it lies on and fits the window's width. A scroll
// box is drawn with a one-pixel sprite; scaled for the pixel density of that sprite's sheet,
// its dimensions grew ten times past the window, clipped nothing, and let rows run out of
// their frame and off the screen.

#include "BundledScreensKit.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LayoutData.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/NodeScrollContainer.h"

namespace bundled_scroll_boxes_test {

using json = nlohmann::json;

// A screen of no class of its own over one layout: what its startup cluster builds.
class PlainLayoutScreen : public ZPScreen {
public:
    explicit PlainLayoutScreen(const std::string& packageID)
    {
        baseResourceInfo = new ZPBaseResourceInfo(packageID);
        screenLayer = 10.0f;
        unloadOnStop = true;
    }
};

bool namesAScrollBox(const json& value)
{
    if (value.is_object()) {
        const auto type = value.find("Type");
        if (type != value.end() && type->is_string() && type->get<std::string>() == "ScrollContainer")
            return true;
    }
    if (value.is_object() || value.is_array())
        for (const json& member : value)
            if (namesAScrollBox(member))
                return true;
    return false;
}

class BundledScrollBoxesTest : public zptest::screens::BundledScreensFixture {
protected:
    BundledScrollBoxesTest()
    {
        surfaceWidth = 1792;
        surfaceHeight = 828;
    }
};

}  // namespace bundled_scroll_boxes_test

using namespace bundled_scroll_boxes_test;

TEST_F(BundledScrollBoxesTest, EveryScrollBoxIsTheSizeItsLayoutGivesInWorldUnitsAndFitsTheWindow)
{
    std::vector<std::string> packages;
    for (const auto& [package, data] : zptest::layoutDataIn(bundleDir + "/Packages"))
        if (package.rfind("KaloMenu+", 0) == 0 && data.is_object() && data.contains("Clusters") &&
            namesAScrollBox(data["Clusters"]))
            packages.push_back(package);
    // The scan reads what it should: the lists of the bundled screens.
    ASSERT_GT(packages.size(), 10u);

    int boxes = 0;
    for (const std::string& package : packages) {
        SCOPED_TRACE(package);
        auto screen = std::make_shared<PlainLayoutScreen>(package);
        screen->name = "Plain " + package;
        screens->registerScreen(screen, screen->name);
        const std::string log = zptest::capturedStdout([&] {
            screen->show();
            frames(2);
            settle();
        });
        ASSERT_TRUE(screen->nodeController && screen->nodeController->getRootNode()) << log;
        // The world the screen's camera shows.
        const ZPTransformState camera = screen->cameraTransform->getCurrentTransform();
        const zcore::Size view(camera.width, camera.height);
        for (const std::shared_ptr<NodeBase>& node :
             screen->nodeController->getRootNode()->getAllDescendantsMatching("NodeScrollContainer", "", "", "", "", "")) {
            SCOPED_TRACE(node->getName());
            ++boxes;
            const zcore::Rect shown = node->getRenderBoundingRect();
            const zcore::Size given = node->getSpriteSize();
            const zcore::Vec3 scale = node->getTransformation().scale;
            EXPECT_NEAR(shown.size.width, given.width * scale.x, 0.01f * given.width) << "not in world units";
            EXPECT_NEAR(shown.size.height, given.height * scale.y, 0.01f * given.height) << "not in world units";
            // A box may reach past an edge of the window where its content starts further in;
            // one scaled for its sprite's density was ten times the window.
            EXPECT_LE(shown.size.width, view.width * 1.01f) << "wider than the window";
            EXPECT_LE(shown.size.height, view.height * 2.0f) << "far higher than the window";
        }
        zptest::capturedStdout([&] {
            screen->hide();
            settle();
        });
    }
    EXPECT_GT(boxes, 10);
}
