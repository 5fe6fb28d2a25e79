// KaloServerCommand, part two: the commands between players (following, trading, clans).

#include <utility>

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Common/KaloConstants.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPProductCommandQueueBase.h"

using nlohmann::json;

// ---- players ----

void KaloServerCommand::followUser(const std::string& userFollowed, const SuccessCallback& onSuccess,
                                   const FailureCallback& onFailure)
{
    // Every row counts, whatever its columns hold.
    const std::size_t following =
        ZPZephrinObjectManager::sharedManager()->getPackagesForType(KaloTables::KaloFollows).size();
    // The limit counts rows already stored: if it were 50, a call made with 49 rows would pass and
    // one made with 50 would be refused. The cast keeps both sides of the comparison unsigned, as
    // size() is.
    if (following >= static_cast<std::size_t>(kFollowLimit)) {
        // Calling an empty std::function throws, hence the test. This refusal queues nothing and
        // runs the callback before followUser returns, with null JSON and a message, the same
        // shape that failAllCommands gives its failures.
        if (onFailure)
            onFailure(nullptr, kFollowLimitMessage);
        return;
    }
    // The doubled braces matter: nlohmann reads a list of string-first pairs as an object. The
    // product queue merges a command's parameters into its entry only when they are an object, so
    // a plain array would add nothing to the request.
    queue("FollowUser", {{"userFollowed", userFollowed}}, onSuccess, onFailure);
}

// Unlike followUser, this doesn't consult the stored follows, so it still goes out when the limit
// is reached and also for a user who has no row.
void KaloServerCommand::unfollowUser(const std::string& userToUnfollow, const SuccessCallback& onSuccess,
                                     const FailureCallback& onFailure)
{
    queue("UnfollowUser", {{"userToUnfollow", userToUnfollow}}, onSuccess, onFailure);
}

// The product queue calls a command's success callback even when nothing in the reply answered
// that command, and then passes null JSON. A handler that reads a profile out of the result has to
// allow for that.
void KaloServerCommand::getUsersProfile(const std::string& otherUser, const SuccessCallback& onSuccess,
                                        const FailureCallback& onFailure)
{
    queue("GetUsersProfile", {{"otherUser", otherUser}}, onSuccess, onFailure);
}

// The vector becomes one JSON array in the caller's order, duplicates included, and an empty
// vector is sent as an empty array. The whole list is a single command, so it succeeds or fails as
// one.
void KaloServerCommand::getMultipleUsers(const std::vector<std::string>& users, const SuccessCallback& onSuccess,
                                         const FailureCallback& onFailure)
{
    queue("GetMultipleUsers", {{"users", users}}, onSuccess, onFailure);
}

void KaloServerCommand::findUsersWithCard(const std::string& card, const SuccessCallback& onSuccess,
                                          const FailureCallback& onFailure)
{
    queue("FindUsersWithCard", {{"card", card}}, onSuccess, onFailure);
}

// One command serves both directions, with doBlock choosing between them. The key is targetUser
// here but user, otherUser or userID in other commands; these strings are part of the request, so
// renaming a C++ parameter must not change them.
void KaloServerCommand::setUserBlock(const std::string& targetUser, bool doBlock, const SuccessCallback& onSuccess,
                                     const FailureCallback& onFailure)
{
    queue("SetUserBlock", {{"targetUser", targetUser}, {"doBlock", doBlock}}, onSuccess, onFailure);
}

void KaloServerCommand::flagUserName(const std::string& user, const SuccessCallback& onSuccess,
                                     const FailureCallback& onFailure)
{
    queue("FlagUserName", {{"user", user}}, onSuccess, onFailure);
}

// ---- trading post and trade offers ----

void KaloServerCommand::makeTradingPostMessage(const std::string& message, const std::string& area,
                                               const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("MakeTradingPostMessage", {{"message", message}, {"area", area}}, onSuccess, onFailure);
}

// Reads share the product queue with writes. It has one call in flight at a time, so a request
// like this waits behind the batches added before it.
void KaloServerCommand::getRecentTradingPostMessages(const std::string& area, const SuccessCallback& onSuccess,
                                                     const FailureCallback& onFailure)
{
    queue("GetRecentTradingPostMessages", {{"area", area}}, onSuccess, onFailure);
}

// The message is picked out by its author and modification time, not by an id. Pass dateModified
// on exactly as received: nlohmann writes a double so that it reads back as the same value, but
// rounding or converting it first would name a different time.
void KaloServerCommand::flagTradingPostMessage(const std::string& user, double dateModified,
                                               const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("FlagTradingPostMessage", {{"user", user}, {"dateModified", dateModified}}, onSuccess, onFailure);
}

// The offer is nested as the caller built it. A null offer stays in the parameters as a null
// member instead of being left out.
void KaloServerCommand::makeAnOffer(const std::string& user, const std::string& message, const json& offer,
                                    const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("MakeAnOffer", {{"user", user}, {"message", message}, {"offer", offer}}, onSuccess, onFailure);
}

