#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class NodeBase;
class NodeDelegate;

// Typed reading of layout values for the widget nodes. Layouts come from the content server,
// so a value of the wrong kind is reported (as "<Class> setNodeValue: Invalid value for key
// <key>.") and the field keeps its previous value; nothing throws.
namespace ZPWidgetValues {

// A number or a unit expression resolved on node with both sizes zero; finite floats only.
bool readFloat(const NodeBase& node, const std::string& className, const nlohmann::json& value,
               const std::string& key, float& field);
// A plain JSON number (no unit expressions); finite floats only.
bool readNumber(const std::string& className, const nlohmann::json& value, const std::string& key, float& field);
bool readBool(const std::string& className, const nlohmann::json& value, const std::string& key, bool& field);
// An integer, or a number with no fraction within the int range.
bool readInt(const std::string& className, const nlohmann::json& value, const std::string& key, int& field);
bool readString(const std::string& className, const nlohmann::json& value, const std::string& key,
                std::string& field);
// An array of strings only.
bool readStringList(const std::string& className, const nlohmann::json& value, const std::string& key,
                    std::vector<std::string>& field);
void reportInvalid(const std::string& className, const std::string& key);

// Null, or an empty array or object: no activities to generate.
bool isEmptyActivity(const nlohmann::json& value);
// Tells delegate of a widget's new state (sender's "CurrentStatus"): each member of a
// "GenerateActivity" object with its value and then "CurrentStatus", each text of an array,
// or the one text, with state; with no activities to generate, the activity named by the
// "Delegate" call text. Numbers and booleans raise nothing.
void reportStateChange(NodeDelegate& delegate, const std::shared_ptr<NodeBase>& sender,
                       const nlohmann::json& generateActivity, const std::string& delegateCall,
                       const nlohmann::json& state);
// The product's menu package type followed by suffix ("+Default+ButtonTouch.wav", "+NineSlice").
std::string menuResource(const std::string& suffix);
// The text without its bytes of 0x80 and above (ZPString::stripUnicode); a text without any is
// handed back as it is.
std::string withoutUnicode(std::string text);
// Six decimals in fixed notation, whatever the locale.
std::string sixDecimals(double value);

} // namespace ZPWidgetValues
