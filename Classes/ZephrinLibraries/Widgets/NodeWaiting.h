#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeDynamic.h"

namespace NodeWaitingConstants {
inline const std::string TypeNodeWaiting = "NodeWaiting";
inline const std::string PropertyMirrorParentAlpha = "MirrorParentAlpha";
} // namespace NodeWaitingConstants

// A busy indicator: an ordinary sprite node (sprite, colour and size from its description)
// that a scripted rotation turns, that can follow its parent's alpha and that can fly away
// and remove itself. It takes no touches and raises no activities. It draws through the
// dynamic-image path, but never has a dynamic texture nor shows that class's own loading
// spinner, so what it draws is its own sprite.
class NodeWaiting : public NodeDynamic {
public:
    // The description constructor (description, name, base resource, sprite map ID, cluster ID).
    using NodeDynamic::NodeDynamic;

    ZP_NODE_TYPE(NodeWaiting, NodeDynamic)
    // "MirrorParentAlpha" (boolean); every other key goes to NodeBase.
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    // baseAlpha <- the colour's alpha as the description left it.
    void onClusterLoaded() override;
    // Spinners are left out of cloned trees.
    std::shared_ptr<NodeBase> cloneNode() override;
    // NodeBase's advance (the dynamic spinner never turns here); then, while mirroring,
    // alpha = baseAlpha x the live parent's alpha.
    void advanceByTime(float seconds) override;

    // Ends the spinner: keeps turning, rises 100 units and fades out over one second, then
    // removes itself. Only the first call does anything; without a live controller with an
    // action controller nothing runs and the spinner stays.
    void dismissAndRemove();

    // The endless spin the factory starts: 1080 degrees about Z in 60 s, grouped under the
    // spinner's name.
    static nlohmann::json spinAction(const std::string& nodeID, const std::string& groupName);
    // The fly-away of dismissAndRemove for the spinner's node ID and name.
    static nlohmann::json dismissAction(const std::string& nodeID, const std::string& groupName);

    bool getMirrorParentAlpha() const { return mirrorParentAlpha; }
    void setMirrorParentAlpha(bool value) { mirrorParentAlpha = value; }
    bool isDismissing() const { return dismissing; }
    float getBaseAlpha() const { return baseAlpha; }

private:
    bool mirrorParentAlpha = false;
    bool dismissing = false;
    float baseAlpha = 1.0f;
};
