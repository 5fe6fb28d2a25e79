#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

// The players the player has blocked ("KaloUserBlocking"), each with avatar, name and an
// unblock button; names and avatars come from "GetMultipleUsers", an unblock is "SetUserBlock"
// false and removes its row once the server agrees. Registered as "BlockedUsersScreen" and
// kept for the process; modal, shown once the list has arrived. Main thread only.
class BlockedUsersScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayoutName = "KaloMenu+BlockedUsersScreen";

    BlockedUsersScreen();
    ~BlockedUsersScreen() override;

    static BlockedUsersScreen* screen();
    // Reads the blocked IDs, fetches their summaries under the spinner and shows the screen
    // with LayDown (at once, with no command, when nobody is blocked).
    static void loadAndShow();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // User summaries of the blocked players in the server's order; empty while a request is out.
    nlohmann::json users = nlohmann::json::array();

private:
    void unblock(const std::string& activity);
};
