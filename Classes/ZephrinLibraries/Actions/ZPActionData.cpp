#include "Actions/ZPActionData.h"

#include <string_view>

#include "Foundation/ZPMessages.h"

namespace ZPActionData {

void report(const std::string& text)
{
    ZPAlertMessage(text);
    ZPLogMessage(text);
}

namespace action_data_detail {
void reportWrongType(std::string_view who, const char* key, const nlohmann::json& value)
{
    report(std::string(who) + ": key " + key + " has the wrong type (" + value.dump() + "); using the default");
}
} // namespace action_data_detail

bool readBool(const nlohmann::json* found, const char* key, bool fallback, std::string_view who)
{
    if (!found)
        return fallback;
    if (found->is_boolean())
        return found->get<bool>();
    action_data_detail::reportWrongType(who, key, *found);
    return fallback;
}

float readFloat(const nlohmann::json* found, const char* key, float fallback, std::string_view who)
{
    if (!found)
        return fallback;
    if (found->is_number() || found->is_boolean())
        return found->get<float>();
    action_data_detail::reportWrongType(who, key, *found);
    return fallback;
}

std::string readString(const nlohmann::json* found, const char* key, std::string_view fallback,
                       std::string_view who)
{
    if (!found)
        return std::string(fallback);
    if (found->is_string())
        return found->get_ref<const std::string&>();
    action_data_detail::reportWrongType(who, key, *found);
    return std::string(fallback);
}

bool readBool(const nlohmann::json& data, const char* key, bool fallback, std::string_view who)
{
    return readBool(find(data, key), key, fallback, who);
}

float readFloat(const nlohmann::json& data, const char* key, float fallback, std::string_view who)
{
    return readFloat(find(data, key), key, fallback, who);
}

std::string readString(const nlohmann::json& data, const char* key, std::string_view fallback,
                       std::string_view who)
{
    return readString(find(data, key), key, fallback, who);
}

namespace action_data_detail {
struct KeySlot {
    std::string_view key;
    const nlohmann::json* CommonKeys::*member;
};

constexpr KeySlot kKeySlots[] = {
    {"ActionType", &CommonKeys::actionType},
    {"TargetNode", &CommonKeys::targetNode},
    {"Nodes", &CommonKeys::nodes},
    {"TargetSpecifier", &CommonKeys::targetSpecifier},
    {"Interpolator", &CommonKeys::interpolator},
    {"ActionName", &CommonKeys::actionName},
    {"Group", &CommonKeys::group},
    {"Fork", &CommonKeys::fork},
    {"RunPriority", &CommonKeys::runPriority},
    {"Append", &CommonKeys::append},
    {"Duration", &CommonKeys::duration},
    {"ResolveOnRun", &CommonKeys::resolveOnRun},
    {"DerivedName", &CommonKeys::derivedName},
    {"DerivedOverrideName", &CommonKeys::derivedOverrideName},
    {"Reverse", &CommonKeys::reverse},
};
} // namespace action_data_detail

CommonKeys::CommonKeys(const nlohmann::json& data)
{
    apply(data);
}

void CommonKeys::apply(const nlohmann::json& data)
{
    if (!data.is_object())
        return;
    // One pass over the (few) members instead of a tree lookup per key.
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::string& key = it.key();
        for (const action_data_detail::KeySlot& slot : action_data_detail::kKeySlots) {
            if (slot.key.size() == key.size() && slot.key == key) {
                this->*slot.member = &it.value();
                break;
            }
        }
    }
}

bool isNamingOverlay(const nlohmann::json& overrides)
{
    if (!overrides.is_object())
        return false;
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        if ((it.key() != "ActionName" && it.key() != "DerivedName") || !it.value().is_string())
            return false;
    return true;
}

namespace action_data_detail {
thread_local const SharedDescription* markedDescription = nullptr;
thread_local const char* markedType = nullptr;
thread_local const nlohmann::json* markedOverlay = nullptr;
thread_local const SharedList* markedList = nullptr;
} // namespace action_data_detail

SharedDescriptionScope::SharedDescriptionScope(const SharedDescription& owner, const char* impliedType,
                                               const nlohmann::json* overlay, const SharedList* list)
    : previousOwner(action_data_detail::markedDescription), previousType(action_data_detail::markedType),
      previousOverlay(action_data_detail::markedOverlay), previousList(action_data_detail::markedList)
{
    action_data_detail::markedDescription = &owner;
    action_data_detail::markedType = impliedType;
    action_data_detail::markedOverlay = overlay;
    action_data_detail::markedList = list;
}

SharedDescriptionScope::~SharedDescriptionScope()
{
    action_data_detail::markedDescription = previousOwner;
    action_data_detail::markedType = previousType;
    action_data_detail::markedOverlay = previousOverlay;
    action_data_detail::markedList = previousList;
}

const SharedList* markedPrioritizedList(const nlohmann::json& data)
{
    const SharedDescription* marked = action_data_detail::markedDescription;
    return marked && marked->get() == &data ? action_data_detail::markedList : nullptr;
}

SharedDescription shareOrCopy(const nlohmann::json& data, const char*& impliedType, const nlohmann::json*& overlay)
{
    const SharedDescription* marked = action_data_detail::markedDescription;
    if (marked && marked->get() == &data) {
        impliedType = action_data_detail::markedType;
        overlay = action_data_detail::markedOverlay;
        return *marked;
    }
    impliedType = nullptr;
    overlay = nullptr;
    return std::make_shared<const nlohmann::json>(data);
}

} // namespace ZPActionData
