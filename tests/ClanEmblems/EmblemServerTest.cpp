// The game server's emblem commands against its own content: the clan's ownership list, buying
// a component and buying its next rarity, with the prices of the configuration, the leader's
// say over the clan's coins and both balances checked and changed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ClanChatTestClient.h"
#include "ClanDirectory.h"
#include "Foundation/ZPThreading.h"
#include "GameServerLogic.h"
#include "LocalGameServer.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "TestFiles.h"

namespace emblem_server_test {

using json = nlohmann::json;
using zpgameserver::GameServerLogic;

const char* const kAlice = "A11CE000000000000000000000000001";
// Registered with the user in freshServer() and used by send() to checksum the requests, the
// registration among them, so both places have to use the same value.
const char* const kAliceSecret = "a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1";
const char* const kNightOwls = "nowl-0001";
// The balances the content starts with. Refusals are checked against them unchanged and purchases
// against them less the price, so a change to the content's figures has to be followed here.
constexpr int kStartingRubies = 500;
constexpr int kNightOwlsCoins = 340;

// Holds one in-process server at a time and talks to it in two ways: commands go through the
// request handler as a client's would, while roles and balances are set and read straight in the
// store, so a check sees what the server kept and not just what it answered.
class EmblemServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZPThreading::setMainThreadToCurrentThread();
        freshServer();
    }

    // A server on the content's state (the shipped content, or the folder given), Alice
    // registered.
    void freshServer(const std::string& contentFolder = "")
    {
        // The old server is destroyed before the new one is built. Assigning alone would construct
        // the second while the first still lives, because the right-hand side is evaluated first.
        local.reset();
        local = contentFolder.empty() ? std::make_unique<zptest::InProcessGameServer>()
                                      : std::make_unique<zptest::InProcessGameServer>(contentFolder);
        json body = json::parse(R"({"commands":[{"command":"RegisterUser","index":0}],"platform":"linux"})");
        body["commands"][0]["UserID"] = kAlice;
        body["commands"][0]["SharedSecret"] = kAliceSecret;
        // A fatal assertion leaves just this helper. Called from SetUp() a failure also skips the
        // test body, but in a test's own loop the following lines still run.
        ASSERT_EQ(send(body).status, 200);
    }

    zpgameserver::ServerReply send(const json& body)
    {
        // The body is serialized once, so that the checksum covers exactly the text that is sent.
        const std::string text = body.dump();
        return local->logic().handle(
            zpgameserver::ServerRequest{text, {{"checksum", GameServerLogic::checksum(text, kAliceSecret)}}});
    }

    // The whole reply of one command.
    json reply(json command)
    {
        // The command is taken by value, so the index goes into a copy. It is 0 because the
        // request holds a single command.
        command["index"] = 0;
        // The inner braces around the command make a one-element array. With exceptions off, a
        // body that is not JSON parses to a discarded value instead of throwing here.
        return json::parse(send({{"commands", {command}}, {"userID", kAlice}}).body, nullptr, false);
    }
    // The command's reply members, or its error text as {"error"}.
    json command(const json& command)
    {
        // value() returns a copy of the array, which the loop keeps alive after the temporary
        // reply is gone. Other commands in the reply, such as SetUserData, are passed over; a test
        // that needs them calls reply() itself.
        for (const json& answer : reply(command).value("commands", json::array()))
            if (answer.value("command", "") == "RespondToIndex")
                return answer.value("failed", false) ? json{{"error", answer["error"]}} : answer["response"];
        // Without an answer the result is null, which equals neither an error object nor the empty
        // object of a success, so a missing answer fails both kinds of check.
        return nullptr;
    }
    // The cost is forwarded as it stands, which lets the cases send two currencies or a price
    // written as text.
    json buy(const std::string& emblem, int rarity, const json& cost)
    {
        return command({{"command", "BuyEmblem"}, {"emblem", emblem}, {"rarity", rarity}, {"cost", cost}});
    }
    // The rarity is the one wanted, not the one owned: a component at 3 is upgraded with 4.
    json upgrade(const std::string& emblem, int rarity, const json& cost)
    {
        return command({{"command", "UpgradeEmblem"}, {"emblem", emblem}, {"rarity", rarity}, {"cost", cost}});
    }

    // Roles used here are 0 for a member, 2 for a co-leader and 3 for the leader. A negative role
    // takes Alice out of the clan by storing an empty clan id with role 0.
    void setRole(int role)
    {
        local->logic().withStore([&](zpgameserver::PlayerStore& store) {
            zpgameserver::clan_directory::ensureMembers(store, local->logic().content(), kAlice, 0);
            zpgameserver::clan_directory::setMembership(store, kAlice, {role < 0 ? "" : kNightOwls, role < 0 ? 0 : role}, 0);
        });
    }
    std::int64_t rubies()
    {
        std::int64_t balance = 0;
        local->logic().withStore([&](zpgameserver::PlayerStore& store) {
            balance = zpgameserver::PlayerState(store, kAlice).balance("Rubies");
        });
        return balance;
    }
    // Reads the Night Owls' coins by clan id, so the result does not depend on whether Alice is a
    // member at that moment.
    std::int64_t coins()
    {
        std::int64_t balance = 0;
        local->logic().withStore([&](zpgameserver::PlayerStore& store) {
            balance = zpgameserver::clan_directory::clanCoins(store, local->logic().content(), kNightOwls);
        });
        return balance;
    }
    void setCoins(std::int64_t value)
    {
        local->logic().withStore([&](zpgameserver::PlayerStore& store) {
            zpgameserver::clan_directory::setClanCoins(store, kNightOwls, value);
        });
    }
    // The ownership list's highest rarity of a component; -1 when it is not listed.
    int ownedRarity(const std::string& item)
    {
        // Alice has to be in a clan here, because the loop expects an array of entries and not the
        // error object given to a player without one.
        for (const json& entry : command({{"command", "GetClanOwnershipTable"}}))
            if (entry["item"] == item)
                return entry["maxRarity"].get<int>();
        return -1;
    }
    // Read from the descriptor on each call, since freshServer() may have replaced the server in
    // the meantime.
    std::string integrity() const { return json::parse(zptest::readFile(local->descriptorPath()))["clanChatIntegrityText"]; }

    // Owned by the fixture and replaced by freshServer(), so nothing taken from an earlier server
    // may be used after that call.
    std::unique_ptr<zptest::InProcessGameServer> local;
};

