/*
 * Shows a modal popup that edits one shared filter record and hands each accepted change to the
 * caller's callback. A tap on a flag, a set or a group changes the record, redraws what depends on
 * it and then notifies. The callback is expected to list again and return the new count through
 * setCardsFound, and the back button reads that count to decide whether to hide or to offer a
 * reset. The set rows are read at loading, while the group sections are rebuilt from the selected
 * sets whenever the group list asks for its contents.
 */
#include "Merging/SelectCardsFilterPopup.h"

#include <utility>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

namespace card_filter_popup_detail {

const char* const kScreenName = "SelectCardsFilterPopup";
const char* const kCellType = "SmallCheck";

// Ties the activity a checkbox sends to its checkmark node and to the flag in the record.
// toggleFlag searches the table by activity and refreshCheckmarks walks it, so a new checkbox
// needs just one more row here.
struct FlagEntry {
    const char* activity;
    const char* checkmark;
    bool FilterSettings::*flag;
};

// The nineteen flags in the record's order.
const FlagEntry kFlags[] = {
    {"onlyDuplicatesTouched", "OnlyDuplicatesCheckmark", &FilterSettings::onlyDuplicates},
    {"onlyAwardTouched", "OnlyAwardCheckmark", &FilterSettings::onlyAwards},
    {"onlyOwnedTouched", "OnlyOwnedCheckmark", &FilterSettings::includeOwned},
    {"onlyNeededTouched", "OnlyNeededCheckmark", &FilterSettings::includeNotOwned},
    {"onlyInPrintTouched", "OnlyInPrintCheckmark", &FilterSettings::includeInPrint},
    {"onlyOutOfPrintTouched", "OnlyOutOfPrintCheckmark", &FilterSettings::includeOutOfPrint},
    {"onlyLockedTouched", "OnlyLockedCheckmark", &FilterSettings::includeLocked},
    {"onlyUnlockedTouched", "OnlyUnLockedCheckmark", &FilterSettings::includeUnlocked},
    {"tier1Touched", "Tier1Checkmark", &FilterSettings::tier1},
    {"tier2Touched", "Tier2Checkmark", &FilterSettings::tier2},
    {"tier3Touched", "Tier3Checkmark", &FilterSettings::tier3},
    {"tier4Touched", "Tier4Checkmark", &FilterSettings::tier4},
    {"tier5Touched", "Tier5Checkmark", &FilterSettings::tier5},
    {"commonTouched", "CommonCheckmark", &FilterSettings::common},
    {"uncommonTouched", "UncommonCheckmark", &FilterSettings::uncommon},
    {"rareTouched", "RareCheckmark", &FilterSettings::rare},
    {"epicTouched", "EpicCheckmark", &FilterSettings::epic},
    {"legendaryTouched", "LegendaryCheckmark", &FilterSettings::legendary},
    {"mythicalTouched", "MythicalCheckmark", &FilterSettings::mythical},
};

// The left join keeps cards the player has no row for. Their count is NULL, which SUM passes over,
// and coalesce turns the NULL sum of a wholly unowned set into 0. The comparison gives 1 or 0, so
// copies do not add up: a set of three active cards, one of them held twice, has total 3 and owned
// 1.
const char* const kSetQuery =
    "SELECT KaloCollectableSets.name, KaloCollectableSets.imageCardKey, KaloCollectableCards.setKey, COUNT(*) as "
    "total, coalesce(SUM(KaloOwnedCollectableCards.count > 0), 0) as owned FROM KaloCollectableCards LEFT JOIN "
    "KaloOwnedCollectableCards ON KaloOwnedCollectableCards.card = KaloCollectableCards.key LEFT JOIN "
    "KaloCollectableSets ON KaloCollectableCards.setKey = KaloCollectableSets.'key' WHERE "
    "KaloCollectableCards.isActive = TRUE GROUP BY KaloCollectableCards.setKey ORDER BY KaloCollectableSets.name "
    "COLLATE NOCASE ASC;";
// The set key is bound: keys come from the server and may hold quotes.
const char* const kGroupQuery =
    "SELECT KaloCollectableCards.groupKey, KaloCollectableSets.name, KaloCollectableCards.key as imageCardKey, "
    "KaloCollectableCards.setKey, COUNT(*) as total, coalesce(SUM(KaloOwnedCollectableCards.count > 0), 0) as owned "
    "FROM KaloCollectableCards LEFT JOIN KaloOwnedCollectableCards ON KaloOwnedCollectableCards.card = "
    "KaloCollectableCards.key LEFT JOIN KaloCollectableSets ON KaloCollectableCards.setKey = "
    "KaloCollectableSets.'key' WHERE KaloCollectableCards.isActive = TRUE AND KaloCollectableCards.setKey = ? "
    "GROUP BY KaloCollectableCards.groupKey ORDER BY KaloCollectableCards.groupKey COLLATE NOCASE ASC;";

void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

}  // namespace card_filter_popup_detail

