/*
 * Browses the collectable cards level by level, from sets to groups to variants to single cards,
 * with a breadcrumb trail for stepping back and a panel for claiming a variant's reward. A tap or
 * a crumb changes the selected keys and restarts the viewer's transition; when the viewer then
 * asks for its list, getCollectionDetails copies them into the listed keys and queries the rows
 * that cells and taps use. The listed keys therefore tell which level listRows belongs to.
 * Reaching a variant's cards fills the reward panel from those rows, and a claim is sent from the
 * selected keys.
 */
#include "Cards/CardGroupAndSetDetailsScreen.h"

#include <algorithm>
#include <charconv>

#include "Product/KaloServerCommand.h"
#include "Actions/ZPActionController.h"
#include "Cards/CollectableCardScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "Common/KaloStyleHelper.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace set_details_detail {

const char* const kScreenName = "CardGroupAndSetDetailsScreen";
const char* const kViewerName = "CollectionViewer";
// The cell types tie three places together: the section's cellType, the node names registered for
// it in getCollectionDetails, and the indexes read in populateCellWithItem.
const char* const kSetCell = "Set";
const char* const kCardCell = "CollectionSmall";

// Every key is bound: server keys may hold an apostrophe, which as quoted text broke the
// statement and emptied the list.
const char* const kAllSetsQuery =
    "SELECT KaloCollectableSets.name AS name, KaloCollectableSets.imageCardKey AS imageCardKey, "
    "KaloCollectableCards.setKey AS setKey, COUNT(*) as total, "
    "coalesce(SUM(KaloOwnedCollectableCards.count > 0), 0) as owned FROM KaloCollectableCards "
    "LEFT JOIN KaloOwnedCollectableCards ON KaloOwnedCollectableCards.card = KaloCollectableCards.key "
    "LEFT JOIN KaloCollectableSets ON KaloCollectableCards.setKey = KaloCollectableSets.'key' "
    "WHERE KaloCollectableCards.isActive = TRUE GROUP BY KaloCollectableCards.setKey "
    "ORDER BY KaloCollectableSets.name COLLATE NOCASE ASC;";

// The variant's image map is read only when it is JSON: json_extract fails the whole
// statement on any other text.
const char* const kGroupsQuery =
    "SELECT groupedCards.groupKey AS groupKey, KaloCollectableSets.name AS name, COALESCE( CASE WHEN "
    "json_valid(groupedCards.maxRarityVariantJson) THEN json_extract(groupedCards.maxRarityVariantJson, '$.' || "
    "groupedCards.groupKey) END, groupedCards.defaultKey ) AS imageCardKey, groupedCards.setKey AS setKey, "
    "groupedCards.total AS total, groupedCards.owned AS owned FROM ( SELECT KaloCollectableCards.groupKey AS "
    "groupKey, KaloCollectableCards.key AS defaultKey, KaloCollectableCards.setKey AS setKey, COUNT(*) AS total, "
    "COALESCE(SUM(KaloOwnedCollectableCards.count > 0), 0) AS owned, "
    "FIRST_VALUE(KaloCollectableSetVariant.imageCardKeys) OVER ( PARTITION BY KaloCollectableCards.groupKey "
    "ORDER BY KaloCollectableSetVariant.rarity DESC ) AS maxRarityVariantJson FROM KaloCollectableCards "
    "LEFT JOIN KaloOwnedCollectableCards ON KaloOwnedCollectableCards.card = KaloCollectableCards.key "
    "LEFT JOIN KaloCollectableSetVariant ON KaloCollectableSetVariant.'key' = KaloCollectableCards.variantKey "
    "AND KaloCollectableSetVariant.isAward = FALSE WHERE KaloCollectableCards.isActive = TRUE AND "
    "KaloCollectableCards.setKey = ? GROUP BY KaloCollectableCards.groupKey ) AS groupedCards "
    "LEFT JOIN KaloCollectableSets ON groupedCards.setKey = KaloCollectableSets.'key' "
    "ORDER BY groupedCards.groupKey COLLATE NOCASE ASC;";

// Takes the set key and then the group key. The comparison count > 0 yields 1 or 0, so SUM counts
// cards owned, not copies: counts of 3, 0 and no row give owned 1 of total 3. COALESCE covers a
// variant where no card has an owned row, as SUM over nulls alone is null. Sorting by isAward
// first puts the awards after the ordinary variants.
const char* const kVariantsQuery =
    "SELECT KaloCollectableSetVariant.rarity AS rarity, KaloCollectableSetVariant.isAward AS isAward, "
    "KaloCollectableCards.variantKey AS variantKey, KaloCollectableSetVariant.imageCardKey AS imageCardKey, "
    "KaloCollectableSetVariant.imageCardKeys AS imageCardKeys, KaloCollectableCards.setKey AS setKey, "
    "KaloCollectableSetVariant.name AS name, COUNT(*) AS total, "
    "COALESCE( SUM( KaloOwnedCollectableCards.count > 0 ), 0 ) AS owned FROM KaloCollectableCards "
    "LEFT JOIN KaloOwnedCollectableCards ON KaloOwnedCollectableCards.card = KaloCollectableCards.key "
    "LEFT JOIN KaloCollectableSetVariant ON KaloCollectableCards.variantKey = KaloCollectableSetVariant.'key' "
    "WHERE KaloCollectableCards.isActive = TRUE AND KaloCollectableCards.setKey = ? AND "
    "KaloCollectableCards.groupKey = ? GROUP BY KaloCollectableCards.variantKey "
    "ORDER BY KaloCollectableSetVariant.isAward, KaloCollectableSetVariant.rarity COLLATE NOCASE ASC;";