// accept and reject are separate flags, not opposites: both can be false, and this method doesn't
// compare them. rejectReason is included even when reject is false.
void KaloServerCommand::replyToOffer(const std::string& user, const std::string& message, const json& offer,
                                     bool accept, bool reject, int myIndex, int rejectReason,
                                     const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    // The product queue writes its own "index", the command's position in the batch, into the same
    // object as these parameters. The separate name myIndex avoids a clash: a lone command for
    // offer 4 carries index 0 and myIndex 4.
    queue("ReplyToOffer",
          {{"user", user},
           {"message", message},
           {"offer", offer},
           {"accept", accept},
           {"reject", reject},
           {"myIndex", myIndex},
           {"rejectReason", rejectReason}},
          onSuccess, onFailure);
}

// Sends text alone: the offer, accept and reject members of replyToOffer are absent, not set to
// null or false.
void KaloServerCommand::messageToOffer(const std::string& user, const std::string& message, int myIndex,
                                       const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("MessageToOffer", {{"user", user}, {"message", message}, {"myIndex", myIndex}}, onSuccess, onFailure);
}

void KaloServerCommand::getTrades(const TakingSuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    // The success callback has a type of its own here, so the command is built by
    // createTakingServerCommand and added directly instead of through queue(). The product queue's
    // addCommand wraps it in a batch of one with three retries for a cache that isn't ready.
    ZPProductCommandQueueBase::sharedManager()->addCommand(
        ZPServerCommandObject::createTakingServerCommand("GetTrades", nullptr, onSuccess, onFailure));
}

void KaloServerCommand::flagTradeNegotiation(const std::string& user, int myIndex, const SuccessCallback& onSuccess,
                                             const FailureCallback& onFailure)
{
    queue("FlagTradeNegotiation", {{"user", user}, {"myIndex", myIndex}}, onSuccess, onFailure);
}

// ---- clans ----

void KaloServerCommand::createClan(const std::string& name, const std::string& tag, const std::string& clanID,
                                   const std::vector<std::string>& specialties, std::int64_t minCP, int openness,
                                   const std::string& area, const json& emblem,
                                   const std::vector<std::string>& roleNames, const std::string& bio,
                                   const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    // The two string vectors become JSON arrays in their given order, and the emblem is nested as
    // JSON. The caller supplies clanID; nothing here generates it.
    queue("CreateClan",
          {{"name", name},
           {"tag", tag},
           {"clanID", clanID},
           {"specialties", specialties},
           {"minCP", minCP},
           {"openness", openness},
           {"area", area},
           {"emblem", emblem},
           {"roleNames", roleNames},
           {"bio", bio}},
          onSuccess, onFailure);
}

// Name, clanID and area can't be passed here, unlike in createClan. The other members go out on
// each call, empty ones included, so a caller has no way to mark one as unchanged.
void KaloServerCommand::modifyClan(const std::string& tag, const std::vector<std::string>& specialties,
                                   std::int64_t minCP, int openness, const json& emblem,
                                   const std::vector<std::string>& roleNames, const std::string& bio,
                                   const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("ModifyClan",
          {{"tag", tag},
           {"specialties", specialties},
           {"minCP", minCP},
           {"openness", openness},
           {"emblem", emblem},
           {"roleNames", roleNames},
           {"bio", bio}},
          onSuccess, onFailure);
}

// belowCP comes before aboveCP and both are int, so swapped arguments compile without complaint.
// Both are sent on each call; there is no value here that leaves a bound out.
void KaloServerCommand::findClan(const std::string& area, int belowCP, int aboveCP,
                                 const std::vector<std::string>& specialties, const SuccessCallback& onSuccess,
                                 const FailureCallback& onFailure)
{
    queue("FindClan", {{"area", area}, {"belowCP", belowCP}, {"aboveCP", aboveCP}, {"specialties", specialties}},
          onSuccess, onFailure);
}

void KaloServerCommand::getClan(const std::string& clanID, bool getPlayers, const SuccessCallback& onSuccess,
                                const FailureCallback& onFailure)
{
    // With single braces this would be the array ["getPlayers", true], and the string-key
    // assignment below would throw.
    json parameters = {{"getPlayers", getPlayers}};
    // An empty clanID leaves the key out instead of sending an empty string: "" with getPlayers
    // true gives {"getPlayers": true}, while "c7" adds "clanID": "c7".
    if (!clanID.empty())
        parameters["clanID"] = clanID;
    queue("GetClan", std::move(parameters), onSuccess, onFailure);
}

void KaloServerCommand::joinClan(const std::string& clanID, const std::string& inviteCode,
                                 const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    json parameters = {{"clanID", clanID}};
    // Only the invite code is optional. clanID is sent even when empty, unlike in getClan.
    if (!inviteCode.empty())
        parameters["inviteCode"] = inviteCode;
    queue("JoinClan", std::move(parameters), onSuccess, onFailure);
}

void KaloServerCommand::requestJoinClan(const std::string& clanID, const std::string& message,
                                        const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("RequestJoinClan", {{"clanID", clanID}, {"message", message}}, onSuccess, onFailure);
}

