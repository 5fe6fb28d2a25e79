/*
 * Carries a key and a raw JSON value from the data to the target node, without converting the
 * value on the way. end does nothing when the node is gone.
 */
#include "Actions/ActionSetProperty.h"

#include "Actions/ZPActionData.h"
#include "SceneGraph/NodeBase.h"

ActionSetProperty::ActionSetProperty(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                                     std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                                     float initialPercent)
    : ZPOneShotAction(data, std::move(callingNode), std::move(prioritizedBaseResourceIDs), std::move(baseResourceID),
                      initialPercent)
{
    propertyKey = ZPActionData::readString(data, "PropertyKey", "", "ActionSetProperty ActionSetProperty");
    // The value is copied as it stands, so a number, list or object keeps its own type.
    if (ZPActionData::has(data, "PropertyValue"))
        propertyValue = data["PropertyValue"];
}

std::string ActionSetProperty::getType() const { return "ActionSetProperty"; }

bool ActionSetProperty::amIOfType(const std::string& type) const
{
    return type == "ActionSetProperty" || ZPAction::amIOfType(type);
}

std::string ActionSetProperty::getPropertyValue() const
{
    // A stored number 5 gives "" here, though end still hands the number itself to the node.
    return propertyValue.is_string() ? propertyValue.get<std::string>() : std::string();
}

void ActionSetProperty::end()
{
    if (const std::shared_ptr<NodeBase> target = getTargetNode().lock())
        target->setNodeValue(propertyValue, propertyKey);
}
