#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Clans/ClanInvitationListScreen.h"
#include "Clans/KaloClan.h"

class NodeCollectionViewer;

// Tab 4 of the clan area: the player's pending and denied invitations and requests around the
// clans the server suggests, in one collection. The player opens a listed clan's page, looks a
// clan up by its four-character tag, starts a new clan, and accepts, declines, removes,
// deletes or flags invitation rows. Registered as "ClanSearchScreen"; it unloads when hidden
// and is forgotten on reset. The suggestions survive unloading, so the search runs again only
// while there are none. Listens to the clan manager while loaded. Main thread only.
class ClanSearchScreen : public ClanInvitationListScreen {
public:
    // Section kinds in display order; kSuggested is always shown.
    enum Kind : int {
        kReceivedInvitations = 0,
        kSentRequests = 1,
        kSuggested = 2,
        kDeniedInvitations = 3,
        kDeniedRequests = 4,
    };

    ClanSearchScreen();

    static ClanSearchScreen* screen();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // ---- the invitation rows' actions; each takes the whole activity ("acceptTapped@0") ----
    void acceptTouched(const std::string& activity);
    void declineTouched(const std::string& activity);
    void trashTouched(const std::string& activity);
    void removeTouched(const std::string& activity);
    void flagTouched(const std::string& activity);
    // Takes new copies of the manager's four lists; they replace the shown ones at the
    // viewer's next rebuild, halfway through its transition.
    void refreshInvitationLists();

    void searchByTag();
    void createClanTapped();
    void showSpecialtyName(const std::string& activity);
    // Appends the clans of a FindClan reply, the player's own clan left out.
    void takeFindClanReply(const nlohmann::json& reply);

    std::vector<KaloClan> searchResults;
    std::shared_ptr<NodeCollectionViewer> collectionViewer;
    bool invitationListsChanged = false;
    std::vector<nlohmann::json> sentRequests;
    std::vector<nlohmann::json> receivedInvitations;
    std::vector<nlohmann::json> deniedInvitations;
    std::vector<nlohmann::json> deniedRequests;
    std::vector<nlohmann::json> pendingSentRequests;
    std::vector<nlohmann::json> pendingReceivedInvitations;
    std::vector<nlohmann::json> pendingDeniedInvitations;
    std::vector<nlohmann::json> pendingDeniedRequests;
    std::vector<int> sectionKinds;

protected:
    void invitationsChanged() override;

private:
    // The invitation list a kind shows; null for kSuggested and unknown kinds.
    const std::vector<nlohmann::json>* invitationList(int kind) const;
    // The row at index of the suggestions or of kind's list; null (with the alert) past the end.
    const KaloClan* suggestedAt(int index) const;
    const nlohmann::json* invitationAt(int kind, int index) const;
    // A copy of the row a row activity names in the list, or null when the activity does not
    // name one.
    static std::shared_ptr<const nlohmann::json> rowFor(const std::string& activity,
                                                        const std::vector<nlohmann::json>& list);
    void fillSuggestedRow(const KaloClan& clan, NodeVector& nodes);
    // Throws ClanInvitationRecord::ReadError on a key that is missing or of another type.
    void fillInvitationRow(const nlohmann::json& record, int kind, int row, NodeVector& nodes);
};