SelectCardsFilterPopup::SelectCardsFilterPopup()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    // One above the card selection screen's layer of 51, so the popup lies over the screen that
    // opens it.
    screenLayer = 52.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

SelectCardsFilterPopup::~SelectCardsFilterPopup() = default;

SelectCardsFilterPopup* SelectCardsFilterPopup::screen()
{
    return sharedScreen<SelectCardsFilterPopup>(card_filter_popup_detail::kScreenName);
}

void SelectCardsFilterPopup::showPopup(std::function<void(FilterSettings)> callback, int cardsFound,
                                       CardFilterMode mode)
{
    // The callback, mode and count are stored before show, because didLoadAll picks the ownership
    // texts by the mode and writes the stored count.
    SelectCardsFilterPopup* popup = screen();
    popup->filterChangedCallback = std::move(callback);
    if (mode != CardFilterMode::None)
        popup->mode = mode;
    popup->cardsFound = cardsFound;
    popup->show();
}

void SelectCardsFilterPopup::resetFilter(CardFilterMode newMode)
{
    mode = newMode;
    // The record is reset even while the popup is not loaded; the checkmarks are then drawn at the
    // next load. A caller that wants its list to follow must call notifyChanged itself.
    settings.resetForContext(static_cast<int>(newMode));
    if (isScreenLoaded())
        refreshCheckmarks();
}

void SelectCardsFilterPopup::setCardsFound(int count)
{
    // Kept even when there is no label to write, since the back button tests this number and the
    // next load shows it.
    cardsFound = count;
    if (!isScreenLoaded())
        return;
    if (std::shared_ptr<NodeTextLabel> label = setTextNode("QuantityText", std::to_string(count) + " Cards Found", true))
        label->setColor(count < 1 ? zcore::Vec4(1.0f, 1.0f, 0.0f, 1.0f) : zcore::Vec4(1.0f, 1.0f, 1.0f, 0.5f));
}

// ---- loading ----

void SelectCardsFilterPopup::didLoadAll()
{
    ZPScreen::didLoadAll();
    // Read before the lists get their delegate, so the rows are there when a list asks how many
    // cells it needs.
    loadSetList();
    // Shares ownership with this screen's own shared pointer but points at its delegate base, so
    // no second owner of the object is created.
    const auto self = std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this);
    setList = typedNodeNamed<NodeCollectionViewer>("SetList", "SelectCardsFilterPopup", true);
    groupList = typedNodeNamed<NodeCollectionViewer>("GroupList", "SelectCardsFilterPopup", true);
    if (setList)
        setList->setDelegate(self);
    if (groupList)
        groupList->setDelegate(self);
    // The same two flags read differently by mode: includeOwned is "Owned" in a collection, "They
    // Have" when giving and "Not Needed" when getting. With mode None the layout's own texts stay.
    if (mode == CardFilterMode::Collection) {
        setTextNode("OnlyOwnedText1", "Owned", true);
        setTextNode("OnlyNeededText1", "Not Owned", true);
    } else if (mode == CardFilterMode::Giving) {
        setTextNode("OnlyOwnedText1", "They Have", true);
        setTextNode("OnlyNeededText1", "They Need", true);
    } else if (mode == CardFilterMode::Getting) {
        setTextNode("OnlyOwnedText1", "Not Needed", true);
        setTextNode("OnlyNeededText1", "Needed", true);
    }
    setCardsFound(cardsFound);
    refreshCheckmarks();
    // Ends the hiding state of the previous showing; until this runs, backButtonTapped is passed
    // over.
    isHiding = false;
}

