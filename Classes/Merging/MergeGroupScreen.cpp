/*
 * Shows the merge rows of one group and carries out manual and bulk merges. downloadAndShow sets
 * the group key and layout on the shared screen before showing it; loading then fills the labels,
 * button styles and badges from the store. Taps arrive in handleNodeActivity, which counts again
 * and starts either the picker and confirmation chain or a planned batch. Both ways end in server
 * callbacks that report task progress, remove the spinner and, if the screen is still active, run
 * populateRows and setNotificationCircles again. The bulk way also holds back rewards from before
 * the batch is queued until its last reply.
 */
#include "Merging/MergeGroupScreen.h"

#include <utility>

#include "Product/KaloServerCommand.h"
#include "Common/KaloConstants.h"
#include "Common/KaloStyleHelper.h"
#include "Crates/KaloRewardManager.h"
#include "Cards/KaloRewardSeams.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Merging/BulkMergePlanning.h"
#include "Merging/ConfirmMergeScreen.h"
#include "Merging/KaloMergeRules.h"
#include "Merging/SelectCardsFilterPopup.h"
#include "Merging/SelectCardsScreen.h"
#include "Networking/ZPServerCommandBatch.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPProductCommandQueueBase.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeButton.h"

using nlohmann::json;

namespace merge_group_detail {

const char* const kScreenName = "MergeGroupScreen";
constexpr float kOutOfView = 10000.0f;
// The command queue gives a single queued command this batch value as well.
constexpr int kBatchValue = 3;
const char* const kNotEnoughDuplicates =
    "You do not have enough duplicate cards to bulk merge. Bulk merging will not try to use your non-duplicate "
    "cards or locked cards. You may still be able to merge manually";

void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// Searches from the start again after each erase, so an occurrence formed by joining the remains
// goes too: "MerMerge_ge_" without "Merge_" ends empty. The part must not be empty, as find would
// match it forever.
std::string removeAll(std::string text, const std::string& part)
{
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part))
        text.erase(at, part.size());
    return text;
}

void showOkPopup(const std::string& title, const std::string& message)
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(title, message, {"OK"}, [](int) {});
}

// Covers the node and its whole subtree. Null children are skipped, but the node passed in must
// exist.
void stopClipping(const std::shared_ptr<NodeBase>& node)
{
    node->setStopOutOfBoundsRendering(false);
    for (const std::shared_ptr<NodeBase>& child : node->getChildren())
        if (child)
            stopClipping(child);
}

// Each eligible card's value of the entry's Match expression, for planning a ForceFullMatch
// entry per value. The expression was checked by the merge rules (a known Table.column).
std::unordered_map<std::string, std::string> matchValuesFor(const json& entry,
                                                            const std::unordered_map<std::string, int32_t>& cards)
{
    std::unordered_map<std::string, std::string> values;
    // An empty card list has to stop here, or the query would end in "IN ()". An entry without a
    // text Match, or one the merge rules object to, gives an empty map as well.
    if (cards.empty() || !entry.is_object() || !entry.contains("Match") || !entry["Match"].is_string() ||
        !getMergeEntryProblem(entry).empty())
        return values;
    const std::string column = getMatchColumn(entry["Match"].get<std::string>());
    // A column name cannot be bound as a parameter, so it becomes part of the text. The inner join
    // drops cards without an owned row; the left join keeps cards that have no matching gun, with
    // null in the gun columns.
    std::string sql = "SELECT KaloCollectableCards.key AS matchCardKey, " + column +
                      " AS matchValue FROM KaloOwnedCollectableCards JOIN KaloCollectableCards ON "
                      "KaloOwnedCollectableCards.card = KaloCollectableCards.key LEFT JOIN KaloGun ON "
                      "KaloCollectableCards.itemKey = KaloGun.\"key\" WHERE KaloCollectableCards.key IN (";
    std::vector<std::string> keys;
    for (const auto& card : cards) {
        // keys is still empty at the first card, so three cards give "?, ?, ?". Each mark gains
        // its key in the same pass, which keeps marks and bound values equal in number and order.
        sql += keys.empty() ? "?" : ", ?";
        keys.push_back(card.first);
    }
    sql += ");";
    for (const ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWithRawSQL(
             KaloTables::KaloCollectableCards, sql, keys))
        values[row["matchCardKey"]] = row["matchValue"];
    return values;
}

}  // namespace merge_group_detail

