/*
 * Declares a one-shot action that carries a single tag name from its construction to its end.
 */
#pragma once

#include "Actions/ZPOneShotAction.h"

// Takes the "Tag" from its target node when it ends.
class ActionRemoveTag : public ZPOneShotAction {
public:
    ActionRemoveTag(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                    std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                    float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    void end() override;

    std::string getTag() const { return tag; }

private:
    // Set only in the constructor; there is no setter.
    std::string tag;
};
