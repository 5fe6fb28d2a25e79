/*
 * Draws a node whose picture comes from an image file through the shared dynamic texture drawer,
 * with an optional spinner on top. Each render hands the file to the drawer, and the status that
 * comes back decides which notification runs and whether size-dependent values are read.
 * advanceByTime moves the spinner's angle and fade, which the next render uses. Size queries share
 * the override dimensions and the drawer's file size, but rank them differently. Deep nodes
 * briefly alter their own colour and transformation to draw echoes, then put both back.
 */
#include "SceneGraph/NodeDynamic.h"

#include <nlohmann/json.hpp>

#include "Foundation/Core/Mat4.h"
#include "Foundation/ZPMessages.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSprite.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/NodeTouch.h"

namespace {

// The spinner sprite is 102 units high; it is drawn at a tenth of the view height.
constexpr float kSpinnerSpriteHeight = 102.0f;
constexpr float kSpinnerViewFraction = 0.1f;
constexpr float kSpinnerDegreesPerSecond = 45.0f;

// Echo copies: faint, and further apart the deeper the node lies.
constexpr float kEchoAlpha = 0.33f;
constexpr float kEchoDepthRange = 120.0f;

// One non-zero side is enough, so an override with only a width counts as set and yields a height
// of 0.
bool isSizeSet(const zcore::Size& size)
{
    return size.width != 0.0f || size.height != 0.0f;
}

} // namespace

std::shared_ptr<NodeBase> NodeDynamic::cloneNode()
{
    return nullptr;
}

void NodeDynamic::advanceByTime(float seconds)
{
    NodeBase::advanceByTime(seconds);
    if (spinnerState == SpinnerNone)
        return;
    // The angle keeps growing without wrapping, and goes on turning during the fade.
    spinnerAngle += kSpinnerDegreesPerSecond * seconds;
    if (spinnerState == SpinnerFading) {
        // A full fade from 1 takes one second. The alpha then stays at 0, and nothing in this
        // class raises it again, so code that restarts the spinner must also set spinnerAlpha.
        spinnerAlpha -= seconds;
        if (spinnerAlpha <= 0.0f) {
            spinnerAlpha = 0.0f;
            spinnerState = SpinnerNone;
        }
    }
}

zcore::Size NodeDynamic::fileSize() const
{
    if (texturePath.empty())
        return zcore::Size::ZERO;
    return ZPDynamicTextureDrawer::sharedManager()->getSpriteSizeForFilePath(texturePath, textureScale);
}

zcore::Size NodeDynamic::overrideSizeInUnits() const
{
    const float ppm = transformation.ppmScale;
    if (ppm == 0.0f)
        return overrideDimensions;
    return zcore::Size(overrideDimensions.width / ppm, overrideDimensions.height / ppm);
}

zcore::Size NodeDynamic::getSpriteSize() const
{
    // With ppm 2 and scale 1.5, an override width of 200 gives 200 / 2 x 1.5 x 2 = 300, and a file
    // width of 100 gives 100 x 1.5 x 2 = 300. The 1 x 1 fallback is returned unscaled.
    const float ppm = transformation.ppmScale;
    const float sx = transformation.scale.x;
    const float sy = transformation.scale.y;
    if (isSizeSet(overrideDimensions)) {
        // (override / ppm) x scale x ppm: the density cancels, so a zero density leaves the
        // override as it is rather than dividing by zero.
        const zcore::Size units = overrideSizeInUnits();
        const float back = ppm == 0.0f ? 1.0f : ppm;
        return zcore::Size(units.width * sx * back, units.height * sy * back);
    }
    const zcore::Size file = fileSize();
    if (isSizeSet(file))
        return zcore::Size(file.width * sx * ppm, file.height * sy * ppm);
    return zcore::Size(1.0f, 1.0f);
}

bool NodeDynamic::isSpriteSizePending() const
{
    return !isSizeSet(overrideDimensions) && !isSizeSet(fileSize());
}

