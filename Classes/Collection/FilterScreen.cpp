/*
 * Shows a two-level picker and hands the chosen group and value to CollectionScreen as its filter.
 * Once the layout is loaded, didLoadAll fetches the tables, prepares the group rows and makes the
 * screen the delegate of both tables, which then ask it for counts, cells and taps. A group tap
 * refills the value list, and a value tap sets the filter and closes. The selected rows and
 * valueRows are shared state, so a change to them needs invalidateItems on the affected table to
 * become visible. Closing leaves an action behind that start has to cancel before the next
 * opening.
 */
#include "Collection/FilterScreen.h"

#include "Actions/ZPActionController.h"
#include "Collection/CollectionPickers.h"
#include "Collection/CollectionScreen.h"
#include "Collection/KaloSortManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPOptionSelectScreen.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPInputScreen.h"

FilterScreen::FilterScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+FilterScreen");
    screenLayer = 15.0f;
    passesTouchesThrough = false;
    forgetOnReset = true;
    // The layout and the choice stay loaded, so reopening shows the last choice.
    unloadOnStop = false;
}

FilterScreen::~FilterScreen() = default;

FilterScreen* FilterScreen::screen()
{
    return sharedScreen<FilterScreen>("FilterScreen");
}

// With a non-empty group this only stores the two strings; highlights and value rows stay as they
// are. The clearing part needs both tables, so before the layout has loaded it is skipped as well.
void FilterScreen::setSelection(std::string group, std::string value)
{
    selectedGroup = std::move(group);
    selectedValue = std::move(value);
    if (!selectedGroup.empty() || !groupTable || !valueTable)
        return;
    selectedGroupRow = -1;
    valueRows.clear();
    groupTable->invalidateItems();
    valueTable->invalidateItems();
}

void FilterScreen::askForSearch()
{
    // The popup reports -1 as its button when no search was chosen, and then neither the filter
    // nor the picker changes. The text count is checked before texts[0] is read.
    ZPInputScreen::showPopup("Search By Gun Name", {"Search For"}, {"Search"}, true,
                             [](int button, std::vector<std::string> texts) {
                                 if (button != -1 && texts.size() == 1) {
                                     // Taken as typed, even empty: the collection matches it itself.
                                     CollectionScreen::screen()->setFilter("CUSTOM", texts[0]);
                                     FilterScreen::screen()->close();
                                 }
                                 return true;
                             },
                             -1);
}

// Keeps a weak handle on the transition it starts, so that start can cancel it if it is still
// pending at the next opening.
void FilterScreen::close()
{
    closingAction = collection_pickers::runRootAction(nodeController, "KaloMenu+FilterScreen+TransitionOut");
    hideWithTransition(ZPTransitionType::QuickSlideOutTop);
}

void FilterScreen::start()
{
    ZPScreen::start();
    if (std::shared_ptr<ZPAction> stale = closingAction.lock())
        if (nodeController)
            if (std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
                actions->cancelAction(stale);
    // Reset whether or not the action was still alive, so a later start can't cancel it a second
    // time.
    closingAction.reset();
    collection_pickers::runRootAction(nodeController, "KaloMenu+FilterScreen+TransitionIn");
}

void FilterScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    groupTable = typedNodeNamed<NodeCustomTableView>("FilterPickerTable", "FilterScreen didLoadAll", true);
    valueTable = typedNodeNamed<NodeCustomTableView>("SubFilterPickerTable", "FilterScreen didLoadAll", true);
    groupRows = KaloSortManager::sharedManager()->getGroupLabels();
    groupRows.emplace_back("Search");
    // A "---" entry marks a divider above the row that follows it.
    dividerRows.clear();
    // The index advances only when nothing was erased, because erasing moves the next row into the
    // same place. For example, {"A", "---", "B", "Search"} becomes {"A", "B", "Search"} with
    // dividerRows {1}, the new index of "B". "Search" is appended first, so even a marker at the
    // end of the manager's list has a row after it.
    for (size_t i = 0; i < groupRows.size();) {
        if (groupRows[i] == "---") {
            groupRows.erase(groupRows.begin() + static_cast<std::ptrdiff_t>(i));
            dividerRows.insert(static_cast<int>(i));
        } else {
            ++i;
        }
    }
    // Both lists are needed for a choice, so the picker hides itself before any delegate is set.
    if (!groupTable || !valueTable) {
        hide();
        return;
    }
    // The tables hold their delegate weakly; this share keeps the screen's own count.
    std::shared_ptr<NodeCustomTableViewDelegate> self(shared_from_this(), this);
    groupTable->setDelegate(self);
    valueTable->setDelegate(self);
}

