// A real-money purchase is granted by the server only on the development store's receipt: signed
// under the run's key, for one of the server's products at the server's price, used once. The
// grant is what the player named for the purchase (the starter special, a card pack) or what the
// product gives (rubies); a receipt that fails any check changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "GameServerLogic.h"
#include "Platform/Host/HostStore.h"
#include "PlayerStore.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace store_purchase_commands_test {

using json = nlohmann::json;
using zpgameserver::GameServerLogic;

const char* const kPlayer = "IAP00000000000000000000000000001";
// The player registers with this secret, and the requests that follow are signed with it too.
const char* const kSecret = "a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7a7";

// Calls GameServerLogic directly in the test process, with no network between. Each helper request
// holds one command, and the tests judge a purchase both by its reply and by the balance the
// server reports afterwards.
class StorePurchaseCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fresh folder gives each test an empty player store, so the fixed player can register
        // again and no used receipt is carried over from another test.
        folder = zptest::freshFolder("store-purchase-commands");
        logic = std::make_unique<GameServerLogic>(zpgameserver::ReplyPhrases::random(),
                                                  GameServerLogic::loadContent(zptest::gameServerContentDir()),
                                                  folder + "/" + zpgameserver::PlayerStore::kFileName);
        json body = {{"commands", json::array({{{"command", "RegisterUser"}, {"index", 0}}})}, {"platform", "linux"}};
        // Registration names the player and the secret inside the command, while later requests
        // name the player in a "userID" beside the command list.
        body["commands"][0]["UserID"] = kPlayer;
        body["commands"][0]["SharedSecret"] = kSecret;
        ASSERT_EQ(logic->handle(signedBody(body.dump())).status, 200);
    }

    static zpgameserver::ServerRequest signedBody(const std::string& body)
    {
        // The checksum covers the exact text sent, so the body is turned into text once and that
        // same string is both signed and passed on.
        return zpgameserver::ServerRequest{body, {{"checksum", GameServerLogic::checksum(body, kSecret)}}};
    }

    json send(json command)
    {
        // With one command in each request, index 0 is enough, and the RespondToIndex in a reply
        // can belong to that command alone.
        command["index"] = 0;
        const json body = {{"commands", json::array({std::move(command)})}, {"userID", kPlayer}};
        return json::parse(logic->handle(signedBody(body.dump())).body);
    }

    // Turns a reply into one comparable line: "error ..." when the whole request was refused,
    // "failure ..." when the command failed, otherwise "success". A failed command with the error
    // "Error: Unknown product" reads "failure Error: Unknown product".
    static std::string answerIn(const json& reply)
    {
        if (reply.contains("zephrinError"))
            return "error " + reply["zephrinError"].get<std::string>();
        for (const json& command : reply["commands"])
            if (command["command"] == "RespondToIndex")
                return command.value("failed", false) ? "failure " + command["error"].get<std::string>() : "success";
        // A reply with no RespondToIndex counts as a success.
        return "success";
    }

    // The client commands of a reply with that name.
    static std::vector<json> commandsNamed(const json& reply, const char* name)
    {
        std::vector<json> found;
        for (const json& command : reply["commands"])
            if (command["command"] == name)
                found.push_back(command);
        return found;
    }

    // Asks the server for the balance with a new request instead of taking it from a purchase
    // reply, so the tests compare what the server holds after the grant.
    int rubies()
    {
        const json reply = send({{"command", "GetUserData"}});
        // A reply may hold several SetUserData commands, and the first that carries rubies is
        // used.
        for (const json& command : commandsNamed(reply, "SetUserData"))
            if (command.contains("rubies"))
                return command["rubies"].get<int>();
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded and -1 returned.
        ADD_FAILURE() << reply.dump();
        return -1;
    }

    // Builds a receipt with the host store's own maker, so its form is the one the store issues.
    // The key is a parameter so that a test can sign a well-formed receipt with a wrong one.
    std::string receiptFor(const std::string& product, const std::string& price, const std::string& key)
    {
        zhost::StoreProduct details;
        details.identifier = "com.kalovex.game." + product;
        details.price = price;
        details.currencyCode = "USD";
        return zhost::HostStore::makeReceipt(key, details.identifier, details);
    }
    std::string receiptFor(const std::string& product, const std::string& price)
    {
        // The key is taken from the running logic, so a receipt made here carries a signature that
        // this server accepts.
        return receiptFor(product, price, logic->secrets().storeReceiptKey);
    }

    json verify(const std::string& product, const std::string& receipt)
    {
        // The product is sent by its short name, while the receipt holds the full identifier. The
        // server has to match the two.
        return send({{"command", "VerifyStorePurchase"}, {"product", product}, {"receipt", receipt}});
    }

    std::string folder;
    std::unique_ptr<GameServerLogic> logic;
};

}  // namespace store_purchase_commands_test

