/*
 * Runs the shared download popup and lends it to the package installer through a small adapter. A
 * request shows the popup first and then pushes message, fraction, cancel block and tip through
 * the setters, which store each value and touch a node only if didLoadAll has bound it. Bar and
 * icon changes go out as JSON actions through runOnNode, while texts are set directly on their
 * labels. The cancel button leads through handleNodeActivity to cancelButtonTapped, guarded by a
 * flag that start clears.
 */
#include "Screens/ZPProgressStatusScreen.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSimpleTimer.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPInstallProgressScreen.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "Platform/ZPProductManager.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace progress_status_detail {

// The installer's view of the popup; every call goes to the shared screen.
class InstallProgress : public ZPInstallProgressScreen {
public:
    void addProgressStatusScreenWithMessage(const std::string& message, float percent,
                                            std::function<void()> onCancel) override
    {
        ZPProgressStatusScreen::addProgressStatusScreenWithMessage(message, percent, std::move(onCancel));
    }
    void setPercentComplete(float percent) override { ZPProgressStatusScreen::screen()->setPercentComplete(percent); }
    void hide() override { ZPProgressStatusScreen::screen()->hide(); }
    // Counterpart of the LayDown transition with which the popup is shown.
    void hideWithPickUpTransition() override
    {
        ZPProgressStatusScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
    }
};

} // namespace progress_status_detail

// getRandomTip takes its range from the size of this list, so tips can be added or removed here
// without changing the code there.
std::vector<std::string> ZPProgressStatusScreen::Tips = {
    "Tap and hold on the gun in painting mode to zoom in for a detailed view.",
    "Press down on a color and hold to set a custom color.",
    "Pinch after selecting a pattern to scale it up and down.",
    "Enter contests to earn free guns and content.",
    "You still get credit for collecting a sticker even after using the last one.",
    "You can follow other users by tapping on their name and viewing their profile.",
    "Chat with the developers! Go to the contest tab and hit the Chat button to join our Discord.",
};

ZPProgressStatusScreen::ZPProgressStatusScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(ZPProductManager::sharedManager()->menuPackageType + "+ZPProgressStatusScreen");
    unloadOnStop = true;
    passesTouchesThrough = false;
    screenLayer = 58.0f;
}

ZPProgressStatusScreen::~ZPProgressStatusScreen() = default;

ZPProgressStatusScreen* ZPProgressStatusScreen::screen()
{
    return sharedScreen<ZPProgressStatusScreen>("ZPProgressStatusScreen");
}

void ZPProgressStatusScreen::installAsPackageProgress()
{
    // The installer only sees the ZPInstallProgressScreen interface and needs no knowledge of this
    // screen class.
    ZPPackageDependencyInstaller::setProgressScreen(std::make_shared<progress_status_detail::InstallProgress>());
}

ZPProgressStatusScreen* ZPProgressStatusScreen::addProgressStatusScreenWithMessage(std::string message, float percent,
                                                                                   std::function<void()> onCancel)
{
    ZPProgressStatusScreen* popup = screen();
    // Showing has to come first. Loading resets percentComplete to 0 and doesn't copy stored texts
    // into the new nodes, so values set before a load would not appear.
    popup->showWithTransition(ZPTransitionType::LayDown);
    popup->setStatusMessage(std::move(message));
    popup->setPercentComplete(percent);
    // Replaces the block of any earlier request, since there is a single shared popup.
    popup->cancelBlock = std::move(onCancel);
    popup->setTip(popup->getRandomTip());
    return popup;
}

void ZPProgressStatusScreen::start()
{
    ZPScreen::start();
    // Without this, a popup cancelled once would ignore its cancel button at the next show.
    isCancelled = false;
}

void ZPProgressStatusScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // A freshly loaded layout starts from zero; the caller sets the real fraction after the show.
    percentComplete = 0.0f;
    const std::string who = "ZPProgressStatusScreen didLoadAll";
    progressIndicator = typedNodeNamed<NodeProgressIndicator>("Progress", who, true);
    titleText = typedNodeNamed<NodeTextLabel>("TitleText", who, true);
    tipText = typedNodeNamed<NodeTextMultiLine>("TipText", who, true);
    tipIcon = nodeNamed("TipIcon", true, nullptr);
}