MergeGroupScreen::MergeGroupScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    // The list screen's layout serves as the first value; downloadAndShow puts the group's own in
    // its place before it shows the screen.
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+MergeCardScreen");
    screenLayer = 10.1f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

MergeGroupScreen::~MergeGroupScreen() = default;

MergeGroupScreen* MergeGroupScreen::screen()
{
    return sharedScreen<MergeGroupScreen>(merge_group_detail::kScreenName);
}

void MergeGroupScreen::setLayout(const std::string& resourceID)
{
    // The screen owns this object through a raw pointer, so the old one is freed before the new
    // one is stored.
    delete baseResourceInfo;
    baseResourceInfo = new ZPBaseResourceInfo(resourceID);
}

void MergeGroupScreen::downloadAndShow(const std::string& groupKey, bool showNow)
{
    const std::string resourceID = KaloTables::KaloMergeGroup + "+" + groupKey;
    // Showing at once does not replace the installation: it still runs below, and its success lays
    // the screen down with the same group.
    if (showNow) {
        MergeGroupScreen* shared = screen();
        shared->groupKey = groupKey;
        shared->setLayout(resourceID);
        shared->show();
    }
    // The height of the hardware relative to the 1500 units of the camera: 3000 gives 2.0.
    const float density = ZPOpenGLManager::sharedManager()->GetHardwareHeight() / 1500.0f;
    ZPPackageDependencyInstaller::verifyOrInstallDependencyTreeForBaseResourceID(
        resourceID, density, true, true,
        [groupKey, resourceID](const json&) {
            // Key and layout are set anew because the shared screen may have been given another
            // group while the installation ran. The installation that finishes last decides what
            // is shown.
            MergeGroupScreen* shared = screen();
            shared->setLayout(resourceID);
            shared->groupKey = groupKey;
            shared->showWithTransition(ZPTransitionType::LayDown);
        },
        [](const json&, const std::string& message) { ZPShowMessage(message, "ERROR"); });
}

void MergeGroupScreen::didLoadAll()
{
    // groupKey must be set before the load, since both calls look up the group's row by it.
    populateRows();
    setNotificationCircles();
    ZPScreen::didLoadAll();
}

bool MergeGroupScreen::readMergeKeys(std::vector<std::string>& keys, bool& rowFound) const
{
    keys.clear();
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloMergeGroup, groupKey);
    // Lets callers tell the two failures apart: a missing row is passed over in silence, an
    // unreadable list is reported.
    rowFound = row.exists;
    if (!row.exists)
        return false;
    const json merges = ZPJSON::parseOutside(row["merges"]);
    if (!merges.is_array())
        return false;
    for (const json& key : merges) {
        // Keys read before the bad entry stay in the output, so the list may be used only when the
        // result is true. An empty array is valid and gives true with no keys.
        if (!key.is_string())
            return false;
        keys.push_back(key.get<std::string>());
    }
    return true;
}