using namespace store_purchase_commands_test;

TEST_F(StorePurchaseCommandsTest, TheStarterPackIsGrantedOnceOnItsReceiptWithItsCardsRubiesAndCompletedRow)
{
    // Balances are compared with this starting value, so the tests do not depend on how many
    // rubies a new player gets.
    const int before = rubies();
    // The special has to be named before the receipt is sent: the product does not say by itself
    // what to grant.
    ASSERT_EQ(answerIn(send({{"command", "SetiAPToSpecial"}, {"special", "Starter"}})), "success");
    const std::string receipt = receiptFor("everything1", "2.99");
    const json reply = verify("everything1", receipt);
    ASSERT_EQ(answerIn(reply), "success") << reply.dump();

    const std::vector<json> rewards = commandsNamed(reply, "GotReward");
    ASSERT_EQ(rewards.size(), 1u) << reply.dump();
    EXPECT_EQ(rewards[0]["totalRubies"], 500);
    EXPECT_EQ(rewards[0]["crate"], "DailyCrate");
    EXPECT_EQ(rewards[0]["KaloCollectableCards"].size(), 3u);
    // The at(0) call throws when the reply has no AddToTables, which fails the test where an index
    // would read past the end. The rows are then searched as text for the completed special and
    // the owned cards.
    const std::string added = commandsNamed(reply, "AddToTables").at(0)["data"].dump();
    EXPECT_NE(added.find("Specials--Starter"), std::string::npos) << added;
    EXPECT_NE(added.find("KaloOwnedCollectableCards"), std::string::npos) << added;
    EXPECT_EQ(rubies(), before + 500);

    // The same receipt again, and the special bought a second time, grant nothing.
    EXPECT_EQ(answerIn(verify("everything1", receipt)), "failure Error: This receipt was already used");
    EXPECT_EQ(answerIn(send({{"command", "SetiAPToSpecial"}, {"special", "Starter"}})),
              "failure Error: Already purchased");
    EXPECT_EQ(rubies(), before + 500);
}

// Runs a table of bad receipts while a starter purchase is waiting, then shows that the good
// receipt and the waiting purchase both still work.
TEST_F(StorePurchaseCommandsTest, AReceiptThatFailsAnyCheckGrantsNothingAndStaysUnused)
{
    const int before = rubies();
    ASSERT_EQ(answerIn(send({{"command", "SetiAPToSpecial"}, {"special", "Starter"}})), "success");
    const std::string good = receiptFor("everything1", "2.99");
    json forged = json::parse(good);
    // The payload is JSON text held inside the receipt's JSON, so it is parsed a second time, and
    // it must go back as text after the change.
    json payload = json::parse(forged["payload"].get<std::string>());
    // The changed payload names the same product as the request in its case, so the product check
    // alone would pass and the signature is what has to refuse it.
    payload["productID"] = "com.kalovex.game.rubies14000";
    json changedPayload = forged;
    changedPayload["payload"] = payload.dump();
    json badSignature = forged;
    std::string signature = badSignature["signature"].get<std::string>();
    // The replacement always differs from the character it replaces: a '0' becomes '1' and
    // anything else becomes '0'. The length stays the same.
    signature[0] = signature[0] == '0' ? '1' : '0';
    badSignature["signature"] = signature;

    struct Case {
        const char* what;
        std::string product;
        std::string receipt;
        const char* answer;
    };
    // Most cases break one thing at a time. The receipts for 0.01, coins100 and goldpass are
    // correctly signed, so their refusals come from the checks on price and product. The good
    // receipt sent for rubies14000 has a valid signature but belongs to another product.
    const Case cases[] = {
        {"no receipt", "everything1", "", "failure Error: Invalid receipt"},
        {"not JSON", "everything1", "{receipt", "failure Error: Invalid receipt"},
        {"a signature changed", "everything1", badSignature.dump(), "failure Error: Invalid receipt"},
        {"a payload changed under its signature", "rubies14000", changedPayload.dump(),
         "failure Error: Invalid receipt"},
        {"signed with another key", "everything1", receiptFor("everything1", "2.99", "AnotherKeyOfThirtyTwoCharacters0"),
         "failure Error: Invalid receipt"},
        {"the store's price not the server's", "everything1", receiptFor("everything1", "0.01"),
         "failure Error: The price does not match"},
        {"a product the server does not sell", "coins100", receiptFor("coins100", "0.99"),
         "failure Error: Unknown product"},
        {"another product than the receipt's", "rubies14000", good, "failure Error: Invalid receipt"},
        {"a product with nothing to grant", "goldpass", receiptFor("goldpass", "4.99"), "failure Error: Unknown product"},
    };
    for (const Case& c : cases) {
        const json reply = verify(c.product, c.receipt);
        EXPECT_EQ(answerIn(reply), c.answer) << c.what;
        // A refusal must also carry no reward, since the client would act on a GotReward whatever
        // the answer said.
        EXPECT_TRUE(commandsNamed(reply, "GotReward").empty()) << c.what;
    }
    EXPECT_EQ(rubies(), before);
    // None of them used the good receipt up or the purchase it was named for.
    EXPECT_EQ(answerIn(verify("everything1", good)), "success");
    // The rise is exactly one starter grant of 500, so no refused case added rubies late.
    EXPECT_EQ(rubies(), before + 500);
}

