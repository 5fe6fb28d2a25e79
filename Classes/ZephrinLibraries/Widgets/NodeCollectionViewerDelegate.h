#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class NodeBase;
class NodeCollectionViewer;

// One section of a collection viewer as its delegate describes it.
struct NodeCollectionSection {
    std::string cellType;
    std::string title;
    int itemCount = 0;
};

// One cell type of a collection viewer, read from a member of its "CellTypes".
struct NodeCollectionCellTypeData {
    static constexpr int kMaxColumns = 10;

    std::string cellCluster;
    std::string titleCluster;
    float columnX[kMaxColumns] = {};
    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    // One column unless the layout says more: no column at all would make endless rows.
    int columns = 1;
    float titleHeight = 0.0f;
    float horizontalMargin = 0.0f;
    float titleYPercentUsingWidth = 0.0f;
    float xPercent = 0.0f;
    float yPercentUsingWidth = 0.0f;
    float horizontalMarginPercent = 0.0f;

    // Reads the keys of one "CellTypes" member. Layouts come from the content server: a value
    // of the wrong type, "Columns" outside 1..10, a "YPercentUsingWidth" of 0 or below, or a
    // negative or non-finite size is reported (naming the cell type) and the field keeps its
    // default. False when anything was reported.
    bool readFrom(const nlohmann::json& description, const std::string& cellTypeName, bool reportFaults = true);
    // The derived sizes and column centres for a viewer width W.
    void deriveForWidth(float viewerWidth);
};

using NodeVector = std::vector<std::shared_ptr<NodeBase>>;
using NodeNameLists = std::map<std::string, std::vector<std::string>>;

// What a screen implements to fill a collection viewer. The viewer holds it weakly: a screen
// that is gone is never called.
class NodeCollectionViewerDelegate {
public:
    virtual void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) = 0;
    virtual void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                                      NodeVector& nodes, NodeCollectionViewer* viewer) = 0;
    virtual void populateTitleCellWithItem(int section, std::string cellType, std::string title, NodeVector& nodes,
                                           NodeCollectionViewer* viewer);
    virtual void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                                      NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) = 0;
    virtual void createCell(NodeVector& nodes, std::string cellType, NodeCollectionViewer* viewer);

protected:
    ~NodeCollectionViewerDelegate() = default;
};
