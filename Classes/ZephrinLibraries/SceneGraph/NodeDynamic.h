#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "SceneGraph/NodeBase.h"

namespace NodeDynamicConstants {
inline const std::string TypeNodeDynamic = "NodeDynamic";
// Appended to the product's menu package type to name the loading spinner's package.
inline const std::string SpinnerPackageSuffix = "+ZPQuickSpinnerScreen";
inline const std::string SpinnerSprite = "Spinner";
inline const std::string MissingSpinnerPackage = "Missing spinner package";
// Below this depth a dynamic picture is drawn with two faint offset copies.
inline constexpr float EchoDepth = -150.0f;
} // namespace NodeDynamicConstants

// Base of nodes whose picture is an image file that only becomes available at run time (web
// images, item previews, spinners). Every frame it asks the dynamic texture drawer to draw the
// file; while the picture is missing it can show the engine's loading spinner. Subclasses set
// the texture fields directly and react to the three notifications added below.
class NodeDynamic : public NodeBase {
public:
    // spinnerState values.
    enum SpinnerStates : std::int32_t {
        SpinnerTurning = 0,
        SpinnerFading = 1,
        SpinnerNone = 2,
    };

    // The description constructor (description, name, base resource, sprite map ID, cluster ID).
    using NodeBase::NodeBase;

    ZP_NODE_TYPE(NodeDynamic, NodeBase)
    // Dynamic nodes are left out of cloned trees.
    std::shared_ptr<NodeBase> cloneNode() override;
    // NodeBase's advance, then the spinner turns (45 per second) and fades out.
    void advanceByTime(float seconds) override;
    // Override dimensions, else the loaded file's size, else 1 x 1; scaled by the node.
    zcore::Size getSpriteSize() const override;
    // Until the file has been drawn its size is unknown (unless override dimensions give one).
    bool isSpriteSizePending() const override;
    // The file's size when known, else the override dimensions, else 1 x 1, through the world matrix.
    zcore::Rect getRenderBoundingRect() const override;
    // Flushes the batch, draws the dynamic texture (or the ordinary sprite) and the spinner.
    void renderSprite() override;

    // The drawer reported that loading the file failed.
    virtual void hadLoadFileError() {}
    // Right before each draw of the texture.
    virtual void preDynamicDraw() {}
    // A texture that had been drawn is loading again.
    virtual void hadReload() {}

    // The first "NodeTouch" descendant takes this node's sprite size.
    void resizeTouch();
    // The loading spinner, one tenth of the view height, centred on the node.
    void renderSpinner();

    // Set directly by subclasses (and tests).
    std::string texturePath;
    std::string textureShader;
    float textureScale = 1.0f;
    bool resizeToAlpha = true;
    bool useFade = true;
    bool textureDrawn = false;
    float spinnerAlpha = 1.0f;
    std::int32_t spinnerState = SpinnerNone;
    std::string spinnerSpriteMapID;
    float spinnerAngle = 0.0f;

protected:
    // The ordinary sprite path: NodeBase's drawing when a sprite is named.
    void renderOrdinarySprite();
    // Override dimensions, when set, divided by the ppm scale (a zero scale leaves them as they are).
    zcore::Size overrideSizeInUnits() const;
    // The drawer's size of texturePath, (0, 0) when unknown or no path.
    zcore::Size fileSize() const;

private:
    // Draws the two faint copies below EchoDepth; false when the parent is gone and the frame ends.
    bool drawDepthEcho();

    // Alerts are silent here, so a missing spinner package is also logged, once per node.
    bool spinnerPackageLogged = false;
};
