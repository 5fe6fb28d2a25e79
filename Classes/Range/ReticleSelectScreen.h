#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ObjectStore/ZPRow.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeCollectionViewer;

// The range lobby's reticle picker: the reticles the player may use (free or owned, by name
// from Z to A), those for sale (dearest first) and the others, which tell how they are
// obtained. An owned one becomes the lobby's reticle and closes the picker; one for sale opens
// the store's purchase confirmation above it.
//
// Registered as "ReticleSelectScreen" and kept for the process; modal, unloads when hidden, so
// every opening reads the reticles, the owned rows and the balances again. Main thread only.
class ReticleSelectScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayoutName = "KaloMenu+ReticleSelectScreen";
    static constexpr const char* kScreenName = "ReticleSelectScreen";

    ReticleSelectScreen();
    ~ReticleSelectScreen() override;

    static ReticleSelectScreen* screen();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;
    // A cell type the layout gives no cluster: a reticle picture in the cell.
    void createCell(NodeVector& nodes, std::string cellType, NodeCollectionViewer* viewer) override;

    // The leading integer of a price text ("12abc" is 12); 0 when it holds no number.
    static long priceOf(const ZPRow& reticle);

    std::vector<ZPRow> ownedReticles;
    std::vector<ZPRow> forSaleReticles;
    std::vector<ZPRow> otherReticles;

private:
    void buildReticleLists();
    const std::vector<ZPRow>* sectionList(int section) const;
};
