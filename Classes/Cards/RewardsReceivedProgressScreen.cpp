/*
 * Animates how far each card group's collection has advanced through newly received cards, then
 * closes and tries to show an offer. showScreenWithProgressChanges stores the changes, didLoadAll
 * fixes the row order and the timing, and the collection viewer asks back for its cells, whose
 * widgets are remembered by row. advanceByTime moves those widgets from the old count to the new
 * one and sets finished at the end. Until then closeIfFinished ignores taps; afterwards it hides
 * the screen and offers help with nearly complete groups.
 */
#include "Cards/RewardsReceivedProgressScreen.h"

#include <algorithm>
#include <charconv>

#include "Common/KaloConstants.h"
#include "Cards/KaloRewardSeams.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"

namespace rewards_progress_detail {

const char* const kScreenName = "RewardsReceivedProgressScreen";

struct RowKey {
    std::string variantKey;
    std::string groupKey;
};

// "<variant>+<group>"; anything but exactly two parts leaves the group empty.
RowKey splitRowKey(const std::string& key)
{
    // "gold+A" gives variant "gold" and group "A". "gold" alone and "gold+A+B" both give variant
    // "gold" with an empty group.
    const std::vector<std::string> parts = ZPString::splitString(key, '+');
    RowKey split;
    if (!parts.empty())
        split.variantKey = parts[0];
    if (parts.size() == 2)
        split.groupKey = parts[1];
    return split;
}

ZPRow variantRow(const std::string& variantKey)
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloCollectableSetVariant,
                                                                      variantKey);
}

// A whole decimal number, sign allowed; anything else is no number at all.
bool decimalInt(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    // Parsing has to reach the end of the text: "12x" stops at the x and is refused. The value may
    // already hold 12 by then, so callers must look at the result before using it.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && !text.empty();
}

std::string percentText(float fraction)
{
    // The fraction is scaled to a percentage here, so callers pass 0.125 for 12.5 percent.
    return ZPString::doubleToStringWithDecimalCount(static_cast<double>(fraction) * 100.0, 2) + "%";
}

}  // namespace rewards_progress_detail

// The order matters: populateProgressCell finds these nodes by position, starting at index 1.
const std::vector<std::string> RewardsReceivedProgressScreen::kCellNodeNames = {
    "SetLabel", "VariantLabel", "SetProgress", "ProgressCount", "ProgressPercent"};

RewardsReceivedProgressScreen::RewardsReceivedProgressScreen()
{
    screenLayer = 56.0f;
    coversScreensBelow = true;
    passesTouchesThrough = false;
    unloadOnStop = true;
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

RewardsReceivedProgressScreen::~RewardsReceivedProgressScreen() = default;

RewardsReceivedProgressScreen* RewardsReceivedProgressScreen::screen()
{
    return sharedScreen<RewardsReceivedProgressScreen>(rewards_progress_detail::kScreenName);
}

void RewardsReceivedProgressScreen::showScreenWithProgressChanges(const ProgressChanges& progressChanges)
{
    RewardsReceivedProgressScreen* shared = screen();
    // Stored before the transition starts, because didLoadAll builds the rows from it. A later
    // call replaces the changes of an earlier one.
    shared->changes = progressChanges;
    shared->showWithTransition(ZPTransitionType::LayDown);
}

bool RewardsReceivedProgressScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                                       const NodeActivityData& data)
{
    if (activity == kCloseActivity) {
        // Handled also while the rows still run: the tap is spent, not passed on.
        closeIfFinished();
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

void RewardsReceivedProgressScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed(kViewerNodeName, true, nullptr));
    // This list ties a row number to its key for the whole showing; cells and animation both look
    // their change up through it.
    rowKeys.clear();
    for (const auto& [key, change] : changes)
        rowKeys.push_back(key);
    // The keys are in place before the viewer gets its delegate, since a cell without a key is
    // left unfilled. The pointer handed over shares ownership of this screen but points at its
    // delegate base.
    if (viewer)
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
    // The same screen object serves every showing, so the clock and the finished mark start over
    // here.
    elapsed = 0.0f;
    // Row i starts at kStartDelay + i * kRowStagger and runs for kBarDuration. Counting the
    // stagger once per row puts the end one stagger after the last bar is full.
    endTime = kStartDelay + kRowStagger * static_cast<float>(rowKeys.size()) + kBarDuration;
    finished = false;
}

