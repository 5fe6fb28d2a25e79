#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "GunParts/NodeMagazine.h"

class NodeShell;

// A revolver's cylinder: a magazine whose sections are the chambers. The player spins it with a
// finger; it keeps turning with friction, creeps onto the nearer whole chamber, ticks as
// chambers pass, shows its turn through sprite frames, emits and ejects a casing per chamber
// and tells the frame which chamber it rests on.
class NodeCylinder : public NodeMagazine {
public:
    using NodeMagazine::NodeMagazine;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeCylinder, NodeMagazine)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void onChildLoaded(NodeBase& child) override;
    void advanceByTime(float seconds) override;
    void completedAction(const std::shared_ptr<const ZPAction>& action) override;
    void notify(const std::string& message, NodeBase& sender) override;
    void reloadWeapon() override;

    // Turns by chambers (either way), wrapping into [0, number of chambers); ticks when half a
    // chamber is crossed and shows the matching sprite frame.
    void rotateBy(float chambers);
    // One casing per chamber, numbered from the current chamber on; collected for ejection.
    void emitAllShells();
    // The current chamber's casing, then the next chamber.
    void emitIndividualShell();

    bool isDragging() const { return dragging; }
    float getCylinderRotation() const { return cylinderRotation; }
    float getSpinVelocity() const { return spinVelocity; }
    float getDragVelocity() const { return dragVelocity; }
    float getCylinderFrameOffset() const { return cylinderFrameOffset; }
    const std::vector<std::shared_ptr<NodeShell>>& getEjectableShells() const { return ejectableShells; }

    // Fastest spin a release gives, in chambers per second.
    static constexpr float kMaxSpin = 30.0f;

private:
    void beginDrag(const TouchInformation& touch);
    void continueDrag(const TouchInformation& touch);
    void endDrag();
    // The finger travel of one chamber; 0 when the layout gives none (the drag is refused).
    float chamberTravel() const;
    void setTouchesOfClusterEnabled(bool enabled);
    void restoreClusterTouches();
    void ejectShells();
    void runTick();
    bool hasChambers() const { return getNumSections() >= 1; }

    bool debugShells = false;
    bool dragging = false;
    // The drag switched the cluster's other touch areas off and they are not back yet.
    bool touchesHeld = false;
    bool refusedDragReported = false;
    float lastTouchY = 0.0f;
    float dragVelocity = 0.0f;
    float cylinderRotation = 0.0f;
    float spinVelocity = 0.0f;
    float lastFrameTime = 0.0f;
    float cylinderFrameOffset = 0.0f;
    std::vector<std::shared_ptr<NodeShell>> ejectableShells;
};