void SelectCardsFilterPopup::unloadAll()
{
    ZPScreen::unloadAll();
    // The popup object outlives its nodes. With these pointers empty, the null checks in
    // refreshCheckmarks and itemWasTapped hold between showings.
    setList.reset();
    groupList.reset();
}

void SelectCardsFilterPopup::loadSetList()
{
    setRows = ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWithRawSQL(
        "KaloCollectableCards", card_filter_popup_detail::kSetQuery);
}

void SelectCardsFilterPopup::buildGroupSections()
{
    using namespace card_filter_popup_detail;
    groupSections.clear();
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    // One section for each selected set, in the order of selectedSets. A key the store does not
    // know is reported and left out, so section numbers count the sections built and not the
    // selected sets.
    for (const std::string& setKey : settings.selectedSets) {
        const ZPRow set = store->getPackageForType("KaloCollectableSets", setKey);
        if (!set.exists) {
            report("Bad set searched: " + setKey);
            continue;
        }
        GroupSection section{set["key"], set["name"], {}};
        for (const ZPRow& row : store->getPackagesForTypeWithRawSQL("KaloCollectableCards", kGroupQuery, {setKey}))
            section.groupKeys.push_back(row["groupKey"]);
        groupSections.push_back(std::move(section));
    }
}

void SelectCardsFilterPopup::refreshCheckmarks()
{
    for (const card_filter_popup_detail::FlagEntry& entry : card_filter_popup_detail::kFlags)
        setCheckmark(entry.checkmark, settings.*entry.flag);
    // Cells back to the pools first; the scroll position stays.
    if (setList)
        setList->reloadItems(false, false, true);
    if (groupList)
        groupList->reloadItems(false, false, true);
}

void SelectCardsFilterPopup::setCheckmark(const std::string& nodeName, bool visible)
{
    // Searched by name at each call, so no checkmark pointer has to be dropped when the screen
    // unloads.
    std::shared_ptr<NodeBase> node = nodeNamed(nodeName, true, nullptr);
    if (!node) {
        card_filter_popup_detail::report("Node not found!");
        return;
    }
    node->setRenderEnabled(visible);
}

// ---- lists ----

void SelectCardsFilterPopup::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                                  NodeNameLists& cellNodeNames, NodeNameLists&,
                                                  NodeCollectionViewer* viewer)
{
    using namespace card_filter_popup_detail;
    // These two names are what populateCellWithItem finds at nodes[1] and nodes[2]; a change in
    // their order or number must be made there too.
    cellNodeNames[kCellType] = {"SetListTitle", "SetListCheck"};
    sections.clear();
    if (viewer && viewer == setList.get()) {
        sections.push_back({kCellType, "", static_cast<int>(setRows.size())});
    } else if (viewer && viewer == groupList.get()) {
        // Rebuilt at the moment the list asks, so the section and row numbers it later passes back
        // refer to the sections it was given.
        buildGroupSections();
        for (const GroupSection& section : groupSections)
            sections.push_back({kCellType, section.setName, static_cast<int>(section.groupKeys.size())});
    }
}

