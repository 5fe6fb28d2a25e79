#pragma once

// A screen stand-in for list widgets: describes the sections it is given, counts every
// createCell and populateCellWithItem, and records taps. For cell types without a cluster it
// builds a cell of one "1x1" child named "Body", so cells can be found and told apart.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

namespace zptest {

class CountingCollectionDelegate final : public NodeCollectionViewerDelegate {
public:
    struct Tap {
        int flatIndex, section, indexInSection;
    };

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer*) override
    {
        taps.push_back({flatIndex, section, indexInSection});
    }

    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType, NodeVector& nodes,
                              NodeCollectionViewer*) override
    {
        ++populated;
        populatedItems.push_back(flatIndex);
        lastPopulate = {section, indexInSection};
        lastCellType = cellType;
        lastNodeCount = nodes.size();
        // A label among the named nodes shows the item's index.
        for (const std::shared_ptr<NodeBase>& node : nodes)
            if (auto* label = dynamic_cast<NodeTextLabel*>(node.get()))
                label->setText(labelPrefix + std::to_string(flatIndex));
        if (!nodes.empty() && nodes.front())
            shownBy[nodes.front().get()] = flatIndex;
    }

    void populateTitleCellWithItem(int section, std::string, std::string title, NodeVector&,
                                   NodeCollectionViewer*) override
    {
        titlesPopulated.push_back(std::to_string(section) + ":" + title);
    }

    void getCollectionDetails(std::vector<NodeCollectionSection>& out, NodeNameLists& cellNames,
                              NodeNameLists& titleNames, NodeCollectionViewer*) override
    {
        ++detailsAsked;
        out = sections;
        cellNames = cellNodeNames;
        titleNames = titleNodeNames;
    }

    void createCell(NodeVector& nodes, std::string cellType, NodeCollectionViewer*) override
    {
        ++created;
        createdTypes.push_back(cellType);
        if (!nodes.empty() && nodes.front())
            ZPNodeFactory::createAndLoad<NodeBase>("Body", nodes.front(), {{"Sprite", "1x1"}});
    }

    std::vector<NodeCollectionSection> sections;
    NodeNameLists cellNodeNames;
    NodeNameLists titleNodeNames;
    std::string labelPrefix = "ITEM ";

    int created = 0;
    int populated = 0;
    int detailsAsked = 0;
    std::vector<std::string> createdTypes;
    std::vector<int> populatedItems;
    std::pair<int, int> lastPopulate{-1, -1};
    std::string lastCellType;
    std::size_t lastNodeCount = 0;
    std::vector<Tap> taps;
    std::vector<std::string> titlesPopulated;
    // Which item each cell root shows now.
    std::map<const NodeBase*, int> shownBy;
};

}  // namespace zptest

#include "Widgets/NodeCustomTableView.h"

namespace zptest {

// The table view's counterpart: a fixed row count, counted createCell and populateCellWithItem
// calls, and the rows tapped.
class CountingTableDelegate final : public NodeCustomTableViewDelegate {
public:
    void itemWasTapped(int index, std::shared_ptr<NodeCustomTableView>) override { taps.push_back(index); }
    void populateCellWithItem(int index, std::shared_ptr<NodeBase> cell, std::shared_ptr<NodeCustomTableView>) override
    {
        ++populated;
        if (cell)
            shownBy[cell.get()] = index;
    }
    int itemCount(std::shared_ptr<NodeCustomTableView>) override { return rows; }
    void createCell(std::shared_ptr<NodeBase>, std::shared_ptr<NodeCustomTableView>) override { ++created; }

    int rows = 0;
    int created = 0;
    int populated = 0;
    std::vector<int> taps;
    std::map<const NodeBase*, int> shownBy;
};

}  // namespace zptest
