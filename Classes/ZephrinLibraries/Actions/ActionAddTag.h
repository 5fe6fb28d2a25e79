#pragma once

#include "Actions/ZPOneShotAction.h"

// Gives its target node the "Tag" when it ends (a leading node-specifier marker is dropped;
// a tag the node carries already is not added twice).
class ActionAddTag : public ZPOneShotAction {
public:
    ActionAddTag(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                 std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                 float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    void end() override;

    std::string getTag() const { return tag; }

private:
    std::string tag;
};