void SelectCardsFilterPopup::populateCellWithItem(int, int section, int indexInSection, std::string,
                                                  NodeVector& nodes, NodeCollectionViewer* viewer)
{
    // The cell's nodes are used by position, so a cell with another number of nodes is left
    // untouched.
    if (nodes.size() != 3 || !viewer)
        return;
    const auto title = std::dynamic_pointer_cast<NodeTextLabel>(nodes[1]);
    const std::shared_ptr<NodeBase>& check = nodes[2];
    if (viewer == setList.get()) {
        if (indexInSection < 0 || indexInSection >= static_cast<int>(setRows.size()))
            return;
        const ZPRow& row = setRows[indexInSection];
        if (title)
            title->setText(row["name"]);
        if (check)
            check->setRenderEnabled(settings.selectedSets.count(row["setKey"]) > 0);
    } else if (viewer == groupList.get()) {
        // Checks both numbers, so groupKeys can be indexed below without another test.
        const GroupSection* group = groupSectionWith(section, indexInSection);
        if (!group)
            return;
        const std::string& groupKey = group->groupKeys[indexInSection];
        if (title)
            title->setText(groupKey);
        // Looked up with find, because operator[] would add an empty entry for a set merely by
        // drawing its cells.
        const auto entry = settings.selectedGroups.find(group->setKey);
        if (check)
            check->setRenderEnabled(entry != settings.selectedGroups.end() && entry->second.count(groupKey) > 0);
    }
}

// The returned pointer leads into groupSections and is good only until buildGroupSections clears
// that vector, so callers use it at once and do not store it.
const SelectCardsFilterPopup::GroupSection* SelectCardsFilterPopup::groupSectionWith(int section,
                                                                                    int indexInSection) const
{
    if (section < 0 || section >= static_cast<int>(groupSections.size()))
        return nullptr;
    const GroupSection& group = groupSections[section];
    if (indexInSection < 0 || indexInSection >= static_cast<int>(group.groupKeys.size()))
        return nullptr;
    return &group;
}

void SelectCardsFilterPopup::itemWasTapped(int flatIndex, int section, int indexInSection,
                                           NodeCollectionViewer* viewer)
{
    if (!viewer)
        return;
    if (viewer == setList.get()) {
        if (indexInSection < 0 || indexInSection >= static_cast<int>(setRows.size()))
            return;
        const std::string setKey = setRows[indexInSection]["setKey"];
        // erase doubles as the test: a removed key means the set was selected, and its group
        // choices go with it, so selecting the set again starts without them. If nothing was
        // removed, the tap selects the set.
        if (settings.selectedSets.erase(setKey) > 0)
            settings.selectedGroups.erase(setKey);
        else
            settings.selectedSets.insert(setKey);
        viewer->reloadItem(flatIndex);
        // A changed set selection adds or removes a whole section, so the group list goes through
        // a transition here, where the set list needs only the tapped cell reloaded.
        if (groupList)
            groupList->startTransition();
    } else if (viewer == groupList.get()) {
        const GroupSection* group = groupSectionWith(section, indexInSection);
        if (!group)
            return;
        // An emptied entry stays until its set is deselected: it no longer narrows the set.
        std::set<std::string>& groups = settings.selectedGroups[group->setKey];
        const std::string& groupKey = group->groupKeys[indexInSection];
        // The same toggle for a group: nothing erased means it was off, so it goes on.
        if (groups.erase(groupKey) == 0)
            groups.insert(groupKey);
        viewer->reloadItem(flatIndex);
    } else {
        return;
    }
    // Reached only after a real change; taps outside the rows and taps from an unknown viewer have
    // returned before.
    notifyChanged();
}

// ---- activities ----

void SelectCardsFilterPopup::notifyChanged()
{
    // The record is passed by value, so the receiver cannot change the popup's settings through
    // it.
    if (filterChangedCallback)
        filterChangedCallback(settings);
}

void SelectCardsFilterPopup::runHide()
{
    std::shared_ptr<NodeBase> background = nodeNamed("BackgroundContainer", true, nullptr);
    const std::shared_ptr<ZPActionController> actions =
        nodeController ? nodeController->getActionController() : nullptr;
    if (background && actions)
        actions->runAction(nlohmann::json("RunHide"), background, "", 0.0f, false);
}

