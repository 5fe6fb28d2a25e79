#pragma once

#include "Actions/ZPOneShotAction.h"

namespace ActionSetPropertyConstants {
inline const std::string ActionTypeSetProperty = "SetProperty";
inline const std::string PropertyPropertyKey = "PropertyKey";
inline const std::string PropertyPropertyValue = "PropertyValue";
} // namespace ActionSetPropertyConstants

// Sets "PropertyKey" of its target node to "PropertyValue" (null when absent) through the node's
// own setter when it ends; the node parses the value as in its layout data.
class ActionSetProperty : public ZPOneShotAction {
public:
    ActionSetProperty(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                      std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                      float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    void end() override;

    std::string getPropertyKey() const { return propertyKey; }
    // The value when it is a text, else "".
    std::string getPropertyValue() const;

private:
    std::string propertyKey;
    nlohmann::json propertyValue;
};
