// Card merges through the game's own queue against the loopback game server: a merge takes
// the copies its rows ask for from the starting collection and grants a card of the merge's
// pool, and every other request is refused unchanged.
#include "../Product/CommandQueueTestKit.h"

#include <map>

#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TestFiles.h"

namespace merge_commands_test {

using namespace command_queue_kit;

// Fixture that registers a user on the game server and fetches the starting collection before each
// test. The tests send merges through the queue, then compare the answer with two other sources:
// the card rows in the client's object store and the reward pools in the server's content file.
class MergeCommandsTest : public QueueWithGameServer {
protected:
    void SetUp() override
    {
        QueueWithGameServer::SetUp();
        registerUser();
        // The starting collection comes with this answer, so it has to arrive before a test reads
        // a count. A failed assertion here keeps the test body from running.
        ASSERT_EQ(answerOf("GetGlobalCardCountAndPrice", json::object()).rfind("success", 0), 0u);
    }
    // Returns the count as the store's text, or "none" when the card has no row, so a missing row
    // stays distinct from a count of "0".
    static std::string count(const std::string& card)
    {
        const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloOwnedCollectableCards", card);
        return row.exists ? row["count"] : "none";
    }
    std::string merge(const std::string& combineType, const std::vector<std::string>& cards)
    {
        return answerOf("MergeCards", {{"combineType", combineType}, {"cards", cards}});
    }
    // Reads the pool from the server's own content, so the expected rewards follow that file. A
    // merge name it lacks yields null, in which no reward can be found.
    static json pool(const std::string& merge)
    {
        return json::parse(zptest::readFile(zptest::gameServerContentDir() + "/merging.json"))["merging"]["rewards"]
                                                                                                 [merge]["cards"];
    }
};

TEST_F(MergeCommandsTest, AMergeTakesItsCopiesAndGrantsACardOfItsPool)
{
    ASSERT_EQ(count("FrontierAK471"), "21") << "enough spare copies for ten merges of two";

    // The copies each merge takes; the reward is a card of the merge's pool drawn per player, so
    // it may be one of those cards and is counted in.
    struct Case {
        const char* merge;
        std::vector<std::string> cards;
    };
    // The cases run in order on one collection and take seven of the 21 FrontierAK471 copies in
    // all.
    const std::vector<Case> cases = {
        {"FrontierPairs", {"FrontierAK471", "FrontierAK471"}},
        {"FrontierSameCard", {"FrontierAK471", "FrontierAK471", "FrontierAK471"}},
        {"FrontierTierUp", {"FrontierGlock172", "FrontierAK471", "FrontierAK471"}},
    };
    // A missing row counts as 0, so using up a card's last copy passes whether its row is removed
    // or kept at zero.
    auto number = [](const std::string& text) { return text == "none" ? 0 : std::stoi(text); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.merge);
        std::map<std::string, int> expected;
        for (const std::string& card : c.cards)
            expected[card] = number(count(card));
        // A separate loop, because reading and subtracting together would reset the number at each
        // repeated card. FrontierPairs gives 21, then 20, then 19.
        for (const std::string& card : c.cards)
            --expected[card];
        const std::string answer = merge(c.merge, c.cards);
        ASSERT_EQ(answer.rfind("success", 0), 0u) << answer;
        EXPECT_EQ(last["combineType"], c.merge);
        const json cards = pool(c.merge);
        ASSERT_TRUE(last["card"].is_string());
        const std::string reward = last["card"].get<std::string>();
        EXPECT_NE(std::find(cards.begin(), cards.end(), reward), cards.end()) << reward;
        EXPECT_NE(count(reward), "none") << "the reward card's row reached the store";
        // Only cards that were merged have an entry. Adding one for another reward would start it
        // from 0 and ignore copies already owned.
        if (expected.count(reward) != 0)
            ++expected[reward];
        for (const auto& [card, left] : expected)
            EXPECT_EQ(number(count(card)), left) << card;
    }
}

TEST_F(MergeCommandsTest, RefusedMergesChangeNothing)
{
    struct Case {
        // Raw JSON rather than the arguments of merge(), so a case can omit combineType or give
        // cards the wrong type.
        json request;
        const char* error;
    };
    const std::string ak = "FrontierAK471";
    // The 22 copies are one more than the player holds and are refused as not owned, while three
    // owned copies for a pair are malformed.
    const std::vector<Case> cases = {
        {{{"combineType", "NoSuchMerge"}, {"cards", {ak, ak}}}, "Error: Unknown merge"},
        {{{"combineType", "FrontierPairs"}, {"cards", {"FrontierM42", "FrontierM42"}}}, "Error: Card not owned"},
        {{{"combineType", "FrontierPairs"}, {"cards", {ak, "FrontierAK471' OR '1'='1"}}}, "Error: Card not owned"},
        {{{"combineType", "FrontierPairs"}, {"cards", std::vector<std::string>(22, ak)}}, "Error: Card not owned"},
        {{{"combineType", "FrontierPairs"}, {"cards", {ak}}}, "Error: Not enough cards"},
        {{{"combineType", "FrontierPairs"}, {"cards", {ak, "DemoAK47Common"}}}, "Error: Not enough cards"},
        {{{"combineType", "FrontierSameCard"}, {"cards", {ak, ak, "FrontierGlock173"}}}, "Error: Not enough cards"},
        {{{"combineType", "FrontierTierUp"}, {"cards", {ak, ak, ak}}}, "Error: Not enough cards"},
        {{{"combineType", "FrontierPairs"}, {"cards", {ak, ak, ak}}}, "Error: Malformed request"},
        {{{"combineType", "FrontierPairs"}, {"cards", ak}}, "Error: Malformed request"},
        {{{"combineType", "FrontierPairs"}, {"cards", json::array()}}, "Error: Malformed request"},
        {{{"combineType", "FrontierPairs"}, {"cards", {ak, 5}}}, "Error: Malformed request"},
        {{{"cards", {ak, ak}}}, "Error: Malformed request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.dump());
        EXPECT_EQ(answerOf("MergeCards", c.request), std::string("failure ") + c.error);
    }
    // The refusals share one collection, so a copy taken by any of them would still show here.
    EXPECT_EQ(count("FrontierAK471"), "21");
    EXPECT_EQ(count("FrontierGlock172"), "1");
}

}  // namespace merge_commands_test
