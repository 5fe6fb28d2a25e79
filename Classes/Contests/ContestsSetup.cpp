#include "Contests/ContestsSetup.h"

#include <nlohmann/json.hpp>

#include "Contests/ContestCarouselItems.h"
#include "Contests/ContestEntryComplicationRenderer.h"
#include "Contests/ContestStartScreen.h"
#include "Contests/ContestVotingScreen.h"
#include "Contests/ContestWinners.h"
#include "Contests/ContestsLinks.h"
#include "Contests/ContestsMyEntriesScreen.h"
#include "Contests/CrateSlotJudgingScreen.h"
#include "Contests/KaloContest.h"
#include "Contests/KaloEntryMarks.h"
#include "Contests/TopChartSelectionScreen.h"
#include "Home/HomeScreenV2.h"
#include "Items/ZPItem.h"

namespace contests_setup_detail {

using nlohmann::json;

// The home screen passes winners on as JSON without reading them; the design goes as its
// compact item JSON with skins.
json winnersJSON(const std::vector<ContestWinner>& winners)
{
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

std::string textOf(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::vector<ContestWinner> winnersFromJSON(const json& list)
{
    std::vector<ContestWinner> winners;
    if (!list.is_array())
        return winners;
    for (const json& entry : list) {
        if (!entry.is_object())
            continue;
        ContestWinner winner;
        winner.userHandle = textOf(entry, "userHandle");
        winner.userID = textOf(entry, "user");
        winner.contestStartDate = textOf(entry, "contestStartDate");
        const auto design = entry.find("design");
        winner.design = std::make_shared<ZPItem>(design != entry.end() ? *design : json(), nullptr);
        winner.title = textOf(entry, "title");
        winner.topicKey = textOf(entry, "topicKey");
        const auto place = entry.find("place");
        winner.place = place != entry.end() && place->is_number_integer() ? place->get<int>() : 1;
        winners.push_back(std::move(winner));
    }
    return winners;
}

}  // namespace contests_setup_detail

void ContestsSetup::install()
{
    using namespace contests_setup_detail;
    HomeLinks& home = HomeScreenV2::links();
    home.countOpenContestTargets = [] { return ContestsMyEntriesScreen::screen()->countOpenContestTargets(); };
    home.showContests = [](ZPScreen* from) {
        ContestsMyEntriesScreen::screen()->addByReplacing(from, ZPTransitionType::SlideLeftReplace);
    };
    home.contestWinners = [](int count, bool includeBadTopics) {
        return winnersJSON(getContestWinners(count, includeBadTopics));
    };
    home.carouselItemsForWinners = [](const json& winners) {
        return makeCarouselItemsForWinners(winnersFromJSON(winners));
    };
    // The home screen's charts pass 0: no contest details.
    home.carouselItemsForEntries = [](const json& entries, const std::string& title, int details, bool numbered) {
        return makeCarouselItemsForEntriesJSON(entries, title, details != 0, numbered);
    };
    home.toggleFavoriteEntry = [](const std::shared_ptr<CarouselItem>& entry) { toggleFavoriteEntry(entry); };
    home.toggleEntryVote = [](const std::shared_ptr<CarouselItem>& entry, int vote) {
        toggleEntryVote(entry, vote != 0);
    };
    ContestsLinks& links = contestsLinks();
    links.showContestStart = [](const std::string& contestKey) { ContestStartScreen::showScreenForContestKey(contestKey); };
    ContestEntryComplicationRenderer::install();
    links.setVotingBallot = [](const std::shared_ptr<KaloBallot>& ballot) { ContestVotingScreen::setBallot(ballot); };
    links.votingScreen = []() -> ZPScreen* { return ContestVotingScreen::screen(); };
    links.showJudgingSlot = [](const std::shared_ptr<KaloEarnedCrateDataParser>& slot) {
        CrateSlotJudgingScreen::showScreenForCrateData(slot);
    };
    home.showTopCharts = [] { TopChartSelectionScreen::screen()->showWithTransition(ZPTransitionType::LayDown); };
}