void MergeGroupScreen::populateRows()
{
    using namespace merge_group_detail;
    std::vector<std::string> keys;
    bool rowFound = false;
    if (!readMergeKeys(keys, rowFound)) {
        if (rowFound)
            report("Failed to parse JSON for rows to populate");
        return;
    }
    for (const std::string& mergeKey : keys) {
        const json source = getMergeSource(mergeKey);
        // getMergeSource answers with a plain string when it has a problem to tell. Such a row is
        // reported and left untouched while the others are still filled.
        if (source.is_string()) {
            report(source.get<std::string>());
            continue;
        }
        if (source.is_array())
            for (size_t i = 0; i < source.size(); ++i) {
                // The label counts copies, not different cards: three of one card and two of
                // another against a need of four read "5/4". The entry's position is part of the
                // node name, so it must match the numbering in the layout.
                const int quantity = getMergeQuantity(source[i]);
                int held = 0;
                for (const auto& card : getEligibleCards(source[i], false, false))
                    held += card.second;
                setTextNode("QuantityLabel_" + mergeKey + "_" + std::to_string(i),
                            std::to_string(held) + "/" + std::to_string(quantity), true);
            }
        // The bulk count uses the same true, true flags as the badge and the bulk plan, the manual
        // count the false, false flags of the picker. Changing one place alone would make a button
        // disagree with what its tap does.
        const int bulk = countMergesForRow(mergeKey, true, true);
        const int manual = countMergesForRow(mergeKey, false, false);
        // Both buttons stay tappable: the activity says why a merge cannot be made.
        if (auto button = typedNodeNamed<NodeButton>("MergeButton_" + mergeKey, "MergeGroupScreen populateRows", true))
            setButtonStyle(button, manual < 1 ? 4 : 0);
        if (auto bulkButton =
                typedNodeNamed<NodeButton>("MergeBulkButton_" + mergeKey, "MergeGroupScreen populateRows", false))
            setButtonStyle(bulkButton, bulk < bulkMergeCount ? 4 : 0);
    }
}

void MergeGroupScreen::setNotificationCircles()
{
    using namespace merge_group_detail;
    std::vector<std::string> keys;
    bool rowFound = false;
    if (!readMergeKeys(keys, rowFound)) {
        if (rowFound)
            report("Bas YAML for row " + groupKey);
        return;
    }
    for (const std::string& mergeKey : keys) {
        std::shared_ptr<NodeBase> badge = nodeNamed("MergeBadge_" + mergeKey, false, nullptr);
        std::shared_ptr<NodeBase> text = nodeNamed("MergeBadgeText_" + mergeKey, false, nullptr);
        // Both nodes are optional in a layout; a row lacking either gets no badge.
        if (!badge || !text)
            continue;
        const int merges = countMergesForRow(mergeKey, true, true);
        // The badge appears from one possible merge on, although the bulk button needs ten. Its
        // position is written in both cases, so a refresh after a merge can hide a badge shown
        // before.
        if (merges != 0) {
            badge->getTransformation().offset.x = 0.0f;
            // Lets the badge and its children draw past their bounds instead of being cut off
            // there.
            stopClipping(badge);
            setTextNode("MergeBadgeText_" + mergeKey, std::to_string(merges), false);
        } else {
            badge->getTransformation().offset.x = kOutOfView;
        }
    }
}

