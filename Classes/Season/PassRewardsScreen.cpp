/*
 * Builds the two reward tracks of the season pass and turns taps on them into claims, messages and
 * detail popups. Loading first reads the pass state, the layout package and both reward lists,
 * then creates the tiles and writes each reward's index into its tile's touch nodes. A tap brings
 * that index back through handleNodeActivity, which converts it to the level the season manager
 * expects. A successful claim does not edit tiles in place: it reloads the menu bar and this
 * screen, so the tiles are made again from the manager's data.
 */
#include "Season/PassRewardsScreen.h"

#include "Actions/ZPActionController.h"
#include "Product/ZPProductUserManager.h"
#include "Crates/KaloRewardDefinition.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Season/KaloSeasonPassManager.h"
#include "Season/PassCrateInfo.h"
#include "Season/PassMenuBarScreen.h"
#include "Season/SeasonPassPopupScreen.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"

namespace pass_rewards_detail {

using json = nlohmann::json;

// Lives outside the screen object, so the count carries over when the screen unloads and loads
// again.
float secondsSinceCulling = 0.0f;

// A null node gives a null result, so callers can cast and test once instead of checking the tile
// separately.
std::shared_ptr<NodeBase> descendant(const std::shared_ptr<NodeBase>& node, const std::string& name)
{
    return node ? node->getFirstDescendantMatching("", "", "", name, "", "") : nullptr;
}

// Makes the named touch send an object of the form activity: index. handleNodeActivity reads the
// number back with tileIndex, so the activity names written here must match the ones compared
// there. A missing touch node is skipped.
void setTouchActivity(const std::shared_ptr<NodeBase>& tile, const std::string& touchName, const std::string& activity,
                      int index)
{
    if (auto touch = std::dynamic_pointer_cast<NodeTouch>(descendant(tile, touchName)))
        touch->setGenerateActivity(json{{activity, index}});
}

// The tile index a claim or preview tap carries; null and empty data are ignored.
bool tileIndex(const NodeActivityData& data, int& index)
{
    const json* value = data.getJSON();
    if (!value || value->is_null() || (value->is_array() && value->empty()) || (value->is_object() && value->empty()))
        return false;
    // Strings and floating-point numbers are refused as well: 3 passes, 3.0 does not.
    if (!value->is_number_integer())
        return false;
    index = value->get<int>();
    return true;
}

} // namespace pass_rewards_detail

PassRewardsScreen::PassRewardsScreen()
{
    screenLayer = 5.0f;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+V11_PassRewardsScreen");
}

PassRewardsScreen::~PassRewardsScreen() = default;

PassRewardsScreen* PassRewardsScreen::screen()
{
    return sharedScreen<PassRewardsScreen>("PassRewardsScreen");
}

// The pass state, layout package and reward lists are filled before buildTracks, because the tile
// methods read these members instead of taking them as arguments.
void PassRewardsScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    hasGoldPass = ZPProductUserManager::sharedManager()->hasGoldPass();
    layoutPackage = nodeController && baseResourceInfo
                        ? nodeController->loadOrGetResourcePackageInCacheForBaseResourceID(
                              baseResourceInfo->getBaseResourceID())
                        : nullptr;
    const int month = KaloSeasonPassManager::sharedManager()->getCurrentMonth();
    goldRewards = KaloSeasonPassManager::getRewards(true, month);
    freeRewards = KaloSeasonPassManager::getRewards(false, month);
    if (nodeController && nodeController->getActionController() && nodeController->getRootNode() && baseResourceInfo) {
        // Runs before the tiles are built and targets the root node, so it affects the screen as a
        // whole; the locks on single gold tiles are set in setUpGoldTile.
        if (!hasGoldPass)
            nodeController->getActionController()->runAction(nlohmann::json("AddFreePassContent"),
                                                             nodeController->getRootNode(),
                                                             baseResourceInfo->getBaseResourceID(), 0.0f, false);
        buildTracks();
        updateLevelBar();
    }
    // Stands outside the node checks above, so the offer is made even when the tracks could not be
    // built.
    offerLastSeasonRewards();
}

