/*
 * Turns typed calls into named server commands with JSON parameters and success and failure
 * callbacks. The create functions return the command for the caller to send, while the others put
 * it straight into the product command queue. Both ways end in make, and contest favourites and
 * votes pass through makeContestEntry first, which can refuse and return null. Nothing here keeps
 * state or waits for an answer; results come back through the callbacks. Command names and
 * parameter keys are part of the agreement with the server, so changing a text changes the
 * request.
 */
#include "Product/KaloServerCommand.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Items/ZPItem.h"
#include "Platform/ZPProductCommandQueueBase.h"

using nlohmann::json;

namespace server_command_detail {

// The decimal number at the start of the text, as the standard text-to-double conversion reads
// it (leading white space skipped, anything after the number ignored), but independent of the
// locale. False when the text starts with no finite number.
bool contestNumber(const std::string& text, double& number)
{
    // Worked cases: "  12abc" gives 12 and "+7" gives 7, while "abc" and an empty text fail.
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    // from_chars does not accept a leading plus sign, unlike the standard text-to-double
    // conversion, so it is stepped over here.
    if (first != last && *first == '+')
        ++first;
    const auto result = std::from_chars(first, last, number);
    // A number too large for a double, such as "1e999", comes back with an error code. "inf" and
    // "nan" do parse, which is why the result is also tested for being finite.
    return result.ec == std::errc() && std::isfinite(number);
}

}  // namespace server_command_detail

// The common end of both routes. The parameters are moved in, so a caller must not use its JSON
// afterwards. A nullptr passed for them becomes JSON null, which is how commands without
// parameters are made.
KaloServerCommand::Command KaloServerCommand::make(const char* name, json&& parameters,
                                                   const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    return ZPServerCommandObject::createServerCommand(name, std::move(parameters), onSuccess, onFailure);
}

// Builds and enqueues in one step and returns nothing. Code that has to hold the command itself,
// for instance to send it later, uses one of the create functions instead.
void KaloServerCommand::queue(const char* name, json&& parameters, const SuccessCallback& onSuccess,
                              const FailureCallback& onFailure)
{
    ZPProductCommandQueueBase::sharedManager()->addCommand(make(name, std::move(parameters), onSuccess, onFailure));
}

// Builds a parameter object whose one key holds a list with a single entry: user, contest, and one
// field that differs by command. For favourites of user "u" in contest "12", the key is
// "favorites" and the entry holds user "u", contest 12 and action "ADD". The caller argument
// serves only the log line.
KaloServerCommand::Command KaloServerCommand::makeContestEntry(const char* name, const char* caller, const char* key,
                                                               const std::string& user, const std::string& contest,
                                                               const char* field, json&& value,
                                                               const SuccessCallback& onSuccess,
                                                               const FailureCallback& onFailure)
{
    double number = 0;
    if (!server_command_detail::contestNumber(contest, number)) {
        // The server files these under the contest's number; a key without one can only be refused.
        ZPLogMessage(std::string("KaloServerCommand ") + caller + ": contest is not a number (" + contest + ")");
        // onFailure is not called on this path, so the null result is the only sign the caller
        // gets. It has to be tested before the command is used.
        return nullptr;
    }
    // The contest goes in as a double, not as the text given, so "12" and " 12" produce the same
    // entry.
    json entry = {{"user", user}, {"contest", number}, {field, std::move(value)}};
    json parameters;
    // Indexing a null JSON value with a key turns it into an object. The value under the key stays
    // a list even for one entry.
    parameters[key] = json::array({std::move(entry)});
    return make(name, std::move(parameters), onSuccess, onFailure);
}

// ---- builders ----

KaloServerCommand::Command KaloServerCommand::createSetCardConfigurationCommand(const std::string& card,
                                                                                double dateModified, float xLocation,
                                                                                float yLocation, int activeLoadout,
                                                                                const SuccessCallback& onSuccess,
                                                                                const FailureCallback& onFailure)
{
    // The locations are widened without rounding, so the float's own error travels along: 0.1f is
    // sent as 0.10000000149011612.
    return make("SetCardConfiguration",
                {{"card", card},
                 {"dateModified", dateModified},
                 {"xLocation", static_cast<double>(xLocation)},
                 {"yLocation", static_cast<double>(yLocation)},
                 {"activeLoadout", activeLoadout}},
                onSuccess, onFailure);
}

