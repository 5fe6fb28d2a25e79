#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCustomTableView.h"

// What the sort screen reaches in areas built elsewhere; an empty slot logs one line.
struct SortScreenLinks {
    // The gun wall's shared screen, shown in place of the collection for "WALL".
    std::function<ZPScreen*()> gunWallScreen;
};

// The modal picker that slides over the gun collection: the sort fields in capitals, with
// "COLLECTED CARD RARITY" second and "WALL" last. A choice reaches the collection screen
// before the picker animates away; "WALL" swaps the collection for the gun wall. Registered
// as "SortScreen"; unloads when hidden, so the rows always come from the sort manager's list.
class SortScreen : public ZPScreen, public NodeCustomTableViewDelegate {
public:
    SortScreen();
    ~SortScreen() override;

    static SortScreen* screen();
    static SortScreenLinks& links();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void itemWasTapped(int index, std::shared_ptr<NodeCustomTableView> table) override;
    void populateCellWithItem(int index, std::shared_ptr<NodeBase> cell,
                              std::shared_ptr<NodeCustomTableView> table) override;
    int itemCount(std::shared_ptr<NodeCustomTableView> table) override;
    void createCell(std::shared_ptr<NodeBase> cell, std::shared_ptr<NodeCustomTableView> table) override;

    // The picker's rows, rebuilt at every load.
    std::vector<std::string> options;

private:
    // The layout's "TransitionOut" on the root, then the slide out through the top.
    void leave();
};
