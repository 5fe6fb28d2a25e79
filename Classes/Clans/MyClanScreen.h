#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Clans/ClanManagerDelegate.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class KaloClan;
class KaloClanMember;
class NodeButton;
class NodeCollectionViewer;

// The clan forms, the join requests list and the profile screen that the clan page reaches,
// filled by the clan and profile set-up at start-up (links, so this screen needs neither area's
// headers). A slot left empty logs one line when reached and does nothing.
struct MyClanScreenLinks {
    // The create-clan form in its mode that modifies the player's clan, laid down.
    std::function<void()> showForModify;
    // The join requests screen (shown with LayDown).
    std::function<ZPScreen*()> requestsScreen;
    // Loads and shows a player's profile.
    std::function<void(const std::string& userID)> pushUser;
};

// The clan page: the player's own clan (tab 1 of the clan area, read from the clan manager) or
// another clan from a "GetClan" reply. Shows the clan's header, its members in one of nine
// orders and the clan actions that suit the player: join, request, leave, flag, invite.
// Registered as "MyClanScreen"; it unloads when it stops, which resets it to the own page.
// Main thread only.
class MyClanScreen : public ZPScreen, public NodeCollectionViewerDelegate, public ClanManagerDelegate {
public:
    // The nine member orders, as the sort picker lists them.
    static const std::vector<std::string>& sortTitles();
    static constexpr const char* kSortSettingKey = "LastClanSort";
    static constexpr int kMaxMembers = 50;
    static constexpr std::size_t kMaxRequestBytes = 150;
    // Clan tags and codes from a link longer than this are not acted on.
    static constexpr std::size_t kMaxLinkValueBytes = 64;

    MyClanScreen();
    ~MyClanScreen() override;

    static MyClanScreen* screen();
    static MyClanScreenLinks& links();

    // Fetches the clan of a clan link by tag and shows it; the code counts for the next load.
    static void startForClanTag(const std::string& clanTag, const std::string& inviteCode);
    // Fetches another clan by ID and shows it.
    static void startForOtherClan(const std::string& clanID);
    // Takes a "GetClan" reply and shows that clan's page. A reply without a clan, or one that
    // cannot be read, shows "Clan not found" and leaves the page as it was.
    static void showWithClanData(const nlohmann::json& reply);

    // The invitation text for a clan tag, with the auto-join code when not empty; both values
    // are percent-encoded in the link.
    static std::string invitationText(const std::string& tag, const std::string& code);
    // Whether member a is listed before b under the order title (online: the clan manager's
    // active members).
    static bool sortsBefore(const std::string& sortKey, const KaloClanMember& a, const KaloClanMember& b);
    // The activity text of a member not online, for the wall clock in seconds.
    static std::string activityText(double dateLastSessionMs, double nowSeconds);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    void clanUpdated() override;
    void bootedFromClan() override;
    void clanCountsChanged() override;

    // The clan shown: the other clan, or the clan manager's on the own page.
    std::shared_ptr<KaloClan> shownClan() const;
    void fillHeader();
    void updateRequestsBadge();
    void updateJoinButton();
    void sortMembers();
    void sortButtonTapped();
    void joinButtonTapped();
    void leaveButtonTapped();
    void warnAboutLeaveIfNeeded(std::function<void()> action);
    void flagTapped();
    void inviteButtonTapped();
    void shareClanLink();
    void createAndPostFullInvite();
    void showLeaderGuideOnce();
    void specialtyTapped(int index);
    void removeNodeNamed(const std::string& name);

    std::vector<std::shared_ptr<KaloClanMember>> members;
    bool inviteCodeFresh = false;
    std::string inviteCode;
    std::shared_ptr<KaloClan> clan;
    bool viewingOtherClan = false;
    bool hasInvitation = false;
    bool hasPendingRequest = false;
    std::string sortKey = "RANK";

private:
    // "GetClan" with the players, then the page for the reply.
    static void fetchClan(const std::string& clanIDOrTag, std::function<void()> beforeShowing);
    void showEmblem(const KaloClan& shown);
    void openClanStore();
    void confirmJoin();
    void sendJoin();
    void showJoinRequestPopup();
    void leaveClanNow();
    void sendFlag();
};
