#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

// A list that stays open: a title over a collection viewer of option texts; every tap hands
// the tapped index to the callback, and only the back control closes it. Hiding keeps it
// loaded (an unload releases only its heavy resources). Main thread only.
class ZPMultiSelectScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    ZPMultiSelectScreen();
    static ZPMultiSelectScreen* screen();

    // Stores the arguments, lays the list down when it is not shown yet, and fills it; a call
    // while it is open replaces its title and rows in place.
    static void showPopup(std::string title, std::vector<std::string> options, std::function<void(int)> selectCallback);
    // Sets the header and hands the rows to the viewer again.
    void populateWithData();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override {}

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    std::vector<std::string> options;
    std::string title;
    std::function<void(int)> selectCallback;
};
