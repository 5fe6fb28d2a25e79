#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

// The merge group screen, whose setup fills the slot at launch; in a process that installs
// none a tapped group logs one line and nothing opens.
struct MergeCardLinks {
    // Installs the group's layout package and shows the merge group screen (at once when
    // showNow, else once the package is ready).
    std::function<void(const std::string& groupKey, bool showNow)> downloadAndShowMergeGroup;
};

// One merge group as the list shows it.
struct MergeGroupRecord {
    std::string key;
    std::string name;
    std::string description;
    std::vector<std::string> cards;  // card keys; the first three are previews
    float priority = 0.0f;
};

// The entry to card merging: every usable merge group of the catalogue but "Default", highest
// priority first, each with its name, description, up to three preview cards and a badge with
// the merges the player can make now from spare unlocked copies. A tapped group opens the
// merge group screen. Opened from the home screen's merge button; registered as
// "MergeCardScreen", kept for the process, modal, and unloaded when hidden, so every showing
// reads the groups and counts the badges again. Main thread only.
class MergeCardScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayout = "KaloMenu+MergeCardScreen";

    MergeCardScreen();
    ~MergeCardScreen() override;

    static MergeCardScreen* screen();
    static MergeCardLinks& links();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // The listed groups, in list order; read anew at every load.
    std::vector<MergeGroupRecord> mergeGroups;
};
