#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "ObjectStore/ZPRow.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

// The picker of one clan specialty: every usable "KaloClanSpecialties" row not already chosen,
// highest priority first. A tap hands the row's key back, the back button an empty text; the
// callback is dropped when the screen unloads. Registered as "SpecialtySelectScreen".
class SpecialtySelectScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    SpecialtySelectScreen();
    ~SpecialtySelectScreen() override;

    static SpecialtySelectScreen* screen();
    static void showForSelection(std::function<void(std::string)> onSelected,
                                 const std::unordered_set<std::string>& excluded);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType, NodeVector& nodes,
                              NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    void loadSpecialties();

    std::function<void(std::string)> onSpecialtySelected;
    std::unordered_set<std::string> excludedSpecialties;
    std::vector<ZPRow> specialtyRows;
};