// Sends the wanted state rather than a toggle, so repeating the same call asks for the same
// result.
KaloServerCommand::Command KaloServerCommand::createSetCollectableCardFlagsCommand(const std::string& card, bool locked,
                                                                                   const SuccessCallback& onSuccess,
                                                                                   const FailureCallback& onFailure)
{
    return make("SetCollectableCardFlags", {{"card", card}, {"locked", locked}}, onSuccess, onFailure);
}

// Returns null when contest does not start with a number, as makeContestEntry decides.
KaloServerCommand::Command KaloServerCommand::createSetFavoritesAddCommand(const std::string& user,
                                                                           const std::string& contest,
                                                                           const SuccessCallback& onSuccess,
                                                                           const FailureCallback& onFailure)
{
    return makeContestEntry("SetFavorites", "createSetFavoritesAddCommand", "favorites", user, contest, "action", "ADD",
                            onSuccess, onFailure);
}

// Same command name and list key as the add; only the action text tells them apart. It can return
// null in the same way.
KaloServerCommand::Command KaloServerCommand::createSetFavoritesDeleteCommand(const std::string& user,
                                                                              const std::string& contest,
                                                                              const SuccessCallback& onSuccess,
                                                                              const FailureCallback& onFailure)
{
    return makeContestEntry("SetFavorites", "createSetFavoritesDeleteCommand", "favorites", user, contest, "action",
                            "DELETE", onSuccess, onFailure);
}

// The vote travels as an integer under "vote" and its range is not checked here. Null comes back
// for a contest without a number.
KaloServerCommand::Command KaloServerCommand::createSetUpvotesCommand(const std::string& user,
                                                                      const std::string& contest, int vote,
                                                                      const SuccessCallback& onSuccess,
                                                                      const FailureCallback& onFailure)
{
    return makeContestEntry("SetUpvotes", "createSetUpvotesCommand", "votes", user, contest, "vote", vote, onSuccess,
                            onFailure);
}

KaloServerCommand::Command KaloServerCommand::createMergeCardsCommand(const std::string& combineType,
                                                                      const std::vector<std::string>& cards,
                                                                      const SuccessCallback& onSuccess,
                                                                      const FailureCallback& onFailure)
{
    // The vector becomes a JSON array in the given order with duplicates kept, and an empty one is
    // sent as an empty array.
    return make("MergeCards", {{"combineType", combineType}, {"cards", cards}}, onSuccess, onFailure);
}

namespace server_command_detail {
// Shared by the purchase command and setiAPCollectableCardPack, so the two describe a pack with
// the same six fields. A key renamed here changes both requests.
json collectablePackParameters(int sectionIndex, int itemIndex, int packIndex, const std::string& sectionName,
                               const std::string& itemName, const std::string& packName)
{
    return {{"sectionIndex", sectionIndex}, {"itemIndex", itemIndex}, {"packIndex", packIndex},
            {"sectionName", sectionName},   {"itemName", itemName},   {"packName", packName}};
}
}  // namespace server_command_detail

// Only builds the command; unlike setiAPCollectableCardPack, it leaves the queueing to the caller.
KaloServerCommand::Command KaloServerCommand::createBuyCollectableCardPackCommand(
    int sectionIndex, int itemIndex, int packIndex, const std::string& sectionName, const std::string& itemName,
    const std::string& packName, const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    return make("BuyCollectableCardPack",
                server_command_detail::collectablePackParameters(sectionIndex, itemIndex, packIndex, sectionName,
                                                                 itemName, packName),
                onSuccess, onFailure);
}

// ---- guns, cards and collection ----

void KaloServerCommand::createGunStatusRow(const std::string& gun, const std::string& card,
                                           const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("CreateGunStatusRow", {{"gun", gun}, {"card", card}}, onSuccess, onFailure);
}

void KaloServerCommand::setCardLoadout2(const std::string& card, int loadoutIndex, const std::string& loadout,
                                        const std::string& collectableCard, const SuccessCallback& onSuccess,
                                        const FailureCallback& onFailure)
{
    json parameters = {{"card", card}, {"loadoutIndex", loadoutIndex}, {"loadout", loadout}};
    // Without a collectable card the key is left out altogether, so the request differs from one
    // carrying an empty text.
    if (!collectableCard.empty())
        parameters["collectableCard"] = collectableCard;
    queue("SetCardLoadout2", std::move(parameters), onSuccess, onFailure);
}

void KaloServerCommand::requestGun(const std::string& gunKey, const SuccessCallback& onSuccess,
                                   const FailureCallback& onFailure)
{
    // The double braces matter: they make an object with one key. With a single pair, the JSON
    // library would build a two-element array from the key and the value.
    queue("RequestGun", {{"gunKey", gunKey}}, onSuccess, onFailure);
}

