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

std::string readString(const nlohmann::json* found, const char* key, const std::string& fallback,
                       std::string_view who)
{
    if (!found)
        return fallback;
    if (found->is_string())
        return found->get_ref<const std::string&>();
    action_data_detail::reportWrongType(who, key, *found);
    return fallback;
}

bool readBool(const nlohmann::json& data, const char* key, bool fallback, std::string_view who)
{
    return readBool(find(data, key), key, fallback, who);
}

float readFloat(const nlohmann::json& data, const char* key, float fallback, std::string_view who)
{
    return readFloat(find(data, key), key, fallback, who);
}

std::string readString(const nlohmann::json& data, const char* key, const std::string& fallback,
                       std::string_view who)
{
    return readString(find(data, key), key, fallback, who);
}

CommonKeys::CommonKeys(const nlohmann::json& data)
{
    if (!data.is_object())
        return;
    // One pass over the (few) members instead of a tree lookup per key.
    struct Slot {
        std::string_view key;
        const nlohmann::json* CommonKeys::*member;
    };
    static constexpr Slot kSlots[] = {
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
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::string& key = it.key();
        for (const Slot& slot : kSlots) {
            if (slot.key.size() == key.size() && slot.key == key) {
                this->*slot.member = &it.value();
                break;
            }
        }
    }
}

namespace action_data_detail {
thread_local const SharedDescription* markedDescription = nullptr;
thread_local const char* markedType = nullptr;
} // namespace action_data_detail

SharedDescriptionScope::SharedDescriptionScope(const SharedDescription& owner, const char* impliedType)
    : previousOwner(action_data_detail::markedDescription), previousType(action_data_detail::markedType)
{
    action_data_detail::markedDescription = &owner;
    action_data_detail::markedType = impliedType;
}

SharedDescriptionScope::~SharedDescriptionScope()
{
    action_data_detail::markedDescription = previousOwner;
    action_data_detail::markedType = previousType;
}

SharedDescription shareOrCopy(const nlohmann::json& data, const char*& impliedType)
{
    const SharedDescription* marked = action_data_detail::markedDescription;
    if (marked && marked->get() == &data) {
        impliedType = action_data_detail::markedType;
        return *marked;
    }
    impliedType = nullptr;
    return std::make_shared<const nlohmann::json>(data);
}

} // namespace ZPActionData