void RewardsReceivedProgressScreen::unloadAll()
{
    changes.clear();
    rowKeys.clear();
    // These maps point to widgets of the cells, so they are emptied together with the rows;
    // animateRow then finds nothing to move.
    countLabels.clear();
    percentLabels.clear();
    bars.clear();
    // The viewer belongs to the tree being unloaded.
    viewer.reset();
    ZPScreen::unloadAll();
}

void RewardsReceivedProgressScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    if (finished)
        return;
    elapsed += seconds;
    for (std::size_t i = 0; i < rowKeys.size(); ++i) {
        // Negative before the row's turn and above 1 after it. The clamp turns that into a bar
        // resting at the old count first and at the new count afterwards.
        const float t = (elapsed - kStartDelay - kRowStagger * static_cast<float>(i)) / kBarDuration;
        animateRow(static_cast<int>(i), std::clamp(t, 0.0f, 1.0f));
    }
    // Checked after the rows have moved, so the step that passes the end has already drawn each
    // row at its full fraction.
    if (elapsed > endTime)
        finished = true;
}

void RewardsReceivedProgressScreen::itemWasTapped(int, int, int, NodeCollectionViewer*)
{
    closeIfFinished();
}

void RewardsReceivedProgressScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                                         NodeNameLists& cellNodeNames, NodeNameLists&,
                                                         NodeCollectionViewer*)
{
    NodeCollectionSection section;
    // Without changes the section is still added, but with its default fields and no cell type of
    // this screen.
    if (!changes.empty()) {
        section.cellType = kCellType;
        section.itemCount = static_cast<int>(changes.size());
    }
    sections.push_back(section);
    cellNodeNames[kCellType] = kCellNodeNames;
}

void RewardsReceivedProgressScreen::populateCellWithItem(int, int, int indexInSection, std::string cellType,
                                                         NodeVector& nodes, NodeCollectionViewer*)
{
    if (cellType == kCellType)
        populateProgressCell(indexInSection, nodes);
}

void RewardsReceivedProgressScreen::populateProgressCell(int rowIndex, const NodeVector& nodes)
{
    using namespace rewards_progress_detail;
    // The viewer hands over one node more than the names asked for, six for the five names, and
    // index 0 is not used here. Another size means the positions below would not fit, so the cell
    // is left alone.
    if (changes.empty() || nodes.size() != kCellNodeNames.size() + 1 || rowIndex < 0 ||
        static_cast<std::size_t>(rowIndex) >= rowKeys.size())
        return;
    const std::string& key = rowKeys[static_cast<std::size_t>(rowIndex)];
    const RowKey split = splitRowKey(key);
    const ZPRow variant = variantRow(split.variantKey);
    const ZPRow set = KaloCollectableCardManager::getSetForVariantKey(split.variantKey);
    const auto change = changes.find(key);
    // A change whose variant or set row is missing keeps an unfilled cell. It is not entered in
    // the widget maps either, so animateRow passes over it.
    if (change == changes.end() || !variant.exists || !set.exists)
        return;

    std::string setText = set["name"];
    // A one-letter group key is no name worth showing.
    if (split.groupKey.size() >= 2)
        setText += " (" + split.groupKey + ")";
    if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[1]))
        label->setText(setText);
    if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[2]))
        label->setText(variant["name"]);

    const auto bar = std::dynamic_pointer_cast<NodeProgressIndicator>(nodes[3]);
    const auto count = std::dynamic_pointer_cast<NodeTextLabel>(nodes[4]);
    const auto percent = std::dynamic_pointer_cast<NodeTextLabel>(nodes[5]);
    // Entered even when a cast gave null; animateRow tests for that. A row populated again
    // replaces its former widgets.
    bars[rowIndex] = bar;
    countLabels[rowIndex] = count;
    percentLabels[rowIndex] = percent;
    // Until the next step: the bar and percentage at the new count, the count at the old one.
    const CollectionProgressUpgrade& upgrade = change->second;
    // The cast to float comes before the division, as two integers would give 0 for any incomplete
    // group.
    const float ownedFraction = static_cast<float>(upgrade.newCount) / static_cast<float>(upgrade.total);
    if (bar)
        bar->setProgressPercent(ownedFraction);
    if (count)
        count->setText(std::to_string(upgrade.previousCount) + "/" + std::to_string(upgrade.total));
    if (percent)
        percent->setText(percentText(ownedFraction));
}