void KaloServerCommand::getUsersCards2(const std::string& user, const SuccessCallback& onSuccess,
                                       const FailureCallback& onFailure)
{
    queue("GetUsersCards2", {{"user", user}}, onSuccess, onFailure);
}

void KaloServerCommand::setCollectableCardFlags(const std::string& card, bool locked, const SuccessCallback& onSuccess,
                                                const FailureCallback& onFailure)
{
    // Goes through the builder, so a queued request has the same parameters as one the caller
    // builds and sends itself.
    ZPProductCommandQueueBase::sharedManager()->addCommand(
        createSetCollectableCardFlagsCommand(card, locked, onSuccess, onFailure));
}

void KaloServerCommand::mergeCards(const std::string& combineType, const std::vector<std::string>& cards,
                                   const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    // Reuses the builder for the same reason; a change to the merge parameters is made there once.
    ZPProductCommandQueueBase::sharedManager()->addCommand(
        createMergeCardsCommand(combineType, cards, onSuccess, onFailure));
}

void KaloServerCommand::claimSetReward(const std::string& set, const std::string& group, const std::string& variant,
                                       const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("ClaimSetReward", {{"set", set}, {"group", group}, {"variant", variant}}, onSuccess, onFailure);
}

void KaloServerCommand::claimCollectableGoldReward(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    // nullptr stands for "no parameters" and reaches make as JSON null, not as an empty object.
    // The other two claims below work the same way.
    queue("ClaimCollectableGoldReward", nullptr, onSuccess, onFailure);
}

void KaloServerCommand::claimCollectableCardReward(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("ClaimCollectableCardReward", nullptr, onSuccess, onFailure);
}

void KaloServerCommand::claimFirstReward(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("ClaimFirstReward", nullptr, onSuccess, onFailure);
}

void KaloServerCommand::openCrate(const std::string& slotType, int crateIndex, const SuccessCallback& onSuccess,
                                  const FailureCallback& onFailure)
{
    queue("OpenCrate", {{"slotType", slotType}, {"crateIndex", crateIndex}}, onSuccess, onFailure);
}

// ---- store and purchases ----

void KaloServerCommand::spinSpinner(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("SpinSpinner", nullptr, onSuccess, onFailure);
}

void KaloServerCommand::setSpecialOffer(const std::string& offer, const std::vector<std::string>& cards,
                                        const std::vector<std::string>& reticles, const SuccessCallback& onSuccess,
                                        const FailureCallback& onFailure)
{
    // Both lists are sent even when empty, as empty arrays, so their keys are present in each
    // request.
    queue("SetSpecialOffer", {{"offer", offer}, {"cards", cards}, {"reticles", reticles}}, onSuccess, onFailure);
}

void KaloServerCommand::buyReticle(const std::string& reticle, const SuccessCallback& onSuccess,
                                   const FailureCallback& onFailure)
{
    queue("BuyReticle", {{"reticle", reticle}}, onSuccess, onFailure);
}

void KaloServerCommand::setiAPCollectableCardPack(int sectionIndex, int itemIndex, int packIndex,
                                                  const std::string& sectionName, const std::string& itemName,
                                                  const std::string& packName, const SuccessCallback& onSuccess,
                                                  const FailureCallback& onFailure)
{
    // Takes the same six fields as the buy command and differs in its name and in being queued at
    // once.
    queue("SetiAPCollectableCardPack",
          server_command_detail::collectablePackParameters(sectionIndex, itemIndex, packIndex, sectionName, itemName,
                                                           packName),
          onSuccess, onFailure);
}

void KaloServerCommand::setiAPToSpecial(const std::string& special, const SuccessCallback& onSuccess,
                                        const FailureCallback& onFailure)
{
    queue("SetiAPToSpecial", {{"special", special}}, onSuccess, onFailure);
}

void KaloServerCommand::verifyStorePurchase(const std::string& product, const std::string& receipt,
                                            const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    // Product and receipt are passed on as given; neither is checked or shortened here, and an
    // empty receipt is still sent.
    queue("VerifyStorePurchase", {{"product", product}, {"receipt", receipt}}, onSuccess, onFailure);
}

void KaloServerCommand::buyEventItem(const std::string& itemKey, int cost, const SuccessCallback& onSuccess,
                                     const FailureCallback& onFailure)
{
    // The cost comes from the caller and is sent beside the key without a check against any price
    // here.
    queue("BuyEventItem", {{"itemKey", itemKey}, {"cost", cost}}, onSuccess, onFailure);
}

