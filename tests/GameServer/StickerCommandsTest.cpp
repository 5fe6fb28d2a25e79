// The badge of a completed sticker sheet through the game's own queue against the loopback game
// server: the new player's own owned-card rows decide completion, a badge is claimed once, and
// the claimed count reaches the user record.
#include "../Product/CommandQueueTestKit.h"

#include "Product/ZPProductUserManager.h"

namespace sticker_commands_test {

using namespace command_queue_kit;

class StickerCommandsTest : public QueueWithGameServer {};

TEST_F(StickerCommandsTest, ABadgeIsClaimedOnceForASheetWhoseStickersWereAllOwned)
{
    registerUser();
    // The starting collection: Wildlife complete (one sticker down to 0 copies), Starter lacking one.
    ASSERT_EQ(answerOf("GetGlobalCardCountAndPrice", json::object()).rfind("success", 0), 0u);
    struct Case {
        json arguments;
        const char* answer;
        json badges;  // the user record's "badges" afterwards
    };
    const std::vector<Case> cases = {
        {{{"badge", "Nowhere"}}, "failure Error: No such badge", json::object()},
        // A sheet row without a badge row, and a badge without its sheet, are alike.
        {{{"badge", "Default"}}, "failure Error: No such badge", json::object()},
        {{{"badge", 7}}, "failure Error: Invalid badge", json::object()},
        {{{"badge", "Starter"}}, "failure Error: Sheet not complete", json::object()},
        {{{"badge", "Wildlife"}}, "success null", {{"Wildlife", 1}}},
        {{{"badge", "Wildlife"}}, "failure Error: Badge already claimed", {{"Wildlife", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        EXPECT_EQ(answerOf("ClaimBadge", c.arguments), c.answer);
        EXPECT_EQ(ZPProductUserManager::sharedManager()->badges, c.badges.empty() ? json() : c.badges);
    }
    EXPECT_EQ(server.commandsSent("ClaimBadge").size(), cases.size());
    // A later start-up brings the claimed badge back with the record, beside the demo
    // player's badges of the profile content.
    ASSERT_EQ(answerOf("GetUserData", json::object()).rfind("success", 0), 0u);
    EXPECT_EQ(ZPProductUserManager::sharedManager()->badges,
              json::parse(R"({"Wildlife": 1, "Veteran": 3, "FirstTrade": 1})"));
}

}  // namespace sticker_commands_test
