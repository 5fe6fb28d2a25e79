#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCustomTableView.h"

// The one-choice picker: a title over a table of option texts. A tap on a row hands the
// option's text and index to the callback and slides the picker out through the top; the
// optional back arrow hands ("BACK_PRESSED", -1). It slides in from the bottom and is rebuilt
// from the stored arguments at every show. Main thread only.
class ZPOptionSelectScreen : public ZPScreen, public NodeCustomTableViewDelegate {
public:
    ZPOptionSelectScreen();
    static ZPOptionSelectScreen* screen();

    // Stores the arguments in the shared picker and slides it in (QuickSlideInBottom); the
    // table is filled when the layout loads. markedIndices are kept, not drawn.
    static void ShowWithTitles(std::string title, std::vector<std::string> options, std::set<int> markedIndices,
                               bool backAllowed, std::function<void(std::string, int)> optionCallback);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void itemWasTapped(int index, std::shared_ptr<NodeCustomTableView> table) override;
    void populateCellWithItem(int index, std::shared_ptr<NodeBase> cell,
                              std::shared_ptr<NodeCustomTableView> table) override;
    int itemCount(std::shared_ptr<NodeCustomTableView> table) override;
    void createCell(std::shared_ptr<NodeBase> cell, std::shared_ptr<NodeCustomTableView> table) override;
    // The "Name" label of a picker row; other pickers' rows share it.
    static void createRowLabel(const std::shared_ptr<NodeBase>& cell);

    std::string backText = "BACK_PRESSED";
    std::vector<std::string> options;
    std::set<int> markedIndices;
    bool backAllowed = false;
    std::string title;
    std::function<void(std::string, int)> optionCallback;

private:
    // The layout's stored "TransitionOut" on the root, then the slide out through the top.
    void leave();
};