void ZPProgressStatusScreen::setStatusMessage(std::string message)
{
    statusMessage = std::move(message);
    if (titleText)
        titleText->setText(statusMessage);
}

void ZPProgressStatusScreen::setPercentComplete(float percent)
{
    // Stored even when no bar is bound, so percentComplete still tells the latest requested value.
    percentComplete = percent;
    if (!progressIndicator)
        return;
    // The action carries the bar's own resource ID, or an empty one if the bar has no resource.
    std::shared_ptr<ZPBaseResourceInfo> resource = progressIndicator->getBaseResourceSpecification();
    runOnNode(percentAction(progressIndicator->getNodeID(), resource ? resource->getBaseResourceID() : std::string(),
                            percent),
              progressIndicator);
}

void ZPProgressStatusScreen::setTip(std::string tip)
{
    tipMessage = std::move(tip);
    if (tipText)
        tipText->setText(tipMessage);
}

void ZPProgressStatusScreen::setTipIcon(std::string sprite, std::string spriteResourceID)
{
    // Both values are kept even if the layout has no icon; only the sprite change is skipped.
    tipIconSprite = std::move(sprite);
    tipIconResourceID = std::move(spriteResourceID);
    if (!tipIcon)
        return;
    runOnNode(tipIconAction(tipIcon->getNodeID(), tipIconSprite, tipIconResourceID), tipIcon);
}

// Only builds the JSON and touches no screen state. A fraction of 0.4 gives "End": 0.4 with a
// duration of 0.05, aimed at the one node given.
nlohmann::json ZPProgressStatusScreen::percentAction(const std::string& nodeID, const std::string& baseResourceID,
                                                     float percent)
{
    nlohmann::json action = nlohmann::json::object();
    action["ActionType"] = "AnimateProperty";
    action["Group"] = "PercentComplete";
    action["Append"] = true;
    action["Property"] = "ProgressPercent";
    action["Duration"] = 0.05;
    action["Nodes"] = nlohmann::json::array({nodeID});
    action["BaseResourceID"] = baseResourceID;
    action["End"] = percent;
    return action;
}

nlohmann::json ZPProgressStatusScreen::tipIconAction(const std::string& nodeID, const std::string& sprite,
                                                     const std::string& spriteResourceID)
{
    nlohmann::json action = nlohmann::json::object();
    action["ActionType"] = "SetSprite";
    action["Nodes"] = nlohmann::json::array({nodeID});
    action["Sprite"] = sprite;
    // The key is left out altogether for an empty ID instead of being sent as an empty string.
    if (!spriteResourceID.empty())
        action["SpriteResourceID"] = spriteResourceID;
    return action;
}

void ZPProgressStatusScreen::runOnNode(const nlohmann::json& action, const std::shared_ptr<NodeBase>& node)
{
    // Without a node controller or action controller the action is dropped silently, and nothing
    // is queued for later.
    if (!nodeController)
        return;
    if (std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
        actions->runAction(action, node, "", 0.0f, false);
}

std::string ZPProgressStatusScreen::getRandomTip()
{
    // Both statics outlive the popup, so the rotation continues across shows. Only the first call
    // reads the clock.
    static bool seeded = false;
    static std::uint64_t index = 0;
    if (!seeded) {
        seeded = true;
        index = static_cast<std::uint64_t>(ZPSimpleTimer::GetCurrentTime());
    }
    // Tips is public and can be changed; an empty list must return here, because the modulo below
    // would divide by zero.
    if (Tips.empty())
        return {};
    // Steps in list order and wraps around. With seven tips and a clock value of 1000, 1001 % 7 =
    // 0 picks the first tip, the next call the second, and the last tip is followed by the first
    // again.
    index = (index + 1) % Tips.size();
    return Tips[index];
}

void ZPProgressStatusScreen::cancelButtonTapped()
{
    if (isCancelled)
        return;
    // Set before the block runs, so a block that leads back here can't run itself a second time.
    isCancelled = true;
    if (cancelBlock)
        cancelBlock();
    hide();
}

bool ZPProgressStatusScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity != "cancelButtonTapped")
        return false;
    // A repeated tap is still reported as handled, although cancelButtonTapped then does nothing.
    cancelButtonTapped();
    return true;
}