// Takes the set, group and variant keys in that order. Unlike in the other list queries, owned is
// the number of copies of one card here. A card without an owned row reads 0, which
// populateCellWithItem relies on when it compares the text with "0".
const char* const kCardsQuery =
    "SELECT KaloCollectableCards.key AS key, KaloCollectableCards.name AS name, "
    "COALESCE( KaloOwnedCollectableCards.count , 0 ) AS owned FROM KaloCollectableCards "
    "LEFT JOIN KaloOwnedCollectableCards ON KaloOwnedCollectableCards.card = KaloCollectableCards.key "
    "WHERE KaloCollectableCards.isActive = TRUE AND KaloCollectableCards.setKey = ? AND "
    "KaloCollectableCards.groupKey = ? AND KaloCollectableCards.variantKey = ? "
    "ORDER BY KaloCollectableCards.name COLLATE NOCASE ASC;";

// The keys fill the statement's ? marks by position, so their order must follow the statement:
// set, then group, then variant.
std::vector<ZPRow> listQuery(const char* sql, std::vector<std::string> keys)
{
    return ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWithRawSQL(KaloTables::KaloCollectableCards,
                                                                                 sql, std::move(keys));
}

// Callers that must tell a missing row from an empty column test the row's exists flag.
ZPRow rowOf(const std::string& type, const std::string& key)
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType(type, key);
}

// The row's name, or the key itself when there is no row.
std::string nameOr(const std::string& type, const std::string& key)
{
    const ZPRow row = rowOf(type, key);
    return row.exists ? row["name"] : key;
}

// Asked both for the order of the groups and for their label, so the two sets that get "Series 1"
// moved to the front are also the ones that show it as "2021".
bool isSeriesOneSet(const std::string& setKey)
{
    return setKey == "Contest2021" || setKey == "Base2021";
}

// A column as a whole decimal number; 0 for anything else.
int intOf(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end is checked as well:
    // "12" gives 12, while "12a", an empty text and a number too large for an int all give 0.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The integer part of owned / total as a percentage; 0 of nothing is 0%.
std::string percentText(int owned, int total)
{
    if (total <= 0)
        return "0%";
    // The cast cuts the fraction off: 2 of 3 shows 66%, and 199 of 200 shows 99%, so a set that is
    // nearly complete does not read as 100%.
    const float percent = static_cast<float>(owned) / static_cast<float>(total) * 100.0f;
    return std::to_string(static_cast<int>(percent)) + "%";
}

// The progress bars get this share from 0 to 1, not a percentage: 3 of 12 gives 0.25. A total of 0
// gives an empty bar instead of a division by zero.
float fractionOf(int owned, int total)
{
    return total > 0 ? static_cast<float>(owned) / static_cast<float>(total) : 0.0f;
}

// Builds the key under which a claimed reward is looked up in KaloUserRewardComplete. Set A, group
// B and variant C give "SetReward-A-B-C"; a change to the format would make claimed rewards look
// unclaimed.
std::string setRewardKey(const std::string& set, const std::string& group, const std::string& variant)
{
    return "SetReward-" + set + "-" + group + "-" + variant;
}

// Deadlines are compared with the server's clock in seconds, whereas the reward data holds them in
// milliseconds, so callers divide those by 1000 first.
double serverSeconds()
{
    return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
}

// Returns null both for an index past the end and for a node of another type, so a layout that
// lacks a part loses only that part. Callers must test the result.
template <class T>
std::shared_ptr<T> nodeAt(const NodeVector& nodes, std::size_t index)
{
    return index < nodes.size() ? std::dynamic_pointer_cast<T>(nodes[index]) : nullptr;
}

void drawn(const std::shared_ptr<NodeBase>& node, bool visible)
{
    if (node)
        node->setRenderEnabled(visible);
}

// The pop rule of both trail lists: the tail up to and including the run named kind.
template <class T>
void popTrail(std::vector<std::shared_ptr<T>>& list, const std::string& kind)
{
    bool removedKind = false;
    // The first entry, the "Sets" crumb, is never removed, because the loop stops at one entry.
    // Popping "Group" from Sets, Set, Group, Variant removes Variant and then Group, and leaves
    // Sets and Set.
    while (list.size() >= 2) {
        const std::shared_ptr<T> last = list.back();
        const std::string name = last->getName();
        // A set with a single group is entered without a Group crumb, so the trail can be Sets,
        // Set, Variant. Popping "Group" then finds no such entry, and without this stop the Set
        // crumb would be removed too.
        if (name == "Set" && kind == "Group")
            return;
        // Once the named kind has been seen, the first entry of another kind ends the pop. Several
        // entries of that kind in a row, such as a label and its arrow, all go.
        if (name != kind && removedKind)
            return;
        removedKind = removedKind || name == kind;
        // Takes the node out of the scene tree; dropping it from the list alone would release only
        // this list's reference. The local pointer keeps the node alive until the step is done.
        last->setParent(std::weak_ptr<NodeBase>());
        list.pop_back();
    }
}

// The variant's picture in the listed group: the group's entry of "imageCardKeys", else the
// variant's own "imageCardKey" (with the alert when the map is no JSON or the entry no text).
std::string variantPreviewKey(const ZPRow& row, const std::string& groupKey)
{
    // With a map of {"G1": "cardA"}, group G1 shows cardA. Group G2 has no entry and quietly falls
    // back to the variant's own picture.
    const json images = ZPJSON::parseOutside(row["imageCardKeys"]);
    const bool isObject = images.is_object();
    const auto member = isObject ? images.find(groupKey) : images.end();
    const bool hasMember = isObject && member != images.end();
    if (hasMember && member->is_string())
        return member->get<std::string>();
    if (images.is_discarded() || hasMember) {
        ZPLogMessage("Invalid JSON!");
        ZPAlertMessage("Invalid JSON!");
    }
    return row["imageCardKey"];
}

void linkMissing(const std::string& what)
{
    ZPLogMessage(std::string(kScreenName) + ": no link is installed for " + what + "; nothing happens.");
}

}  // namespace set_details_detail

