#pragma once

#include <array>

#include "Actions/ZPAction.h"
#include "Foundation/Core/Vec4.h"
#include "SceneGraph/NodeBase.h"

namespace ActionAnimatePropertyConstants {
inline const std::string TypeActionAnimateProperty = "AnimateProperty";
inline const std::string PropertyProperty = "Property";
inline const std::string PropertyStart = "Start";
inline const std::string PropertyEnd = "End";
inline const std::string PropertyOffset = "Offset";
} // namespace ActionAnimatePropertyConstants

// Moves one property of its target node ("Color", "Position", "GlowPercent" ...) from a start
// to an end value along the action's easing curve. Reads and writes through the node's generic
// property access: a pointer into the node where it offers one, else its JSON value. Only the
// components named by "Start"/"End"/"Offset" are driven; the others are written back as the node
// holds them each frame, so other writers keep them. Start and end are captured at set-up and
// frozen by the first update.
class ActionAnimateProperty : public ZPAction {
public:
    ActionAnimateProperty(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                          std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                          float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    std::shared_ptr<ZPAction> willStart() override;
    void reverseAction() override;
    void manualStart() override;
    void update() override;

    std::vector<std::string> getPropertyParts() const { return propertyParts; }
    void setup();
    void establishStartEndOffset(const std::shared_ptr<NodeBase>& node);
    // Reads the node's own JSON value of the kind into vec; anything else is reported and
    // leaves vec as it was.
    static void applyPropertyValue(const nlohmann::json& value, zcore::Vec4& vec, NodeBase::ValueTypes kind);
    // Reads one of the action's keys into vec; false (reported) when the value does not fit the kind.
    bool applySettingsValue(const nlohmann::json& value, zcore::Vec4& vec, NodeBase::ValueTypes kind);
    void setupChangedValue(const nlohmann::json& value);

    // ---- state, for tests and tools ----
    bool getHasUpdated() const { return hasUpdated; }
    std::array<bool, 4> getChangedComponents() const { return changedComponents; }
    NodeBase::ValueTypes getValueType() const { return valueType; }
    zcore::Vec4 getStartValue() const { return startValue; }
    zcore::Vec4 getEndValue() const { return endValue; }

private:
    // Reads the node's value now (zero when it cannot be read), mixes the driven components at
    // p and writes the result back. node may be null when the value has a pointer.
    void writeValue(NodeBase* node, float p);
    // writeValue for a vector the node gave a pointer to: only the driven components are written.
    void writeVectorAtPointer(float p);
    void askPointer(NodeBase& node);

    // Read on every frame: kept together, so a frame touches few cache lines per action.
    bool hasUpdated = false;
    std::array<bool, 4> changedComponents{false, false, false, false};
    NodeBase::ValueTypes valueType = NodeBase::ValueTypeNone;
    void* valuePointer = nullptr;
    // The node valuePointer points into: a pointer is only used on the node that gave it.
    const NodeBase* pointerOwner = nullptr;
    // The address targetNode had at set-up; compared, never followed.
    const NodeBase* targetAddress = nullptr;
    zcore::Vec4 startValue{0.0f, 0.0f, 0.0f, 0.0f};
    zcore::Vec4 endValue{0.0f, 0.0f, 0.0f, 0.0f};
    std::weak_ptr<NodeBase> targetNode;

    std::vector<std::string> propertyParts;
    zcore::Vec4 offsetValue{0.0f, 0.0f, 0.0f, 0.0f};
    std::string propertyKey;
};
