#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Actions/ZPAction.h"

// Changes what a skeleton node plays when the action ends: clears the tracks, queues an
// animation and sets the current one, all on track 0 and in that order. Nothing happens at its
// start, while it runs or when it is cancelled.
class ActionSpine : public ZPAction {
public:
    ActionSpine(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    void willEnd() override;
    void manualEnd() override;
    // Applies the change to the target node; a node of another type, a node without animations
    // and a name its skeleton lacks are reported.
    void end() override;

    bool getStopAnimation() const { return stopAnimation; }
    bool getLoopAnimation() const { return loopAnimation; }
    float getDelayAnimation() const { return delayAnimation; }
    const std::string& getAddAnimationName() const { return addAnimationName; }
    const std::string& getSetAnimationName() const { return setAnimationName; }

private:
    bool stopAnimation = false;
    bool loopAnimation = false;
    float delayAnimation = 0.0f;
    std::string addAnimationName;
    std::string setAnimationName;
};