zcore::Rect NodeDynamic::getRenderBoundingRect() const
{
    // The file's size wins over the override here, the reverse of getSpriteSize, and neither scale
    // nor ppm is multiplied in before the transformation is passed on.
    zcore::Size size = fileSize();
    if (!isSizeSet(size))
        size = isSizeSet(overrideDimensions) ? overrideSizeInUnits() : zcore::Size(1.0f, 1.0f);
    return generateBoundingRectForSize(size, transformation);
}

void NodeDynamic::renderOrdinarySprite()
{
    if (!sprite.empty())
        NodeBase::renderSprite();
}

void NodeDynamic::renderSprite()
{
    // Everything batched so far goes first, so the dynamic picture keeps its drawing order.
    ZPOpenGLManager::sharedManager()->flushSpriteBatch();

    if (texturePath.empty() || textureShader.empty()) {
        renderOrdinarySprite();
    } else {
        // Runs before the drawer's arguments are read, so a subclass can still change the scale,
        // shader or blend mode for this frame.
        preDynamicDraw();
        ZPDynamicTextureDrawer* drawer = ZPDynamicTextureDrawer::sharedManager();
        // shared_from_this requires the node to be owned by a shared_ptr when it renders.
        const uint8_t status = drawer->drawTextureAtPath(texturePath, textureShader, textureScale, shared_from_this(),
                                                     resizeToAlpha, useFade, static_cast<BlendModeType>(blendMode),
                                                     false);
        // The main picture is submitted before its echoes. When the parent is gone, this return
        // also skips the queue, the status handling and the spinner.
        if (transformation.position.z < NodeDynamicConstants::EchoDepth && !drawDepthEcho())
            return;
        drawer->executeQueue();

        // The picture has a size now (also when another node loaded it first).
        if (status == ZPDynamicTextureDrawer::StatusFirstDraw || status == ZPDynamicTextureDrawer::StatusLoaded)
            readValuesAwaitingSpriteSize();

        switch (status) {
        case ZPDynamicTextureDrawer::StatusFailed:
            hadLoadFileError();
            break;
        case ZPDynamicTextureDrawer::StatusFirstDraw:
            resizeTouch();
            break;
        case ZPDynamicTextureDrawer::StatusRequested:
            // The flag is cleared before the call, so hadReload runs once per reload, however many
            // frames the file stays requested.
            if (textureDrawn) {
                textureDrawn = false;
                hadReload();
            }
            break;
        case ZPDynamicTextureDrawer::StatusLoaded:
            textureDrawn = true;
            break;
        default:
            break;
        }
    }

    if (spinnerState != SpinnerNone)
        renderSpinner();
}

bool NodeDynamic::drawDepthEcho()
{
    // Checked before anything is changed, so a false return leaves colour and transformation
    // untouched.
    const std::shared_ptr<NodeBase> liveParent = parent.lock();
    if (!liveParent)
        return false;

    ZPDynamicTextureDrawer* drawer = ZPDynamicTextureDrawer::sharedManager();
    const zcore::Vec4 original = getColor();
    setColor(zcore::Vec4(original.x, original.y, original.z, original.w * kEchoAlpha));

    // The copies sit around the picture; the layout's own offset and matrix come back after.
    const zcore::Vec3 savedOffset = transformation.offset;
    // calculateMatrixWithParentTransformation works on this node's own transformation, so its
    // results are saved here and restored below rather than computed again.
    const zcore::Mat4 savedWorld = transformation.worldMatrix;
    const float savedCombinedZ = transformation.combinedRotationZ;
    // The spread grows linearly from 0 at EchoDepth: at z = -270, m = 120 / 120 = 1, which puts
    // the copies at (0.8, 0.65) and (-0.85, 1).
    const float m = (NodeDynamicConstants::EchoDepth - transformation.position.z) / kEchoDepthRange;
    const zcore::Vec3 echoOffsets[2] = {zcore::Vec3(0.8f * m, 0.65f * m, 0.0f), zcore::Vec3(-0.85f * m, m, 0.0f)};
    for (const zcore::Vec3& echo : echoOffsets) {
        // Each copy starts from the saved offset, so the second does not build on the first.
        transformation.offset = zcore::Vec3(savedOffset.x + echo.x, savedOffset.y + echo.y, savedOffset.z + echo.z);
        transformation.calculateMatrixWithParentTransformation(liveParent->getTransformation());
        // The status is ignored, so only the main draw triggers notifications. Resizing, fading
        // and blend mode are fixed here instead of following the node's fields.
        drawer->drawTextureAtPath(texturePath, textureShader, textureScale, shared_from_this(), true, true,
                                  static_cast<BlendModeType>(0), false);
    }
    transformation.offset = savedOffset;
    transformation.worldMatrix = savedWorld;
    transformation.combinedRotationZ = savedCombinedZ;
    setColor(original);
    return true;
}

