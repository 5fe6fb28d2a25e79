/*
 * Lists the contests open for entry as rows built in code, and runs the checks before an entry
 * starts. Loading finds the scroll box and builds the rows; a one-second clock then refreshes the
 * countdowns and rebuilds the list once a contest has closed. Each row's button carries its
 * contest key in its handler text, so a tap comes back through handleNodeActivity to
 * enterContestWithKey. contestRows and contestRowKeys run in parallel: entry i of one belongs to
 * entry i of the other.
 */
#include "Contests/ContestsListScreen.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPInterpolate.h"
#include "Product/BackgroundScreen.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloStyleHelper.h"
#include "Contests/ContestsLinks.h"
#include "Contests/KaloContest.h"
#include "Crates/KaloEarnedCrateDataParser.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

using nlohmann::json;

namespace contests_list_detail {

constexpr const char* kEnterPrefix = "enterContestWithKey--";

// "button" gives "button_TL" to "button_BR", row by row from the top.
json nineSprites(const std::string& prefix)
{
    json names = json::array();
    for (const char* part : {"TL", "TC", "TR", "CL", "CC", "CR", "BL", "BC", "BR"})
        names.push_back(prefix + "_" + part);
    return names;
}

// A key that would end the button's "Delegate('...')" text early.
bool keyBreaksHandlerText(const std::string& key)
{
    return key.find_first_of("'\"()") != std::string::npos;
}

// Zero when the node is null or no scroll container; the rows then follow each other without gaps.
float boxPaddingHeight(const std::shared_ptr<NodeBase>& box)
{
    const auto scroll = std::dynamic_pointer_cast<NodeScrollContainer>(box);
    return scroll ? scroll->boxPadding.height : 0.0f;
}

// A contest without a topic row is still listed, with an empty title and description.
std::string columnText(const ZPRow& row, const char* column)
{
    return row.exists ? row[column] : std::string();
}

}  // namespace contests_list_detail

float ContestsListScreen::countdownClock = 0.0f;

ContestsListScreen::ContestsListScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+V3_ContestsListScreen");
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    screenLayer = 7.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    coversScreensBelow = false;
}

ContestsListScreen::~ContestsListScreen() = default;

ContestsListScreen* ContestsListScreen::screen()
{
    return sharedScreen<ContestsListScreen>("ContestsListScreen");
}

// The scroll box must be found before the rows are built; without it buildContestRows leaves the
// list empty.
void ContestsListScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    scrollBox = nodeNamed("VerticalScrollBox", true, nullptr);
    buildContestRows();
}

// The rows go before the base unload, because removeContestRows does nothing without a node
// controller. The keys are cleared again for that case, and without keys updateCountdowns has
// nothing to loop over.
void ContestsListScreen::unloadAll()
{
    removeContestRows();
    ZPScreen::unloadAll();
    scrollBox.reset();
    contestRowKeys.clear();
}

// Measures with a temporary box: it gets the rows' width and a height of 13% PSW under the scroll
// box, its bounding height is read, and it is removed again. buildContestRows passes the result to
// each row as a plain number. Without a controller or a box it alerts and returns 0.
float ContestsListScreen::getRowHeightWithNodeController(std::shared_ptr<ZPNodeController> controller)
{
    std::shared_ptr<NodeNineSprite> measuring;
    if (scrollBox)
        measuring = ZPNodeFactory::createAndLoad<NodeNineSprite>(
            "for_measurment", scrollBox,
            json{{"NineSpriteWidth", "98.5%PSW"},
                 {"NineSpriteHeight", "13.0%PSW"},
                 {"NineSprites", contests_list_detail::nineSprites("BGblackBox")},
                 {"SpriteMapBaseResourceID", baseResourceInfo->getBaseResourceID()}});
    if (!controller || !measuring) {
        ZPAlertMessage("ContestsListScreen getRowHeightWithNodeController: Error finding measurement box node.");
        return 0.0f;
    }
    const float height = controller->getBoundingRectForNodeTreeWithRoot(*measuring).size.height;
    controller->removeNode(measuring);
    return height;
}

// Clears both lists together so that their indexes stay matched. Without a node controller it
// leaves both as they are.
void ContestsListScreen::removeContestRows()
{
    if (!nodeController)
        return;
    for (const auto& row : contestRows)
        nodeController->removeNode(row);
    contestRows.clear();
    contestRowKeys.clear();
}

