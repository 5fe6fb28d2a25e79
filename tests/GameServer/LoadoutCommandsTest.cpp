// The loadout commands through the game's own queue against the loopback game server: a design
// stored under a gun the player owns comes back as its "KaloLoadouts" row, anything else is
// refused, and the new player's starting designs arrive once.
#include "../Product/CommandQueueTestKit.h"

#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TestFiles.h"

namespace loadout_commands_test {

using namespace command_queue_kit;

class LoadoutCommandsTest : public QueueWithGameServer {
protected:
    static ZPRow loadout(const std::string& key)
    {
        return ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloLoadouts", key);
    }
};

TEST_F(LoadoutCommandsTest, ADesignOfAnOwnedGunIsStoredAndSentBack)
{
    registerUser();
    const std::string design = R"({"T":"KaloGun","K":"AK-47","N":"Night Sky","M":[]})";
    ASSERT_EQ(answerOf("SetCardLoadout2", {{"card", "AK-47"}, {"loadout", design}, {"loadoutIndex", 3},
                                           {"collectableCard", "DemoAK47Common"}}),
              "success null");
    const ZPRow row = loadout("AK-47--3");
    ASSERT_TRUE(row.exists);
    EXPECT_EQ(row["loadout"], design);
    EXPECT_EQ(row["needsSynced"], "0");

    // Saved again under the same number, the newer design replaces the older one.
    const std::string renamed = R"({"T":"KaloGun","K":"AK-47","N":"Dawn","M":[]})";
    ASSERT_EQ(answerOf("SetCardLoadout2", {{"card", "AK-47"}, {"loadout", renamed}, {"loadoutIndex", 3}}),
              "success null");
    EXPECT_EQ(loadout("AK-47--3")["loadout"], renamed);

    const std::vector<json> refused = {
        {{"card", "Kar98k"}, {"loadout", design}, {"loadoutIndex", 1}},    // a catalogue gun not owned
        {{"card", "NoSuchGun"}, {"loadout", design}, {"loadoutIndex", 1}},
        {{"card", "AK-47"}, {"loadout", design}, {"loadoutIndex", -1}},
        {{"card", "AK-47"}, {"loadout", design}, {"loadoutIndex", "2"}},
        {{"card", "AK-47"}, {"loadout", design}, {"loadoutIndex", 1.5}},
        {{"card", "AK-47"}, {"loadout", "{\"T\": \"KaloGun\""}, {"loadoutIndex", 1}},
        {{"card", "AK-47"}, {"loadout", json::object()}, {"loadoutIndex", 1}},
        // Read back under the card, a design is the gun it names: one the player does not own, or
        // no gun at all, would stand in the owned gun's slot.
        {{"card", "AK-47"}, {"loadout", R"({"T":"KaloGun","K":"Kar98k","M":[]})"}, {"loadoutIndex", 1}},
        {{"card", "AK-47"}, {"loadout", R"({"T":"KaloAttachment","K":"AK-47","M":[]})"}, {"loadoutIndex", 1}},
        {{"card", "AK-47"}, {"loadout", R"({"K":"AK-47","M":[]})"}, {"loadoutIndex", 1}},
        {{"card", "AK-47"}, {"loadout", R"({"T":"KaloGun","M":[]})"}, {"loadoutIndex", 1}},
        {{"card", "AK-47"}, {"loadoutIndex", 1}},
        {{"loadout", design}, {"loadoutIndex", 1}},
        // Past the card's slots (the configuration's 6 free ones), which the device never stores.
        {{"card", "AK-47"}, {"loadout", design}, {"loadoutIndex", 7}},
        {{"card", "AK-47"}, {"loadout", design}, {"loadoutIndex", 9223372036854775807LL}},
    };
    for (const json& request : refused)
        EXPECT_EQ(answerOf("SetCardLoadout2", request), "failure Error: Invalid loadout") << request.dump();
    EXPECT_FALSE(loadout("Kar98k--1").exists);
    EXPECT_FALSE(loadout("AK-47---1").exists);
    EXPECT_FALSE(loadout("AK-47--1").exists);
    EXPECT_FALSE(loadout("AK-47--7").exists);
    // The device stores a design at the slot count itself.
    EXPECT_EQ(answerOf("SetCardLoadout2", {{"card", "AK-47"}, {"loadout", design}, {"loadoutIndex", 6}}), "success null");
}

TEST_F(LoadoutCommandsTest, TheStartingDesignsArriveOnceAndNeverOverTheSavedOnes)
{
    registerUser();
    const json starting =
        json::parse(zptest::readFile(zptest::gameServerContentDir() + "/loadouts.json"))["startingLoadouts"];
    ASSERT_EQ(starting.size(), 3u);
    ASSERT_EQ(answerOf("GetUserData").rfind("success", 0), 0u);
    // The next request carries them.
    ASSERT_EQ(answerOf("RequestGun", {{"gunKey", "AK-47"}}), "success null");
    for (const json& design : starting) {
        const std::string key = design["card"].get<std::string>() + "--" + std::to_string(design["loadoutIndex"].get<int>());
        const ZPRow row = loadout(key);
        ASSERT_TRUE(row.exists) << key;
        EXPECT_EQ(row["loadout"], design["loadout"].get<std::string>()) << key;
    }
    // One is not JSON, for the client to cope with.
    EXPECT_TRUE(json::parse(loadout("M1911--1")["loadout"], nullptr, false).is_discarded());

    const std::string mine = R"({"T":"KaloGun","K":"DemoPistol","N":"Mine","M":[]})";
    ASSERT_EQ(answerOf("SetCardLoadout2", {{"card", "DemoPistol"}, {"loadout", mine}, {"loadoutIndex", 2}}),
              "success null");
    ASSERT_EQ(answerOf("GetUserData").rfind("success", 0), 0u);
    ASSERT_EQ(answerOf("RequestGun", {{"gunKey", "AK-47"}}), "success null");
    EXPECT_EQ(loadout("DemoPistol--2")["loadout"], mine);
}

} // namespace loadout_commands_test
