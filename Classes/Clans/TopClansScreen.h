#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class KaloClan;

// The clan ranking: the clans the server lists at the top, in its order, each row with the
// clan's level, emblem, name and tag, members, XP, place and openness; a row opens that clan's
// page. Registered as "TopClansScreen"; it passes touches through to the chart popup below and
// unloads when it stops. Main thread only.
class TopClansScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    // Every member count is shown out of this.
    static constexpr int kMaxMembers = 50;

    TopClansScreen();

    static TopClansScreen* screen();
    // Fetches the ranking and shows the screen once it has arrived; a failure shows the error.
    static void showScreen();
    // Takes a "GetTopClans" reply in place of the list shown; false (list unchanged) when it
    // cannot be read.
    bool takeRanking(const nlohmann::json& reply);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    std::vector<std::shared_ptr<KaloClan>> clans;
};
