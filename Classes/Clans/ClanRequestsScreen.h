#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Clans/ClanInvitationListScreen.h"

// The profile screen the rows' player opens, filled by the profile set-up at start-up. A slot
// left empty logs one line and does nothing.
struct ClanRequestsLinks {
    // Loads and shows a player's profile.
    std::function<void(const std::string& userID)> pushUser;
};

// The clan's business with other players, opened from the clan page: requests to join the
// clan, the invitations the player sent for it, the clan's denied requests and the denied
// invitations the player sent. Rows approve, deny, withdraw, delete, flag and open the other
// player's profile; every change comes back as a change of the clan manager's lists. No role
// rule here: the server refuses what the player's role may not do. Registered as
// "ClanRequestsScreen"; it unloads when hidden and listens to the clan manager while loaded.
// Main thread only.
class ClanRequestsScreen : public ClanInvitationListScreen {
public:
    ClanRequestsScreen();

    static ClanRequestsScreen* screen();
    static ClanRequestsLinks& links();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    // Rows act through their buttons and touch areas only.
    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // ---- row actions; each takes the whole activity ("approveTapped@0_4") ----
    void profileTouched(const std::string& activity);
    void approveTouched(const std::string& activity);
    void denyTouched(const std::string& activity);
    void trashTouched(const std::string& activity);
    void removeTouched(const std::string& activity);
    void flagTouched(const std::string& activity);

    // Rebuilds the four lists from the clan manager, in its order.
    void refreshRows();
    // The record a row suffix ("type_index") names; null (with the alert) for a suffix that is
    // not two decimal numbers joined by "_" or an index past its list.
    std::shared_ptr<const nlohmann::json> rowForSuffix(const std::string& suffix) const;
    // Throws ClanInvitationRecord::ReadError on a key that is missing or of another type,
    // before any node changes.
    void fillRequestCell(const nlohmann::json& record, NodeVector& cellNodes, int rowIndex, uint32_t rowType);

    std::vector<nlohmann::json> requestsToJoin;
    std::vector<nlohmann::json> mySentInvitations;
    std::vector<nlohmann::json> deniedJoinRequests;
    std::vector<nlohmann::json> deniedInvites;
    std::vector<uint32_t> rowTypes;

protected:
    void invitationsChanged() override;

private:
    const std::vector<nlohmann::json>& listOfType(int64_t type) const;
    // The record a row activity names, or null.
    std::shared_ptr<const nlohmann::json> rowForActivity(const std::string& activity) const;
    void reloadViewer();
};
