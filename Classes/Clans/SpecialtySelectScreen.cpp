/*
 * Lists the clan specialties a player may still choose and hands the key of the chosen one to a
 * callback. A showing stores the callback and the exclusions first, because didLoadAll reads the
 * rows through those exclusions before it makes the screen the viewer's delegate. The viewer then
 * asks for the row count, has its cells filled and reports taps, all by a flat index that points
 * straight into specialtyRows. Leaving by a tap or by the back button answers the callback and
 * hides the screen.
 */
#include "Clans/SpecialtySelectScreen.h"

#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace specialty_select_detail {
const char* const kCellType = "Specialties";
} // namespace specialty_select_detail

SpecialtySelectScreen::SpecialtySelectScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+SpecialtySelectScreen");
    screenLayer = 16.0f;
    passesTouchesThrough = true;
    unloadOnStop = true;
}

SpecialtySelectScreen::~SpecialtySelectScreen() = default;

SpecialtySelectScreen* SpecialtySelectScreen::screen()
{
    return sharedScreen<SpecialtySelectScreen>("SpecialtySelectScreen");
}

void SpecialtySelectScreen::showForSelection(std::function<void(std::string)> onSelected,
                                             const std::unordered_set<std::string>& excluded)
{
    SpecialtySelectScreen* picker = screen();
    picker->onSpecialtySelected = std::move(onSelected);
    // Must be set before the showing, since loadSpecialties filters by it. Callback and exclusions
    // replace those of the previous showing, so the picker serves one caller at a time.
    picker->excludedSpecialties = excluded;
    picker->showWithTransition(ZPTransitionType::LayDown);
}

bool SpecialtySelectScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity != "backButtonTapped")
        return false;
    // Hiding may unload the screen and drop the callback: call a copy.
    std::function<void(std::string)> callback = onSpecialtySelected;
    hideWithTransition(ZPTransitionType::PickUp);
    if (callback)
        callback("");
    return true;
}

void SpecialtySelectScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    loadSpecialties();
    auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("SpecialtyCollectionViewer", true, nullptr));
    if (!viewer) {
        ZPAlertMessage("Failed to find collection viewer");
        ZPLogMessage("SpecialtySelectScreen: Failed to find collection viewer");
        hide();
        return;
    }
    // This shared_ptr shares the screen's own reference count and merely points to its delegate
    // base. One built from the bare pointer would start a second count and delete the screen
    // twice.
    viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void SpecialtySelectScreen::unloadAll()
{
    ZPScreen::unloadAll();
    onSpecialtySelected = nullptr;
    specialtyRows.clear();
}

void SpecialtySelectScreen::loadSpecialties()
{
    specialtyRows.clear();
    // The sort order travels in the condition text, and appending keeps it. With rows A, B and C
    // and B excluded, C gets flat index 1.
    for (ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(
             KaloTables::KaloClanSpecialties, "dateModified > -10000 ORDER BY priority DESC"))
        if (row.isUsable() && !excludedSpecialties.count(row["key"]))
            specialtyRows.push_back(std::move(row));
}

void SpecialtySelectScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer*)
{
    if (flatIndex < 0 || static_cast<std::size_t>(flatIndex) >= specialtyRows.size())
        return;
    // A local copy of the key, as unloading clears the rows while the callback or the hiding may
    // still be running.
    const std::string key = specialtyRows[static_cast<std::size_t>(flatIndex)].primaryKey();
    std::function<void(std::string)> callback = onSpecialtySelected;
    if (callback)
        callback(key);
    else
        ZPLogMessage("SpecialtySelectScreen: a specialty was tapped with no one to hand it to");
    hideWithTransition(ZPTransitionType::PickUp);
}

void SpecialtySelectScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                                 NodeCollectionViewer*)
{
    // Index 2 is read below, so a cell with fewer than three nodes is left as it is.
    if (flatIndex < 0 || static_cast<std::size_t>(flatIndex) >= specialtyRows.size() || nodes.size() < 3)
        return;
    const ZPRow& row = specialtyRows[static_cast<std::size_t>(flatIndex)];
    if (auto image = std::dynamic_pointer_cast<NodeWebImage>(nodes[1]))
        image->swapToImage(KaloTables::KaloClanSpecialties, row.primaryKey());
    if (auto name = std::dynamic_pointer_cast<NodeTextLabel>(nodes[2]))
        name->setText(row["name"]);
}

void SpecialtySelectScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                                 NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    using namespace specialty_select_detail;
    sections.push_back({kCellType, "", static_cast<int>(specialtyRows.size())});
    // populateCellWithItem finds these two at indices 1 and 2, so a change of order here needs the
    // same change there.
    cellNodeNames[kCellType] = {"SelectSpecialty", "SpecialtyName"};
}
