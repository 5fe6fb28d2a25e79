// "SetSpecialOffer" through the game's own queue against the loopback game server and its
// shipped content: an offer is taken only with contents its row can give, and the event
// store's offers (empty lists) still go through.
#include "../Product/CommandQueueTestKit.h"

namespace special_offer_command_test {

using namespace command_queue_kit;

// Each test starts with a registered player, so a refused offer comes from the offer's own rules
// and not from a player the server doesn't know.
class SpecialOfferCommandTest : public QueueWithGameServer {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the registration is the step this class adds on top of
        // it.
        QueueWithGameServer::SetUp();
        registerUser();
    }
};

TEST_F(SpecialOfferCommandTest, AnOfferIsTakenOnlyWithContentsItsRowCanGive)
{
    // The refusals for bad contents share this one text, so the case name in the trace tells which
    // rule was at work. An unknown offer has an error of its own.
    const std::string invalid = "failure Error: Invalid offer contents";
    struct Case {
        const char* name;
        const char* parameters;
        std::string answer;
    };
    // All cases run in turn for one player. Contents are judged per offer: DemoM4Uncommon is taken
    // for StartupBundle but refused for NewCardsBundle and WinterSnowflakes2. The refused
    // DemoAK47Common comes with the accepted RedDot, which leaves the card as the one possible
    // reason.
    for (const Case& c : std::vector<Case>{
             {"pool cards and the fixed reticle",
              R"({"offer": "StartupBundle", "cards": ["DemoM4Uncommon", "DemoThompsonLegendary"], "reticles": ["RedDot"]})",
              "success"},
             {"empty lists", R"({"offer": "StartupBundle", "cards": [], "reticles": []})", "success"},
             {"the event store's offer", R"({"offer": "WinterSnowflakes10", "cards": [], "reticles": []})", "success"},
             {"a set draw's card and a pool reticle",
              R"({"offer": "NewCardsBundle", "cards": ["OldUziRare"], "reticles": ["GreenCross"]})", "success"},
             {"any card of a finisher", R"({"offer": "FinisherBundle", "cards": ["FrontierAK475"], "reticles": []})",
              "success"},
             {"an unknown offer", R"({"offer": "NoSuchBundle", "cards": [], "reticles": []})",
              "failure Error: Unknown offer"},
             {"a card outside the pool",
              R"({"offer": "StartupBundle", "cards": ["DemoAK47Common"], "reticles": ["RedDot"]})", invalid},
             {"a card of another group than the set draw's",
              R"({"offer": "NewCardsBundle", "cards": ["DemoM4Uncommon"], "reticles": []})", invalid},
             {"a card that does not exist", R"({"offer": "FinisherBundle", "cards": ["NoCard"], "reticles": []})",
              invalid},
             {"a reticle the row does not name", R"({"offer": "StartupBundle", "cards": [], "reticles": ["HoloSight"]})",
              invalid},
             {"a reticle that does not exist", R"({"offer": "NewCardsBundle", "cards": [], "reticles": ["Laser"]})",
              invalid},
             {"a card of an event offer", R"({"offer": "WinterSnowflakes2", "cards": ["DemoM4Uncommon"], "reticles": []})",
              invalid},
             {"cards not a list", R"({"offer": "StartupBundle", "cards": "DemoM4Uncommon", "reticles": []})", invalid},
             {"a card not a text", R"({"offer": "StartupBundle", "cards": [7], "reticles": []})", invalid},
         }) {
        SCOPED_TRACE(c.name);
        // The parameters stay as JSON text up to here, so wrongly typed values such as a text in
        // place of the list, or the number 7 as a card, reach the server as written.
        const std::string answer = answerOf("SetSpecialOffer", json::parse(c.parameters));
        // A search limited to position 0 is a prefix test: it gives 0 on a match and npos
        // otherwise, so "success" also accepts an answer with a response after it.
        EXPECT_EQ(answer.rfind(c.answer, 0), 0u) << answer;
    }
}

}  // namespace special_offer_command_test
