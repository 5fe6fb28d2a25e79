// The server's draws follow its own seed, the player's place in the order of registration and
// what is drawn, never the player's random ID: two servers given one seed draw the same packs
// and spins for their first players, whatever IDs those players came with; the player who
// registered second draws otherwise, and so does a server with another seed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameServerLogic.h"
#include "PlayerStore.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace seeded_draws_test {

using json = nlohmann::json;
using zpgameserver::GameServerLogic;
using zpgameserver::ServerRequest;

struct Player {
    std::string id;
    std::string secret;
};
const Player kAlice{"A11CE000000000000000000000000001", std::string(64, 'a')};
const Player kBob{"B0B00000000000000000000000000002", std::string(64, 'b')};
const Player kCarol{"CA201000000000000000000000000003", std::string(64, 'c')};

const json kBigRubyPack = {{"sectionIndex", 0},          {"itemIndex", 1},
                           {"packIndex", 1},             {"sectionName", "CARD PACKS"},
                           {"itemName", "Frontier Packs"}, {"packName", "Big Ruby Pack"}};

class SeededDrawsTest : public testing::Test {
protected:
    std::unique_ptr<GameServerLogic> server(std::uint64_t seed, const std::vector<Player>& players)
    {
        auto logic = std::make_unique<GameServerLogic>(
            zpgameserver::ReplyPhrases::random(), GameServerLogic::loadContent(zptest::gameServerContentDir()),
            zptest::freshFolder("seeded-draws") + "/" + zpgameserver::PlayerStore::kFileName);
        logic->setDrawSeed(seed);
        for (const Player& player : players) {
            json body = json::parse(R"({"commands":[{"command":"RegisterUser","index":0}],"platform":"linux"})");
            body["commands"][0]["UserID"] = player.id;
            body["commands"][0]["SharedSecret"] = player.secret;
            EXPECT_EQ(send(*logic, player, body).status, 200);
            logic->withStore([&](zpgameserver::PlayerStore& store) {
                zpgameserver::PlayerState(store, player.id).credit({{"Rubies", 1000}});
            });
        }
        return logic;
    }

    static zpgameserver::ServerReply send(GameServerLogic& logic, const Player& player, json body)
    {
        if (!body.contains("userID") && body["commands"][0]["command"] != "RegisterUser")
            body["userID"] = player.id;
        const std::string text = body.dump();
        return logic.handle(ServerRequest{text, {{"checksum", GameServerLogic::checksum(text, player.secret)}}});
    }

    // The answer's response of one command.
    static json response(GameServerLogic& logic, const Player& player, const std::string& name, json command)
    {
        command["command"] = name;
        command["index"] = 0;
        const json reply = json::parse(send(logic, player, json{{"commands", json::array({command})}}).body);
        for (const json& client : reply.value("commands", json::array()))
            if (client.value("command", "") == "RespondToIndex") {
                EXPECT_FALSE(client.value("failed", false)) << client.dump();
                return client.value("response", json());
            }
        ADD_FAILURE() << "no answer: " << reply.dump();
        return json();
    }

    // Three packs and a spin: what one player draws, in order.
    static json draws(GameServerLogic& logic, const Player& player)
    {
        json drawn = json::array();
        for (int pack = 0; pack < 3; ++pack)
            drawn.push_back(response(logic, player, "BuyCollectableCardPack", kBigRubyPack)["cards"]);
        drawn.push_back(response(logic, player, "SpinSpinner", json::object())["RewardIndex"]);
        return drawn;
    }
};

TEST_F(SeededDrawsTest, OneSeedDrawsTheSameForThePlayerInTheSamePlaceWhateverItsID)
{
    auto first = server(118, {kAlice, kBob});
    auto second = server(118, {kCarol, kAlice});
    const json aliceFirst = draws(*first, kAlice);
    ASSERT_EQ(aliceFirst[0].size(), 8u) << aliceFirst.dump();
    // The second pack is a new draw, not the first again.
    EXPECT_NE(aliceFirst[0], aliceFirst[1]);
    // Carol registered first on the second server: she draws what Alice drew on the first.
    EXPECT_EQ(draws(*second, kCarol), aliceFirst);
    // Each server's second player draws the same as the other's, and not what the first drew.
    const json bobSecond = draws(*first, kBob);
    EXPECT_EQ(draws(*second, kAlice), bobSecond);
    EXPECT_NE(bobSecond, aliceFirst);

    auto other = server(119, {kAlice});
    EXPECT_NE(draws(*other, kAlice), aliceFirst);
}

TEST_F(SeededDrawsTest, AServerWithoutASeedTakesOneOfItsOwn)
{
    const json content = GameServerLogic::loadContent(zptest::gameServerContentDir());
    auto a = std::make_unique<GameServerLogic>(zpgameserver::ReplyPhrases::random(), content);
    auto b = std::make_unique<GameServerLogic>(zpgameserver::ReplyPhrases::random(), content);
    EXPECT_NE(a->drawSeed(), b->drawSeed());
}

}  // namespace seeded_draws_test