void RewardsReceivedProgressScreen::animateRow(int rowIndex, float fraction)
{
    using namespace rewards_progress_detail;
    const auto bar = bars.find(rowIndex);
    const auto count = countLabels.find(rowIndex);
    const auto percent = percentLabels.find(rowIndex);
    // A row without a populated cell, or lacking one of its three widgets, is skipped as a whole,
    // so bar, count and percentage never disagree.
    if (bar == bars.end() || !bar->second || count == countLabels.end() || !count->second ||
        percent == percentLabels.end() || !percent->second)
        return;
    const auto change = changes.find(rowKeys[static_cast<std::size_t>(rowIndex)]);
    if (change == changes.end())
        return;
    const CollectionProgressUpgrade& upgrade = change->second;
    // From 4 to 7 of 10 cards at fraction 0.5, x is 5.5: the bar stands at 0.55 and the percentage
    // at 55, while the count drops the half and reads "5/10". At fraction 1 x is 7.
    const float x = static_cast<float>(upgrade.previousCount) +
                    static_cast<float>(upgrade.newCount - upgrade.previousCount) * fraction;
    const float total = static_cast<float>(upgrade.total);
    bar->second->setProgressPercent(x / total);
    count->second->setText(std::to_string(static_cast<int>(x)) + "/" + std::to_string(upgrade.total));
    percent->second->setText(percentText(x / total));
}

void RewardsReceivedProgressScreen::closeIfFinished()
{
    using namespace rewards_progress_detail;
    if (!finished)
        return;
    // The offers read the groups after the hide has started; the unload on stop empties them.
    const ProgressChanges groups = changes;
    screen()->hideWithTransition(ZPTransitionType::PickUp);
    // Each group is tried in turn until one offer is shown. A group that fails a check below is
    // passed over and does not end the search.
    for (const auto& [key, upgrade] : groups) {
        const RowKey split = splitRowKey(key);
        const ZPRow variant = variantRow(split.variantKey);
        if (!variant.exists) {
            report("Bad Variant Found!");
            continue;
        }
        // A value that is not a whole number offers nothing, as a negative one does.
        int rarityForOffer = -1;
        // The number only decides whether the variant may be offered; it is not passed on to the
        // offer.
        if (!decimalInt(variant["rarityForOffer"], rarityForOffer) || rarityForOffer < 0)
            continue;
        // With 8 of 10 cards owned, 2 are missing and an offer is tried. A complete group gives 0
        // and is skipped, as is one lacking 3 or more.
        const int missing = upgrade.total - upgrade.newCount;
        if (missing != 1 && missing != 2)
            continue;
        // One offer is enough: when it was shown, neither the remaining groups nor the general
        // trigger below are tried.
        if (KaloRewardSeams::triggerFinisherOffer(missing, variant["setKey"], split.groupKey, split.variantKey))
            return;
    }
    // Reached when no group led to an offer, also when there were no groups at all. The result is
    // not needed, as nothing follows.
    KaloRewardSeams::triggerOffer("NewCardsFound");
}