bool SelectCardsFilterPopup::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                                const NodeActivityData& data)
{
    // Sent when the hiding animation has ended; this is where the screen really goes away.
    if (activity == "removeScreen") {
        hide();
        return true;
    }
    if (activity == "clearButtonTapped") {
        // Resets to the defaults of the mode in force. resetFilter does not call the callback, so
        // notifyChanged must follow for the caller to list again.
        resetFilter(mode);
        refreshCheckmarks();
        notifyChanged();
        return true;
    }
    // isHiding keeps a second tap from starting the animation again while the first one still
    // runs.
    if (activity == "backButtonTapped" && isScreenLoaded() && !isHiding) {
        if (cardsFound != 0) {
            isHiding = true;
            runHide();
            return true;
        }
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "NO CARDS FOUND", "There were no matches for your filter parameters", {"BACK", "CLOSE AND RESET"},
            [this](int index) {
                // Index 0 is BACK and leaves the popup open with its settings; index 1 is CLOSE
                // AND RESET.
                if (index != 1)
                    return;
                resetFilter(mode);
                isHiding = true;
                notifyChanged();
                // The answer comes later, when the popup may have been unloaded and have no
                // background node to animate.
                if (isScreenLoaded())
                    runHide();
            });
        return true;
    }
    // Activities that belong to no flag fall through to the base screen.
    if (toggleFlag(activity))
        return true;
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

bool SelectCardsFilterPopup::toggleFlag(const std::string& activity)
{
    const card_filter_popup_detail::FlagEntry* entry = nullptr;
    for (const card_filter_popup_detail::FlagEntry& candidate : card_filter_popup_detail::kFlags)
        if (activity == candidate.activity)
            entry = &candidate;
    if (!entry)
        return false;
    // Serves twice: comparing with it shows which rarity flag was flipped, and a refused change is
    // undone by copying it back.
    const FilterSettings before = settings;
    settings.*entry->flag = !(settings.*entry->flag);
    // A rarity carries its tiers along: common sets tiers 1 and 2, uncommon 3 and 4, rare 5. It
    // works one way only. Turning common off turns tiers 1 and 2 off, but touching tier 1 leaves
    // common as it was.
    if (settings.common != before.common) {
        settings.tier1 = settings.tier2 = settings.common;
    } else if (settings.uncommon != before.uncommon) {
        settings.tier3 = settings.tier4 = settings.uncommon;
    } else if (settings.rare != before.rare) {
        settings.tier5 = settings.rare;
    }
    // A tap on the locked box has just turned the flag on; it goes off again, so there is nothing
    // to redraw and nothing to report to the caller.
    if (mode == CardFilterMode::Getting && settings.includeLocked) {
        settings.includeLocked = false;
        ZPFadingTextPopup::showText("You cannot view locked cards of trade partners");
        return true;
    }
    std::string refusal;
    // With Owned on and Not Owned off, a tap on Owned would leave both off and list nothing. Such
    // a tap is refused, the record goes back to its former state, and neither the checkmarks nor
    // the callback are touched.
    if (!settings.includeOwned && !settings.includeNotOwned)
        refusal = mode == CardFilterMode::Collection ? "You must check \"Owned\" or \"Not Owned\""
                                                     : "You must check \"Needed\" or \"Not Needed\"";
    else if (!settings.includeInPrint && !settings.includeOutOfPrint)
        refusal = "You must check \"In Print\" or \"Out Of Print\"";
    else if (!settings.includeLocked && !settings.includeUnlocked)
        refusal = "You must check \"Locked\" or \"Unlocked\"";
    if (!refusal.empty()) {
        settings = before;
        ZPFadingTextPopup::showText(refusal);
        return true;
    }
    refreshCheckmarks();
    notifyChanged();
    return true;
}
