#pragma once

#include "Actions/ZPOneShotAction.h"

namespace ActionLuaConstants {
inline const std::string TypeActionLua = "Lua";
inline const std::string PropertyCode = "Code";
} // namespace ActionLuaConstants

// Runs no script: its "Code" is a delegate call written as text ("Delegate('name', a, b)" or
// "Delegate.name(a, b)"). When it ends it sends the name with the list of argument texts to the
// delegate of its target node: the node's own, else its controller's (the screen).
class ActionLua : public ZPOneShotAction {
public:
    ActionLua(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
              std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
              float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    void end() override;

    std::string getCode() const { return code; }

private:
    std::string code;
};
