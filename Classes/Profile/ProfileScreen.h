#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPRow.h"
#include "Screens/ZPScreen.h"
#include "Cards/StickerSheetScreenDelegate.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

// A player's profile: the player's own ("me", built from the user record and the local store)
// or another player's (the "GetUsersProfile" reply). The players viewed form a stack, so a
// followed player opened from a profile goes back to the earlier one. Every showing loads the
// layout afresh and fills it from the top of the stack. Registered as "ProfileScreen"; main
// thread only. The activities of its buttons live in ProfileActions.cpp.
class ProfileScreen : public ZPScreen, public StickerSheetScreenDelegate, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kScreenName = "ProfileScreen";
    static constexpr const char* kMe = "me";

    ProfileScreen();
    ~ProfileScreen() override;

    static ProfileScreen* screen();
    // Opens a player's profile: "me" or the current user's own ID shows the own profile without
    // a command; any other ID is fetched with "GetUsersProfile" first.
    static void pushUser(std::string userId);

    // ---- ZPScreen ----
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;
    void didHide() override;
    void gotZephrinObjectUpdateForType(const std::string& type, nlohmann::json& modifiedKeys) override;

    // ---- the badge collection ----
    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // ---- the sticker sheet's questions ----
    // 0 never owned, -1 for a row whose count fell to 0, else the row's count.
    int getOwnedStickerCount(const std::string& stickerKey) override;
    void stickerWasTapped(const std::string& stickerKey) override;

    // ---- the stack ----
    void clearStacks();
    void goBack();
    void closeProfile();
    void showTopOfStack();
    void showAfterPush();
    // Shows the top entry again at once, rebuilt from a fresh layout (after follow, unfollow
    // and the invitation switch, whose replies changed the tables the buttons read).
    void rebuild();

    bool isFollowingUser(const std::string& id) const;
    bool isBlockedUser(const std::string& id) const;
    void setFollowButtonText(bool following);
    void setBlockButtonText(bool blocked);

    // ---- fills ----
    void refreshMyProfile();
    nlohmann::json buildMyUserData() const;
    void fillOtherUserProfile(const nlohmann::json& record);
    void fillFollowsList(const nlohmann::json& record);
    void buildBadgeLists(const nlohmann::json& record);
    void fillBadges();

    // ---- actions ----
    void followUserIfValid(const std::string& userId, bool showSuccess);
    void unfollowUserIfValid(const std::string& userId);
    void followByEnteredID();
    void openFollowedUser(std::string activity);
    void tappedFlag();
    void promptToBlock();
    void unblockUser();
    void clanInvitationTapped();
    void clanInviteTouched();
    void setClanAllowInvite(bool allow);
    void showMyTopEntries();
    void showMyRecentEntries();
    void showMyFavorites();
    void showTopEntriesForUser(const std::string& userId);
    void showRecentEntriesForUser(const std::string& userId);
    void showFavoritesForUser(const std::string& userId);

    std::vector<std::string> userIdStack;
    std::vector<nlohmann::json> userDataStack;
    std::vector<std::string> followedUserIds;
    std::string currentUserId;
    std::string currentUserName;
    std::vector<ZPRow> collectedBadges;
    std::vector<ZPRow> unclaimedBadges;
    nlohmann::json currentUserData;
    std::shared_ptr<NodeBase> inviteToClanButton;
    std::shared_ptr<NodeBase> followButton;
    std::shared_ptr<NodeBase> blockButton;
    // How the next showing enters: 0 from the right, 1 from the left, 2 laid down, 3 at once.
    int entranceTransition = 0;

private:
    void fillIdentity(const nlohmann::json& record);
    void fillStars(const nlohmann::json& record);
    void fillCP(const nlohmann::json& record);
    void fillTradingRatings(const nlohmann::json& record);
    void fillLooks(const nlohmann::json& record, bool avatar, bool banner, bool title);
    void fillClanBox(const nlohmann::json& holder);
    void fillDesignsBox(bool own);
    void fillAllowInvite(bool own);
    void fillButtons(bool own);
    void shiftFlagIcon();
    void setLabel(const std::string& node, const nlohmann::json& record, const std::string& key,
                  const std::string& prefix);
    int teamOf(const nlohmann::json& record) const;
    void moveNode(const std::shared_ptr<NodeBase>& node, float x);
    // The "KaloBadge" row of a cell or a tap; null when the index is outside its list.
    const ZPRow* badgeAt(int section, int index) const;
    // The badge rows by priority, read again only after the store changed.
    const std::vector<ZPRow>& badgeRowsByPriority();

    std::vector<ZPRow> badgeRows;
    std::uint64_t badgeRowsStamp = 0;
    bool badgeRowsRead = false;
};