TEST_F(EmblemServerTest, TheOwnershipListIsTheClansAndNeedsAClan)
{
    setRole(0);
    const json list = command({{"command", "GetClanOwnershipTable"}});
    ASSERT_TRUE(list.is_array()) << list;
    ASSERT_EQ(list.size(), 3u);
    // Taken by position, so the check also depends on the order in which the server lists the
    // entries.
    EXPECT_EQ(list[2], (json{{"type", "KaloEmblemLayer"}, {"item", "Icon_Owl"}, {"typeAndItem", "KaloEmblemLayer+Icon_Owl"},
                             {"maxRarity", 3}, {"xp", 1200}}));
    setRole(-1);
    EXPECT_EQ(command({{"command", "GetClanOwnershipTable"}}), (json{{"error", "Error: Not in a clan"}}));
    // This price is accepted from a member in the next test, so the missing clan is what refuses
    // it here.
    EXPECT_EQ(buy("Icon_Star", 1, {{"Rubies", 60}}), (json{{"error", "Error: Not in a clan"}}));
}

// Each purchase alone, from the content's state: what the server answers, and that a refusal
// changes no balance and no ownership.
TEST_F(EmblemServerTest, PurchasesFollowThePricesTheLeaderRuleAndTheWeeksStore)
{
    struct Case {
        const char* what;
        int role;
        std::string emblem;
        int rarity;
        json cost;
        const char* error;  // nullptr: bought
    };
    // Refused rows sit close to a valid purchase so that one rule decides. Backing_Round for 40
    // clan coins passes for the leader and fails for a member. Clan coins for a ruby line and the
    // two currencies are sent as the leader, so the leader rule cannot be the one that answers.
    const std::vector<Case> cases = {
        {"a member pays rubies", 0, "Icon_Star", 1, {{"Rubies", 60}}, nullptr},
        {"the leader pays clan coins", 3, "Backing_Round", 0, {{"ClanCoins", 40}}, nullptr},
        {"a member pays clan coins", 0, "Backing_Round", 0, {{"ClanCoins", 40}}, "Error: Only the leader can spend clan coins"},
        {"a co-leader pays clan coins", 2, "Effect_Sparks", 0, {{"ClanCoins", 40}}, "Error: Only the leader can spend clan coins"},
        {"a ruby price below the store's", 0, "Border_Laurel", 1, {{"Rubies", 59}}, "Error: The price differs from the store's"},
        {"a ruby price of 0", 0, "Border_Laurel", 1, {{"Rubies", 0}}, "Error: The price differs from the store's"},
        {"clan coins for a ruby line", 3, "Border_Laurel", 1, {{"ClanCoins", 60}}, "Error: The price differs from the store's"},
        {"rubies for a clan-coin line", 0, "Effect_Sparks", 0, {{"Rubies", 40}}, "Error: The price differs from the store's"},
        {"next week's line", 0, "Icon_Skull", 2, {{"Rubies", 120}}, "Error: Not for sale this week"},
        {"an owned component", 0, "Icon_Owl", 4, {{"Rubies", 480}}, "Error: Already owned"},
        {"a free component", 0, "Badge_Chevron", 1, {{"Rubies", 60}}, "Error: Already owned"},
        {"no such component", 0, "Icon_Nope", 1, {{"Rubies", 60}}, "Error: No such emblem"},
        {"rarity 6", 0, "Icon_Star", 6, {{"Rubies", 60}}, "Error: Invalid rarity"},
        {"two currencies", 3, "Icon_Star", 1, {{"Rubies", 60}, {"ClanCoins", 1}}, "Error: Invalid cost"},
        {"a price as text", 0, "Icon_Star", 1, {{"Rubies", "60"}}, "Error: Invalid Rubies"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server per case keeps an earlier purchase from counting as owned or lowering a
        // balance that the next case compares with its starting value.
        freshServer();
        setRole(c.role);
        const json answer = buy(c.emblem, c.rarity, c.cost);
        // This local hides the fixture's rubies() method, hence the explicit this-> in the checks
        // below.
        const bool rubies = c.cost.contains("Rubies");
        if (c.error) {
            EXPECT_EQ(answer, (json{{"error", c.error}}));
            EXPECT_EQ(this->rubies(), kStartingRubies);
            EXPECT_EQ(coins(), kNightOwlsCoins);
            continue;
        }
        EXPECT_EQ(answer, json::object());
        EXPECT_EQ(ownedRarity(c.emblem), c.rarity);
        // One balance pays and the other must stay put: Icon_Star for 60 rubies leaves 440 rubies
        // and 340 coins, Backing_Round for 40 coins leaves 500 and 300.
        EXPECT_EQ(this->rubies(), rubies ? kStartingRubies - c.cost["Rubies"].get<int>() : kStartingRubies);
        EXPECT_EQ(coins(), rubies ? kNightOwlsCoins : kNightOwlsCoins - c.cost["ClanCoins"].get<int>());
        // Role, price and remaining balance would still allow the purchase, so ownership is the
        // reason for this refusal.
        EXPECT_EQ(buy(c.emblem, c.rarity, c.cost), (json{{"error", "Error: Already owned"}})) << "bought once";
    }
}

TEST_F(EmblemServerTest, TooLowBalancesAreRefusedAndPaymentsReachThePlayerAndTheClan)
{
    setRole(3);
    zptest::ChatClient chat(local->server().clanChatEndpoint() + "/sandbox", local->server().caFile());
    chat.authenticate(kAlice, kAliceSecret, integrity());
    // Two messages have to be in before any purchase, which makes the coin update the third one,
    // at index 2. Setting coins directly in the store and the refused purchase must add none in
    // between.
    ASSERT_TRUE(chat.waitFor(2));

    // One coin below the price is refused, and exactly the price is accepted and leaves 0.
    setCoins(39);
    EXPECT_EQ(buy("Backing_Round", 0, {{"ClanCoins", 40}}), (json{{"error", "Error: Not enough clan coins"}}));
    setCoins(40);
    EXPECT_EQ(buy("Backing_Round", 0, {{"ClanCoins", 40}}), json::object());
    EXPECT_EQ(coins(), 0);
    ASSERT_TRUE(chat.waitFor(3));
    EXPECT_EQ(chat.received[2], (json{{"Type", "UpdateClan"}, {"Clan", {{"coins", 0}}}})) << "the clan hears its coins";

    // 500 rubies less 120, 120 and 60.
    EXPECT_EQ(buy("Badge_Cross", 2, {{"Rubies", 120}}), json::object());
    EXPECT_EQ(buy("Icon_Bolt", 2, {{"Rubies", 120}}), json::object());
    // Sent through reply() because buy() would return the answer alone and drop the SetUserData
    // command that is checked below.
    const json paid = reply({{"command", "BuyEmblem"}, {"emblem", "Border_Laurel"}, {"rarity", 1}, {"cost", {{"Rubies", 60}}}});
    EXPECT_EQ(rubies(), 200);
    bool told = false;
    for (const json& clientCommand : paid["commands"])
        if (clientCommand.value("command", "") == "SetUserData")
            told = clientCommand.value("rubies", -1) == 200;
    EXPECT_TRUE(told) << "the player's record hears the rubies: " << paid;
    EXPECT_EQ(buy("Icon_Star", 1, {{"Rubies", 60}}), json::object());
    // The clan's coins are still 0 from the first purchase. The refusal must leave the rubies at
    // 200 less the 60 just paid for Icon_Star.
    EXPECT_EQ(buy("Effect_Sparks", 0, {{"ClanCoins", 40}}), (json{{"error", "Error: Not enough clan coins"}}));
    EXPECT_EQ(rubies(), 140);
    // The user record reads the balance (this first one with the welcome reward's 10 rubies).
    const json data = reply({{"command", "GetUserData"}});
    bool read = false;
    for (const json& clientCommand : data["commands"])
        if (clientCommand.value("command", "") == "SetUserData")
            read = clientCommand.value("rubies", -1) == 150;
    EXPECT_TRUE(read) << data;
}

// The Night Owls own Icon_Owl at 3 with 1200 XP and Backing_Shield at 2 with 300 XP; Badge_Chevron
// is free at 0. Upgrade prices: XP 100, 250, 500, 1000, 2000; clan coins 20 ... 320; rubies
// 50 ... 800 plus 0.5 a missing XP.
TEST_F(EmblemServerTest, UpgradesAreTheNextRarityAtTheConfigurationsPrice)
{
    struct Case {
        const char* what;
        std::string emblem;
        int rarity;
        json cost;
        const char* error;
    };
    // Prices are looked up by the rarity wanted, the first entry being for rarity 1.
    // Backing_Shield to 3 needs 500 XP and has 300, so 200 missing XP add 100 rubies to the 200,
    // making 300. Badge_Chevron to 1 has no XP: 50 plus half of 100 is 100. Icon_Owl has 1200 of
    // the 1000 XP for rarity 4 and pays the plain 400.
    const std::vector<Case> cases = {
        {"clan coins with the XP there, by a member", "Icon_Owl", 4, {{"ClanCoins", 160}}, nullptr},
        {"rubies with the XP there", "Icon_Owl", 4, {{"Rubies", 400}}, nullptr},
        {"two rarities up", "Icon_Owl", 5, {{"Rubies", 800}}, "Error: Not the next rarity"},
        {"an owned rarity", "Icon_Owl", 3, {{"Rubies", 200}}, "Error: Not the next rarity"},
        {"clan coins while XP is missing", "Backing_Shield", 3, {{"ClanCoins", 80}}, "Error: The emblem needs more XP to upgrade with clan coins"},
        {"rubies for the missing XP", "Backing_Shield", 3, {{"Rubies", 300}}, nullptr},
        {"without the XP's rubies", "Backing_Shield", 3, {{"Rubies", 200}}, "Error: The price differs from the store's"},
        {"a free component", "Badge_Chevron", 1, {{"Rubies", 100}}, nullptr},
        {"a component not owned", "Icon_Star", 1, {{"Rubies", 100}}, "Error: The clan does not own this emblem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshServer();
        // A plain member suffices in all these cases, even for clan coins: unlike a purchase, an
        // upgrade paid with them is not kept for the leader.
        setRole(0);
        const json answer = upgrade(c.emblem, c.rarity, c.cost);
        if (c.error) {
            EXPECT_EQ(answer, (json{{"error", c.error}}));
            EXPECT_EQ(rubies(), kStartingRubies);
            EXPECT_EQ(coins(), kNightOwlsCoins);
            continue;
        }
        EXPECT_EQ(answer, json::object());
        EXPECT_EQ(ownedRarity(c.emblem), c.rarity);
        const bool withRubies = c.cost.contains("Rubies");
        EXPECT_EQ(rubies(), withRubies ? kStartingRubies - c.cost["Rubies"].get<int>() : kStartingRubies);
        EXPECT_EQ(coins(), withRubies ? kNightOwlsCoins : kNightOwlsCoins - c.cost["ClanCoins"].get<int>());
    }
    // Continues on the server of the loop's last case, which was refused and so left Icon_Owl at 3
    // with enough XP. A last case that upgraded Icon_Owl would change the answer expected here.
    setCoins(10);
    EXPECT_EQ(upgrade("Icon_Owl", 4, {{"ClanCoins", 160}}), (json{{"error", "Error: Not enough clan coins"}}));
}

// What the clan owns of a component it has no record of is read as the buy and upgrade screen
// reads it: the first usable variant of rarity 0 to 4 decides, and only "1" makes it free.
TEST_F(EmblemServerTest, FreeComponentsAreReadAsTheBuyAndUpgradeScreenReadsThem)
{
    // The edits go to a copy, so the shipped content stays as it is for the other tests.
    const std::string folder = zptest::gameServerContentCopy("emblem-free-readings");
    json content = json::parse(zptest::readFile(folder + "/emblems.json"));
    // Sets one column in the rows with the given key. The values are strings, as the content
    // writes its flags.
    const auto edit = [&](const std::string& key, const char* column, const char* value) {
        for (json& row : content["tables"]["KaloEmblemLayer"])
            if (row["key"] == key)
                row[column] = value;
    };
    edit("Icon_Star_0", "isActive", "0");  // not usable: the free rarity 1 decides
    edit("Icon_Star_1", "isFree", "1");
    edit("Icon_Bolt_1", "isFree", "1");  // behind a usable rarity 0 that is not free
    edit("Icon_Skull_5", "isFree", "1");  // beyond the rarities looked at
    edit("Badge_Bar_0", "isFree", "true");  // free only as "1"
    // Has to be written before the loop below, where freshServer(folder) starts servers on this
    // folder.
    zptest::writeFile(folder + "/emblems.json", content.dump());

    struct Case {
        const char* what;
        bool upgrade;
        std::string emblem;
        int rarity;
        int rubies;
        const char* error;  // nullptr: done
    };
    // Upgrades without XP cost the rarity's rubies and half a ruby per XP (100 and 225 here).
    const std::vector<Case> cases = {
        {"upgrading past the first usable, free, variant", true, "Icon_Star", 2, 225, nullptr},
        {"buying the first usable, free, variant", false, "Icon_Star", 1, 60, "Error: Already owned"},
        {"upgrading a component free only behind a bought rarity 0", true, "Icon_Bolt", 2, 225,
         "Error: The clan does not own this emblem"},
        {"buying that component", false, "Icon_Bolt", 2, 120, nullptr},
        {"upgrading a component free only at rarity 5", true, "Icon_Skull", 1, 100, "Error: The clan does not own this emblem"},
        {"upgrading a component whose free text is not 1", true, "Badge_Bar", 1, 100, "Error: The clan does not own this emblem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts again from the same edited content, with the purchases of the case
        // before gone.
        freshServer(folder);
        setRole(0);
        const json cost = json::object({{"Rubies", c.rubies}});
        const json answer = c.upgrade ? upgrade(c.emblem, c.rarity, cost) : buy(c.emblem, c.rarity, cost);
        if (c.error) {
            EXPECT_EQ(answer, json::object({{"error", c.error}}));
            EXPECT_EQ(rubies(), kStartingRubies);
            continue;
        }
        EXPECT_EQ(answer, json::object());
        EXPECT_EQ(ownedRarity(c.emblem), c.rarity);
        // Icon_Star counts as owned at 1, so going to 2 costs 100 rubies plus half of 250 XP, 225
        // in all, and leaves 275. Buying Icon_Bolt at 2 costs 120 and leaves 380.
        EXPECT_EQ(rubies(), kStartingRubies - c.rubies);
    }
}

// Every component of the shipped content says "0" or "1" for "isFree", the one reading on which
// the editor (free unless "0") and the store and buy screen (free only as "1") agree.
TEST_F(EmblemServerTest, TheShippedComponentsAreFreeByZeroOrOne)
{
    const json content = json::parse(zptest::readFile(zptest::gameServerContentDir() + "/emblems.json"));
    int free = 0;
    for (const json& row : content["tables"]["KaloEmblemLayer"]) {
        // Stops the test at a row without the column, because indexing a const json object with a
        // missing key is undefined.
        ASSERT_TRUE(row.contains("isFree")) << row;
        EXPECT_TRUE(row["isFree"] == "0" || row["isFree"] == "1") << row;
        free += row["isFree"] == "1";
    }
    // Requires at least one free component, so an empty table, over which the loop would check
    // nothing, does not pass.
    EXPECT_GE(free, 1);
}

}  // namespace emblem_server_test
