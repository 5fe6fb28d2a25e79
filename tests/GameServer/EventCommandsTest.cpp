// The event content and the special offer choice through the game's own queue against the
// loopback game server: the demo event runs on the server's clock with the player's starting
// event currency, and "SetSpecialOffer" takes only an active offer of the content.
#include "../Product/CommandQueueTestKit.h"

#include "Product/ZPProductUserManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Season/KaloEventManager.h"

namespace event_commands_test {

using namespace command_queue_kit;

class EventCommandsTest : public QueueWithGameServer {
protected:
    // The base sets up the queue and server first, since the registration goes through them. If
    // the ASSERT fails, GoogleTest skips the test body. The rfind at position 0 asks whether the
    // answer starts with "success".
    void SetUp() override
    {
        QueueWithGameServer::SetUp();
        registerUser();
        ASSERT_EQ(answerOf("GetUserData").rfind("success", 0), 0u);
    }
};

TEST_F(EventCommandsTest, TheDemoEventRunsOnTheServersClockWithTheStartingBalance)
{
    KaloEventManager* events = KaloEventManager::sharedManager();
    EXPECT_EQ(events->getCurrentEventKey(), "DemoEvent");
    EXPECT_EQ(events->getCurrentEventCurrencyName(), "Snowflakes");
    // The end date is in milliseconds and the server's clock in seconds. An end 259,200,000 ms
    // ahead gives 72.0 hours, and read 36 seconds later it gives 71.99, which the two bounds below
    // allow.
    const double hoursLeft = (events->getCurrentEventEndDate() / 1000.0 -
                              ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds()) / 3600.0;
    EXPECT_GT(hoursLeft, 71.0);
    EXPECT_LE(hoursLeft, 72.0);
    EXPECT_EQ(events->getRangeGameWaitSeconds(), 0.0);
    EXPECT_EQ(events->getTriviaGameWaitSeconds(), 0.0);
    EXPECT_EQ(events->getTriviaGameThresholds(), (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(events->getTriviaGameTime(), 45);
    // This balance came with the user record fetched in SetUp.
    EXPECT_EQ(ZPProductUserManager::sharedManager()->eventCurrency, 500);
}

TEST_F(EventCommandsTest, ASpecialOfferIsChosenOnlyWhenTheContentHasIt)
{
    // The parameters are a whole JSON object, so a case can leave a field out or give it the wrong
    // type.
    struct Case {
        const char* name;
        json parameters;
        const char* answer;
    };
    for (const Case& c : {
             Case{"event offer", json::parse(R"({"offer": "WinterSnowflakes10", "cards": [], "reticles": []})"), "success"},
             Case{"unknown offer", json::parse(R"({"offer": "NoSuchOffer", "cards": [], "reticles": []})"),
                  "failure Error: Unknown offer"},
             Case{"no offer", json::parse(R"({"cards": [], "reticles": []})"), "failure Error: Invalid offer"},
             Case{"cards not a list", json::parse(R"({"offer": "WinterSnowflakes2", "cards": "x", "reticles": []})"),
                  "failure Error: Invalid offer contents"},
         }) {
        SCOPED_TRACE(c.name);
        const std::string answer = answerOf("SetSpecialOffer", c.parameters);
        // The expected text only has to begin the answer, so whatever follows "success" is not
        // compared.
        EXPECT_EQ(answer.rfind(c.answer, 0), 0u) << answer;
    }
}

}  // namespace event_commands_test