bool MergeGroupScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                          const NodeActivityData& data)
{
    using namespace merge_group_detail;
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    // rfind with position 0 tests for a prefix. "MergeBulk_" does not start with "Merge_", so the
    // two branches cannot take each other's activities.
    if (activity.rfind("Merge_", 0) == 0) {
        const std::string mergeKey = removeAll(activity, "Merge_");
        // Counted at the tap, not taken from the button's style, because the player's cards may
        // have changed since the rows were filled.
        if (countMergesForRow(mergeKey, false, false) < 1)
            showOkPopup("NOT ENOUGH CARD", "You do not have enough source cards of this type to merge.");
        else
            promptForCardsForMerge(mergeKey);
        return true;
    }
    if (activity.rfind("MergeBulk_", 0) == 0) {
        const std::string mergeKey = removeAll(activity, "MergeBulk_");
        // The same threshold that sets the button's style, so a tap on a bulk button in style 4
        // normally ends in this explanation.
        if (countMergesForRow(mergeKey, true, true) < bulkMergeCount)
            showOkPopup("NOT ENOUGH DUPLICATES", kNotEnoughDuplicates);
        else
            bulkMergeForRow(mergeKey, bulkMergeCount);
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

// ---- manual merge ----

void MergeGroupScreen::promptForCardsForMerge(const std::string& mergeKey)
{
    const json source = getMergeSource(mergeKey);
    if (source.is_string()) {
        ZPShowMessage(source.get<std::string>(), "ERROR");
        return;
    }
    std::vector<GroupOwnedCardCount> pools = getEligibleCardsPerEntry(source, false, false);
    if (pools.empty())
        ZPShowMessage("Unable to find cards for merge", "ERROR");
    std::vector<std::string> matches = getForcedMatchKeys(source);
    // The source alone is not enough: the merge row also supplies the prompt shown in the picker.
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloMerge, mergeKey);
    if (!row.exists) {
        ZPShowMessage("Failed to find source row for key", "ERROR");
        return;
    }
    // The filter popup is shared with other card screens, so a filter chosen earlier is reset
    // before the picker opens.
    SelectCardsFilterPopup::screen()->resetFilter(CardFilterMode::Collection);

    SelectCardsRequest request;
    // One pool of cards for each entry of the merge, with the forced match keys beside it. Both
    // lists are moved out and must not be used after this.
    request.groupOwnedCardCount = std::move(pools);
    request.groupMatch = std::move(matches);
    request.showCheckmark = true;
    request.sortType = CardCollectionScreenSortType::OwnedCount;
    request.instructionText = row["prompt"];
    request.cancelText = "";
    request.backText = "BACK";
    request.nextText = "MERGE";
    request.minCards = 0;
    request.maxCards = 0;
    request.showNow = true;
    request.skipRewardLockCheck = true;
    // Runs long after this method has returned, so the merge key is captured by value. The plain
    // this pointer relies on the screen being kept for the process.
    request.onFinished = [this, mergeKey](CardCollectionScreenButton button, std::vector<std::string> selected) {
        if (button != CardCollectionScreenButton::Next) {
            SelectCardsScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
            return;
        }
        // The selection is copied into the callback because the confirmation is answered later.
        ConfirmMergeScreen::showForCards(selected, [this, mergeKey, selected](bool confirmed) {
            if (!confirmed) {
                // Takes away just the confirmation; the picker is not closed here, so the player
                // can return to the selection.
                ConfirmMergeScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
                return;
            }
            // Both screens leave in a single transition, before the spinner goes up and the
            // command is sent.
            ZPScreenManager::sharedManager()->transitionScreens(
                ZPTransitionType::PickUp, {}, {ConfirmMergeScreen::screen(), SelectCardsScreen::screen()});
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            KaloServerCommand::mergeCards(
                mergeKey, selected,
                [this, selected](const json&) {
                    // Task progress is reported for the cards sent, and only once the server has
                    // accepted the merge.
                    KaloRewardSeams::progressMergeTasks(selected);
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    // The player may have left while the command was under way. The rows then need
                    // no refresh, since the next load counts them again.
                    if (isScreenActive()) {
                        populateRows();
                        setNotificationCircles();
                    }
                },
                [](const json&, const std::string& message) {
                    // Each of the two replies has to remove the spinner itself; without this a
                    // refused merge would leave it up.
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    ZPShowMessage(message, "Error");
                });
        });
    };
    SelectCardsScreen::showScreenForSelection(request);
}

// ---- bulk merge ----

std::vector<std::vector<std::string>> MergeGroupScreen::getBulkMergeCardsForRow(const std::string& mergeKey,
                                                                                int merges)
{
    const json source = getMergeSource(mergeKey);
    if (source.is_string()) {
        ZPShowMessage(source.get<std::string>(), "ERROR");
        return {};
    }
    // Planned from the same restricted pools as the bulk count, which leave out locked cards and
    // final copies.
    const std::vector<GroupOwnedCardCount> pools = getEligibleCardsPerEntry(source, true, true);
    const std::vector<std::string> forced = getForcedMatchKeys(source);
    std::vector<BulkMergeEntry> entries;
    for (size_t i = 0; i < pools.size(); ++i) {
        BulkMergeEntry entry;
        entry.quantity = pools[i].quantity;
        entry.cardCounts.insert(pools[i].cardCounts.begin(), pools[i].cardCounts.end());
        // A non-empty forced key marks an entry whose cards must share one match value. The
        // planner then needs the value of each card; the other entries go without the extra query.
        if (i < forced.size() && !forced[i].empty() && source.is_array() && i < source.size()) {
            entry.forceFullMatch = true;
            entry.matchValues = merge_group_detail::matchValuesFor(source[i], pools[i].cardCounts);
        }
        entries.push_back(std::move(entry));
    }
    // A request for no merges returns quietly, ahead of the planner, so the popup about missing
    // duplicates does not appear for it.
    if (merges < 1)
        return {};
    // The plan holds one list of card keys for each merge. An empty plan is explained to the
    // player here, so the caller need not do it.
    std::vector<std::vector<std::string>> plan = planBulkMerges(entries, merges);
    if (plan.empty())
        merge_group_detail::showOkPopup("NOT ENOUGH DUPLICATES", merge_group_detail::kNotEnoughDuplicates);
    return plan;
}

void MergeGroupScreen::bulkMergeForRow(const std::string& mergeKey, int merges)
{
    std::vector<std::vector<std::string>> plan = getBulkMergeCardsForRow(mergeKey, merges);
    if (plan.empty())
        return;
    // Ten merges of five cards give "50". This takes the first merge as the measure for all, and
    // front() is valid because an empty plan has returned above.
    const std::string total = std::to_string(plan.size() * plan.front().size());
    // The first argument contains the merge key, which keeps the prompts of different merge rows
    // apart. Plan and key are captured by value, as the answer comes after this method has ended.
    ZPDoNotAskAgainPopupScreen::showPopup(
        mergeKey + "MergePrompt", "MERGE " + total + " CARDS?",
        "Are you sure you want to merge " + total +
            " cards? This merge will use whichever cards have the highest quantity and will avoid using your final "
            "copy of any card.",
        "CANCEL", "MERGE", [this, plan, mergeKey](bool proceed) {
            if (!proceed)
                return;
            std::vector<std::shared_ptr<ZPServerCommandObject>> commands;
            for (size_t m = 0; m < plan.size(); ++m) {
                const std::vector<std::string> cards = plan[m];
                // With ten merges this is true at m = 9, whose callbacks also do the closing work
                // for the batch.
                const bool last = m + 1 == plan.size();
                KaloServerCommand::SuccessCallback onSuccess;
                KaloServerCommand::FailureCallback onFailure;
                if (!last) {
                    onSuccess = [cards](const json&) { KaloRewardSeams::progressMergeTasks(cards); };
                    // A failed merge before the last shows its message and leaves spinner and
                    // reward block alone, because later commands of the batch are still to be
                    // answered.
                    onFailure = [](const json&, const std::string& message) { ZPShowMessage(message, "ERROR"); };
                } else {
                    // Only the last reply releases the spinner and the reward block, so the
                    // batch's rewards show once, folded into one.
                    onSuccess = [this, cards](const json&) {
                        KaloRewardSeams::progressMergeTasks(cards);
                        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                        KaloRewardManager* rewards = KaloRewardManager::sharedManager();
                        // The queued rewards must be folded together before the block is lifted;
                        // the other way round they could be shown one by one.
                        rewards->mergeQueuedRewards();
                        if (isScreenActive()) {
                            populateRows();
                            setNotificationCircles();
                        }
                        rewards->decrementBlockRewardHandling("BulkMergeEnd");
                    };
                    // Failure of the last merge does the same release as success, since earlier
                    // merges may have earned rewards that would otherwise stay held back.
                    onFailure = [](const json&, const std::string& message) {
                        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                        KaloRewardManager* rewards = KaloRewardManager::sharedManager();
                        rewards->mergeQueuedRewards();
                        rewards->decrementBlockRewardHandling("BulkMergeEnd");
                        ZPShowMessage(message, "ERROR");
                    };
                }
                if (auto command = KaloServerCommand::createMergeCardsCommand(mergeKey, cards, onSuccess, onFailure))
                    commands.push_back(std::move(command));
            }
            // Leaves before the spinner and the block are set: with no command there would be no
            // reply to undo them.
            if (commands.empty())
                return;
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            // Raised once for the batch and lowered once by the last command's callback. It comes
            // before the queueing so that no reply can find the block missing.
            KaloRewardManager::sharedManager()->incrementBlockRewardHandling("BulkMergeStart");
            // The commands keep the order of the plan, so the one that releases the spinner and
            // the rewards stands at the end.
            ZPProductCommandQueueBase::sharedManager()->addCommandBatch(
                std::make_shared<ZPServerCommandBatch>(std::move(commands), merge_group_detail::kBatchValue));
        });
}
