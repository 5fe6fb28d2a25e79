#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "SceneGraph/NodeBase.h"

class NodeTouch;
class TouchInformation;

namespace StickerPackConstants {
inline const std::string StickerPackTouch = "StickerPackTouch";
inline const std::string RipStickerPackTop = "RipStickerPackTop";
inline const std::string StickerPackOpened = "stickerPackOpened";
} // namespace StickerPackConstants

// The sealed sticker pack the player tears open with a rightward drag: the drag scrubs the
// layout's "RipStickerPackTop" from 0 to 100 %, and once the full "MaxFingerTravel" is covered
// lifting the finger switches the pack's touch area off and tells the screen
// "stickerPackOpened".
class NodeStickerPack : public NodeBase {
public:
    enum RipState : int { Untouched = 0, Ripping = 1, Ripped = 2 };

    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeStickerPack, NodeBase)
    void onClusterLoaded() override;

    float getRipDistance() const { return ripDistance; }
    int getRipState() const { return ripState; }
    std::shared_ptr<NodeTouch> getTouchArea() const { return touchArea; }
    std::shared_ptr<ZPAction> getRipAction() const { return ripAction; }

private:
    void beginRip();
    void continueRip(const TouchInformation& touch);
    void finishRip();
    // The share of the full travel covered, 0..1.
    float ripPercent() const;
    void showTear(float percent);

    float ripDistance = 0.0f;
    int ripState = Untouched;
    std::shared_ptr<NodeTouch> touchArea;
    std::shared_ptr<ZPAction> ripAction;
};