// Reuses one JSON template per track and overwrites just its X position before each tile is
// created. Gold tiles sit one tile width apart; free tiles take two widths each, a placeholder
// followed by the reward.
void PassRewardsScreen::buildTracks()
{
    using json = nlohmann::json;
    if (!nodeController || !baseResourceInfo || !layoutPackage)
        return;
    const std::shared_ptr<NodeBase> goldTrack = nodeNamed("GoldTrack", true, nullptr);
    const std::shared_ptr<NodeBase> freeTrack = nodeNamed("FreeTrack", true, nullptr);
    float tileWidth = 0.0f;
    float startX = 0.0f;
    json top = layoutPackage->getNodeTemplateData("RewardTileTop");
    json bottom = layoutPackage->getNodeTemplateData("RewardTileBottom");
    if (!top.is_object())
        top = json::object();
    if (!bottom.is_object())
        bottom = json::object();
    // This extra tile exists to measure the template: its sprite width and X position set the
    // spacing for both tracks. It stays in the gold track with rendering off, so it is not seen as
    // a reward.
    if (auto base = ZPNodeFactory::createAndLoad<NodeNineSprite>("RewardTileBase", goldTrack, top)) {
        tileWidth = base->getSpriteSize().width;
        startX = base->getTransformation().position.x;
        base->setRenderEnabled(false);
    }
    for (size_t i = 0; i < goldRewards.size(); ++i) {
        const int index = static_cast<int>(i);
        // Computes index * tileWidth + startX. With a width of 200 and a start of 100, index 3
        // lands at 700.
        top["Transformation"]["Position"]["X"] = std::fma(static_cast<float>(index), tileWidth, startX);
        const auto tile =
            ZPNodeFactory::createAndLoad<NodeNineSprite>("RewardTileTop" + std::to_string(index), goldTrack, top);
        if (!tile)
            continue;
        // Set-up comes first so that the tile's cluster is in place before the reward's picture is
        // added to it.
        setUpGoldTile(tile, goldRewards[i], index);
        displayReward(goldRewards[i], tile);
    }
    for (size_t i = 0; i < freeRewards.size(); ++i) {
        const int index = static_cast<int>(i);
        // With a width of 200 and a start of 100, free index 1 puts its placeholder at 500 and its
        // reward at 700, right in line with gold index 3, whose label reads 4.
        const float x = 2.0f * tileWidth * static_cast<float>(index) + startX;
        bottom["Transformation"]["Position"]["X"] = x;
        ZPNodeFactory::createAndLoad<NodeNineSprite>("RewardTileBottom" + std::to_string(index) + "_Empty", freeTrack,
                                                     bottom);
        bottom["Transformation"]["Position"]["X"] = tileWidth + x;
        const auto tile = ZPNodeFactory::createAndLoad<NodeNineSprite>(
            "RewardTileTop" + std::to_string(index) + "_Populated", freeTrack, bottom);
        if (!tile)
            continue;
        setUpFreeTile(tile, freeRewards[i], index);
        displayReward(freeRewards[i], tile);
    }
}

// Picks at most one look, in the order locked, claimed, claimable. Without a gold pass the lock
// wins even over a claimed reward; a reward that is neither claimed nor claimable gets no look
// action. The cluster is added first so that the touches and label it brings can be found below.
void PassRewardsScreen::setUpGoldTile(const std::shared_ptr<NodeBase>& tile,
                                      const std::shared_ptr<KaloRewardDefinition>& reward, int index)
{
    using namespace pass_rewards_detail;
    addClusterToTile(tile, "AddGoldTileCluster");
    const std::shared_ptr<ZPActionController> actions = nodeController ? nodeController->getActionController() : nullptr;
    if (!nodeController || !reward || !actions)
        return;
    std::string look;
    if (!hasGoldPass)
        look = "RewardLockEnabled";
    else if (reward->claimed)
        look = claimedActionName;
    else if (reward->claimable)
        look = "ClaimUpEnabled";
    if (!look.empty())
        actions->runAction(json(look), tile, std::string(), 0.0f, false);
    setTouchActivity(tile, "PreviewTouch", "GoldRewardPreviewTapped", index);
    setTouchActivity(tile, "ClaimTouchUp", "ClaimGoldReward", index);
    // Indexes start at 0 and the levels shown start at 1, so the first tile reads 1.
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(descendant(tile, "XPLevelLabel")))
        label->setText(std::to_string(index + 1));
}

