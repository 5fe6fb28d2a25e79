#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

// The players the player follows ("KaloFollows") and the player, as a small board ordered by
// collection points: avatar, name, CP, rank, last activity, both trade ratings and a trade
// button per row. Opens a row's profile, starts a trade, follows by profile ID or e-mail and
// shares an invitation. Registered as "FriendsScreen" and kept for the process; modal,
// rebuilt whenever "KaloFollows" changes while it is active. Main thread only.
class FriendsScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayoutName = "KaloMenu+FriendsScreen";

    FriendsScreen();
    ~FriendsScreen() override;

    static FriendsScreen* screen();
    // Builds the list under the spinner, then shows the screen with LayDown.
    static void loadAndShow();
    // Builds the list again without the spinner and rebuilds the loaded screen.
    void reloadData();
    // Follows the player named by a profile ID or an e-mail address.
    static void followUserIfValid(std::string user, bool showSuccess);
    static bool isFollowingUser(std::string key);
    // An array whose every element is an object with the six keys the rows need.
    static bool isValidUserList(const nlohmann::json& reply);
    void appendSelfEntry();
    // A reload's reply taken: checked, the own entry added, sorted, and the screen rebuilt.
    void rebuildWithReply(const nlohmann::json& reply);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void gotZephrinObjectUpdateForType(const std::string& type, nlohmann::json& modifiedKeys) override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // User summaries in display order, the own entry ("Self") among them; null before the first
    // load. A reload keeps the shown list until the new one is ready, so no row outlives it.
    nlohmann::json friendsList;

    static constexpr int kCellNodeCount = 16;

private:
    static std::vector<std::string> followedIDs();
    // Takes a reply (kept only when it passes the check), adds the own entry and sorts.
    void takeList(const nlohmann::json* reply);
    void rebuild();
    void trade(const std::string& activity);
    void shareInvitation();
};
