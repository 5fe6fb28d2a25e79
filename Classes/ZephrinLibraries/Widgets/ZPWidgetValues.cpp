/*
 * Checks JSON values before they reach widget fields, and passes widget state changes on to a
 * delegate. The readers share one pattern: test the JSON kind, report and return false on a
 * mismatch, and write the field only once the value is known to fit. Both float readers end in the
 * same range check. The remaining functions turn activity descriptions into delegate calls and
 * prepare texts.
 */
#include "Widgets/ZPWidgetValues.h"

#include <cmath>
#include <limits>

#include "Foundation/ZPString.h"
#include "Platform/ZPProductManager.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"

namespace ZPWidgetValues {

namespace {
// Last step of readFloat and readNumber. The range is tested while the number is still a double,
// because converting one beyond the float range is undefined: 1e39 is reported, not stored.
bool storeFinite(double number, const std::string& className, const std::string& key, float& field)
{
    if (!std::isfinite(number) || std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max())) {
        reportInvalid(className, key);
        return false;
    }
    field = static_cast<float>(number);
    return true;
}
} // namespace

void reportInvalid(const std::string& className, const std::string& key)
{
    NodeBase::report(className + " setNodeValue: Invalid value for key " + key + ".");
}

bool readFloat(const NodeBase& node, const std::string& className, const nlohmann::json& value,
               const std::string& key, float& field)
{
    if (!value.is_number() && !value.is_string()) {
        reportInvalid(className, key);
        return false;
    }
    // Both numbers and strings go through the node, and a string it cannot turn into a number is
    // caught by the test that follows.
    const nlohmann::json resolved =
        node.getValueFromInput(value, zcore::Size(0.0f, 0.0f), zcore::Size(0.0f, 0.0f));
    if (!resolved.is_number()) {
        reportInvalid(className, key);
        return false;
    }
    return storeFinite(resolved.get<double>(), className, key, field);
}

bool readNumber(const std::string& className, const nlohmann::json& value, const std::string& key, float& field)
{
    if (!value.is_number()) {
        reportInvalid(className, key);
        return false;
    }
    return storeFinite(value.get<double>(), className, key, field);
}

// There is no conversion from other kinds: 1 and "true" are both reported as invalid.
bool readBool(const std::string& className, const nlohmann::json& value, const std::string& key, bool& field)
{
    if (!value.is_boolean()) {
        reportInvalid(className, key);
        return false;
    }
    field = value.get<bool>();
    return true;
}

// 3 and 3.0 are both stored as 3, while 3.5 and 3000000000 are reported. The failing branches fall
// through to the single report at the end.
bool readInt(const std::string& className, const nlohmann::json& value, const std::string& key, int& field)
{
    if (value.is_number_integer()) {
        const auto number = value.get<long long>();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
            field = static_cast<int>(number);
            return true;
        }
    } else if (value.is_number_float()) {
        const double number = value.get<double>();
        // The range is tested before the cast, since converting a double outside the int range is
        // undefined.
        if (std::isfinite(number) && number == std::floor(number) && number >= std::numeric_limits<int>::min() &&
            number <= std::numeric_limits<int>::max()) {
            field = static_cast<int>(number);
            return true;
        }
    }
    reportInvalid(className, key);
    return false;
}

bool readString(const std::string& className, const nlohmann::json& value, const std::string& key,
                std::string& field)
{
    if (!value.is_string()) {
        reportInvalid(className, key);
        return false;
    }
    field = value.get<std::string>();
    return true;
}

bool readStringList(const std::string& className, const nlohmann::json& value, const std::string& key,
                    std::vector<std::string>& field)
{
    if (!value.is_array()) {
        reportInvalid(className, key);
        return false;
    }
    // Collected in a local list first, so a bad element halfway through leaves the field as it was
    // and not half filled.
    std::vector<std::string> list;
    for (const auto& element : value) {
        if (!element.is_string()) {
            reportInvalid(className, key);
            return false;
        }
        list.push_back(element.get<std::string>());
    }
    field = std::move(list);
    return true;
}

bool isEmptyActivity(const nlohmann::json& value)
{
    return value.is_null() || ((value.is_array() || value.is_object()) && value.empty());
}

// generateActivity takes precedence over delegateCall, which is used only when the former is
// empty. The calls are made directly, one after another, before this returns.
void reportStateChange(NodeDelegate& delegate, const std::shared_ptr<NodeBase>& sender,
                       const nlohmann::json& generateActivity, const std::string& delegateCall,
                       const nlohmann::json& state)
{
    const NodeActivityData stateData = NodeActivityData::ofJSON(state);
    if (!isEmptyActivity(generateActivity)) {
        if (generateActivity.is_object()) {
            // The default nlohmann::json object keeps its keys sorted, so {"B": 1, "A": 2} raises
            // A, then B, then "CurrentStatus". The members carry their own values; only the last
            // call carries the state.
            for (const auto& [key, value] : generateActivity.items())
                delegate.handleNodeActivity(key, sender, NodeActivityData::ofJSON(value));
            delegate.handleNodeActivity("CurrentStatus", sender, stateData);
        } else if (generateActivity.is_array()) {
            // Elements that are not strings are skipped without a report.
            for (const auto& element : generateActivity)
                if (element.is_string())
                    delegate.handleNodeActivity(element.get<std::string>(), sender, stateData);
        } else if (generateActivity.is_string()) {
            delegate.handleNodeActivity(generateActivity.get<std::string>(), sender, stateData);
        }
        // Leaves even when nothing was raised: a number here still keeps the delegate call from
        // being used.
        return;
    }
    if (!delegateCall.empty()) {
        const std::vector<std::string> call = ZPNodeController::parseDelegateCall(delegateCall);
        // Only the first part of the parsed call is used, as the activity name. If parsing yields
        // nothing, the delegate is still called, with an empty name.
        delegate.handleNodeActivity(call.empty() ? std::string() : call.front(), sender, stateData);
    }
}

std::string menuResource(const std::string& suffix)
{
    return ZPProductManager::sharedManager()->menuPackageType + suffix;
}

std::string withoutUnicode(std::string text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 128)
            return ZPString::stripUnicode(text);
    return text;
}

std::string sixDecimals(double value)
{
    return ZPString::doubleToStringWithDecimalCount(value, 6);
}

} // namespace ZPWidgetValues
