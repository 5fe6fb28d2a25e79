/*
 * Lists the player's weekly and daily tasks together with card collections that are far enough
 * along, highest completion first. Each load rebuilds the list from the task and card managers and
 * then has the viewer reload; the viewer's callbacks read that one list by flat index. Entries are
 * snapshots, so progress made while the popup is open shows after the next rebuild. A tap leads to
 * the season pass, to the collection's details or to a short notice, depending on the entry.
 */
#include "Cards/ChallengesPopupScreen.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Cards/CardGroupAndSetDetailsScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Cards/KaloSeasonPassTasks.h"
#include "Common/KaloConstants.h"
#include "Common/KaloStyleHelper.h"
#include "Product/KaloHub.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPOverlayScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"

namespace challenges_popup_detail {

const char* const kScreenName = "ChallengesPopupScreen";

ChallengeEntry taskEntry(const SeasonTask& task)
{
    ChallengeEntry entry;
    entry.taskKey = task.key;
    entry.iconSprite = task.imageKey;
    entry.label = task.description;
    entry.goal = task.countNeeded;
    entry.progress = task.progress;
    return entry;
}

// withGroup: another listed group of the same set and variant would read the same, so the
// group is named after the set, as the progress screen names it.
std::string collectionLabel(const ChallengeEntry& group, bool withGroup)
{
    // For variant "Gold", set "Jungle" and group "G1" the label is "Collect All Gold Jungle
    // Cards", or "Collect All Gold Jungle (G1) Cards" with the group. If either row is missing,
    // the entry stays listed under a general label.
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const ZPRow variant = store->getPackageForType(KaloTables::KaloCollectableSetVariant, group.variantKey);
    const ZPRow set = store->getPackageForType(KaloTables::KaloCollectableSets, group.setKey);
    if (!variant.exists || !set.exists) {
        const std::string text = "Set or variant row not found";
        ZPLogMessage(text);
        ZPAlertMessage(text);
        return "Collect All Cards";
    }
    const std::string setName = withGroup ? set["name"] + " (" + group.groupKey + ")" : set["name"];
    return "Collect All " + variant["name"] + " " + setName + " Cards";
}

}  // namespace challenges_popup_detail

const std::vector<std::string> ChallengesPopupScreen::kCellNodeNames = {
    "ChallengeItemIcon", "ChallengeItemLabel", "ChallengeItemButton", "ChallengeItemProgressIndicator"};

float ChallengeEntry::completionRatio() const
{
    // Without this a goal of 0 would divide by zero, and 0 of 0 would give NaN, which breaks the
    // ordering the sort relies on.
    if (goal <= 0)
        return 1.0f;
    // Converted before dividing, since integer division would turn 3 of 4 into 0 instead of 0.75.
    // The ratio is not capped: 5 of 4 gives 1.25.
    return static_cast<float>(progress) / static_cast<float>(goal);
}

ChallengesPopupScreen::ChallengesPopupScreen()
{
    screenLayer = 52.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

ChallengesPopupScreen::~ChallengesPopupScreen() = default;

ChallengesPopupScreen* ChallengesPopupScreen::screen()
{
    return sharedScreen<ChallengesPopupScreen>(challenges_popup_detail::kScreenName);
}

bool ChallengesPopupScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                               const NodeActivityData& data)
{
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    // The arguments are moved because this is their last use; the test above must come first.
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

void ChallengesPopupScreen::didLoadAll()
{
    viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed(kViewerNodeName, false, nullptr));
    if (viewer) {
        // The pointer shares the screen's ownership count but points to its delegate base, so no
        // second count is created for the same object.
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
        // The list has to be complete before reloadItems, which shows what the callbacks read from
        // it. A layout without the viewer skips both steps.
        rebuildChallenges();
        viewer->reloadItems(false, false, true);
    }
    ZPScreen::didLoadAll();
}

void ChallengesPopupScreen::unloadAll()
{
    // The viewer belongs to the tree being unloaded; the list stays until the next load.
    viewer.reset();
    ZPScreen::unloadAll();
}

