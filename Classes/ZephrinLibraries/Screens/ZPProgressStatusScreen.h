#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Screens/ZPScreen.h"

class NodeProgressIndicator;
class NodeTextLabel;
class NodeTextMultiLine;

// The modal download popup of the package installer: a status message, a progress bar that
// animates towards the latest fraction, a rotating gameplay tip with an optional icon, and a
// cancel button that runs the caller's block once and hides the popup. The texts reach the
// layout only through the setters, so the popup is shown before they are set. Main thread only.
class ZPProgressStatusScreen : public ZPScreen {
public:
    ZPProgressStatusScreen();
    ~ZPProgressStatusScreen() override;
    static ZPProgressStatusScreen* screen();

    // Lays the popup down, then sets the message, the fraction, the cancel block and a tip.
    static ZPProgressStatusScreen* addProgressStatusScreenWithMessage(std::string message, float percent,
                                                                      std::function<void()> onCancel);
    // Registers the popup as the package installer's progress screen (the screen manager does
    // it when it comes up).
    static void installAsPackageProgress();

    void setStatusMessage(std::string message);
    // Stores the fraction (0 to 1) and animates the bar towards it when the bar is bound.
    void setPercentComplete(float percent);
    void setTip(std::string tip);
    // An empty resource ID keeps the icon's own sprite map.
    void setTipIcon(std::string sprite, std::string spriteResourceID);
    // The next of the seven tips; the first depends on the clock.
    std::string getRandomTip();
    // Runs the cancel block and hides the popup, once per show.
    void cancelButtonTapped();

    // The actions the popup runs on its nodes.
    static nlohmann::json percentAction(const std::string& nodeID, const std::string& baseResourceID, float percent);
    static nlohmann::json tipIconAction(const std::string& nodeID, const std::string& sprite,
                                        const std::string& spriteResourceID);

    void start() override;
    void didLoadAll() override;
    // True for "cancelButtonTapped" only.
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;

    static std::vector<std::string> Tips;

    // Set by the first cancel so that further taps do nothing; cleared at every start.
    bool isCancelled = false;
    float percentComplete = 0.0f;
    std::string statusMessage;
    std::string tipMessage;
    std::string tipIconSprite;
    std::string tipIconResourceID;
    std::function<void()> cancelBlock;
    // Bound at every load (the popup unloads on stop); empty when the layout lacks them.
    std::shared_ptr<NodeBase> tipIcon;
    std::shared_ptr<NodeTextLabel> titleText;
    std::shared_ptr<NodeTextMultiLine> tipText;
    std::shared_ptr<NodeProgressIndicator> progressIndicator;

private:
    void runOnNode(const nlohmann::json& action, const std::shared_ptr<NodeBase>& node);
};
