#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"
#include "Trading/KaloOtherUser.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

// Lists the players who own a card and have it unlocked, so the player can pick a trade
// partner: one row per owner with name, avatar, points, copies, trades, last activity and the
// fairness and politeness ratings as stars. The player's own entry is left out.
//
// Registered as "TradeSelectPartnerScreen" and kept for the process; modal on layer 50,
// covering the screens below, unloaded when it stops. It never shows itself: the trade flow
// shows it from ready and takes it out from cancelled. Main thread only.
class TradeSelectPartnerScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayout = "KaloMenu+TradeSelectPartnerScreen";

    TradeSelectPartnerScreen();

    static TradeSelectPartnerScreen* screen();
    // Stores the callbacks and loads the card's owners. ready runs once at least one owner
    // other than the player is listed; with none the player is told so, and on a failure the
    // error shows: no callback runs then.
    static void showScreenForCard(const std::string& cardKey, std::function<void(KaloOtherUser)> chosen,
                                  std::function<void()> cancelled, std::function<void()> ready);
    // Takes a FindUsersWithCard reply: the first entry of the player leaves the list; ready
    // runs, or "Trade Partner Not Found" shows, as above.
    void takeOwners(const nlohmann::json& reply);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    std::function<void(KaloOtherUser)> chosen;
    std::function<void()> cancelled;
    std::function<void()> ready;
    // The reply without the player's own entry; entries are other players' records.
    nlohmann::json owners = nlohmann::json::array();
};