void ChallengesPopupScreen::rebuildChallenges()
{
    using namespace challenges_popup_detail;
    challenges.clear();
    // The order of gathering decides ties in the final sort: weekly tasks, daily tasks, completed
    // collections, then those in progress.
    for (const SeasonTaskList& tasks : {KaloSeasonPassTasks::getWeeklyTasks(false), KaloSeasonPassTasks::getDailyTasks()})
        for (const std::shared_ptr<SeasonTask>& task : tasks)
            if (task)
                challenges.push_back(taskEntry(*task));

    const KaloCollectableCardManager* cards = KaloCollectableCardManager::sharedManager();
    std::vector<ChallengeEntry> collections;
    // Counts the listed groups for each pair of set and variant. Labels depend on the final
    // counts, so they are made in a second loop.
    std::map<std::pair<std::string, std::string>, int> groupsPerVariant;
    // Pointers, because a braced list of the vectors themselves would copy them.
    for (const std::vector<SetRewardProgress>* groups : {&cards->completedSetRewards, &cards->inProgressSetRewards})
        for (const SetRewardProgress& group : *groups) {
            ChallengeEntry entry;
            entry.setKey = group.setKey;
            entry.groupKey = group.groupKey;
            entry.variantKey = group.variantKey;
            entry.isCollection = true;
            entry.iconSprite = "collection";
            entry.goal = group.total;
            entry.progress = group.collected;
            // Skipped before counting, so a group that is not listed does not make a listed one
            // carry its group name.
            if (entry.completionRatio() < kMinimumCollectionRatio)
                continue;
            ++groupsPerVariant[{entry.setKey, entry.variantKey}];
            collections.push_back(std::move(entry));
        }
    for (ChallengeEntry& entry : collections) {
        // Two listed groups of one set and variant give a count of 2, and both labels then name
        // their group, unless the group key is shorter than two characters.
        const bool shared = groupsPerVariant[{entry.setKey, entry.variantKey}] > 1;
        entry.label = collectionLabel(entry, shared && entry.groupKey.size() >= 2);
        challenges.push_back(std::move(entry));
    }

    // Stable, and the ratio is always a number: equal ratios keep the order above, and the
    // comparison is a strict weak ordering.
    std::stable_sort(challenges.begin(), challenges.end(), [](const ChallengeEntry& a, const ChallengeEntry& b) {
        return a.completionRatio() > b.completionRatio();
    });
}

void ChallengesPopupScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                                 NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    cellNodeNames[kCellType] = kCellNodeNames;
    // A single section, so the flat index the viewer passes is also the index into challenges.
    NodeCollectionSection section;
    section.cellType = kCellType;
    section.itemCount = static_cast<int>(challenges.size());
    sections.push_back(section);
}

void ChallengesPopupScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                                 NodeCollectionViewer*)
{
    // The four named nodes follow one at index 0, so a full cell has five: icon 1, label 2, button
    // 3 and progress indicator 4. Changing the order of kCellNodeNames means changing these
    // indices.
    if (flatIndex < 0 || static_cast<std::size_t>(flatIndex) >= challenges.size() ||
        nodes.size() != kCellNodeNames.size() + 1)
        return;
    const ChallengeEntry& entry = challenges[static_cast<std::size_t>(flatIndex)];
    if (nodes[1])
        nodes[1]->setSprite(entry.iconSprite);
    // Each node is tested on its own, so a cell that lacks one still gets the others filled.
    if (const auto bar = std::dynamic_pointer_cast<NodeProgressIndicator>(nodes[4]))
        bar->setProgressPercent(entry.completionRatio());
    if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[2]))
        label->setText(entry.label);
    const auto button = std::dynamic_pointer_cast<NodeButton>(nodes[3]);
    if (!button)
        return;
    // Both branches set style and text, so nothing remains from an earlier filling of the same
    // button. An unfinished entry shows its count, such as "3/10".
    if (!entry.isComplete()) {
        setButtonStyle(button, 4);
        button->setText(std::to_string(entry.progress) + "/" + std::to_string(entry.goal));
    } else {
        setButtonStyle(button, 0);
        button->setText("CLAIM");
    }
}

void ChallengesPopupScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer*)
{
    // The index comes from the viewer and is checked against the current list, which a rebuild may
    // have shortened.
    if (flatIndex < 0 || static_cast<std::size_t>(flatIndex) >= challenges.size())
        return;
    // A copy: both openers may end this screen's load and the list with it.
    const ChallengeEntry entry = challenges[static_cast<std::size_t>(flatIndex)];
    // Completion is tested before the kind of entry, so unfinished tasks and collections alike
    // only show the notice and open nothing.
    if (!entry.isComplete())
        ZPFadingTextPopup::showText(kNotCompletedText);
    else if (entry.isCollection)
        CardGroupAndSetDetailsScreen::showScreenForKeys(entry.setKey, entry.groupKey, entry.variantKey, this);
    else
        KaloHub::openSeasonPass(this);
}
