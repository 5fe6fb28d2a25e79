/*
 * Keeps the size of a marker square in two whole-number fields and writes them into the scale at
 * each position update. reassignTransformationData resets both fields and rereads them from the
 * description before the base class does its own part; updatePosition sets the scale before the
 * base update runs. A bad size is reported and loading goes on with the value already held.
 */
#include "SceneGraph/NodePoint.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"

namespace {
const std::string kKeyWidth = "Width";
const std::string kKeyHeight = "Height";
} // namespace

void NodePoint::setDimension(const nlohmann::json& value, const std::string& key, int& field) {
    const nlohmann::json resolved = getValueFromInput(value, zcore::Size(0.0f, 0.0f), zcore::Size(0.0f, 0.0f));
    // NaN stands in for anything that is not a number, so the isfinite test below turns it away
    // together with infinities.
    const double number = resolved.is_number() ? resolved.get<double>() : std::nan("");
    // Downloaded descriptions may hold anything: keep the cast inside int's range.
    if (!std::isfinite(number) || number >= static_cast<double>(std::numeric_limits<int>::max()) ||
        number <= static_cast<double>(std::numeric_limits<int>::min())) {
        ZPAlertMessage("NodePoint setNodeValue: Invalid value for key " + key + ".");
        return;
    }
    // The cast drops the fraction: 7.9 is stored as 7.
    field = static_cast<int>(number);
}

bool NodePoint::setNodeValue(const nlohmann::json& value, const std::string& key) {
    if (key == kKeyWidth) {
        setDimension(value, key, width);
        return true;
    }
    if (key == kKeyHeight) {
        setDimension(value, key, height);
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodePoint::overrideDefaults() {
    setSprite("1x1");
    setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

void NodePoint::reassignTransformationData() {
    transformation.scale = zcore::Vec3(1.0f, 1.0f, 1.0f);
    width = 2;
    height = 2;
    setNodeValuesFromDescription({kKeyWidth, kKeyHeight});
    NodeBase::reassignTransformationData();
}

void NodePoint::updatePosition() {
    transformation.scale = zcore::Vec3(static_cast<float>(width), static_cast<float>(height), 1.0f);
    NodeBase::updatePosition();
}
