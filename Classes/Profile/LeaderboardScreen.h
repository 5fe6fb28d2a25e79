#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

// What the three player boards (skill, points, fastest claims) share: one list of "Friend"
// rows from a server reply in board order (place 1 first), each with place, avatar, name and
// one number, and a row opening that player's profile. Each board says how its rows read.
// Main thread only.
class LeaderboardScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    struct Style {
        // The cell's nodes after the root, in order; the last is the place.
        std::vector<std::string> cellNodes;
        std::string numberKey;   // the summary member shown, into cellNodes[2]
        bool commas = true;      // 1,234,567 rather than 1234567
        std::string placePrefix; // before the ordinal ("Claimed ")
        bool tapHides = true;    // a row tap closes the board under the profile
        std::string userKey;     // the member a tap opens ("ID" or "userID")
    };

    explicit LeaderboardScreen(Style rowStyle);
    ~LeaderboardScreen() override;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // The last reply: user summaries in board order.
    nlohmann::json players = nlohmann::json::array();

protected:
    // Sends the board's command under one spinner request; on success takes the reply and
    // shows the board with LayDown, on failure shows the text under "Error".
    static void requestAndShow(LeaderboardScreen* board,
                               const std::function<void(std::function<void(const nlohmann::json&)>,
                                                        std::function<void(const nlohmann::json&, const std::string&)>)>&
                                   send);

    const Style style;
};