// ---- season pass, tasks and trivia ----

void KaloServerCommand::getTasks(int month, const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("GetTasks", {{"month", month}}, onSuccess, onFailure);
}

void KaloServerCommand::finishTasks(const json& tasks, const SuccessCallback& onSuccess,
                                    const FailureCallback& onFailure)
{
    // tasks is copied into the parameters, so the caller's value stays intact. Any JSON shape is
    // accepted and nested under "tasks".
    queue("FinishTasks", {{"tasks", tasks}}, onSuccess, onFailure);
}

void KaloServerCommand::claimReward(int level, int month, bool goldPass, const SuccessCallback& onSuccess,
                                    const FailureCallback& onFailure)
{
    // Three values name the reward. goldPass is sent in both cases, as true or false, rather than
    // being left out when false.
    queue("ClaimReward", {{"level", level}, {"month", month}, {"goldPass", goldPass}}, onSuccess, onFailure);
}

void KaloServerCommand::claimAllSeasonRewards(int month, const SuccessCallback& onSuccess,
                                              const FailureCallback& onFailure)
{
    queue("ClaimAllSeasonRewards", {{"month", month}}, onSuccess, onFailure);
}

void KaloServerCommand::getTrivia(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("GetTrivia", nullptr, onSuccess, onFailure);
}

void KaloServerCommand::submitTrivia(const std::vector<int>& answers, const SuccessCallback& onSuccess,
                                     const FailureCallback& onFailure)
{
    // Only the bare list is sent, without question keys, so the order of the answers has to be
    // kept by the caller.
    queue("SubmitTrivia", {{"answers", answers}}, onSuccess, onFailure);
}

// ---- contests and designs ----

void KaloServerCommand::joinTeam(int team, const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("JoinTeam", {{"team", team}}, onSuccess, onFailure);
}

void KaloServerCommand::setDesign(const std::shared_ptr<ZPItem>& design, const std::string& contest, int loadoutSlot,
                                  const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    // A null design would be dereferenced below, so it ends here, before anything is queued.
    if (!design) {
        // Nothing to send; the caller still hears of it, so its spinner closes.
        const std::string message = "KaloServerCommand setDesign: no design to send";
        ZPLogMessage(message);
        // Called directly, before setDesign returns, with a null first argument because no server
        // answer exists. A caller must be ready for its callback to run inside the call.
        if (onFailure)
            onFailure(nullptr, message);
        return;
    }
    // No palette passed in: the item writes its own palette table into the result.
    json parameters = {{"design", design->flattenAndCompress(true, nullptr)}, {"contest", contest}};
    // A negative slot means "no slot" and leaves the key out. Slot 0 is a real value and is sent.
    if (loadoutSlot >= 0)
        parameters["loadoutSlot"] = loadoutSlot;
    queue("SetDesign", std::move(parameters), onSuccess, onFailure);
}

void KaloServerCommand::getBallot(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("GetBallot", nullptr, onSuccess, onFailure);
}

void KaloServerCommand::vote(const json& entries, const json& votes, const std::string& contest,
                             const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    // The contest is sent as the text given, without the number check of makeContestEntry, so any
    // string goes through.
    queue("Vote", {{"entries", entries}, {"votes", votes}, {"contest", contest}}, onSuccess, onFailure);
}

void KaloServerCommand::getTopEntries(int chart, const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    // The chart is an integer here, while getTopUsersForChart takes a text; the two are not
    // interchangeable.
    queue("GetTopEntries", {{"chart", chart}}, onSuccess, onFailure);
}

void KaloServerCommand::getTopDesignsForUser(const std::string& otherUser, const SuccessCallback& onSuccess,
                                             const FailureCallback& onFailure)
{
    // The player is sent under "otherUser", as in the two requests below, whereas getUsersCards2
    // uses "user".
    queue("GetTopDesignsForUser", {{"otherUser", otherUser}}, onSuccess, onFailure);
}

void KaloServerCommand::getRecentDesignsForUser(const std::string& otherUser, const SuccessCallback& onSuccess,
                                                const FailureCallback& onFailure)
{
    queue("GetRecentDesignsForUser", {{"otherUser", otherUser}}, onSuccess, onFailure);
}

void KaloServerCommand::getRecentFavoritesForUser(const std::string& otherUser, const SuccessCallback& onSuccess,
                                                  const FailureCallback& onFailure)
{
    queue("GetRecentFavoritesForUser", {{"otherUser", otherUser}}, onSuccess, onFailure);
}

