#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Networking/ZPServerCommandObject.h"

class ZPItem;

// The game's server commands. Each function turns its arguments into the command's parameter
// object (every argument under the key of its own name), makes the command with the caller's
// two callbacks unchanged and hands it to the game's command queue (ZPProductCommandQueueBase);
// when it returns nothing has been sent yet. The create...Command builders queue nothing and
// return the command, for the caller to send in a batch of its own.
//
// No state, no locks; called on the main thread, where the queue expects its commands. Argument
// values are not checked: the server's answer reaches the caller through the callbacks.
// Floats are sent as the float widened to double (0.1f is 0.10000000149011612).
class KaloServerCommand {
public:
    using SuccessCallback = ZPServerCommandObject::SuccessCallback;
    using FailureCallback = ZPServerCommandObject::FailureCallback;
    using TakingSuccessCallback = ZPServerCommandObject::TakingSuccessCallback;
    using Command = std::shared_ptr<ZPServerCommandObject>;

    KaloServerCommand() = delete;

    // ---- builders: returned, never queued ----
    static Command createSetCardConfigurationCommand(const std::string& card, double dateModified, float xLocation,
                                                     float yLocation, int activeLoadout,
                                                     const SuccessCallback& onSuccess,
                                                     const FailureCallback& onFailure);
    static Command createSetCollectableCardFlagsCommand(const std::string& card, bool locked,
                                                        const SuccessCallback& onSuccess,
                                                        const FailureCallback& onFailure);
    // "favorites": [{"user", "contest", "action"}], the contest being the number its text holds
    // ("12" is sent as 12.0). Null, with a log line, when the contest text holds no number.
    static Command createSetFavoritesAddCommand(const std::string& user, const std::string& contest,
                                                const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static Command createSetFavoritesDeleteCommand(const std::string& user, const std::string& contest,
                                                   const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    // "votes": [{"user", "contest", "vote"}]; null as above.
    static Command createSetUpvotesCommand(const std::string& user, const std::string& contest, int vote,
                                           const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static Command createMergeCardsCommand(const std::string& combineType, const std::vector<std::string>& cards,
                                           const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static Command createBuyCollectableCardPackCommand(int sectionIndex, int itemIndex, int packIndex,
                                                       const std::string& sectionName, const std::string& itemName,
                                                       const std::string& packName, const SuccessCallback& onSuccess,
                                                       const FailureCallback& onFailure);

    // ---- guns, cards and collection ----
    static void createGunStatusRow(const std::string& gun, const std::string& card, const SuccessCallback& onSuccess,
                                   const FailureCallback& onFailure);
    // "collectableCard" only when it is not empty.
    static void setCardLoadout2(const std::string& card, int loadoutIndex, const std::string& loadout,
                                const std::string& collectableCard, const SuccessCallback& onSuccess,
                                const FailureCallback& onFailure);
    static void requestGun(const std::string& gunKey, const SuccessCallback& onSuccess,
                           const FailureCallback& onFailure);
    static void getUsersCards2(const std::string& user, const SuccessCallback& onSuccess,
                               const FailureCallback& onFailure);
    static void setCollectableCardFlags(const std::string& card, bool locked, const SuccessCallback& onSuccess,
                                        const FailureCallback& onFailure);
    static void mergeCards(const std::string& combineType, const std::vector<std::string>& cards,
                           const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void claimSetReward(const std::string& set, const std::string& group, const std::string& variant,
                               const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void claimCollectableGoldReward(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void claimCollectableCardReward(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void claimFirstReward(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void openCrate(const std::string& slotType, int crateIndex, const SuccessCallback& onSuccess,
                          const FailureCallback& onFailure);

    // ---- store and purchases ----
    static void spinSpinner(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void setSpecialOffer(const std::string& offer, const std::vector<std::string>& cards,
                                const std::vector<std::string>& reticles, const SuccessCallback& onSuccess,
                                const FailureCallback& onFailure);
    static void buyReticle(const std::string& reticle, const SuccessCallback& onSuccess,
                           const FailureCallback& onFailure);
    static void setiAPCollectableCardPack(int sectionIndex, int itemIndex, int packIndex,
                                          const std::string& sectionName, const std::string& itemName,
                                          const std::string& packName, const SuccessCallback& onSuccess,
                                          const FailureCallback& onFailure);
    static void setiAPToSpecial(const std::string& special, const SuccessCallback& onSuccess,
                                const FailureCallback& onFailure);
    // Hands the store's receipt of a purchase of the product (base key) to the server, which
    // grants what was bought.
    static void verifyStorePurchase(const std::string& product, const std::string& receipt,
                                    const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void buyEventItem(const std::string& itemKey, int cost, const SuccessCallback& onSuccess,
                             const FailureCallback& onFailure);

    // ---- season pass, tasks and trivia ----
    static void getTasks(int month, const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void finishTasks(const nlohmann::json& tasks, const SuccessCallback& onSuccess,
                            const FailureCallback& onFailure);
    static void claimReward(int level, int month, bool goldPass, const SuccessCallback& onSuccess,
                            const FailureCallback& onFailure);
    static void claimAllSeasonRewards(int month, const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void getTrivia(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void submitTrivia(const std::vector<int>& answers, const SuccessCallback& onSuccess,
                             const FailureCallback& onFailure);

    // ---- contests and designs ----
    static void joinTeam(int team, const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    // "design" is the item's compact form with its skins and its own palette; "loadoutSlot"
    // only when it is 0 or more. Without an item nothing is sent and onFailure runs at once.
    static void setDesign(const std::shared_ptr<ZPItem>& design, const std::string& contest, int loadoutSlot,
                          const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void getBallot(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void vote(const nlohmann::json& entries, const nlohmann::json& votes, const std::string& contest,
                     const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    // "chart" as an integer.
    static void getTopEntries(int chart, const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void getTopDesignsForUser(const std::string& otherUser, const SuccessCallback& onSuccess,
                                     const FailureCallback& onFailure);
    static void getRecentDesignsForUser(const std::string& otherUser, const SuccessCallback& onSuccess,
                                        const FailureCallback& onFailure);
    static void getRecentFavoritesForUser(const std::string& otherUser, const SuccessCallback& onSuccess,
                                          const FailureCallback& onFailure);

    // ---- target range ----
    static void startRangeSearch(const std::string& card, const std::string& reticle, const std::string& range,
                                 bool debug, const std::string& matchType, const SuccessCallback& onSuccess,
                                 const FailureCallback& onFailure);
    static void getRangeStatus(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void stopRangeSearch(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void payForRangeRewards(const SuccessCallback& onSuccess, const FailureCallback& onFailure);

    // ---- leaderboards ----
    static void getTopMonthlyUsers(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void getTopPointsUsers(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void getTopUsers(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void getTopSkillUsers(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    // "chart" as text here.
    static void getTopUsersForChart(const std::string& chart, const SuccessCallback& onSuccess,
                                    const FailureCallback& onFailure);

    // ---- account, profile and app ----
    // The stats object is the whole parameter object.
    static void submitSessionStats(const nlohmann::json& stats, const SuccessCallback& onSuccess,
                                   const FailureCallback& onFailure);
    static void setiADToken(const std::string& token, const SuccessCallback& onSuccess,
                            const FailureCallback& onFailure);
    static void enterReferralCode(const std::string& code, const SuccessCallback& onSuccess,
                                  const FailureCallback& onFailure);
    static void submitSurvey(const std::string& key, const std::string& answer, const SuccessCallback& onSuccess,
                             const FailureCallback& onFailure);
    // A one-time state for the chat service's account link, {"state", "expiresIn"}: the server
    // ties it to the player and team, so the link never carries the account's secret.
    static void getChatLinkState(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void claimBadge(const std::string& badge, const SuccessCallback& onSuccess,
                           const FailureCallback& onFailure);
    static void setProfile(const std::string& avatar, const std::string& banner, const std::string& titleLeft,
                           const std::string& titleRight, const SuccessCallback& onSuccess,
                           const FailureCallback& onFailure);

    // ---- players (KaloServerCommandSocial.cpp) ----
    // A player follows at most kFollowLimit others (the rows of "KaloFollows"). At the limit
    // onFailure runs before this returns, with null and kFollowLimitMessage; nothing is sent.
    static void followUser(const std::string& userFollowed, const SuccessCallback& onSuccess,
                           const FailureCallback& onFailure);
    static void unfollowUser(const std::string& userToUnfollow, const SuccessCallback& onSuccess,
                             const FailureCallback& onFailure);
    static void getUsersProfile(const std::string& otherUser, const SuccessCallback& onSuccess,
                                const FailureCallback& onFailure);
    static void getMultipleUsers(const std::vector<std::string>& users, const SuccessCallback& onSuccess,
                                 const FailureCallback& onFailure);
    static void findUsersWithCard(const std::string& card, const SuccessCallback& onSuccess,
                                  const FailureCallback& onFailure);
    static void setUserBlock(const std::string& targetUser, bool doBlock, const SuccessCallback& onSuccess,
                             const FailureCallback& onFailure);
    static void flagUserName(const std::string& user, const SuccessCallback& onSuccess,
                             const FailureCallback& onFailure);

    // ---- trading post and trade offers ----
    static void makeTradingPostMessage(const std::string& message, const std::string& area,
                                       const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void getRecentTradingPostMessages(const std::string& area, const SuccessCallback& onSuccess,
                                             const FailureCallback& onFailure);
    static void flagTradingPostMessage(const std::string& user, double dateModified, const SuccessCallback& onSuccess,
                                       const FailureCallback& onFailure);
    static void makeAnOffer(const std::string& user, const std::string& message, const nlohmann::json& offer,
                            const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void replyToOffer(const std::string& user, const std::string& message, const nlohmann::json& offer,
                             bool accept, bool reject, int myIndex, int rejectReason, const SuccessCallback& onSuccess,
                             const FailureCallback& onFailure);
    static void messageToOffer(const std::string& user, const std::string& message, int myIndex,
                               const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    // The reply (the trade list) is handed over: the hub keeps its records.
    static void getTrades(const TakingSuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void flagTradeNegotiation(const std::string& user, int myIndex, const SuccessCallback& onSuccess,
                                     const FailureCallback& onFailure);

    // ---- clans ----
    static void createClan(const std::string& name, const std::string& tag, const std::string& clanID,
                           const std::vector<std::string>& specialties, std::int64_t minCP, int openness,
                           const std::string& area, const nlohmann::json& emblem,
                           const std::vector<std::string>& roleNames, const std::string& bio,
                           const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void modifyClan(const std::string& tag, const std::vector<std::string>& specialties, std::int64_t minCP,
                           int openness, const nlohmann::json& emblem, const std::vector<std::string>& roleNames,
                           const std::string& bio, const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void findClan(const std::string& area, int belowCP, int aboveCP, const std::vector<std::string>& specialties,
                         const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    // "clanID" only when it is not empty.
    static void getClan(const std::string& clanID, bool getPlayers, const SuccessCallback& onSuccess,
                        const FailureCallback& onFailure);
    // "inviteCode" only when it is not empty.
    static void joinClan(const std::string& clanID, const std::string& inviteCode, const SuccessCallback& onSuccess,
                         const FailureCallback& onFailure);
    static void requestJoinClan(const std::string& clanID, const std::string& message, const SuccessCallback& onSuccess,
                                const FailureCallback& onFailure);
    static void approveRequestToJoinClan(const std::string& userID, const SuccessCallback& onSuccess,
                                         const FailureCallback& onFailure);
    static void inviteUserToClan(const std::string& userID, const std::string& message,
                                 const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void getInvitationCode(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void getClanInvitations(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void denyInvite(const std::string& clanID, const std::string& userID, bool deleteInvite,
                           const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    // "openness" as a flag here.
    static void setUserClanOpenness(bool openness, const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void promoteClanUser(const std::string& userID, int role, const SuccessCallback& onSuccess,
                                const FailureCallback& onFailure);
    static void kickClanUser(const std::string& userID, bool offensive, const SuccessCallback& onSuccess,
                             const FailureCallback& onFailure);
    static void leaveClan(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void flagClanChatMessage(const std::string& otherUser, double dateModified, const SuccessCallback& onSuccess,
                                    const FailureCallback& onFailure);
    static void flagClanData(const std::string& clan, const SuccessCallback& onSuccess,
                             const FailureCallback& onFailure);
    static void flagClanInvite(const std::string& clan, const std::string& otherUser, const SuccessCallback& onSuccess,
                               const FailureCallback& onFailure);
    static void claimClanRewards(const std::vector<int>& rewardIndexes, int bonusColumn, int bonusIndex,
                                 const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void getClanOwnershipTable(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void buyEmblem(const std::string& emblem, int rarity, const nlohmann::json& cost,
                          const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void upgradeEmblem(const std::string& emblem, int rarity, const nlohmann::json& cost,
                              const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void getTopClans(const SuccessCallback& onSuccess, const FailureCallback& onFailure);
    static void claimClanChatReward(const SuccessCallback& onSuccess, const FailureCallback& onFailure);

    static constexpr int kFollowLimit = 50;
    static constexpr const char* kFollowLimitMessage = "You can only have 50 friends";

private:
    // Makes the command with copies of the callbacks; parameters null means none.
    static Command make(const char* name, nlohmann::json&& parameters, const SuccessCallback& onSuccess,
                        const FailureCallback& onFailure);
    // Makes the command and hands it to the game's command queue.
    static void queue(const char* name, nlohmann::json&& parameters, const SuccessCallback& onSuccess,
                      const FailureCallback& onFailure);
    // The favourite or upvote entry batch of one: {key: [entry]}, the contest text read as a
    // number; null (logged) when the text holds none.
    static Command makeContestEntry(const char* name, const char* caller, const char* key, const std::string& user,
                                    const std::string& contest, const char* field, nlohmann::json&& value,
                                    const SuccessCallback& onSuccess, const FailureCallback& onFailure);
};