void NodeDynamic::resizeTouch()
{
    const std::shared_ptr<NodeBase> touch =
        getFirstDescendantMatching(NodeTouchConstants::TypeNodeTouch, "", "", "", "", "");
    if (!touch)
        return;
    const zcore::Size size = getSpriteSize();
    touch->setNodeValue(nlohmann::json(size.width), "Width");
    touch->setNodeValue(nlohmann::json(size.height), "Height");
}

void NodeDynamic::renderSpinner()
{
    const std::shared_ptr<ZPNodeController> liveController = controller.lock();
    if (!liveController)
        return;

    // Once found, the ID is kept and the package is not looked up again. Until then every spinner
    // frame retries and alerts.
    if (spinnerSpriteMapID.empty()) {
        const std::shared_ptr<ZPResourcePackage> package =
            liveController->loadOrGetResourcePackageInCacheForBaseResourceID(
                ZPProductManager::sharedManager()->menuPackageType + NodeDynamicConstants::SpinnerPackageSuffix);
        if (package)
            spinnerSpriteMapID = package->getLoadedSpriteResourceID();
        if (spinnerSpriteMapID.empty()) {
            ZPAlertMessage(NodeDynamicConstants::MissingSpinnerPackage);
            if (!spinnerPackageLogged) {
                spinnerPackageLogged = true;
                ZPLogMessage(NodeDynamicConstants::MissingSpinnerPackage);
            }
            return;
        }
    }

    const std::shared_ptr<ZPOpenGLTransformation> camera = liveController->getTransform();
    // Without a camera the height is 0, so the spinner's scale becomes 0.
    const float h = camera ? camera->getHeight() : 0.0f;

    // One record serves every dynamic node: it is recomputed right before each use.
    static ZPTransformation spinnerTransformation;
    // A view height of 2040 gives 2040 x 0.1 / 102 = 2, so the sprite is drawn 204 units high.
    const float scale = h * kSpinnerViewFraction / kSpinnerSpriteHeight;
    spinnerTransformation.scale.x = scale;
    spinnerTransformation.scale.y = scale;
    spinnerTransformation.rotation.z = spinnerAngle;
    // The node acts as the parent, so the spinner follows it. This must come after the scale and
    // rotation are set, because the draw below reads only worldMatrix.
    spinnerTransformation.calculateMatrixWithParentTransformation(transformation);

    zcore::Vec4 spinnerColor = getColor();
    // The fade multiplies the node's own alpha: 0.5 on both gives 0.25.
    spinnerColor.w *= spinnerAlpha;
    ZPSpriteManager::sharedManager()->drawSpriteNamed(NodeDynamicConstants::SpinnerSprite, spinnerSpriteMapID,
                                                      getInstanceID(), 0, 0.0f, spinnerTransformation.worldMatrix,
                                                      spinnerColor, &zcore::Mat4::IDENTITY, zcore::Rect::ZERO);
}
