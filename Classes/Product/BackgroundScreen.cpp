#include "Product/BackgroundScreen.h"

#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"

namespace background_screen_detail {
const char* const kScreenName = "BackgroundScreen";
const char* const kBackgroundNodeName = "MenuBackground";
}  // namespace background_screen_detail

BackgroundScreen::BackgroundScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+BackgroundScreen");
    screenLayer = 2.0f;
    passesTouchesThrough = false;
    unloadWhenCovered = true;
    forgetOnReset = true;
}

BackgroundScreen* BackgroundScreen::screen()
{
    return sharedScreen<BackgroundScreen>(background_screen_detail::kScreenName);
}

void BackgroundScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    backgroundNode = nodeNamed(background_screen_detail::kBackgroundNodeName, true, nullptr);
    // Without the node the layout stays as drawn. Said in the log too: alerts are not shown
    // here, and the real background layout is not in the bundle yet.
    if (!backgroundNode) {
        ZPLogMessage("BackgroundScreen: the layout has no MenuBackground; the background is not positioned");
        return;
    }
    // The bounding rectangle must describe the node as it lies now, not at its last draw.
    if (const std::shared_ptr<NodeBase> parent = backgroundNode->getParent().lock())
        backgroundNode->getTransformation().calculateMatrixWithParentTransformation(parent->getTransformation());
    const zcore::Size size = backgroundNode->getRenderBoundingRect().size;
    const ZPTransformState view = cameraTransform->getCurrentTransform();

    minX = -(size.width - view.width) * 0.5f;
    maxX = (size.width - view.width) * 0.5f;
    minY = static_cast<float>(-(0.75 * size.height - view.height) * 0.5);
    maxY = static_cast<float>((0.75 * size.height - view.height) * 0.5);

    backgroundNode->getTransformation().position.y = minY;
    backgroundNode->getTransformation().position.x = panX(horizontalFraction);
}

void BackgroundScreen::unloadAll()
{
    ZPScreen::unloadAll();
    backgroundNode.reset();
}

void BackgroundScreen::setHorizontalPosition(float fraction)
{
    horizontalFraction = fraction;
    if (backgroundNode)
        backgroundNode->getTransformation().position.x = panX(fraction);
}

float BackgroundScreen::panX(float fraction) const
{
    return -(minX + fraction * (maxX - minX));
}