// Rows and keys are added here together, which gives a row and its key the same index.
void ContestsListScreen::addContestRow(std::shared_ptr<NodeBase> row, std::string contestKey)
{
    contestRows.push_back(std::move(row));
    contestRowKeys.push_back(std::move(contestKey));
}

// Removes the old rows first, so a rebuild does not double them. offset is the distance from the
// top of the box to the next row's upper edge; it grows only for listed contests, so skipped ones
// leave no gap.
void ContestsListScreen::buildContestRows()
{
    using namespace contests_list_detail;
    removeContestRows();
    if (!scrollBox)
        return;  // the rows need the scroll box as their parent; the missing node was reported
    const float padding = boxPaddingHeight(scrollBox);
    float offset = padding;
    const float rowHeight = getRowHeightWithNodeController(nodeController);
    const float boxHeight = scrollBox->getSpriteSize().height;
    const std::string package = baseResourceInfo->getBaseResourceID();

    for (const KaloContest& contest : getEnteringContestKeys()) {
        if (!isContestOpenForEntry(contest))
            continue;
        const std::string& key = contest.contestKey;
        // Tested before any node of the row is made, so a refused key leaves nothing half-built.
        if (keyBreaksHandlerText(key)) {
            const std::string text = "ContestsListScreen buildContestRows: contest key " + key +
                                     " cannot name its button; the contest is not listed.";
            ZPLogMessage(text);
            ZPAlertMessage(text);
            continue;
        }
        const double secondsLeft = getSecondsUntilJudging(contest);
        const ZPRow topic = getContestTopicRow(contest);

        // Y counts upward from the box's centre to the row's centre. With box height 1000, row
        // height 100 and padding 10, the first row sits at 500 - (50 + 10) = 440 and the second,
        // with offset 120, at 330.
        const float y = boxHeight * 0.5f - (rowHeight * 0.5f + offset);
        const auto background = ZPNodeFactory::createAndLoad<NodeNineSprite>(
            "background", scrollBox,
            json{{"Transformation", {{"Position", {{"Y", y}}}}},
                 {"NineSpriteWidth", "98.5%PSW"},
                 {"NineSpriteHeight", rowHeight},
                 {"NineSprites", nineSprites("BGwhiteBox")},
                 {"LayerField", 10},
                 {"SpriteMapBaseResourceID", package}});
        addContestRow(background, key);

        ZPNodeFactory::createAndLoad<NodeTextLabel>(
            "title", background,
            json{{"Text", columnText(topic, "title")},
                 {"FontSize", "20%PH"},
                 {"Font", "Bold"},
                 {"MaxLength", "70%PSW"},
                 {"TextAlignment", 0},
                 {"Transformation", {{"Position", {{"X", "2.5%PL"}, {"Y", "27%PT"}}}}}});
        ZPNodeFactory::createAndLoad<NodeTextMultiLine>(
            "description", background,
            json{{"Text", columnText(topic, "topicDescription")},
                 {"FontSize", "10.5%PH"},
                 {"MaxLength", "70%PSW"},
                 {"TextAlignment", 0},
                 {"Leading", "19%PH"},
                 {"Transformation", {{"Position", {{"X", "2.5%PL"}, {"Y", "52%PT"}}}}}});
        const auto button = ZPNodeFactory::createAndLoad<NodeButton>(
            "button", background,
            json{{"Text", "ENTER"},
                 {"TextAlignment", 1},
                 {"TouchExpand", 2},
                 {"Transformation", {{"Position", {{"X", "12.8%PR"}, {"Y", "50%PB"}}}}},
                 {"NineSpriteWidth", "19.6%PSW"},
                 {"NineSpriteHeight", "36.8%PSH"},
                 {"LayerField", 15},
                 {"NineSprites", nineSprites("button")},
                 {"TouchHandler", "Delegate('" + std::string(kEnterPrefix) + key + "')"}});
        // An entered contest stays listed with a restyled button. Its handler text is unchanged,
        // and enterContestWithKey tests for the entry again.
        if (getEntryRowForContest(contest).exists) {
            setButtonStyle(button, 2);
            if (button)
                button->setText("ENTERED");
        }
        // updateCountdowns finds this label by the name "time_remaining", so both must change
        // together.
        ZPNodeFactory::createAndLoad<NodeTextLabel>(
            "time_remaining", background,
            json{{"FontSize", "10%PH"},
                 {"Font", "StandardNoShadow"},
                 {"Color", {0, 0, 0, 1}},
                 {"MaxLength", "70%PSW"},
                 {"TextAlignment", 1},
                 {"Transformation", {{"Position", {{"X", "12.8%PR"}, {"Y", "20%PB"}}}}},
                 {"Text", ZPSynchedTimeManager::getCountdownStringForTime(secondsLeft)}});

        offset += rowHeight + padding;
    }
}

