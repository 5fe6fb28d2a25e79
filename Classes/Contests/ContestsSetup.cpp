/*
 * Converts recent contest winners to JSON and back, and fills the links through which other code
 * opens the contest screens. Both conversions use the same seven keys, so a key renamed in one
 * must be renamed in the other. Reading is tolerant: a wrong or missing field gets a fallback
 * instead of failing the whole list. The links sit on one shared object, so they lead to these
 * screens only once install has run.
 */
#include "Contests/ContestsSetup.h"

#include <nlohmann/json.hpp>

#include "Contests/ContestEntryComplicationRenderer.h"
#include "Contests/ContestStartScreen.h"
#include "Contests/ContestVotingScreen.h"
#include "Contests/ContestWinners.h"
#include "Contests/ContestsLinks.h"
#include "Contests/CrateSlotJudgingScreen.h"
#include "Contests/KaloContest.h"
#include "Items/ZPItem.h"

using nlohmann::json;

// The hub passes winners on as JSON without reading them; the design goes as its compact item
// JSON with skins.
json ContestsSetup::winnersJSON(const std::vector<ContestWinner>& winners)
{
    // An empty winner list has to come out as [], and a default-constructed json would be null.
    json list = json::array();
    for (const ContestWinner& winner : winners)
        list.push_back(json{{"userHandle", winner.userHandle},
                            {"user", winner.userID},
                            {"contestStartDate", winner.contestStartDate},
                            {"design", winner.design ? winner.design->flattenAndCompress(true, nullptr) : json()},
                            {"title", winner.title},
                            {"topicKey", winner.topicKey},
                            {"place", winner.place}});
    return list;
}

namespace contests_setup_detail {

// A missing key and a value of another type both read as empty text, so get never throws here:
// {"title": 5} gives "".
std::string textOf(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace contests_setup_detail

std::vector<ContestWinner> ContestsSetup::winnersFromJSON(const json& list)
{
    using contests_setup_detail::textOf;
    std::vector<ContestWinner> winners;
    if (!list.is_array())
        return winners;
    for (const json& entry : list) {
        // Only the bad entry is dropped, so the result can be shorter than the list.
        if (!entry.is_object())
            continue;
        ContestWinner winner;
        winner.userHandle = textOf(entry, "userHandle");
        winner.userID = textOf(entry, "user");
        winner.contestStartDate = textOf(entry, "contestStartDate");
        const auto design = entry.find("design");
        // An item is built even without a "design" key, from null JSON, so the pointer read back
        // is not null even for a winner written without a design.
        winner.design = std::make_shared<ZPItem>(design != entry.end() ? *design : json(), nullptr);
        winner.title = textOf(entry, "title");
        winner.topicKey = textOf(entry, "topicKey");
        const auto place = entry.find("place");
        // Only an integer counts: 2 stays 2, while "2" and 2.0 both become 1.
        winner.place = place != entry.end() && place->is_number_integer() ? place->get<int>() : 1;
        winners.push_back(std::move(winner));
    }
    return winners;
}

void ContestsSetup::install()
{
    ContestsLinks& links = contestsLinks();
    // The lambdas capture nothing and reach their screens when called, so assigning them opens
    // none.
    links.showContestStart = [](const std::string& contestKey) { ContestStartScreen::showScreenForContestKey(contestKey); };
    ContestEntryComplicationRenderer::install();
    links.setVotingBallot = [](const std::shared_ptr<KaloBallot>& ballot) { ContestVotingScreen::setBallot(ballot); };
    links.votingScreen = []() -> ZPScreen* { return ContestVotingScreen::screen(); };
    links.showJudgingSlot = [](const std::shared_ptr<KaloEarnedCrateDataParser>& slot) {
        CrateSlotJudgingScreen::showScreenForCrateData(slot);
    };
}
