// A player's request for a gun, sent through the real queue to the loopback game server: a
// catalogue gun, released or announced, is kept for the player; any other key is refused.

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../Product/CommandQueueTestKit.h"
#include "Product/KaloServerCommand.h"
#include "PlayerStore.h"

namespace gun_request_test {

using namespace command_queue_kit;

class GunRequestTest : public QueueWithGameServer {
protected:
    // The server's kept requests as (player, gun), in the order made; read-only.
    std::vector<std::pair<std::string, std::string>> keptRequests()
    {
        const std::string file = (std::filesystem::path(server.descriptorPath()).parent_path() /
                                  zpgameserver::PlayerStore::kFileName)
                                     .string();
        std::vector<std::pair<std::string, std::string>> rows;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << file;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT player_id, gun_key FROM collection_gun_requests ORDER BY rowid", -1,
                                     &statement, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                              reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }
};

TEST_F(GunRequestTest, CatalogueGunsAreKeptForThePlayerAndOtherKeysRefused)
{
    registerUser();

    struct Case {
        const char* gunKey;
        const char* answer;
    };
    const Case cases[] = {
        {"AK-47", "success"},                           // a released gun
        {"XM7", "success"},                             // an announced one
        {"NoSuchGun", "failure Error: No such gun"},
        {"ak-47", "failure Error: No such gun"},        // keys are exact
        {"AK-47' OR '1'='1", "failure Error: No such gun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gunKey);
        std::string answer;
        KaloServerCommand::requestGun(
            c.gunKey, [&answer](const json&) { answer = "success"; },
            [&answer](const json&, const std::string& message) { answer = "failure " + message; });
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(answer, c.answer);
    }
    const auto kept = keptRequests();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].second, "AK-47");
    EXPECT_EQ(kept[1].second, "XM7");
    EXPECT_FALSE(kept[0].first.empty());
    EXPECT_EQ(kept[0].first, kept[1].first) << "both for the one registered player";

    // What the client sent: the one member the command carries.
    int sent = 0;
    for (const std::string& body : bodies())
        for (const json& command : json::parse(body).value("commands", json::array()))
            if (command.value("command", "") == "RequestGun") {
                ++sent;
                EXPECT_TRUE(command.contains("gunKey")) << command.dump();
            }
    EXPECT_EQ(sent, 5);
}

}  // namespace gun_request_test