// The clock restarts at 0 and drops the excess: at 0.4 s per frame the refresh comes after 1.2 s,
// and one long frame brings one refresh.
void ContestsListScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    countdownClock += seconds;
    if (countdownClock >= 1.0f) {
        updateCountdowns();
        countdownClock = 0.0f;
    }
}

void ContestsListScreen::updateCountdowns()
{
    bool anyClosed = false;
    for (std::size_t i = 0; i < contestRowKeys.size() && i < contestRows.size(); ++i) {
        const KaloContest contest(contestRowKeys[i]);
        const double secondsLeft = getSecondsUntilJudging(contest);
        const auto label = std::dynamic_pointer_cast<NodeTextLabel>(
            contestRows[i]->getFirstDescendantMatching("", "", "", "time_remaining", "", ""));
        if (label)
            label->setText(ZPSynchedTimeManager::getCountdownStringForTime(secondsLeft));
        // Closing is only noted here. Rebuilding inside the loop would replace the two lists it is
        // walking.
        anyClosed = anyClosed || !isContestOpenForEntry(contest);
    }
    if (anyClosed)
        buildContestRows();
}

bool ContestsListScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                            const NodeActivityData& data)
{
    if (activity.rfind("enterContestWithKey", 0) == 0) {
        // The reputation gate sits here and not in enterContestWithKey, so a direct call to that
        // method does not pass through it.
        if (!ZPProductUserManager::sharedManager()->canEnterContests()) {
            ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                "REPUTATION TOO LOW",
                "You cannot enter a contest until your reputation improves. Improve your reputation by sending "
                "fair trades. Reputation is usually lowered for offensive material and bad trade offers",
                {"OK"}, [](int) {});
            return true;
        }
        // "enterContestWithKey--abc" becomes "abc". activity is this method's own copy, so it can
        // be cut in place.
        ZPString::findAndReplaceInString(activity, contests_list_detail::kEnterPrefix, "");
        enterContestWithKey(activity);
        return false;
    }
    if (activity == "closeButtonTapped") {
        ZPScreenManager* manager = ZPScreenManager::sharedManager();
        // With nobody set to come back, the hub is used if a screen of that name is found;
        // otherwise the list stays empty.
        if (screensToShowOnClose.empty())
            if (ZPScreen* hub = manager->getScreenWithName("ContestsMyEntriesScreen"))
                screensToShowOnClose = {hub};
        manager->transitionScreens(ZPTransitionType::SlideRightReplace, screensToShowOnClose, {screen()});
        // Moves the shared background along with the slide. The hub's showContestListScreen sets
        // the counterpart with IN_SSUp and the same factor 0.75.
        manager->transitionProgressBlock = [](float t) {
            BackgroundScreen::screen()->setHorizontalPosition(ZPInterpolate::GetInterpolatedValue(t, IN_SSDown) *
                                                              0.75f);
        };
        return true;
    }
    (void)node;
    (void)data;
    return false;
}

// The checks run in order, and the first failure shows its popup and stops: no free slot, already
// entered, no usable gun. Passing them all hands the key to the start screen's link.
void ContestsListScreen::enterContestWithKey(std::string contestKey)
{
    if (!hasEmptyEarnedCrateSlot()) {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "No Free Results Slots",
            "View your previous contest results to free up slots. If all contests are waiting to be judged, you "
            "must wait to enter more contests.",
            {"OK"}, [](int) {});
        return;
    }
    const KaloContest contest(contestKey);
    if (getEntryRowForContest(contest).exists) {
        ZPFadingTextPopup::showText("You have already entered this contest");
        return;
    }
    // A contest whose row is gone ends in the gun message too. The row test comes first, so the
    // gun rows are not looked up for it.
    if (contest.getContestRow().exists && !getGunLimitRowsForContest(contest, false).empty()) {
        ContestsLinks& links = contestsLinks();
        if (contestsLinkReady(static_cast<bool>(links.showContestStart), "ContestsListScreen",
                              "the contest start screen"))
            links.showContestStart(contestKey);
        return;
    }
    ZPFadingTextPopup::showText("This contest requires a gun you do not own!");
}