// The order is the index used in populateCellWithItem, counted from 1 because 0 is the cell
// itself: SetPreview is 1, SetProgress 3 and BadgeText 8. Moving a name means changing the numbers
// there.
const std::vector<std::string> CardGroupAndSetDetailsScreen::kSetCellNodeNames = {
    "SetPreview", "SetLabel", "SetProgress", "ProgressCount", "ProgressPercent", "Badge", "BadgeShadow", "BadgeText"};
// Read by position in the same way: the picture is 1, the owned count 2 and the circle 3.
const std::vector<std::string> CardGroupAndSetDetailsScreen::kCardCellNodeNames = {"CardWebImage", "CardOwnedCount",
                                                                                   "CircleInner"};

CardGroupAndSetDetailsScreen::CardGroupAndSetDetailsScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 12.1f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>();
}

CardGroupAndSetDetailsScreen::~CardGroupAndSetDetailsScreen() = default;

CardGroupAndSetDetailsScreen* CardGroupAndSetDetailsScreen::screen()
{
    return sharedScreen<CardGroupAndSetDetailsScreen>(set_details_detail::kScreenName);
}

// Opens the screen at the level the keys reach: none for the sets, a set for its groups, a set and
// group for the variants, all three for the cards. Keys are needed from the set downwards, since
// getCollectionDetails tests the set key first and lists the sets when it is empty.
void CardGroupAndSetDetailsScreen::showScreenForKeys(const std::string& setKey, const std::string& groupKey,
                                                     const std::string& variantKey, ZPScreen* replacing)
{
    CardGroupAndSetDetailsScreen* shared = screen();
    // Both copies are set before the screen is shown: the viewer's list starts from the selected
    // keys, and didLoadAll lays the trail from the listed ones.
    shared->listedSetKey = shared->selectedSetKey = setKey;
    shared->listedGroupKey = shared->selectedGroupKey = groupKey;
    shared->listedVariantKey = shared->selectedVariantKey = variantKey;
    if (replacing)
        shared->addByReplacing(replacing, ZPTransitionType::SlideUpReplace);
    else
        shared->showWithTransition(ZPTransitionType::LayDown);
}

// ---- loading ----

void CardGroupAndSetDetailsScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // Marks replies to claims sent during an earlier load as outdated; claimRewardIfPossible
    // compares this number before it hides the panel.
    ++loadGeneration;
    // Must come before the delegate is set. A screen opened directly on a variant shows its panel
    // from within that call, and a later reset would lose the flag and leave hideRewardPanel doing
    // nothing.
    rewardPanelShown = false;
    // The viewer asks for the list at once; that may take the single group of a set.
    if (const std::shared_ptr<NodeCollectionViewer> viewer = findViewer())
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));

    // The trail comes after the delegate, so listedGroupKey already holds the only group of a set
    // and that group gets its crumb too.
    addBreadcrumb("Sets", "Sets");
    if (!listedSetKey.empty())
        addBreadcrumb(set_details_detail::nameOr(KaloTables::KaloCollectableSets, listedSetKey), "Set");
    if (!listedGroupKey.empty())
        addBreadcrumb(listedGroupKey, "Group");
    if (!listedVariantKey.empty()) {
        // Kept for the title of the fastest claims board as well as for the crumb; without a row
        // for the variant, the key stands in for the name.
        variantDisplayName = set_details_detail::nameOr(KaloTables::KaloCollectableSetVariant, listedVariantKey);
        addBreadcrumb(variantDisplayName, "Variant");
    }
}

void CardGroupAndSetDetailsScreen::unloadAll()
{
    ZPScreen::unloadAll();
    // The nodes leave with the tree; the next load lays the trail again.
    breadcrumbNodes.clear();
    // Cleared along with the labels. Leftover entries would make the next load treat its first
    // crumb as a later one and place it after nodes that are gone.
    breadcrumbTouchAreas.clear();
}

// Looked up on each call, not kept, because the viewer goes with the node tree on unload. Null
// when the layout has no such node or it is of another type.
std::shared_ptr<NodeCollectionViewer> CardGroupAndSetDetailsScreen::findViewer()
{
    return std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed(set_details_detail::kViewerName, true, nullptr));
}

// The selected keys must already be changed by the time of this call, since the viewer's next
// request for a list reads them.
void CardGroupAndSetDetailsScreen::restartTransition()
{
    if (const std::shared_ptr<NodeCollectionViewer> viewer = findViewer())
        viewer->startTransition();
}

// ---- the trail ----

void CardGroupAndSetDetailsScreen::addBreadcrumb(const std::string& text, const std::string& kind)
{
    if (!nodeController)
        return;
    json description;
    // The first crumb keeps the position of its template; the later ones are placed from the right
    // edge of the node before them.
    if (breadcrumbNodes.empty()) {
        description = templateNamed("FirstBreadcrumb");
    } else {
        // The arrow has to be added before the last node is measured, because it becomes that
        // node. With a spacing of 8, say, a crumb starting at 100 and 60 wide puts the arrow at
        // 168; an arrow 10 wide then puts the new label at 186.
        addBreadcrumbArrow(kind);
        description = templateNamed("OtherBreadcrumb");
        const zcore::Rect last = breadcrumbNodes.back()->getRenderBoundingRect();
        // Writing by key into a JSON value that is neither an object nor null throws, so a
        // template that is no object is replaced by an empty one first.
        if (!description.is_object())
            description = json::object();
        description["Transformation"]["Position"]["X"] = last.origin.x + last.size.width + breadcrumbSpacing;
    }
    if (!description.is_object())
        description = json::object();
    description["Text"] = text;
    // The kind becomes the node's name, which is what popTrail compares when it shortens the
    // trail.
    const std::shared_ptr<NodeTextLabel> label =
        ZPNodeFactory::createAndLoad<NodeTextLabel>(kind, nodeController->getRootNode(), description);
    if (!label)
        return;
    // The area is sized from the finished label, so this has to wait until the label is loaded
    // with its text.
    addBreadcrumbTouchArea(label, kind);
    breadcrumbNodes.push_back(label);
}

