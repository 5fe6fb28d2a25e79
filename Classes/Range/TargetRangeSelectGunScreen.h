#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Collection/GunPickerSearch.h"
#include "ObjectStore/ZPRow.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeCollectionViewer;

// The range lobby's gun picker: the range guns in two sections, the collected ones (best owned
// rarity first, then by name) and the uncollected ones (by name, for information), the selected
// gun's details with its handling at every rarity level, a name search over both sections, and
// "startTapped", which hands the selected gun's best owned card to the lobby and closes.
//
// Registered as "TargetRangeSelectGunScreen" and kept for the process; modal, unloads when
// hidden, so every opening rebuilds the lists. Only the selected gun's key outlives a showing.
// Main thread only.
class TargetRangeSelectGunScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayoutName = "KaloMenu+TargetRangeSelectGunScreen";
    static constexpr const char* kScreenName = "TargetRangeSelectGunScreen";
    static constexpr const char* kCellType = "Guns";
    static const std::vector<std::string> kCellNodeNames;
    // Bar node name letters, level 0 to 5.
    static const std::vector<std::string> kLevelLetters;

    TargetRangeSelectGunScreen();
    ~TargetRangeSelectGunScreen() override;

    static TargetRangeSelectGunScreen* screen();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // Narrows both sections to the guns whose name holds the query (ASCII case ignored); with
    // no hit at all, says so and keeps the lists as they are.
    void searchForGun(std::string query);
    // Shows the gun's details and remembers it; a gun without six levels of stats is refused.
    void selectGun(const std::string& gunKey);
    // Reads the range guns and lists them (listRangeGuns).
    void buildGunLists();
    // The keys, both sections in their orders and the filter and shown lists, from rangeGuns.
    void listRangeGuns();
    // The six bars of one handling stat: each level's value, the player's level on top.
    void setRarityBars(const std::string& barName, int playerLevel, const std::vector<float>& values);

    std::string selectedGunKey;
    std::shared_ptr<NodeCollectionViewer> collectionViewer;
    bool searchActive = false;
    std::vector<ZPRow> rangeGuns;
    // Every list below points into rangeGuns and is rebuilt with it.
    std::vector<const ZPRow*> collectedGuns;
    std::vector<const ZPRow*> uncollectedGuns;
    std::vector<const ZPRow*> filteredCollectedGuns;
    std::vector<const ZPRow*> filteredUncollectedGuns;
    // What the viewer shows; follows the filters only when the viewer asks again.
    std::vector<const ZPRow*> shownCollectedGuns;
    std::vector<const ZPRow*> shownUncollectedGuns;
    std::set<std::string> rangeGunKeys;

private:
    void searchTapped();
    void startTapped();
    void showSearchIcons(bool searching);
    GunPickerSearch<const ZPRow*> nameSearch();
    const ZPRow* shownRow(int section, int indexInSection) const;
};