// Like the gold version but without a lock, since the free track does not depend on the pass. Its
// claim touch has another name, ClaimTouchDown, and there is no level label to fill.
void PassRewardsScreen::setUpFreeTile(const std::shared_ptr<NodeBase>& tile,
                                      const std::shared_ptr<KaloRewardDefinition>& reward, int index)
{
    using namespace pass_rewards_detail;
    addClusterToTile(tile, "AddFreeTileCluster");
    const std::shared_ptr<ZPActionController> actions = nodeController ? nodeController->getActionController() : nullptr;
    if (!nodeController || !reward || !actions)
        return;
    std::string look;
    if (reward->claimed)
        look = claimedActionName;
    else if (reward->claimable)
        look = "ClaimDownEnabled";
    if (!look.empty())
        actions->runAction(json(look), tile, std::string(), 0.0f, false);
    setTouchActivity(tile, "PreviewTouch", "FreeRewardPreviewTapped", index);
    setTouchActivity(tile, "ClaimTouchDown", "ClaimFreeReward", index);
}

void PassRewardsScreen::updateLevelBar()
{
    KaloSeasonPassManager* manager = KaloSeasonPassManager::sharedManager();
    // The value passed is a fraction, not a number up to 100: level 15 of 60 gives 0.25. A
    // levelCount of 0 gives an empty bar instead of a division by zero.
    if (auto bar = std::dynamic_pointer_cast<NodeProgressIndicator>(nodeNamed("XPBar", true, nullptr)))
        bar->setProgressPercent(manager->levelCount > 0 ? static_cast<float>(manager->getCurrentLevel()) /
                                                              static_cast<float>(manager->levelCount)
                                                        : 0.0f);
}

// The popup has a single button, so its callback ignores which one was pressed. The spinner is
// added once per claim and taken down once by whichever of the two callbacks runs.
void PassRewardsScreen::offerLastSeasonRewards()
{
    if (!KaloSeasonPassManager::sharedManager()->hasClaimableLastSeasonRewards())
        return;
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "Claim Your Rewards", "You have rewards ready to claim from last season!", {"CLAIM"}, [](int) {
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            KaloSeasonPassManager::sharedManager()->claimAllLastSeasonRewards(
                [](const nlohmann::json&) { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); },
                [](const nlohmann::json&, const std::string&) { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); });
        });
}

void PassRewardsScreen::advanceByTime(float seconds)
{
    using namespace pass_rewards_detail;
    ZPScreen::advanceByTime(seconds);
    // Frame times are summed so the tree walk does not run on every frame. At 0.03 seconds a frame
    // it runs on the fourth, when the sum reaches 0.12; the excess is dropped.
    secondsSinceCulling += seconds;
    if (secondsSinceCulling <= 0.1f)
        return;
    secondsSinceCulling = 0.0f;
    // The bar scrolls with its container and would stop drawing at the screen's edge.
    if (std::shared_ptr<NodeBase> bar = nodeNamed("XPBar", false, nullptr)) {
        bar->setStopOutOfBoundsRendering(false);
        bar->runBlockOnTree([](NodeBase& node) { node.setStopOutOfBoundsRendering(false); });
    }
}