// ---- target range ----

void KaloServerCommand::startRangeSearch(const std::string& card, const std::string& reticle, const std::string& range,
                                         bool debug, const std::string& matchType, const SuccessCallback& onSuccess,
                                         const FailureCallback& onFailure)
{
    // All five fields are sent whatever they hold. An empty reticle or match type goes out as an
    // empty text, unlike the optional card in setCardLoadout2.
    queue("StartRangeSearch",
          {{"card", card}, {"reticle", reticle}, {"range", range}, {"debug", debug}, {"matchType", matchType}},
          onSuccess, onFailure);
}

void KaloServerCommand::getRangeStatus(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    // Carries no reference to a particular search, and neither do the stop and pay requests, so
    // the caller has no search ID to keep.
    queue("GetRangeStatus", nullptr, onSuccess, onFailure);
}

void KaloServerCommand::stopRangeSearch(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("StopRangeSearch", nullptr, onSuccess, onFailure);
}

void KaloServerCommand::payForRangeRewards(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("PayForRangeRewards", nullptr, onSuccess, onFailure);
}

// ---- leaderboards ----

void KaloServerCommand::getTopMonthlyUsers(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    // Like the next three leaderboard requests it has no parameters; the command name alone
    // selects the list.
    queue("GetTopMonthlyUsers", nullptr, onSuccess, onFailure);
}

void KaloServerCommand::getTopPointsUsers(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("GetTopPointsUsers", nullptr, onSuccess, onFailure);
}

void KaloServerCommand::getTopUsers(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("GetTopUsers", nullptr, onSuccess, onFailure);
}

void KaloServerCommand::getTopSkillUsers(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("GetTopSkillUsers", nullptr, onSuccess, onFailure);
}

void KaloServerCommand::getTopUsersForChart(const std::string& chart, const SuccessCallback& onSuccess,
                                            const FailureCallback& onFailure)
{
    // The chart's name selects the list here, so one command serves several charts. The text is
    // not checked before it is sent.
    queue("GetTopUsersForChart", {{"chart", chart}}, onSuccess, onFailure);
}

// ---- account, profile and app ----

void KaloServerCommand::submitSessionStats(const json& stats, const SuccessCallback& onSuccess,
                                           const FailureCallback& onFailure)
{
    // The statistics are the whole parameter value, not nested under a key. The explicit copy is
    // needed because queue takes an rvalue, and it leaves the caller's object unchanged.
    // Parentheses are used since braces could wrap the copy in an array.
    queue("SubmitSessionStats", json(stats), onSuccess, onFailure);
}

void KaloServerCommand::setiADToken(const std::string& token, const SuccessCallback& onSuccess,
                                    const FailureCallback& onFailure)
{
    queue("SetiADToken", {{"token", token}}, onSuccess, onFailure);
}

void KaloServerCommand::enterReferralCode(const std::string& code, const SuccessCallback& onSuccess,
                                          const FailureCallback& onFailure)
{
    // The code is sent exactly as typed: no trimming and no change of case happens here.
    queue("EnterReferralCode", {{"code", code}}, onSuccess, onFailure);
}

void KaloServerCommand::submitSurvey(const std::string& key, const std::string& answer,
                                     const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    queue("SubmitSurvey", {{"key", key}, {"answer", answer}}, onSuccess, onFailure);
}

void KaloServerCommand::getChatLinkState(const SuccessCallback& onSuccess, const FailureCallback& onFailure)
{
    // Sends an empty object, where the other requests without parameters send null. Replacing it
    // with nullptr would change what the server receives.
    queue("GetChatLinkState", json::object(), onSuccess, onFailure);
}

void KaloServerCommand::claimBadge(const std::string& badge, const SuccessCallback& onSuccess,
                                   const FailureCallback& onFailure)
{
    queue("ClaimBadge", {{"badge", badge}}, onSuccess, onFailure);
}

void KaloServerCommand::setProfile(const std::string& avatar, const std::string& banner, const std::string& titleLeft,
                                   const std::string& titleRight, const SuccessCallback& onSuccess,
                                   const FailureCallback& onFailure)
{
    // The four parts travel together and an empty one is sent as an empty text, not left out. A
    // caller changing only the banner therefore passes the current values of the other three as
    // well.
    queue("SetProfile", {{"avatar", avatar}, {"banner", banner}, {"titleLeft", titleLeft}, {"titleRight", titleRight}},
          onSuccess, onFailure);
}