TEST_F(StorePurchaseCommandsTest, RubiesAreGrantedByTheirProductAndTheStarterOnlyByItsNamedPurchase)
{
    const int before = rubies();
    // Rubies need no purchase named beforehand, as the product itself says what it gives.
    const json bought = verify("rubies500", receiptFor("rubies500", "4.99"));
    ASSERT_EQ(answerIn(bought), "success") << bought.dump();
    EXPECT_EQ(rubies(), before + 500);

    // A starter named, then rubies bought: the rubies receipt grants the rubies, and the
    // starter stays waiting for its own receipt.
    ASSERT_EQ(answerIn(send({{"command", "SetiAPToSpecial"}, {"special", "Starter"}})), "success");
    EXPECT_EQ(answerIn(verify("rubies80", receiptFor("rubies80", "0.99"))), "success");
    // Both ruby products together give 500 + 80 = 580, and the waiting starter has added nothing
    // yet.
    EXPECT_EQ(rubies(), before + 580);
    const json starter = verify("everything1", receiptFor("everything1", "2.99"));
    EXPECT_EQ(commandsNamed(starter, "GotReward").size(), 1u) << starter.dump();
    // Without a purchase named for it, the starter's product grants nothing.
    EXPECT_EQ(answerIn(verify("everything1", receiptFor("everything1", "2.99"))),
              "failure Error: Nothing to grant for this purchase");
}

// The offer's contents are chosen first and paid for afterwards, and the grant has to match that
// choice.
TEST_F(StorePurchaseCommandsTest, AChosenSpecialOfferIsGrantedAsChosenOnItsReceipt)
{
    const int before = rubies();
    ASSERT_EQ(answerIn(send({{"command", "SetSpecialOffer"},
                             {"offer", "StartupBundle"},
                             {"cards", json::array({"DemoM4Uncommon", "DemoM1911Epic"})},
                             {"reticles", json::array({"RedDot"})}})),
              "success");
    const json reply = verify("salebundle5", receiptFor("salebundle5", "4.99"));
    ASSERT_EQ(answerIn(reply), "success") << reply.dump();
    const std::vector<json> rewards = commandsNamed(reply, "GotReward");
    ASSERT_EQ(rewards.size(), 1u) << reply.dump();
    // The comparison is of whole lists, so the cards must come back complete and in the order they
    // were chosen.
    EXPECT_EQ(rewards[0]["KaloCollectableCards"], json::parse(R"(["DemoM4Uncommon", "DemoM1911Epic"])"));
    EXPECT_EQ(rewards[0]["totalRubies"], 300);
    // The reticle is looked for in the text of the whole reply, so the check does not depend on
    // which command carries it.
    EXPECT_NE(reply.dump().find("KaloReticle+RedDot"), std::string::npos) << reply.dump();
    EXPECT_EQ(rubies(), before + 300);
    // The choice is used up with its purchase.
    EXPECT_EQ(answerIn(verify("salebundle5", receiptFor("salebundle5", "4.99"))),
              "failure Error: Nothing to grant for this purchase");
}
