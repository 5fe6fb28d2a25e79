#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

// The trading hub. The feed tab shows four lobbies of short posts in which players say which
// cards they look for (a tap on a post starts a trade with its author); the trade tab lists the
// player's own trades in three groups (my answer needed, waiting for the partner, finished),
// and a tap opens one in the negotiation screen. It also keeps the count of trades waiting for
// the player (the home screen's badge), fetches the trades again on a push, and opens once a
// trade that the partner newly rejected.
//
// Trades are held as shared records: the negotiation screen keeps the one it shows, so a
// refresh here never leaves it on a dead record. Registered as "TradeCardScreen" and kept for
// the process; modal on layer 25, unloaded when it stops, subscribed to "PushReceived" for
// good from its first load. Main thread only; server replies arrive there too.
class TradeCardScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayout = "KaloMenu+TradeCardScreen";
    static constexpr const char* kLastRejectionKey = "LastRejctionShownTime";

    enum ScreenModes { None = 0, Feed = 1, Trades = 2 };

    struct Lobby {
        const char* buttonText;
        const char* area;
        int minimumPoints;
    };
    static constexpr int kLobbyCount = 4;
    static const Lobby kLobbies[kLobbyCount];

    TradeCardScreen();
    ~TradeCardScreen() override;

    static TradeCardScreen* screen();

    // ---- tabs ----
    void setScreenMode(ScreenModes mode);
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void gotScreenNotification(const std::string& notificationName, nlohmann::json& data) override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // ---- the trade list ----
    // Replaces the groups and the count from a GetTrades result; records of neither side of
    // the player are dropped, bad records are alerted once and read with defaults.
    void ingestTrades(const nlohmann::json& trades);
    // The same, taking the records over instead of copying them (a reply no one reads again).
    void ingestTrades(nlohmann::json&& trades);
    bool showNewlyRejectedTradeIfNeeded();
    void handlePushReceived();
    std::shared_ptr<nlohmann::json> findTradeWithUsers(const std::string& first, const std::string& second) const;
    static bool wasRejectedByPartner(const nlohmann::json& record, int mySide);
    // Null, or no group left.
    bool tradeGroupsEmpty() const { return tradeGroups.empty(); }
    void emptyTradeGroups();

    // ---- the feed ----
    void touchedPostMessage();
    void touchedUsersPostAtIndex(int item);
    // The posts, in order, whose author is not blocked; always an array.
    nlohmann::json filterBlockedUsers(const nlohmann::json& posts);
    // "<n> seconds ago", "<n> minutes ago" or "45+ minutes ago".
    static std::string postAgeText(double serverSeconds, double dateModifiedMs);
    // Nearest whole rating, a half going down.
    static int postStarRating(double score);

    nlohmann::json feedPosts;
    nlohmann::json pendingFeedPosts;
    // After an ingestion three groups 0, 1, 2; building the sections drops the empty ones.
    // groupOfSection[k] is the group that element k came from, for its title.
    std::vector<std::vector<std::shared_ptr<nlohmann::json>>> tradeGroups;
    std::vector<int> groupOfSection;
    int tradesNeedingAction = 0;
    int shownMode = None;
    int screenMode = None;
    int lobbyIndex = 0;
    std::string myClanTag;
    // A push that came while a spinner was up or a tab switch waited; fetched once it clears.
    bool pushPending = false;

private:
    void restartList();
    void fetchTrades();
    void fetchLobby(int index);
    bool colourTabs(ScreenModes selected);
    void openTrade(int section, int item);
    void populateTradeCell(int section, int item, NodeVector& nodes);
    void populateLobbyCell(int item, NodeVector& nodes);
    void populatePostCell(int item, NodeVector& nodes);
    // One alert per post of a fetched lobby with members of the wrong type.
    void reportBadPosts(const nlohmann::json& posts);
    void openPostAuthor(const std::string& activity);
    void reportPost(const std::string& activity);
    void confirmReport(const nlohmann::json& post);
    void offerBlock(const std::string& userID);
    void sendPost(const std::string& message);
    void addOwnPost(const std::string& message);
    // The post index after "@", or -1 after the alert; -2 when the name does not split in two.
    int postIndexOfActivity(const std::string& activity);
    void retryPendingPushNextFrame();
    const std::unordered_set<std::string>& blockedUsers();

    // Each group's (date, place in the reply) while an ingestion orders them; kept so a refresh
    // reuses the room.
    std::vector<std::pair<double, size_t>> datedScratch_[3];
    // Both ingestions; taken is the list itself when its records may be moved out, else null.
    void ingestTradeList(const nlohmann::json& trades, nlohmann::json* taken);

    std::unordered_map<const NodeBase*, zcore::Vec4> containerColours_;
    std::unordered_set<std::string> blocked_;
    std::uint64_t blockedStamp_ = 0;
    bool blockedRead_ = false;
    bool retryScheduled_ = false;
};
