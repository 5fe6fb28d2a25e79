#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCustomTableView.h"

class ZPAction;

// The modal picker that narrows the gun collection: the sort manager's groups on the left
// (with divider lines between blocks, and "Search" last), the chosen group's values on the
// right. A value reaches the collection screen as its filter and closes the picker. The layout
// stays loaded between showings, so reopening shows the last choice. Registered as
// "FilterScreen".
class FilterScreen : public ZPScreen, public NodeCustomTableViewDelegate {
public:
    FilterScreen();
    ~FilterScreen() override;

    static FilterScreen* screen();

    // An empty group also clears the highlights and the value list (the collection's clear).
    void setSelection(std::string group, std::string value);
    // The name search popup; its text becomes the collection's "CUSTOM" filter.
    void askForSearch();
    // The layout's "TransitionOut" on the root, then the slide out through the top.
    void close();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void start() override;
    void didLoadAll() override;

    void itemWasTapped(int index, std::shared_ptr<NodeCustomTableView> table) override;
    void populateCellWithItem(int index, std::shared_ptr<NodeBase> cell,
                              std::shared_ptr<NodeCustomTableView> table) override;
    int itemCount(std::shared_ptr<NodeCustomTableView> table) override;
    void createCell(std::shared_ptr<NodeBase> cell, std::shared_ptr<NodeCustomTableView> table) override;

    std::string selectedGroup;
    std::string selectedValue;
    std::vector<std::string> groupRows;
    std::vector<std::string> valueRows;
    std::shared_ptr<NodeCustomTableView> groupTable;
    std::shared_ptr<NodeCustomTableView> valueTable;
    std::set<int> dividerRows;
    int selectedGroupRow = -1;
    int selectedValueRow = 1;

private:
    // The closing action of the last close; a hide that cut it short leaves it waiting in the
    // loaded layout, where its "removeSelf" would hide the picker again once reopened.
    std::weak_ptr<ZPAction> closingAction;
};
