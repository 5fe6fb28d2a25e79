#pragma once

#include "Actions/ZPOneShotAction.h"

// Sets the sprite its target node draws when it ends, first switching to the sprite map of the
// package "SpriteResourceID" names (and to that package's pixel density) when given. A package that
// cannot be loaded is reported and the node keeps its map.
class ActionSetSprite : public ZPOneShotAction {
public:
    ActionSetSprite(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                    std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                    float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    void end() override;

    std::string getSprite() const { return sprite; }
    std::string getSpriteResourceID() const { return spriteResourceID; }

private:
    std::string sprite;
    std::string spriteResourceID;
};
