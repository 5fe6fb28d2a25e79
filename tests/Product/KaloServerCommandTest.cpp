/*
 * Checks what each KaloServerCommand function puts into a command, with a fake queue in place of
 * the server. Most functions are driven by one table, catalogue(), whose rows pair a call with the
 * wire name and parameters it must produce; one test walks the table and then plays the server by
 * calling the command's callbacks itself. Functions that can refuse a call or shape their
 * parameters by a condition have tests of their own: contest text without a number, setDesign and
 * followUser. A refused builder returns null, while a refused queued function reports through the
 * failure callback and leaves the queue empty.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Common/KaloConstants.h"
#include "FakeCommandQueue.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "TestFiles.h"
#include "TestPaths.h"

using nlohmann::json;
using KSC = KaloServerCommand;

namespace server_command_test {

using Success = KSC::SuccessCallback;
using Failure = KSC::FailureCallback;
// Calls one catalogue function with the given callbacks; builders return their command,
// queued functions null.
using Call = std::function<KSC::Command(const Success&, const Failure&)>;

// One row of the table. Two rows may share a wire name, as the builder and the queued form of
// MergeCards do, so the name alone does not identify a row.
struct Case {
    const char* command;
    // Tells the test where to find the command: true takes it from the return value and requires
    // an empty queue, false takes it from the queue, which must then hold exactly one.
    bool builder;
    // Takes the callbacks as arguments because the rows are built before the Heard that receives
    // the answers exists; the test makes a new one for each row.
    Call call;
    // The parameters exactly as sent: compared as text, so 12 and 12.0 differ.
    const char* parameters;
};

// A queued function as a Call.
template <typename Fn>
Call queued(Fn fn)
{
    // The callable is captured by value, since the lambda handed to queued() is a temporary that
    // is gone long before the test runs the row. The null command returned here is a placeholder,
    // as the real one lands in the queue.
    return [fn](const Success& s, const Failure& f) {
        fn(s, f);
        return KSC::Command();
    };
}

// The pair of lists covers both ends: two entries must arrive in the given order, and an empty
// list must still be sent as [] rather than dropped, as "reticles":[] in the SetSpecialOffer row
// shows.
const std::vector<std::string> kTwo = {"a", "b"};
const std::vector<std::string> kNone = {};

// Builds the rows; a new function needs one here to be covered. Some names appear twice to show
// which empty texts are left out: SetCardLoadout2 drops an empty "collectableCard" but sends an
// empty "loadout", and GetClan and JoinClan drop an empty "clanID" and "inviteCode", while
// RequestJoinClan sends its empty "message". "null" is expected of functions that take nothing but
// callbacks: their parameters stay a null JSON value, not {}. Contest keys differ too:
// SetFavorites turns the text "12" into the number 12.0, whereas Vote sends "9" as text.
std::vector<Case> catalogue()
{
    // The rows that use this value capture it by copy, because this local is gone once catalogue()
    // returns and the calls run later. JSON objects keep their keys sorted, so "get" comes before
    // "give" in the expected texts although it is written second here.
    const json offer = json::parse(R"({"give": ["c1"], "get": []})");
    // Sent as part of the clan commands with its structure intact; only the key order changes, so
    // "color" is printed ahead of "layer".
    const json emblem = json::parse(R"([{"layer": "L1", "color": 3}])");
    return {
        // Builders.
        {"SetCardConfiguration", true,
         [](auto& s, auto& f) {
             // The locations are floats widened to double, so 0.1f is printed as
             // 0.10000000149011612, while -2.0f is exact and stays -2.0. The date has to travel as
             // a double: near 1700000000 a float can hold only multiples of 128, and the trailing
             // .5 would vanish.
             return KSC::createSetCardConfigurationCommand("card1", 1700000000.5, 0.1f, -2.0f, 2, s, f);
         },
         R"({"activeLoadout":2,"card":"card1","dateModified":1700000000.5,"xLocation":0.10000000149011612,"yLocation":-2.0})"},
        {"SetCollectableCardFlags", true,
         [](auto& s, auto& f) { return KSC::createSetCollectableCardFlagsCommand("cc1", true, s, f); },
         R"({"card":"cc1","locked":true})"},
        {"SetFavorites", true, [](auto& s, auto& f) { return KSC::createSetFavoritesAddCommand("u1", "12", s, f); },
         R"({"favorites":[{"action":"ADD","contest":12.0,"user":"u1"}]})"},
        {"SetFavorites", true,
         [](auto& s, auto& f) { return KSC::createSetFavoritesDeleteCommand("u2", " 7.5", s, f); },
         R"({"favorites":[{"action":"DELETE","contest":7.5,"user":"u2"}]})"},
        {"SetUpvotes", true, [](auto& s, auto& f) { return KSC::createSetUpvotesCommand("u3", "40", -1, s, f); },
         R"({"votes":[{"contest":40.0,"user":"u3","vote":-1}]})"},
        {"MergeCards", true, [](auto& s, auto& f) { return KSC::createMergeCardsCommand("gold", kTwo, s, f); },
         R"({"cards":["a","b"],"combineType":"gold"})"},
        {"BuyCollectableCardPack", true,
         [](auto& s, auto& f) { return KSC::createBuyCollectableCardPackCommand(1, 2, 3, "S", "I", "P", s, f); },
         R"({"itemIndex":2,"itemName":"I","packIndex":3,"packName":"P","sectionIndex":1,"sectionName":"S"})"},

        // Guns, cards and collection.
        {"CreateGunStatusRow", false, queued([](auto& s, auto& f) { KSC::createGunStatusRow("g1", "c1", s, f); }),
         R"({"card":"c1","gun":"g1"})"},
        {"SetCardLoadout2", false, queued([](auto& s, auto& f) { KSC::setCardLoadout2("c1", 0, "L", "", s, f); }),
         R"({"card":"c1","loadout":"L","loadoutIndex":0})"},
        {"SetCardLoadout2", false, queued([](auto& s, auto& f) { KSC::setCardLoadout2("c1", 4, "", "cc9", s, f); }),
         R"({"card":"c1","collectableCard":"cc9","loadout":"","loadoutIndex":4})"},
        {"RequestGun", false, queued([](auto& s, auto& f) { KSC::requestGun("gunA", s, f); }), R"({"gunKey":"gunA"})"},
        {"GetUsersCards2", false, queued([](auto& s, auto& f) { KSC::getUsersCards2("u1", s, f); }),
         R"({"user":"u1"})"},
        {"SetCollectableCardFlags", false,
         queued([](auto& s, auto& f) { KSC::setCollectableCardFlags("cc1", false, s, f); }),
         R"({"card":"cc1","locked":false})"},
        {"MergeCards", false, queued([](auto& s, auto& f) { KSC::mergeCards("", kNone, s, f); }),
         R"({"cards":[],"combineType":""})"},
        {"ClaimSetReward", false, queued([](auto& s, auto& f) { KSC::claimSetReward("s", "g", "v", s, f); }),
         R"({"group":"g","set":"s","variant":"v"})"},
        {"ClaimCollectableGoldReward", false, queued([](auto& s, auto& f) { KSC::claimCollectableGoldReward(s, f); }),
         "null"},
        {"ClaimCollectableCardReward", false, queued([](auto& s, auto& f) { KSC::claimCollectableCardReward(s, f); }),
         "null"},
        {"ClaimFirstReward", false, queued([](auto& s, auto& f) { KSC::claimFirstReward(s, f); }), "null"},
        {"OpenCrate", false, queued([](auto& s, auto& f) { KSC::openCrate("bonus", 2, s, f); }),
         R"({"crateIndex":2,"slotType":"bonus"})"},

        // Store and purchases.
        {"SpinSpinner", false, queued([](auto& s, auto& f) { KSC::spinSpinner(s, f); }), "null"},
        {"SetSpecialOffer", false, queued([](auto& s, auto& f) { KSC::setSpecialOffer("o1", kTwo, kNone, s, f); }),
         R"({"cards":["a","b"],"offer":"o1","reticles":[]})"},
        {"BuyReticle", false, queued([](auto& s, auto& f) { KSC::buyReticle("r1", s, f); }), R"({"reticle":"r1"})"},
        {"SetiAPCollectableCardPack", false,
         queued([](auto& s, auto& f) { KSC::setiAPCollectableCardPack(0, -1, 5, "S", "", "P", s, f); }),
         R"({"itemIndex":-1,"itemName":"","packIndex":5,"packName":"P","sectionIndex":0,"sectionName":"S"})"},
        {"SetiAPToSpecial", false, queued([](auto& s, auto& f) { KSC::setiAPToSpecial("sp", s, f); }),
         R"({"special":"sp"})"},
        {"BuyEventItem", false, queued([](auto& s, auto& f) { KSC::buyEventItem("i1", 250, s, f); }),
         R"({"cost":250,"itemKey":"i1"})"},

        // Season pass, tasks and trivia.
        {"GetTasks", false, queued([](auto& s, auto& f) { KSC::getTasks(11, s, f); }), R"({"month":11})"},
        {"FinishTasks", false, queued([offer](auto& s, auto& f) { KSC::finishTasks(offer, s, f); }),
         R"({"tasks":{"get":[],"give":["c1"]}})"},
        {"ClaimReward", false, queued([](auto& s, auto& f) { KSC::claimReward(7, 3, true, s, f); }),
         R"({"goldPass":true,"level":7,"month":3})"},
        {"ClaimAllSeasonRewards", false, queued([](auto& s, auto& f) { KSC::claimAllSeasonRewards(3, s, f); }),
         R"({"month":3})"},
        {"GetTrivia", false, queued([](auto& s, auto& f) { KSC::getTrivia(s, f); }), "null"},
        {"SubmitTrivia", false, queued([](auto& s, auto& f) {
             // The answers are out of numeric order, so the row would fail if the list were sorted
             // on its way into the parameters.
             KSC::submitTrivia({2, 0, 1}, s, f);
         }),
         R"({"answers":[2,0,1]})"},

        // Contests (setDesign has a test of its own).
        {"JoinTeam", false, queued([](auto& s, auto& f) { KSC::joinTeam(2, s, f); }), R"({"team":2})"},
        {"GetBallot", false, queued([](auto& s, auto& f) { KSC::getBallot(s, f); }), "null"},
        {"Vote", false, queued([offer](auto& s, auto& f) { KSC::vote(json::array({"e1"}), offer, "9", s, f); }),
         R"({"contest":"9","entries":["e1"],"votes":{"get":[],"give":["c1"]}})"},
        {"GetTopEntries", false, queued([](auto& s, auto& f) { KSC::getTopEntries(0, s, f); }), R"({"chart":0})"},
        {"GetTopDesignsForUser", false, queued([](auto& s, auto& f) { KSC::getTopDesignsForUser("o", s, f); }),
         R"({"otherUser":"o"})"},
        {"GetRecentDesignsForUser", false, queued([](auto& s, auto& f) { KSC::getRecentDesignsForUser("o", s, f); }),
         R"({"otherUser":"o"})"},
        {"GetRecentFavoritesForUser", false,
         queued([](auto& s, auto& f) { KSC::getRecentFavoritesForUser("o", s, f); }), R"({"otherUser":"o"})"},

        // Target range.
        {"StartRangeSearch", false,
         queued([](auto& s, auto& f) { KSC::startRangeSearch("c", "r", "R1", false, "ranked", s, f); }),
         R"({"card":"c","debug":false,"matchType":"ranked","range":"R1","reticle":"r"})"},
        {"GetRangeStatus", false, queued([](auto& s, auto& f) { KSC::getRangeStatus(s, f); }), "null"},
        {"StopRangeSearch", false, queued([](auto& s, auto& f) { KSC::stopRangeSearch(s, f); }), "null"},
        {"PayForRangeRewards", false, queued([](auto& s, auto& f) { KSC::payForRangeRewards(s, f); }), "null"},

        // Leaderboards.
        {"GetTopMonthlyUsers", false, queued([](auto& s, auto& f) { KSC::getTopMonthlyUsers(s, f); }), "null"},
        {"GetTopPointsUsers", false, queued([](auto& s, auto& f) { KSC::getTopPointsUsers(s, f); }), "null"},
        {"GetTopUsers", false, queued([](auto& s, auto& f) { KSC::getTopUsers(s, f); }), "null"},
        {"GetTopSkillUsers", false, queued([](auto& s, auto& f) { KSC::getTopSkillUsers(s, f); }), "null"},
        {"GetTopUsersForChart", false, queued([](auto& s, auto& f) { KSC::getTopUsersForChart("0", s, f); }),
         R"({"chart":"0"})"},

        // Account, profile and app.
        {"SubmitSessionStats", false,
         queued([](auto& s, auto& f) { KSC::submitSessionStats(json::parse(R"({"frames": 10, "fps": 59.5})"), s, f); }),
         R"({"fps":59.5,"frames":10})"},
        {"SetiADToken", false, queued([](auto& s, auto& f) { KSC::setiADToken("tok", s, f); }), R"({"token":"tok"})"},
        {"EnterReferralCode", false, queued([](auto& s, auto& f) { KSC::enterReferralCode("", s, f); }),
         R"({"code":""})"},
        {"SubmitSurvey", false, queued([](auto& s, auto& f) { KSC::submitSurvey("k", "a", s, f); }),
         R"({"answer":"a","key":"k"})"},
        {"ClaimBadge", false, queued([](auto& s, auto& f) { KSC::claimBadge("b", s, f); }), R"({"badge":"b"})"},
        {"SetProfile", false, queued([](auto& s, auto& f) { KSC::setProfile("av", "bn", "tl", "tr", s, f); }),
         R"({"avatar":"av","banner":"bn","titleLeft":"tl","titleRight":"tr"})"},

        // Players (followUser has a test of its own).
        {"UnfollowUser", false, queued([](auto& s, auto& f) { KSC::unfollowUser("u", s, f); }),
         R"({"userToUnfollow":"u"})"},
        {"GetUsersProfile", false, queued([](auto& s, auto& f) { KSC::getUsersProfile("u", s, f); }),
         R"({"otherUser":"u"})"},
        {"GetMultipleUsers", false, queued([](auto& s, auto& f) { KSC::getMultipleUsers(kTwo, s, f); }),
         R"({"users":["a","b"]})"},
        {"FindUsersWithCard", false, queued([](auto& s, auto& f) { KSC::findUsersWithCard("c", s, f); }),
         R"({"card":"c"})"},
        {"SetUserBlock", false, queued([](auto& s, auto& f) { KSC::setUserBlock("u", true, s, f); }),
         R"({"doBlock":true,"targetUser":"u"})"},
        {"FlagUserName", false, queued([](auto& s, auto& f) { KSC::flagUserName("u", s, f); }), R"({"user":"u"})"},

        // Trading post and trade offers.
        {"MakeTradingPostMessage", false,
         queued([](auto& s, auto& f) { KSC::makeTradingPostMessage("hi", "EU", s, f); }),
         R"({"area":"EU","message":"hi"})"},
        {"GetRecentTradingPostMessages", false,
         queued([](auto& s, auto& f) { KSC::getRecentTradingPostMessages("EU", s, f); }), R"({"area":"EU"})"},
        {"FlagTradingPostMessage", false,
         queued([](auto& s, auto& f) { KSC::flagTradingPostMessage("u", 1700000000.25, s, f); }),
         R"({"dateModified":1700000000.25,"user":"u"})"},
        {"MakeAnOffer", false, queued([offer](auto& s, auto& f) { KSC::makeAnOffer("u", "m", offer, s, f); }),
         R"({"message":"m","offer":{"get":[],"give":["c1"]},"user":"u"})"},
        {"ReplyToOffer", false,
         queued([offer](auto& s, auto& f) { KSC::replyToOffer("u", "m", offer, false, true, 3, 2, s, f); }),
         R"({"accept":false,"message":"m","myIndex":3,"offer":{"get":[],"give":["c1"]},"reject":true,"rejectReason":2,"user":"u"})"},
        {"MessageToOffer", false, queued([](auto& s, auto& f) { KSC::messageToOffer("u", "m", 1, s, f); }),
         R"({"message":"m","myIndex":1,"user":"u"})"},
        {"GetTrades", false, queued([](auto& s, auto& f) { KSC::getTrades(s, f); }), "null"},
        {"FlagTradeNegotiation", false, queued([](auto& s, auto& f) { KSC::flagTradeNegotiation("u", 0, s, f); }),
         R"({"myIndex":0,"user":"u"})"},

        // Clans.
        {"CreateClan", false, queued([emblem](auto& s, auto& f) {
             // The minimum of 5000000000 does not fit in 32 bits; cut down to them it would arrive
             // as 705032704. ModifyClan repeats the check with a negative value. The empty role
             // names and the empty bio must still be sent, as [] and "".
             KSC::createClan("Name", "TAG", "c1", kTwo, 5000000000LL, 1, "EU", emblem, kNone, "", s, f);
         }),
         R"({"area":"EU","bio":"","clanID":"c1","emblem":[{"color":3,"layer":"L1"}],"minCP":5000000000,"name":"Name","openness":1,"roleNames":[],"specialties":["a","b"],"tag":"TAG"})"},
        {"ModifyClan", false,
         queued([emblem](auto& s, auto& f) { KSC::modifyClan("T", kNone, -5000000000LL, 0, emblem, kTwo, "b", s, f); }),
         R"({"bio":"b","emblem":[{"color":3,"layer":"L1"}],"minCP":-5000000000,"openness":0,"roleNames":["a","b"],"specialties":[],"tag":"T"})"},
        {"FindClan", false, queued([](auto& s, auto& f) { KSC::findClan("EU", 100, 5, kTwo, s, f); }),
         R"({"aboveCP":5,"area":"EU","belowCP":100,"specialties":["a","b"]})"},
        {"GetClan", false, queued([](auto& s, auto& f) { KSC::getClan("", true, s, f); }), R"({"getPlayers":true})"},
        {"GetClan", false, queued([](auto& s, auto& f) { KSC::getClan("c1", false, s, f); }),
         R"({"clanID":"c1","getPlayers":false})"},
        {"JoinClan", false, queued([](auto& s, auto& f) { KSC::joinClan("c1", "", s, f); }), R"({"clanID":"c1"})"},
        {"JoinClan", false, queued([](auto& s, auto& f) { KSC::joinClan("c1", "XY", s, f); }),
         R"({"clanID":"c1","inviteCode":"XY"})"},
        {"RequestJoinClan", false, queued([](auto& s, auto& f) { KSC::requestJoinClan("c1", "", s, f); }),
         R"({"clanID":"c1","message":""})"},
        {"ApproveRequestToJoinClan", false, queued([](auto& s, auto& f) { KSC::approveRequestToJoinClan("u", s, f); }),
         R"({"userID":"u"})"},
        {"InviteUserToClan", false, queued([](auto& s, auto& f) { KSC::inviteUserToClan("u", "m", s, f); }),
         R"({"message":"m","userID":"u"})"},
        {"GetInvitationCode", false, queued([](auto& s, auto& f) { KSC::getInvitationCode(s, f); }), "null"},
        {"GetClanInvitations", false, queued([](auto& s, auto& f) { KSC::getClanInvitations(s, f); }), "null"},
        {"DenyInvite", false, queued([](auto& s, auto& f) { KSC::denyInvite("c1", "u", true, s, f); }),
         R"({"clanID":"c1","delete":true,"userID":"u"})"},
        {"SetUserClanOpenness", false, queued([](auto& s, auto& f) { KSC::setUserClanOpenness(true, s, f); }),
         R"({"openness":true})"},
        {"PromoteClanUser", false, queued([](auto& s, auto& f) { KSC::promoteClanUser("u", 2, s, f); }),
         R"({"role":2,"userID":"u"})"},
        {"KickClanUser", false, queued([](auto& s, auto& f) { KSC::kickClanUser("u", false, s, f); }),
         R"({"offensive":false,"userID":"u"})"},
        {"LeaveClan", false, queued([](auto& s, auto& f) { KSC::leaveClan(s, f); }), "null"},
        {"FlagClanChatMessage", false, queued([](auto& s, auto& f) { KSC::flagClanChatMessage("o", 12.5, s, f); }),
         R"({"dateModified":12.5,"otherUser":"o"})"},
        {"FlagClanData", false, queued([](auto& s, auto& f) { KSC::flagClanData("c1", s, f); }), R"({"clan":"c1"})"},
        {"FlagClanInvite", false, queued([](auto& s, auto& f) { KSC::flagClanInvite("c1", "o", s, f); }),
         R"({"clan":"c1","otherUser":"o"})"},
        {"ClaimClanRewards", false, queued([](auto& s, auto& f) { KSC::claimClanRewards({}, 1, 2, s, f); }),
         R"({"bonusColumn":1,"bonusIndex":2,"rewardIndexes":[]})"},
        {"GetClanOwnershipTable", false, queued([](auto& s, auto& f) { KSC::getClanOwnershipTable(s, f); }), "null"},
        {"BuyEmblem", false,
         queued([](auto& s, auto& f) { KSC::buyEmblem("e", 3, json::parse(R"({"rubies": 10})"), s, f); }),
         R"({"cost":{"rubies":10},"emblem":"e","rarity":3})"},
        {"UpgradeEmblem", false,
         queued([](auto& s, auto& f) { KSC::upgradeEmblem("e", 4, json::parse(R"({"gold": 1})"), s, f); }),
         R"({"cost":{"gold":1},"emblem":"e","rarity":4})"},
        {"GetTopClans", false, queued([](auto& s, auto& f) { KSC::getTopClans(s, f); }), "null"},
        {"ClaimClanChatReward", false, queued([](auto& s, auto& f) { KSC::claimClanChatReward(s, f); }), "null"},
    };
}

// What the caller's callbacks saw.
struct Heard {
    // Replies are stored in the order they arrive, so the size tells how often the callback ran
    // and an unwanted second call shows up as well.
    std::vector<json> successes;
    // Each failure keeps the reply together with its message, since a failure carries both.
    std::vector<std::pair<json, std::string>> failures;
    // The returned callback holds a pointer to this object, so the Heard must stay where it is,
    // neither moved nor destroyed, for as long as a command may still be answered.
    Success onSuccess()
    {
        return [this](const json& reply) { successes.push_back(reply); };
    }
    // Bound to this object in the same way as onSuccess(), so one Heard can show that an answer
    // reached the right callback of the two.
    Failure onFailure()
    {
        return [this](const json& reply, const std::string& message) { failures.push_back({reply, message}); };
    }
};

}  // namespace server_command_test

using namespace server_command_test;

// Every function but followUser and setDesign (tests of their own): wire name, exact keys and
// value kinds, queued or returned, and the caller's callbacks reached unchanged.
TEST(KaloServerCommand, EveryCommandSendsItsNameAndParametersWithTheCallersCallbacks)
{
    // The vector returned by catalogue() lives until the loop ends, so the reference to each row
    // stays valid.
    for (const Case& c : catalogue()) {
        // The parameters are part of the trace because the name can be ambiguous: both GetClan
        // rows would otherwise read the same in a failure message.
        SCOPED_TRACE(std::string(c.command) + " " + c.parameters);
        // A new queue and a new Heard for each row keep the counts below absolute: one command
        // means one from this row, with nothing left over from the row before.
        zptest::FakeCommandQueue queue;
        Heard heard;
        // Builders and queued functions are called in the same way; only the place where the
        // command turns up differs.
        KSC::Command returned = c.call(heard.onSuccess(), heard.onFailure());

        KSC::Command command;
        if (c.builder) {
            // A fatal check, because the command is dereferenced below. It leaves the whole test,
            // so the rows after a failing one are not run, whereas the EXPECT checks let the loop
            // go on.
            ASSERT_TRUE(returned);
            EXPECT_TRUE(queue.commands.empty()) << "a builder queues nothing";
            command = returned;
        } else {
            // Exactly one, so a function that queued its command twice would fail here; the check
            // also makes reading the first element valid.
            ASSERT_EQ(queue.commands.size(), 1u);
            command = queue.commands[0];
        }
        // Holds for both kinds: a single command must not be wrapped in a batch by the function
        // itself.
        EXPECT_TRUE(queue.batches.empty());
        EXPECT_EQ(command->command, c.command);
        // Parsing and printing the expected text again removes differences of spacing and key
        // order but keeps the kind of number. Comparing the JSON values directly would be weaker,
        // since there 12 equals 12.0.
        EXPECT_EQ(command->parameters.dump(), json::parse(c.parameters).dump());
        EXPECT_EQ(command->responseState, 0);
        // Checked before the callbacks are called by hand below; afterwards an answer given too
        // early could not be told from the test's own.
        EXPECT_TRUE(heard.successes.empty() && heard.failures.empty()) << "nothing answered yet";

        // Both callbacks must be set before they are called. A function that passed on only one of
        // them would otherwise fail in the call itself and not in a readable check.
        ASSERT_TRUE(command->onSuccess && command->onFailure);
        // The test takes the server's part here. Success and failure are both called on the same
        // command, which shows that the two were not swapped: each list must end with exactly one
        // entry.
        command->onSuccess(json::parse(R"({"ok": 1})"));
        // The nullptr becomes a null JSON reply, so the message is the only content to compare.
        command->onFailure(nullptr, "server said no");
        ASSERT_EQ(heard.successes.size(), 1u);
        EXPECT_EQ(heard.successes[0], json::parse(R"({"ok": 1})"));
        ASSERT_EQ(heard.failures.size(), 1u);
        EXPECT_EQ(heard.failures[0].second, "server said no");
    }
}

// A contest key that holds no number cannot be filed by the server: the builder makes nothing.
TEST(KaloServerCommand, ContestTextWithoutANumberMakesNoCommand)
{
    // One contest text and its expected outcome; the number in sent is read only when made is
    // true.
    struct Text {
        const char* contest;
        bool made;
        double sent;
    };
    // The number is read from the front of the text: leading blanks are skipped and trailing
    // letters ignored, so "3.25xyz" sends 3.25. "1e999" is beyond the largest double, about
    // 1.8e308, and "nan" names no usable value, so both are refused just like empty text.
    for (const Text& t : {Text{"12", true, 12.0}, Text{"3.25xyz", true, 3.25}, Text{"  -4", true, -4.0},
                          Text{"", false, 0}, Text{"abc", false, 0}, Text{"1e999", false, 0}, Text{"nan", false, 0}}) {
        SCOPED_TRACE(t.contest);
        zptest::FakeCommandQueue queue;
        // All three builders that take a contest as text get the same input, so they have to agree
        // on what counts as a number.
        KSC::Command add, remove, vote;
        // The output is captured because it is part of the result: refused text must be reported
        // and accepted text must print nothing. The commands are assigned by reference and remain
        // available after the capture.
        const std::string printed = zptest::capturedStdout([&] {
            add = KSC::createSetFavoritesAddCommand("u", t.contest, nullptr, nullptr);
            remove = KSC::createSetFavoritesDeleteCommand("u", t.contest, nullptr, nullptr);
            vote = KSC::createSetUpvotesCommand("u", t.contest, 1, nullptr, nullptr);
        });
        EXPECT_TRUE(queue.commands.empty());
        if (!t.made) {
            // True as soon as any of the three exists, so one builder that lets the text through
            // is enough to fail.
            EXPECT_FALSE(add || remove || vote);
            EXPECT_NE(printed.find("KaloServerCommand createSetUpvotesCommand: contest is not a number"),
                      std::string::npos)
                << printed;
            // The three commands are null in this case, and the checks below would dereference
            // them.
            continue;
        }
        ASSERT_TRUE(add && remove && vote);
        EXPECT_EQ(add->parameters["favorites"][0]["contest"], t.sent);
        // The comparison above would also accept the integer 12 for 12.0, so the kind of number
        // needs a check of its own.
        EXPECT_TRUE(add->parameters["favorites"][0]["contest"].is_number_float());
        EXPECT_EQ(vote->parameters["votes"][0]["contest"], t.sent);
        EXPECT_TRUE(printed.empty()) << printed;
    }
}

// "design" is the item's compact form with its own palette; a negative slot leaves
// "loadoutSlot" out, 0 sends it.
TEST(KaloServerCommand, SetDesignSendsTheCompactItemAndTheSlotOnlyWhenNotNegative)
{
    // A slot and the parameter names it must lead to, sorted and joined by blanks.
    struct Slot {
        int slot;
        const char* keys;
    };
    // The values sit around the border: -1 is left out, 0 is the first slot sent, and 3 is an
    // ordinary one. A test for "not zero" in place of "not negative" would fail on the middle
    // case.
    for (const Slot& s :
         {Slot{-1, "contest design"}, Slot{0, "contest design loadoutSlot"}, Slot{3, "contest design loadoutSlot"}}) {
        SCOPED_TRACE(s.slot);
        zptest::FakeCommandQueue queue;
        std::shared_ptr<ZPItem> item;
        // The item asks for the product's types; the node factory it reports missing is not needed.
        zptest::capturedStdout([&] { item = std::make_shared<ZPItem>(json::parse(R"({"K": "gun7"})"), nullptr); });
        // The callbacks may be null, as nothing answers the command in this loop.
        KSC::setDesign(item, "42", s.slot, nullptr, nullptr);
        ASSERT_EQ(queue.commands.size(), 1u);
        const json& parameters = queue.commands[0]->parameters;
        EXPECT_EQ(queue.commands[0]->command, "SetDesign");
        // Joining the names checks the complete set at once. The entries come in sorted order, so
        // slot 3 gives "contest design loadoutSlot", and an extra or missing key changes the text.
        std::string keys;
        for (const auto& entry : parameters.items())
            keys += (keys.empty() ? "" : " ") + entry.key();
        EXPECT_EQ(keys, s.keys);
        EXPECT_EQ(parameters["contest"], "42") << "text here, not a number";
        EXPECT_EQ(parameters["design"]["K"], "gun7");
        EXPECT_TRUE(parameters["design"]["P"].is_array()) << "the item writes its own palette";
        // The parameters are a const reference, and reading an absent key from const JSON is not
        // allowed, so the slot is looked up only where it must exist.
        if (s.slot >= 0) {
            // Compared as printed text, so slot 3 must be the integer 3; 3.0 or a quoted "3" would
            // not match.
            EXPECT_EQ(parameters["loadoutSlot"].dump(), std::to_string(s.slot));
        }
    }

    // Without an item there is nothing to send; the caller hears so at once.
    zptest::FakeCommandQueue queue;
    Heard heard;
    // The contest and slot 0 are both valid, which leaves the missing item as the only reason to
    // refuse. Nothing runs between this call and the checks, so the failure must be reported
    // before setDesign returns.
    zptest::capturedStdout([&] { KSC::setDesign(nullptr, "42", 0, heard.onSuccess(), heard.onFailure()); });
    EXPECT_TRUE(queue.commands.empty());
    ASSERT_EQ(heard.failures.size(), 1u);
    EXPECT_TRUE(heard.successes.empty());
}

// The follow limit counts the rows of "KaloFollows": 49 send, the 50th row stops the call before
// it returns, with the message and nothing queued.
TEST(KaloServerCommand, FollowUserStopsAtFiftyFollowedPlayers)
{
    // The limit is counted on stored rows, so this test needs a real object store, set up from the
    // app's own configuration file. It is declared first and therefore outlives the queues and
    // listeners below.
    zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
    ZPZephrinObjectManager* store = zptest::ObjectStoreFixture::store();
    // Adds the rows from up to but not including to: (0, 49) writes f0 to f48 and (49, 50) writes
    // only f49. The keys never repeat across the two calls, so the second adds a row instead of
    // replacing one.
    auto addFollows = [&](int from, int to) {
        // Groups the rows of one call into a single transaction, which is closed after the loop
        // and so before followUser looks at the table.
        store->beginTransaction();
        for (int i = from; i < to; ++i) {
            // Rows count whatever their columns hold: some carry no followed user at all.
            json row = {{"key", "f" + std::to_string(i)}};
            // Only even rows name a followed user: 25 of the first 49, and f49 adds none. Counting
            // the filled columns would stop at 25 and never reach the limit, so the refusal below
            // proves that rows are counted.
            if (i % 2 == 0)
                row["userFollowed"] = "user" + std::to_string(i);
            ASSERT_TRUE(store->setRowValue(row, KaloTables::KaloFollows));
        }
        store->endTransaction();
    };
    // One row short of the limit, the highest count at which a follow is still sent.
    addFollows(0, 49);

    {
        // The block ends the first queue and Heard before the second pair is made, so the command
        // sent here cannot be mistaken for one sent at the limit.
        zptest::FakeCommandQueue queue;
        Heard heard;
        KSC::followUser("friend", heard.onSuccess(), heard.onFailure());
        ASSERT_EQ(queue.commands.size(), 1u);
        EXPECT_EQ(queue.commands[0]->command, "FollowUser");
        EXPECT_EQ(queue.commands[0]->parameters.dump(), R"({"userFollowed":"friend"})");
        EXPECT_TRUE(heard.failures.empty());
    }

    // Brings the table to exactly 50 rows. The same call with the same user is then repeated, so
    // the row count is the only thing that differs between the two outcomes.
    addFollows(49, 50);
    zptest::FakeCommandQueue queue;
    Heard heard;
    KSC::followUser("friend", heard.onSuccess(), heard.onFailure());
    EXPECT_TRUE(queue.commands.empty());
    EXPECT_TRUE(heard.successes.empty());
    // Read straight after the call with nothing run in between; a failure delivered later would
    // leave the list empty here.
    ASSERT_EQ(heard.failures.size(), 1u);
    // No server took part in this refusal, so there is no reply to pass on and the message alone
    // carries the reason.
    EXPECT_TRUE(heard.failures[0].first.is_null());
    EXPECT_EQ(heard.failures[0].second, "You can only have 50 friends");
}