void PassRewardsScreen::claimReward(bool gold, int level)
{
    // Counted, so a spinner another request holds stays up.
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The callbacks capture nothing and look the screens up again when the answer arrives. Both
    // screens are reloaded before the spinner goes, and a failure leaves the tiles as they were.
    KaloSeasonPassManager::sharedManager()->claimReward(
        gold, level,
        [](const nlohmann::json&) {
            PassMenuBarScreen::screen()->reload();
            PassRewardsScreen::screen()->reload();
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        },
        [](const nlohmann::json&, const std::string& message) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage("Unable to claim reward. " + message, "Error");
            ZPLogMessage(message);
        });
}

// Fetches the list again for the current month instead of using the members filled at load, so the
// claimed state comes from the manager at the time of the tap.
void PassRewardsScreen::showPreviewMessage(bool gold, int index)
{
    const auto rewards =
        KaloSeasonPassManager::getRewards(gold, KaloSeasonPassManager::sharedManager()->getCurrentMonth());
    // The test for a negative index must come first, because the cast to size_t would turn -1 into
    // a huge number. A null entry counts as not claimed.
    const bool listed = index >= 0 && static_cast<size_t>(index) < rewards.size();
    const bool claimed = listed && rewards[static_cast<size_t>(index)] && rewards[static_cast<size_t>(index)]->claimed;
    if (gold) {
        if (!listed)
            return;
        // Claimed is tested before the pass, so an earlier claim is reported as such whatever the
        // pass state is now.
        if (claimed)
            ZPFadingTextPopup::showText("You have already claimed this reward!");
        else if (hasGoldPass)
            ZPFadingTextPopup::showText("You must be at level " + std::to_string(index + 1) + " to unlock this reward");
        else
            ZPFadingTextPopup::showText("You must have a gold pass to unlock this reward");
        return;
    }
    if (claimed)
        ZPFadingTextPopup::showText("You have already claimed this reward!");
    else
        ZPFadingTextPopup::showText("You must be at level " + std::to_string(2 * index + 2) + " to unlock this reward");
}

void PassRewardsScreen::showCrateDetails(const nlohmann::json& definition)
{
    const auto reward = std::make_shared<KaloRewardDefinition>(definition);
    // Any key containing Sticker is shown by its key alone; other crates need the rebuilt reward,
    // which is handed on as a shared pointer.
    if (reward->previewImageKey.find("Sticker") != std::string::npos)
        PassCrateInfoCalls::showScreenForCrateKey(reward->previewImageKey);
    else
        PassCrateInfoCalls::showPopupForDefinition(reward);
}

bool PassRewardsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                           const NodeActivityData& data)
{
    using namespace pass_rewards_detail;
    int index = 0;
    if (activity == "ClaimGoldReward" || activity == "ClaimFreeReward" || activity == "GoldRewardPreviewTapped" ||
        activity == "FreeRewardPreviewTapped") {
        // A tap without a usable index still counts as handled, so it is not passed on to the base
        // class.
        if (!tileIndex(data, index))
            return true;
        if (activity == "ClaimGoldReward")
            claimReward(true, index);
        else if (activity == "ClaimFreeReward")
            claimReward(false, 2 * index);
        else
            showPreviewMessage(activity == "GoldRewardPreviewTapped", index);
        return true;
    }
    if (activity == "CrateInfoTouched") {
        if (const json* definition = data.getJSON())
            showCrateDetails(*definition);
        return true;
    }
    if (activity == "getGoldButtonTapped") {
        // After a purchase both screens are unloaded, so tiles built without the pass do not
        // linger. The failure callback does nothing but must still be callable, because
        // startScreenForMonth invokes it without a test when a gold pass is already owned.
        SeasonPassPopupScreen::startScreenForMonth(
            KaloSeasonPassManager::sharedManager()->getCurrentMonth(),
            [] {
                PassMenuBarScreen::screen()->unloadAll();
                PassRewardsScreen::screen()->unloadAll();
            },
            [](std::string) {});
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}
