#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

// One line of the how-to-earn list: what a kind of claim is worth in clan XP.
struct HowToEarnRow {
    std::string label;
    std::string icon;
    std::string value;
};

// The modal list, over the clan rewards, of the clan XP each card rarity and tier is worth
// ("/ClanConfig" "XPClaimReward"): eleven rows in a fixed order, only for the keys configured.
// Registered as "RewardsHowToEarnPopup"; unloads when hidden, so each showing reads the
// configuration afresh. Main thread only.
class RewardsHowToEarnPopup : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    RewardsHowToEarnPopup();

    static RewardsHowToEarnPopup* screen();
    // The rows of an "XPClaimReward" object in display order; a key that is absent gives no
    // row, one whose value is no integer is skipped with an alert.
    static std::vector<HowToEarnRow> rowsForRewards(const nlohmann::json& xpClaimReward);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    void buildRows();

    std::vector<HowToEarnRow> rows;
};
