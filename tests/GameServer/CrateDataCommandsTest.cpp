// The bad-luck counters through the game's own queue against the loopback game server: a new
// player's starting counters are made at the start-up batch and arrive with the next request,
// once.
#include "../Product/CommandQueueTestKit.h"

#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TestFiles.h"

namespace crate_data_commands_test {

using namespace command_queue_kit;

class CrateDataCommandsTest : public QueueWithGameServer {
protected:
    static ZPRow counter(const std::string& key)
    {
        return ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloBadLuckTracking", key);
    }
};

TEST_F(CrateDataCommandsTest, TheStartingCountersArriveOnceAfterTheStartUp)
{
    registerUser();
    const json starting =
        json::parse(zptest::readFile(zptest::gameServerContentDir() + "/cratedata.json"))["badLuckTracking"];
    ASSERT_FALSE(starting.empty());
    EXPECT_FALSE(counter(starting[0]["key"].get<std::string>()).exists);
    ASSERT_EQ(answerOf("GetUserData").rfind("success", 0), 0u);
    ASSERT_EQ(answerOf("RequestGun", {{"gunKey", "AK-47"}}), "success null");
    for (const json& row : starting) {
        const ZPRow stored = counter(row["key"].get<std::string>());
        ASSERT_TRUE(stored.exists) << row.dump();
        EXPECT_EQ(stored["count"], row["count"].get<std::string>());
    }

    // Counted down here; neither a later start-up nor a later request brings the start back.
    ZPRow changed = counter(starting[0]["key"].get<std::string>());
    changed["count"] = "0";
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(changed));
    ASSERT_EQ(answerOf("GetUserData").rfind("success", 0), 0u);
    ASSERT_EQ(answerOf("RequestGun", {{"gunKey", "AK-47"}}), "success null");
    EXPECT_EQ(counter(starting[0]["key"].get<std::string>())["count"], "0");
}

}  // namespace crate_data_commands_test