// This userID ends up in the command's entry and names the applicant. The envelope has a userID of
// its own at the top level, which is the signed-in user's.
void KaloServerCommand::approveRequestToJoinClan(const std::string& userID, const SuccessCallback& onSuccess,
                                                 const FailureCallback& onFailure)
{
    queue("ApproveRequestToJoinClan", {{"userID", userID}}, onSuccess, onFailure);
}

// An empty message is still sent as an empty string, in contrast to the invite code in joinClan.
void KaloServerCommand::inviteUserToClan(const std::string& userID, const std::string& message,
                                         const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("InviteUserToClan", {{"userID", userID}, {"message", message}}, onSuccess, onFailure);
}

void KaloServerCommand::getInvitationCode(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    // nullptr becomes null JSON. The product queue skips parameters that aren't an object, so the
    // entry holds just its index and command name.
    queue("GetInvitationCode", nullptr, onSuccess, onFailure);
}

void KaloServerCommand::getClanInvitations(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("GetClanInvitations", nullptr, onSuccess, onFailure);
}

// The JSON key is "delete", a reserved word in C++, so the parameter has to be called something
// else.
void KaloServerCommand::denyInvite(const std::string& clanID, const std::string& userID, bool deleteInvite,
                                   const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("DenyInvite", {{"clanID", clanID}, {"userID", userID}, {"delete", deleteInvite}}, onSuccess, onFailure);
}

// openness is a boolean here but an integer in createClan and modifyClan, under the same key. The
// two aren't interchangeable.
void KaloServerCommand::setUserClanOpenness(bool openness, const SuccessCallback& onSuccess,
                                            const FailureCallback& onFailure)
{
    queue("SetUserClanOpenness", {{"openness", openness}}, onSuccess, onFailure);
}

void KaloServerCommand::promoteClanUser(const std::string& userID, int role, const SuccessCallback& onSuccess,
                                        const FailureCallback& onFailure)
{
    queue("PromoteClanUser", {{"userID", userID}, {"role", role}}, onSuccess, onFailure);
}

void KaloServerCommand::kickClanUser(const std::string& userID, bool offensive, const SuccessCallback& onSuccess,
                                     const FailureCallback& onFailure)
{
    queue("KickClanUser", {{"userID", userID}, {"offensive", offensive}}, onSuccess, onFailure);
}

// No clan or user is named in the parameters. The identity in the request is the signed-in user's
// ID, which the product queue adds to the envelope.
void KaloServerCommand::leaveClan(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("LeaveClan", nullptr, onSuccess, onFailure);
}

// Identifies the message by author and time, as flagTradingPostMessage does, but the author's key
// is otherUser instead of user.
void KaloServerCommand::flagClanChatMessage(const std::string& otherUser, double dateModified,
                                            const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("FlagClanChatMessage", {{"otherUser", otherUser}, {"dateModified", dateModified}}, onSuccess, onFailure);
}

void KaloServerCommand::flagClanData(const std::string& clan, const SuccessCallback& onSuccess,
                                     const FailureCallback& onFailure)
{
    queue("FlagClanData", {{"clan", clan}}, onSuccess, onFailure);
}

void KaloServerCommand::flagClanInvite(const std::string& clan, const std::string& otherUser,
                                       const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("FlagClanInvite", {{"clan", clan}, {"otherUser", otherUser}}, onSuccess, onFailure);
}

// Several rewards travel in one array and get one answer between them. The two bonus values are
// sent on each call, even when rewardIndexes is empty.
void KaloServerCommand::claimClanRewards(const std::vector<int>& rewardIndexes, int bonusColumn, int bonusIndex,
                                         const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("ClaimClanRewards",
          {{"rewardIndexes", rewardIndexes}, {"bonusColumn", bonusColumn}, {"bonusIndex", bonusIndex}}, onSuccess,
          onFailure);
}

void KaloServerCommand::getClanOwnershipTable(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("GetClanOwnershipTable", nullptr, onSuccess, onFailure);
}

// emblem is a plain string here, whereas createClan and modifyClan send JSON under the same key.
// cost is passed on as the caller built it.
void KaloServerCommand::buyEmblem(const std::string& emblem, int rarity, const json& cost,
                                  const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("BuyEmblem", {{"emblem", emblem}, {"rarity", rarity}, {"cost", cost}}, onSuccess, onFailure);
}

// Takes the same arguments as buyEmblem and differs only in the command name, so the compiler
// won't notice if one is called in place of the other.
void KaloServerCommand::upgradeEmblem(const std::string& emblem, int rarity, const json& cost,
                                      const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("UpgradeEmblem", {{"emblem", emblem}, {"rarity", rarity}, {"cost", cost}}, onSuccess, onFailure);
}

void KaloServerCommand::getTopClans(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("GetTopClans", nullptr, onSuccess, onFailure);
}

void KaloServerCommand::claimClanChatReward(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("ClaimClanChatReward", nullptr, onSuccess, onFailure);
}
