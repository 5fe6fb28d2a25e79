#include "Collection/SortScreen.h"

#include "Collection/CollectionPickers.h"
#include "Collection/CollectionScreen.h"
#include "Collection/KaloSortManager.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPOptionSelectScreen.h"

SortScreen::SortScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+SortScreen");
    screenLayer = 15.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    forgetOnReset = true;
}

SortScreen::~SortScreen() = default;

SortScreen* SortScreen::screen()
{
    return sharedScreen<SortScreen>("SortScreen");
}

SortScreenLinks& SortScreen::links()
{
    static SortScreenLinks slots;
    return slots;
}

bool SortScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "backTouched") {
        leave();
        // Left unhandled so that the layout's own reaction to the back button also runs.
        return false;
    }
    if (activity == "removeSelf") {
        hide();
        return true;
    }
    return false;
}

void SortScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    std::shared_ptr<NodeCustomTableView> table =
        typedNodeNamed<NodeCustomTableView>("PickerTable", "SortScreen didLoadAll", true);
    if (!table)
        return;
    options = KaloSortManager::sharedManager()->getSortFieldLabels();
    // The rarity order is the collection's own, not a field of the sort manager.
    options.insert(options.begin() + (options.empty() ? 0 : 1), "COLLECTED CARD RARITY");
    options.emplace_back("WALL");
    // The table holds its delegate weakly; this share keeps the screen's own count.
    table->setDelegate(std::shared_ptr<NodeCustomTableViewDelegate>(shared_from_this(), this));
}

int SortScreen::itemCount(std::shared_ptr<NodeCustomTableView>)
{
    return static_cast<int>(options.size());
}

void SortScreen::createCell(std::shared_ptr<NodeBase> cell, std::shared_ptr<NodeCustomTableView>)
{
    ZPOptionSelectScreen::createRowLabel(cell);
}

void SortScreen::populateCellWithItem(int index, std::shared_ptr<NodeBase> cell, std::shared_ptr<NodeCustomTableView>)
{
    if (index < 0 || static_cast<size_t>(index) >= options.size())
        return;
    collection_pickers::paintRow(cell, index, false, options[static_cast<size_t>(index)]);
}

void SortScreen::itemWasTapped(int index, std::shared_ptr<NodeCustomTableView>)
{
    if (index < 0 || static_cast<size_t>(index) >= options.size())
        return;
    const std::string choice = options[static_cast<size_t>(index)];
    if (choice == "WALL") {
        if (!links().gunWallScreen) {
            ZPLogMessage("SortScreen: no link is installed for the gun wall; nothing happens.");
            return;
        }
        // The collection keeps its sort key; only the wall takes its place.
        runBlockAfterFade([] {
            SortScreen::screen()->hide();
            CollectionScreen::screen()->hide();
            if (ZPScreen* wall = links().gunWallScreen ? links().gunWallScreen() : nullptr)
                wall->show();
        });
        return;
    }
    // The collection re-sorts before the picker animates away; the key keeps its letter case.
    CollectionScreen::screen()->setSortField(choice);
    leave();
}

void SortScreen::leave()
{
    collection_pickers::runRootAction(nodeController, "KaloMenu+SortScreen+TransitionOut");
    hideWithTransition(ZPTransitionType::QuickSlideOutTop);
}