// An arrow carries the kind of the crumb to its right and sits in the same list, so popTrail
// removes a crumb and the arrow leading to it together.
void CardGroupAndSetDetailsScreen::addBreadcrumbArrow(const std::string& kind)
{
    if (breadcrumbNodes.empty()) {
        report("Attempted to add arrow with no parent");
        return;
    }
    if (!nodeController)
        return;
    json description = templateNamed("Arrow");
    if (!description.is_object())
        description = json::object();
    const zcore::Rect last = breadcrumbNodes.back()->getRenderBoundingRect();
    description["Transformation"]["Position"]["X"] = last.origin.x + last.size.width + breadcrumbSpacing;
    if (const std::shared_ptr<NodeTextLabel> arrow =
            ZPNodeFactory::createAndLoad<NodeTextLabel>(kind, nodeController->getRootNode(), description))
        breadcrumbNodes.push_back(arrow);
}

void CardGroupAndSetDetailsScreen::addBreadcrumbTouchArea(const std::shared_ptr<NodeBase>& label,
                                                          const std::string& kind)
{
    if (!label)
        return;
    // The area is a child of the label, so its position is relative to it. A label of 80 by 20
    // gets an area of 108 by 27 at X 40, half the label's width along, which makes the text easier
    // to hit.
    const zcore::Rect bounds = label->getRenderBoundingRect();
    json description = json::object();
    description["LayerField"] = 20;
    // A tap sends the kind as the activity: "Sets", "Set" and "Group" lead handleNodeActivity to
    // stepBack, while "Variant", the deepest crumb, goes on to the base class.
    description["GenerateActivity"] = kind;
    description["Width"] = bounds.size.width * 1.35f;
    description["Height"] = bounds.size.height * 1.35f;
    description["Transformation"]["Position"]["X"] = bounds.size.width * 0.5f;
    if (const std::shared_ptr<NodeTouch> area = ZPNodeFactory::createAndLoad<NodeTouch>(kind, label, description))
        breadcrumbTouchAreas.push_back(area);
}

// Labels and touch areas are separate lists cut by the same rule, so both pops must be called with
// the same kind. The label list also holds the arrows; the area list has one entry per crumb.
void CardGroupAndSetDetailsScreen::popBreadcrumbLabels(const std::string& kind)
{
    set_details_detail::popTrail(breadcrumbNodes, kind);
}

void CardGroupAndSetDetailsScreen::popBreadcrumbTouchAreas(const std::string& kind)
{
    set_details_detail::popTrail(breadcrumbTouchAreas, kind);
}

// ---- the list ----

void CardGroupAndSetDetailsScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                                        NodeNameLists& cellNodeNames, NodeNameLists&,
                                                        NodeCollectionViewer*)
{
    using namespace set_details_detail;
    // After a tap the selected keys are ahead of the list on screen. Copying them only when new
    // rows are fetched keeps the listed keys in step with listRows, so cells and taps read the
    // rows as the right level.
    listedSetKey = selectedSetKey;
    listedGroupKey = selectedGroupKey;
    listedVariantKey = selectedVariantKey;
    cellNodeNames[kSetCell] = kSetCellNodeNames;
    // Takes the item count from listRows, so the query has to run before each call.
    const auto addSection = [&sections, this](const char* cellType, const char* title) {
        NodeCollectionSection section;
        section.cellType = cellType;
        section.title = title;
        section.itemCount = static_cast<int>(listRows.size());
        sections.push_back(section);
    };

    if (listedSetKey.empty()) {
        listRows = listQuery(kAllSetsQuery, {});
        addSection(kSetCell, "");
        return;
    }
    if (listedGroupKey.empty()) {
        listRows = listQuery(kGroupsQuery, {listedSetKey});
        // Several groups are listed, and so is a set without any, which gives an empty section.
        // Only exactly one group is skipped.
        if (listRows.size() != 1) {
            moveSeriesOneGroupFirst(listedSetKey, listRows);
            addSection(kSetCell, "");
            return;
        }
        // A set with a single group lists its variants directly.
        listedGroupKey = selectedGroupKey = listRows.front()["groupKey"];
    }
    // Set and group are both known here, the group either from a tap or taken as the only one
    // above.
    if (!listedVariantKey.empty()) {
        listRows = listQuery(kCardsQuery, {listedSetKey, listedGroupKey, listedVariantKey});
        cellNodeNames[kCardCell] = kCardCellNodeNames;
        addSection(kCardCell, "Invisible");
        // Comes after the card query because updateClaimPanel counts the owned cards in listRows.
        showRewardPanelIfNeeded();
        return;
    }
    // No variant is chosen yet, so its list comes last; these rows use the same cell type as sets
    // and groups.
    listRows = listQuery(kVariantsQuery, {listedSetKey, listedGroupKey});
    addSection(kSetCell, "");
}

void CardGroupAndSetDetailsScreen::moveSeriesOneGroupFirst(const std::string& setKey, std::vector<ZPRow>& rows)
{
    if (!set_details_detail::isSeriesOneSet(setKey))
        return;
    const auto seriesOne =
        std::find_if(rows.begin(), rows.end(), [](const ZPRow& row) { return row["groupKey"] == "Series 1"; });
    // Rotating moves the one row and keeps the order of the others: A, B, Series 1, T becomes
    // Series 1, A, B, T. Taps read the same reordered list, so the indexes still match the cells.
    if (seriesOne != rows.end())
        std::rotate(rows.begin(), seriesOne, seriesOne + 1);
}

