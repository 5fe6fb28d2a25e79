#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "Clans/ClanManagerDelegate.h"
#include "ObjectStore/ZPRow.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeCollectionViewer;

// The clan emblem put together from five layers, one "KaloEmblemLayer" variant or none each.
// An existing clan may use what it owns and free components (unowned variants of owned
// components lead to the upgrade screen); a clan being created only free ones. Leaving hands
// the chosen keys back in slot order; the editor itself sends and stores nothing. One shared
// instance, registered as "EmblemEditorScreen"; it unloads when it stops. Main thread only.
class EmblemEditorScreen : public ZPScreen, public NodeCollectionViewerDelegate, public ClanManagerDelegate {
public:
    using LayersDone = std::function<void(std::vector<std::string>)>;
    using LayerLists = std::map<std::string, std::vector<std::string>>;

    static constexpr std::size_t kSlotCount = 5;

    EmblemEditorScreen();
    ~EmblemEditorScreen() override;

    static EmblemEditorScreen* screen();
    // Loads the clan's ownership, then shows the editor over these keys.
    static void startWithImages(std::vector<std::string> keys, LayersDone onDone);
    // Shows the editor at once for a clan that does not exist yet.
    static void startWithImagesForNewClan(std::vector<std::string> keys, LayersDone onDone);
    // After an upgrade: the ownership again, then the layout again (the slots stay).
    void reloadWithNewOwnership();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType, NodeVector& nodes,
                              NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    void buildLayerLists();
    void buildOwnership();
    void addOwnedItem(const std::string& item, int32_t maxRarity);
    bool isUsingUnownedLayer() const;
    // The non-empty slots in slot order Effect, Icon, Badge, Border, Backing.
    std::vector<std::string> getSelectedLayerKeys() const;
    void updateEmblemPreview();
    void updateUnownedIndicator();
    void updateFilterCheckmarks();
    void reloadIfFiltersChanged();
    // Puts each key into the slot of its row's layer; a later key of a layer wins.
    void placeKeys(const std::vector<std::string>& keys);
    // The list the viewer shows now (empty for a layer without one).
    const std::vector<std::string>& displayedList() const;

    std::string displayedLayer = "Icon";
    std::string currentLayer = "Icon";
    LayersDone onDone;
    const std::map<std::string, int32_t> layerIndex = {
        {"Effect", 0}, {"Icon", 1}, {"Badge", 2}, {"Border", 3}, {"Backing", 4}};
    std::array<std::string, kSlotCount> layerSlots;
    std::vector<std::string> initialKeys;
    bool isNewClan = false;
    bool showUnowned = false;
    bool shownUnowned = false;
    bool showUpgrades = true;
    bool shownUpgrades = true;
    nlohmann::json ownershipList;
    std::shared_ptr<NodeCollectionViewer> collectionViewer;
    std::set<std::string> ownedKeys;
    std::set<std::string> ownedItems;
    LayerLists* activeLists = &ownedLists;
    LayerLists ownedLists;
    LayerLists upgradeLists;
    LayerLists allLists;
    std::map<std::string, int32_t> rarityByKey;
    std::map<std::string, std::string> nameByKey;

private:
    // Keys of every "KaloEmblemLayer" row, usable or not, read once per build.
    std::unordered_set<std::string> existingKeys;
    void buildOwnershipFrom(const std::vector<ZPRow>& rows);
    void leave();
};
