/*
 * Presents a contest before the player enters it: the topic's title and description, a crate
 * preview for each reward tier, and the way on to choosing a gun. The contest key is stored before
 * the screen is shown, and loading fills the content from it. The tier table drives both the
 * previews and the info taps, since node and activity names are built from the same tier name.
 * Starting goes through the username step first, and the gun screen opens only from its success
 * callback.
 */
#include "Contests/ContestStartScreen.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Product/ZPProductUserManager.h"
#include "Contests/ContestSelectGunScreen.h"
#include "Contests/KaloContest.h"
#include "Crates/CrateDetailsScreen.h"
#include "Crates/KaloCrateDataHelper.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

namespace contest_start_detail {

// The name is a prefix: "T25" gives the nodes "T25Case" and "T25CaseRear" and the activity
// "T25InfoTapped". Renaming a tier therefore means renaming all three in the screen's resources.
struct Tier {
    const char* name;
    int awardIndex;
};

// Best placements last: the award list starts with the top tier's crate.
constexpr Tier kTiers[] = {{"T75", 3}, {"T50", 2}, {"T25", 1}, {"T1", 0}};

}  // namespace contest_start_detail

ContestStartScreen::ContestStartScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+ContestStartScreen");
    unloadOnStop = true;
    passesTouchesThrough = false;
    screenLayer = 15.0f;
}

ContestStartScreen::~ContestStartScreen() = default;

ContestStartScreen* ContestStartScreen::screen()
{
    return sharedScreen<ContestStartScreen>("ContestStartScreen");
}

void ContestStartScreen::showScreenForContestKey(std::string key)
{
    ContestStartScreen* start = screen();
    // Stored before the transition, because setupContent reads it during loading.
    start->contestKey = std::move(key);
    start->showWithTransition(ZPTransitionType::QuickSlideInRight);
}

void ContestStartScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // Must be found before setupContent, which runs an action on it.
    mainContainer = nodeNamed("MainContainer", true, nullptr);
    setupContent();
}

void ContestStartScreen::setupContent()
{
    if (nodeController) {
        // Started before setupRewardCrates looks up the case nodes by name. Without a node
        // controller both are skipped, but the texts below are still filled.
        if (const std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
            if (mainContainer)
                actions->runAction(nlohmann::json("AddCollectContent"), mainContainer, "", 0.0f, false);
        setupRewardCrates(ZPProductUserManager::sharedManager()->isSubscribed);
    }
    const auto title = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("TitleText", true, nullptr));
    const auto subtitle = std::dynamic_pointer_cast<NodeTextMultiLine>(nodeNamed("SubtitleText", true, nullptr));
    const ZPRow topic = getContestTopicRow(KaloContest(contestKey));
    // Reported but not fatal: the labels are then blanked, so the reused screen does not show the
    // text of another contest.
    if (!topic.exists)
        ZPAlertMessage("ContestStartScreen setupContent: Contest with key " + contestKey + " not found.");
    if (title)
        title->setText(topic.exists ? topic["title"] : std::string());
    if (subtitle)
        subtitle->setText(topic.exists ? topic["topicDescription"] : std::string());
}

void ContestStartScreen::setupRewardCrates(bool subscriber)
{
    // A tier without its node or crate is skipped and the others carry on. Subscribers get a
    // second preview of the same crate in the rear node, so four complete tiers give eight
    // previews for them and four for other players.
    for (const contest_start_detail::Tier& tier : contest_start_detail::kTiers) {
        const std::shared_ptr<NodeBase> caseNode = nodeNamed(std::string(tier.name) + "Case", true, nullptr);
        const std::string crateKey = KaloCrateDataHelper::getRewardCrateForAwardIndex(tier.awardIndex);
        if (!caseNode || crateKey.empty())
            continue;
        std::string previewName;
        KaloCrateDataHelper::createCratePreview(crateKey, caseNode, previewName);
        if (!subscriber)
            continue;
        const std::shared_ptr<NodeBase> rear = nodeNamed(std::string(tier.name) + "CaseRear", true, nullptr);
        if (!rear)
            continue;
        std::string rearName;
        // Slightly darkened, so the rear crate stands apart from the one in front.
        if (const std::shared_ptr<NodeWebImage> preview = KaloCrateDataHelper::createCratePreview(crateKey, rear, rearName))
            preview->setColor(zcore::Vec4(0.8f, 0.8f, 0.8f, 1.0f));
    }
}

bool ContestStartScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "backButtonTapped") {
        screen()->hideWithTransition(ZPTransitionType::QuickSlideOutRight);
        return true;
    }
    // "T50InfoTapped" matches the tier with award index 2 and opens that crate. The tap counts as
    // handled even when the tier has no crate.
    for (const contest_start_detail::Tier& tier : contest_start_detail::kTiers)
        if (activity == std::string(tier.name) + "InfoTapped") {
            const std::string crateKey = KaloCrateDataHelper::getRewardCrateForAwardIndex(tier.awardIndex);
            if (!crateKey.empty())
                CrateDetailsScreen::showScreenForCrateKey(crateKey);
            return true;
        }
    if (activity == "startButtonTapped") {
        startButtonTapped();
        return true;
    }
    return false;
}

// If the username step fails, the empty second callback leaves the player on this screen. The key
// is read when the first callback runs, not at the tap, and the start screen is passed along as
// the one to be replaced.
void ContestStartScreen::startButtonTapped()
{
    ZPProductUserManager::sharedManager()->setUsernameIfNecessary(
        [](const nlohmann::json&) {
            ContestStartScreen* start = screen();
            ContestSelectGunScreen::showScreenForContestKey(start->contestKey, start);
        },
        [](const nlohmann::json&, const std::string&) {});
}