void CardGroupAndSetDetailsScreen::itemWasTapped(int item, int, int, NodeCollectionViewer*)
{
    if (item < 0 || static_cast<std::size_t>(item) >= listRows.size())
        return;
    // A copy, because startTransition can lead back to getCollectionDetails, which replaces
    // listRows.
    const ZPRow row = listRows[static_cast<std::size_t>(item)];
    if (listedSetKey.empty()) {
        addBreadcrumb(row["name"], "Set");
        if (const std::shared_ptr<NodeCollectionViewer> viewer = findViewer()) {
            // Set before the transition starts, as the new list is built from it. Without a viewer
            // the key stays as it was.
            selectedSetKey = row["setKey"];
            viewer->startTransition();
        }
    } else if (listedGroupKey.empty()) {
        // The name column of the group query holds the set's name, so a group shows its key
        // instead.
        addBreadcrumb(row["groupKey"], "Group");
        if (const std::shared_ptr<NodeCollectionViewer> viewer = findViewer()) {
            selectedGroupKey = row["groupKey"];
            viewer->startTransition();
        }
    } else if (listedVariantKey.empty()) {
        addBreadcrumb(row["name"], "Variant");
        // The fastest claims title needs the name later, when listRows holds the variant's cards
        // and no longer this row.
        variantDisplayName = row["name"];
        if (const std::shared_ptr<NodeCollectionViewer> viewer = findViewer()) {
            selectedVariantKey = row["variantKey"];
            viewer->startTransition();
        }
    } else {
        // The deepest level has no further list, so the trail and the keys stay as they are and
        // the card's own screen opens.
        CollectableCardScreen::showScreenForCardKey(row["key"]);
    }
}

void CardGroupAndSetDetailsScreen::populateCellWithItem(int item, int, int, std::string, NodeVector& nodes,
                                                        NodeCollectionViewer*)
{
    using namespace set_details_detail;
    // A list with fewer than two nodes holds at most the cell itself, which leaves nothing to
    // fill.
    if (nodes.size() < 2 || item < 0 || static_cast<std::size_t>(item) >= listRows.size())
        return;
    const ZPRow& row = listRows[static_cast<std::size_t>(item)];

    // The level is judged by the listed keys, not the selected ones, because the row comes from
    // the list they describe.
    if (!listedVariantKey.empty()) {
        const auto image = nodeAt<NodeWebImage>(nodes, 1);
        const auto count = nodeAt<NodeTextLabel>(nodes, 2);
        const std::shared_ptr<NodeBase> circle = nodes.size() > 3 ? nodes[3] : nullptr;
        const bool owned = row["owned"] != "0";
        if (image) {
            image->swapToImage(KaloTables::KaloCollectableCards, row["key"]);
            image->setColor(owned ? zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f) : zcore::Vec4(0.35f, 0.35f, 0.35f, 1.0f));
        }
        if (count)
            count->setText(row["owned"]);
        // Set on each call in both directions, so a cell filled earlier for an owned card loses
        // its count and circle when it shows a missing one.
        drawn(count, owned);
        drawn(circle, owned);
        return;
    }

    const auto preview = nodeAt<NodeWebImage>(nodes, 1);
    const auto label = nodeAt<NodeTextLabel>(nodes, 2);
    const auto badge = nodeAt<NodeBase>(nodes, 6);
    const auto badgeShadow = nodeAt<NodeBase>(nodes, 7);
    const auto badgeText = nodeAt<NodeBase>(nodes, 8);
    // The set and group queries supply the picture directly; at the variant level it is replaced
    // below by the one for the listed group.
    std::string previewKey = row["imageCardKey"];
    if (listedSetKey.empty()) {
        if (label)
            label->setText(row["name"]);
        // Empty group and variant keys make the badge count all the completed rewards within the
        // set.
        updateRewardBadge(row["setKey"], "", "", badge, badgeShadow, badgeText);
    } else if (listedGroupKey.empty()) {
        // Only the label may turn into "2021"; the badge still looks for the real group key.
        const std::string& group = row["groupKey"];
        if (label)
            label->setText(isSeriesOneSet(listedSetKey) && group == "Series 1" ? "2021" : group);
        updateRewardBadge(listedSetKey, group, "", badge, badgeShadow, badgeText);
    } else {
        if (label)
            label->setText(row["name"]);
        updateRewardBadge(listedSetKey, listedGroupKey, row["variantKey"], badge, badgeShadow, badgeText);
        previewKey = variantPreviewKey(row, listedGroupKey);
    }
    if (preview)
        preview->swapToImage(KaloTables::KaloCollectableCards, previewKey);

    // The bar and the percentage need numbers, while the count shows the texts as stored: "3" and
    // "12" give a quarter of the bar, "3/12" and "25%".
    const int owned = intOf(row["owned"]);
    const int total = intOf(row["total"]);
    if (const auto bar = nodeAt<NodeProgressIndicator>(nodes, 3))
        bar->setProgressPercent(fractionOf(owned, total));
    if (const auto count = nodeAt<NodeTextLabel>(nodes, 4))
        count->setText(row["owned"] + "/" + row["total"]);
    if (const auto percent = nodeAt<NodeTextLabel>(nodes, 5))
        percent->setText(percentText(owned, total));
}