int FilterScreen::itemCount(std::shared_ptr<NodeCustomTableView> table)
{
    // The null test matters before loading: groupTable is null then, and a null argument would
    // otherwise compare equal to it.
    if (table && table == groupTable)
        return static_cast<int>(groupRows.size());
    if (table && table == valueTable)
        return static_cast<int>(valueRows.size());
    return 0;
}

void FilterScreen::createCell(std::shared_ptr<NodeBase> cell, std::shared_ptr<NodeCustomTableView> table)
{
    ZPOptionSelectScreen::createRowLabel(cell);
    // Only group cells get a divider node. It is made once per cell, and populateCellWithItem
    // switches it on or off for the row the cell currently shows.
    if (!table || table != groupTable)
        return;
    static const nlohmann::json divider = nlohmann::json::parse(R"({
        "Sprite": "1x1",
        "Transformation": {"Position": {"Y": "0%PT"}, "Scale": {"X": "100%PSW", "Y": "3%PSH"}},
        "Color": [1, 0, 0, 0.7]})");
    ZPNodeFactory::createAndLoad<NodeBase>("Divider", cell, divider);
}

void FilterScreen::populateCellWithItem(int index, std::shared_ptr<NodeBase> cell,
                                        std::shared_ptr<NodeCustomTableView> table)
{
    if (!cell || !table || index < 0)
        return;
    // Any table other than groupTable is treated as the value list, and the index is checked
    // against the matching rows before it is used.
    const bool isGroup = table == groupTable;
    const std::vector<std::string>& rows = isGroup ? groupRows : valueRows;
    if (static_cast<size_t>(index) >= rows.size())
        return;
    const bool selected = index == (isGroup ? selectedGroupRow : selectedValueRow);
    collection_pickers::paintRow(cell, index, selected, rows[static_cast<size_t>(index)]);
    if (!isGroup)
        return;
    // Set in both directions, since a cell that showed a divider row before may now show one
    // without.
    if (std::shared_ptr<NodeBase> line = cell->getFirstDescendantMatching("", "", "", "Divider", "", ""))
        line->setRenderEnabled(dividerRows.count(index) > 0);
}

void FilterScreen::itemWasTapped(int index, std::shared_ptr<NodeCustomTableView> table)
{
    if (!table)
        return;
    if (table == groupTable) {
        if (index < 0 || static_cast<size_t>(index) >= groupRows.size())
            return;
        selectedGroupRow = index;
        // The old value highlight belongs to the previous group's list, so it is dropped before
        // the new values arrive.
        selectedValueRow = -1;
        const std::string label = groupRows[static_cast<size_t>(index)];
        if (label != "Search") {
            std::string header = label;
            // Changes only ASCII a to z, which leaves the bytes of multi-byte UTF-8 characters
            // intact. "Rarity" becomes "RARITY" in the header, while selectedGroup keeps the
            // label's own spelling for the sort manager.
            for (char& c : header)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            setTextNode("HeaderText2", header, true);
            selectedGroup = label;
            valueRows = KaloSortManager::sharedManager()->getGroupValues(label);
            if (valueTable)
                valueTable->invalidateItems();
        } else {
            // selectedGroup and valueRows are left alone here, so after a cancelled search the
            // values on display still belong to the stored group.
            askForSearch();
        }
        groupTable->invalidateItems();
        return;
    }
    if (table != valueTable || index < 0 || static_cast<size_t>(index) >= valueRows.size())
        return;
    selectedValueRow = index;
    selectedValue = valueRows[static_cast<size_t>(index)];
    // The filter is set with selectedGroup, the group whose tap filled valueRows.
    CollectionScreen::screen()->setFilter(selectedGroup, selectedValue);
    close();
    valueTable->invalidateItems();
}

// "backTouched" plays the closing transition, while "removeSelf" hides at once. Returning false
// leaves other activities unhandled.
bool FilterScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "backTouched") {
        close();
        return true;
    }
    if (activity == "removeSelf") {
        FilterScreen::screen()->hide();
        return true;
    }
    return false;
}