void CardGroupAndSetDetailsScreen::updateRewardBadge(const std::string& setKey, const std::string& groupKey,
                                                     const std::string& variantKey,
                                                     const std::shared_ptr<NodeBase>& badge,
                                                     const std::shared_ptr<NodeBase>& badgeShadow,
                                                     const std::shared_ptr<NodeBase>& badgeText)
{
    // The three parts are switched together; if one is missing, the others are left as they are.
    if (!badge || !badgeShadow || !badgeText)
        return;
    int count = 0;
    for (const SetRewardProgress& reward : KaloCollectableCardManager::sharedManager()->completedSetRewards) {
        if (reward.setKey != setKey)
            continue;
        // An empty key matches everything below its level. With completed rewards for G1/V1, G1/V2
        // and G2/V1 in one set, the set shows 3, group G1 shows 2 and variant V1 in G1 shows 1.
        if (!groupKey.empty() && (reward.groupKey != groupKey || (!variantKey.empty() && reward.variantKey != variantKey)))
            continue;
        ++count;
    }
    // Switched off at 0 as well, so a cell that showed a badge for another row does not keep it.
    badge->setRenderEnabled(count > 0);
    badgeShadow->setRenderEnabled(count > 0);
    badgeText->setRenderEnabled(count > 0);
    if (count > 0)
        if (const auto text = std::dynamic_pointer_cast<NodeTextLabel>(badgeText))
            text->setText(std::to_string(count));
}

// ---- activities ----

bool CardGroupAndSetDetailsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                                      const NodeActivityData& data)
{
    if (activity == "Sets" || activity == "Set" || activity == "Group")
        return stepBack(activity);
    if (activity == "rewardTouched") {
        // Only a reward of exactly one card has something to open. For an avatar alone the tap
        // still counts as handled, and nothing happens.
        const std::string cardKey = getRewardCardKey(getGroupRewards());
        if (!cardKey.empty())
            CollectableCardScreen::showScreenForCardKey(cardKey);
        return true;
    }
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    if (activity == "claimButtonTapped") {
        claimRewardIfPossible();
        return true;
    }
    if (activity == "topTimesButtonTapped") {
        // The board's key joins the three listed keys with dashes, which name the cards on screen.
        const std::string chart = listedSetKey + "-" + listedGroupKey + "-" + listedVariantKey;
        // Changes the member itself, not a copy. The crumb took its text earlier and keeps its
        // case; a variant named Gold gives the title "FASTEST GOLD CLAIMS".
        ZPString::toUppercase(variantDisplayName);
        const std::string title = "FASTEST " + variantDisplayName + " CLAIMS";
        if (const std::shared_ptr<KaloTopTimesHook> hook = KaloTopTimesHook::registeredHook())
            hook->loadAndShow(chart, title);
        else
            set_details_detail::linkMissing("the fastest claims board (" + chart + ", \"" + title + "\")");
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

// Goes back to the level of the tapped crumb. For "Set" the loop passes over the first step, picks
// the second, and clears the group and variant keys but keeps the set. The trail is then popped
// from "Group" on and the viewer lists the set's groups again. False when the crumb is unknown or
// already the current level.
bool CardGroupAndSetDetailsScreen::stepBack(const std::string& crumb)
{
    // Each crumb clears the keys below its level and pops the trail back to the next kind.
    struct Step {
        const char* crumb;
        std::string* key;
        const char* popKind;
    };
    // Ordered from the outermost level inwards, because the loop clears the key of the chosen step
    // and of each step after it.
    const Step steps[] = {{"Sets", &selectedSetKey, "Set"},
                          {"Set", &selectedGroupKey, "Group"},
                          {"Group", &selectedVariantKey, "Variant"}};
    bool below = false;
    const Step* chosen = nullptr;
    for (const Step& step : steps) {
        if (step.crumb == crumb)
            chosen = &step;
        below = below || chosen;
        // An empty key means the list is already at this level. The test runs before any key is
        // cleared, so returning here changes nothing.
        if (chosen == &step && step.key->empty())
            return false;
        if (below)
            step.key->clear();
    }
    if (!chosen)
        return false;
    // Each crumb pops the kind one level below itself, so the tapped crumb stays in the trail.
    popBreadcrumbLabels(chosen->popKind);
    popBreadcrumbTouchAreas(chosen->popKind);
    restartTransition();
    // Also resets rewardPanelShown, without which the next variant's cards would come without
    // their panel.
    hideRewardPanel();
    return true;
}

// ---- the reward panel ----

json CardGroupAndSetDetailsScreen::getGroupRewards()
{
    // The rewards column holds a JSON object with one entry per group key, and only the listed
    // group's entry is returned. A null result stands for no reward; the getReward functions below
    // accept it and answer with an empty key or 0.
    const ZPRow variant = set_details_detail::rowOf(KaloTables::KaloCollectableSetVariant, selectedVariantKey);
    if (!variant.exists)
        return json();
    const json rewards = ZPJSON::parseOutside(variant["rewards"]);
    if (rewards.is_discarded()) {
        report("Failed to parse rewards");
        return json();
    }
    if (rewards.is_object() && rewards.contains(listedGroupKey))
        return rewards.at(listedGroupKey);
    return json();
}

std::string CardGroupAndSetDetailsScreen::getRewardCardKey(const json& rewards)
{
    if (!rewards.is_object())
        return "";
    const auto cards = rewards.find("Cards");
    if (cards == rewards.end() || !cards->is_object())
        return "";
    const auto list = cards->find("CardList");
    // A list of two or more cards gives no key, just like an empty one, because the panel and the
    // card screen show a single card.
    if (list == cards->end() || !list->is_array() || list->size() != 1 || !list->front().is_string())
        return "";
    return list->front().get<std::string>();
}

std::string CardGroupAndSetDetailsScreen::getRewardAvatarKey(const json& rewards)
{
    if (!rewards.is_object())
        return "";
    const auto items = rewards.find("ItemList");
    if (items == rewards.end() || !items->is_array())
        return "";
    for (const json& item : *items) {
        if (!item.is_string())
            continue;
        // An item is a table name and a key joined by a plus sign: the avatar table's name
        // followed by "+fox" gives "fox". Items of other tables or with more than two parts are
        // passed over, and the first match wins.
        const std::vector<std::string> parts = ZPString::splitString(item.get<std::string>(), '+');
        if (parts.size() == 2 && parts[0] == KaloTables::KaloCollectableAvatars)
            return parts[1];
    }
    return "";
}

double CardGroupAndSetDetailsScreen::getRewardDeadline(const json& rewards)
{
    if (!rewards.is_object())
        return 0.0;
    // The value is in milliseconds, and 0 stands for no deadline; a missing entry or one that is
    // no number counts as 0 too.
    const auto deadline = rewards.find("Deadline");
    return deadline != rewards.end() && deadline->is_number() ? deadline->get<double>() : 0.0;
}

void CardGroupAndSetDetailsScreen::showRewardPanelIfNeeded()
{
    // The list can be requested again while the panel is open, and the show action must not run a
    // second time for it.
    if (rewardPanelShown || selectedVariantKey.empty())
        return;
    // The row's mere existence marks the reward as claimed, and it is read anew each time the
    // panel opens.
    rewardClaimed = set_details_detail::rowOf(KaloTables::KaloUserRewardComplete,
                                              set_details_detail::setRewardKey(selectedSetKey, selectedGroupKey,
                                                                               selectedVariantKey))
                        .exists;
    const json rewards = getGroupRewards();
    const std::string cardKey = getRewardCardKey(rewards);
    const std::string avatarKey = getRewardAvatarKey(rewards);
    const double deadline = getRewardDeadline(rewards);
    // A variant with neither card nor avatar gets no panel, and the shown flag stays false.
    if (cardKey.empty() && avatarKey.empty())
        return;
    // The member is in seconds, for comparing with the server's time, while the local value stays
    // in milliseconds for updateDeadlineLabel: 90000 becomes 90.
    rewardDeadline = deadline / 1000.0;
    // Has to be set before updateCollectLabel, which reads this member and does not get it as a
    // parameter. Without a deadline a reward never expires.
    rewardExpired = deadline != 0.0 && set_details_detail::serverSeconds() > deadline / 1000.0;

    updateDeadlineLabel(rewardClaimed, deadline);
    updateRewardAvatars(avatarKey, cardKey);
    updateCollectLabel(avatarKey, cardKey);
    updateClaimPanel(rewardClaimed, rewardExpired);
    updateRewardPreview(cardKey);

    // The action starts once all the parts are filled, so the panel does not come up with the
    // texts of the variant before.
    if (nodeController)
        if (const std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
            actions->runAction(json(kShowRewardPanelAction), nodeNamed("RewardPreview", false, nullptr), "", 0.0f,
                               false);
    rewardPanelShown = true;
}

void CardGroupAndSetDetailsScreen::hideRewardPanel()
{
    // Makes repeated calls harmless: stepping back and a finished claim can both ask for the panel
    // to be hidden, and the action runs once.
    if (!rewardPanelShown)
        return;
    if (nodeController)
        if (const std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
            actions->runAction(json(kHideRewardPanelAction), nodeController->getRootNode(), "", 0.0f, false);
    rewardPanelShown = false;
}

void CardGroupAndSetDetailsScreen::updateDeadlineLabel(bool claimed, double deadline)
{
    const std::shared_ptr<NodeTextLabel> label = typedNodeNamed<NodeTextLabel>("DeadlineTime", "CardGroupAndSetDetailsScreen");
    if (!label) {
        report("Missing deadline node");
        return;
    }
    // A claimed reward no longer needs a countdown, and without a deadline there is nothing to
    // count.
    if (deadline == 0.0 || claimed) {
        label->setRenderEnabled(false);
        return;
    }
    if (set_details_detail::serverSeconds() > deadline / 1000.0) {
        label->setColor(zcore::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
        label->setText("CLAIMING PERIOD EXPIRED");
    } else {
        label->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 0.75f));
        label->setText("CLAIMING ENDS IN: " + ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(deadline / 1000.0));
    }
    // Switched on again because an earlier variant without a deadline may have hidden the same
    // label.
    label->setRenderEnabled(true);
}

void CardGroupAndSetDetailsScreen::updateRewardAvatars(const std::string& avatarKey, const std::string& cardKey)
{
    const auto small = typedNodeNamed<NodeWebImage>("RewardAvatar", "CardGroupAndSetDetailsScreen");
    const auto large = typedNodeNamed<NodeWebImage>("RewardAvatarLarge", "CardGroupAndSetDetailsScreen");
    if (!small || !large) {
        report("Unable to find avatar nodes.");
        return;
    }
    const bool withCard = !avatarKey.empty() && !cardKey.empty();
    const bool alone = !avatarKey.empty() && cardKey.empty();
    // Both nodes are switched each time, so the avatar of an earlier variant goes away: an avatar
    // with a card uses the small node, an avatar alone the large one, and a card alone neither.
    small->setRenderEnabled(withCard);
    large->setRenderEnabled(alone);
    if (withCard)
        small->swapToImage(KaloTables::KaloCollectableAvatars, avatarKey);
    if (alone)
        large->swapToImage(KaloTables::KaloCollectableAvatars, avatarKey);
}

void CardGroupAndSetDetailsScreen::updateCollectLabel(const std::string& avatarKey, const std::string& cardKey)
{
    const std::shared_ptr<NodeBase> node = nodeNamed("CollectLabel", false, nullptr);
    if (!node) {
        // The panel's other parts still fill.
        ZPLogMessage("CardGroupAndSetDetailsScreen updateCollectLabel: the layout has no CollectLabel");
        return;
    }
    std::string avatarName;
    bool hasAvatar = false;
    if (!avatarKey.empty()) {
        const ZPRow avatar = set_details_detail::rowOf(KaloTables::KaloCollectableAvatars, avatarKey);
        hasAvatar = avatar.exists;
        avatarName = avatar["name"];
    }
    std::string text;
    // The expired case comes first, as it replaces the invitation to collect whatever the reward
    // is. The avatar's name is used only when its row was found.
    if (rewardExpired)
        text = "This reward is expired and can no longer be claimed";
    else if (hasAvatar && !cardKey.empty())
        text = "Collect all these cards to unlock the reward card + " + avatarName + " Avatar";
    else if (hasAvatar)
        text = "Collect all these cards to unlock the " + avatarName + " Avatar";
    else
        text = "Collect all these cards to unlock the reward card.";
    // The layout may use either text node type; anything else is reported and not written to.
    if (const auto multiLine = std::dynamic_pointer_cast<NodeTextMultiLine>(node))
        multiLine->setText(text);
    else if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(node))
        label->setText(text);
    else
        reportWrongNodeType("CollectLabel", "CardGroupAndSetDetailsScreen");
}

void CardGroupAndSetDetailsScreen::updateClaimPanel(bool claimed, bool expired)
{
    using namespace set_details_detail;
    const int total = static_cast<int>(listRows.size());
    // Each row is one card, so copies do not add up: owned values of 3, 0 and 1 give 2 of 3, shown
    // as "2/3" and "66%".
    const int owned = static_cast<int>(
        std::count_if(listRows.begin(), listRows.end(), [](const ZPRow& row) { return intOf(row["owned"]) > 0; }));
    const auto bar = typedNodeNamed<NodeProgressIndicator>("SetProgress2", kScreenName);
    const auto count = typedNodeNamed<NodeTextLabel>("ProgressCount2", kScreenName);
    const auto percent = typedNodeNamed<NodeTextLabel>("ProgressPercent2", kScreenName);
    const auto button = typedNodeNamed<NodeButton>("ClaimButton", kScreenName);
    if (!bar || !count || !percent || !button) {
        report("Error! Unable to find panel nodes");
        return;
    }
    bar->setProgressPercent(fractionOf(owned, total));
    count->setText(std::to_string(owned) + "/" + std::to_string(total));
    percent->setText(percentText(owned, total));

    // Cleared first, so only the branch that finds every card owned can allow a claim, and a value
    // from an earlier variant cannot carry over.
    canClaimReward = false;
    // Claimed is tested before expired, so a reward claimed in time still reads CLAIMED after its
    // deadline.
    if (claimed) {
        setButtonStyle(button, 4);
        button->setText("CLAIMED");
    } else if (expired) {
        setButtonStyle(button, 4);
        button->setText("EXPIRED");
    } else if (owned == total) {
        canClaimReward = true;
        setButtonStyle(button, 0);
        button->setText("CLAIM");
    } else {
        // The button keeps the word CLAIM although cards are missing; a tap then gets the reason
        // from claimRewardIfPossible.
        setButtonStyle(button, 4);
        button->setText("CLAIM");
    }
}

void CardGroupAndSetDetailsScreen::updateRewardPreview(const std::string& cardKey)
{
    const auto preview = typedNodeNamed<NodeWebImage>("RewardPreview", set_details_detail::kScreenName);
    if (!preview)
        return;
    if (!cardKey.empty())
        preview->swapToImage(KaloTables::KaloCollectableCards, cardKey);
    // A reward of an avatar alone hides the card picture, and updateRewardAvatars shows the large
    // avatar.
    preview->setRenderEnabled(!cardKey.empty());
}

// ---- the claim ----

void CardGroupAndSetDetailsScreen::claimRewardIfPossible()
{
    if (selectedVariantKey.empty())
        return;
    // The permission dates from when the panel was filled, so the reason for a refusal comes from
    // the flags set at that time.
    if (!canClaimReward) {
        if (rewardExpired)
            ZPFadingTextPopup::showText("The claiming period is over for this reward card");
        else if (rewardClaimed)
            ZPFadingTextPopup::showText("You have already claimed this reward");
        else
            ZPFadingTextPopup::showText("You must have all of these card to claim the reward card");
        return;
    }
    // The claim runs at once when there is no deadline, otherwise only after the player confirms
    // in the popup.
    warnAboutLockIfNeeded([this] {
        // Taken when the request is sent, so that the reply can tell whether the screen has been
        // loaded again since.
        const unsigned generation = loadGeneration;
        ZPQuickSpinnerScreen::addQuickSpinnerScreen();
        KaloServerCommand::claimSetReward(
            selectedSetKey, selectedGroupKey, selectedVariantKey,
            [this, generation](const json&) {
                // Removed before the generation check, because the spinner has to go even when the
                // reply belongs to an earlier load.
                ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                // A panel of a later load is not this claim's.
                if (generation == loadGeneration)
                    hideRewardPanel();
            },
            [](const json&, const std::string& message) {
                // A failed claim leaves the panel open and canClaimReward unchanged, so the player
                // can tap the button again.
                ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                ZPShowMessage(message, "Error");
            });
    });
}

void CardGroupAndSetDetailsScreen::warnAboutLockIfNeeded(std::function<void()> onClaim)
{
    // Without a deadline there is no period for the cards to stay locked in, so no warning is
    // shown.
    if (rewardDeadline == 0.0) {
        onClaim();
        return;
    }
    // The period ended between the panel and the tap: the server would refuse it.
    if (rewardDeadline < set_details_detail::serverSeconds())
        return;
    // The popup answers after this function has returned, so the callback moves into its lambda
    // and does not refer to the parameter.
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "CLAIM AND LOCK CARDS?",
        "Cards used to claim rewards get locked from trading until after the reward period is over which has " +
            ZPSynchedTimeManager::getDeltaDaysRoundedUp(rewardDeadline) + " left",
        {"CANCEL", "CLAIM AND LOCK"}, [onClaim = std::move(onClaim)](int index) {
            // Index 1 is the second button, CLAIM AND LOCK; any other answer drops the claim.
            // Reordering the buttons means changing this number.
            if (index == 1)
                onClaim();
        });
}
