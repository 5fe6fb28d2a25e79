/*
 * Fills the star charts from stored chart rows and the user manager, then answers taps. On load,
 * didLoadAll parses each top-ten chart once and hands the same array to the ID table and the row
 * filler, so row n on screen matches slot n - 1. A later tap finds its way back through the row's
 * node name, which openRowProfile cuts down to the row number. Bad or missing data gives empty
 * arrays or skipped nodes, and the rest of the screen still fills.
 */
#include "Contests/ContestsLeaderboardsScreen.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Contests/ContestsLinks.h"
#include "Contests/KaloTeamStats.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace contests_leaderboards_detail {

constexpr const char* kWho = "ContestsLeaderboardsScreen";

// Teams count from 1 and the table from 0. The range is not tested here, so callers check isTeam
// first.
const zcore::Vec4& teamColour(int team)
{
    return KaloTeamConstants::kTeamColours[static_cast<std::size_t>(team - 1)];
}

// Takes a long long so that a chart's number is tested before it is narrowed to int; 4294967297
// would otherwise pass as team 1.
bool isTeam(long long team)
{
    return team >= 1 && team <= 3;
}

// A whole number read from a chart element: a JSON number, or a text that is one.
bool wholeNumber(const json& value, long long& out)
{
    if (value.is_number_integer()) {
        out = value.get<long long>();
        return true;
    }
    // A fraction is cut toward zero, so 12.9 reads as 12.
    if (value.is_number_float()) {
        out = static_cast<long long>(value.get<double>());
        return true;
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // The text must be a number to its last character: "12" passes, "12 " and "+12" fail. A
        // failed "12x" has already written 12 to out, so out means nothing after false.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
        return error == std::errc() && end == text.data() + text.size() && !text.empty();
    }
    return false;
}

}  // namespace contests_leaderboards_detail

ContestsLeaderboardsScreen::ContestsLeaderboardsScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+V3_ContestsLeaderboards");
    screenLayer = 11.5f;
    passesTouchesThrough = false;
    coversScreensBelow = false;
    unloadOnStop = true;
    forgetOnReset = true;
}

ContestsLeaderboardsScreen::~ContestsLeaderboardsScreen() = default;

ContestsLeaderboardsScreen* ContestsLeaderboardsScreen::screen()
{
    return sharedScreen<ContestsLeaderboardsScreen>("ContestsLeaderboardsScreen");
}

// Each failure is reported and returns an empty array, so callers need no test of their own.
// rowMissing, when given, turns true only for an absent row or column; unreadable JSON leaves it
// false.
json ContestsLeaderboardsScreen::readChart(const std::string& rowKey, bool* rowMissing)
{
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloCharts", rowKey);
    if (rowMissing)
        *rowMissing = false;
    if (!row.exists || !row.has("data")) {
        report("Charts seem to be missing. This should not happen");
        if (rowMissing)
            *rowMissing = true;
        return json::array();
    }
    const json parsed = ZPJSON::parseOutside(row["data"]);
    // Tested before the array check, which a discarded value would fail too, so that broken JSON
    // and a wrong root type get different reports.
    if (parsed.is_discarded()) {
        report("Global Charts had incorrect JSON");
        return json::array();
    }
    if (!parsed.is_array()) {
        report("Global Charts root object was not array");
        return json::array();
    }
    return parsed;
}

// Slots past the end of a short chart keep their earlier ID, and the empty array of a failed read
// changes none.
void ContestsLeaderboardsScreen::storeChartUserIDs(const json& chart, std::array<std::string, 10>& slots)
{
    for (std::size_t n = 0; n < chart.size() && n < slots.size(); ++n) {
        const json& element = chart[n];
        // A non-text "ID" cannot name a profile: the slot is left as it was.
        if (element.is_object() && element.contains("ID") && element["ID"].is_string())
            slots[n] = element["ID"].get<std::string>();
    }
}

// Node names come from the prefix and the row counted from 1: chart[0] with "AllTimePlayer" fills
// "AllTimePlayer1Name" and "AllTimePlayer1StarCount". Each field is handled alone, so a bad name
// does not stop the star count.
void ContestsLeaderboardsScreen::fillChartRows(const std::string& prefix, const json& chart, const std::string& starsKey)
{
    using namespace contests_leaderboards_detail;
    for (std::size_t i = 0; i < chart.size() && i < 10; ++i) {
        const json& element = chart[i];
        const std::string row = prefix + std::to_string(i + 1);
        const bool object = element.is_object();
        if (object && element.contains("name")) {
            if (element["name"].is_string())
                setTextNode(row + "Name", element["name"].get<std::string>(), true);
            else
                report("ContestsLeaderboardsScreen fillChartRows: a name in the chart is not text; skipped");
        }
        long long stars = 0;
        if (object && element.contains(starsKey)) {
            if (wholeNumber(element[starsKey], stars))
                setTextNode(row + "StarCount", std::to_string(stars), true);
            else
                report("ContestsLeaderboardsScreen fillChartRows: a star count in the chart is not a number; skipped");
        }
        const auto rowNode = nodeNamed(row, true, nullptr);
        const auto starIcon = nodeNamed(row + "StarIcon", true, nullptr);
        if (!rowNode)
            continue;
        // An element without "team" is coloured as team 1. An unreadable team is set to 0, since a
        // text like "2x" may have left 2 behind, and isTeam then leaves the row's colours alone.
        long long team = 1;
        if (object && element.contains("team") && !wholeNumber(element["team"], team))
            team = 0;
        if (!isTeam(team))
            continue;
        rowNode->setColor(teamColour(static_cast<int>(team)));
        if (starIcon)
            starIcon->setColor(teamColour(static_cast<int>(team)));
    }
}

std::string ContestsLeaderboardsScreen::ordinalForPlace(int place)
{
    switch (place) {
    case 1: return "1st";
    case 2: return "2nd";
    case 3: return "3rd";
    default: return std::to_string(place) + "th";
    }
}

// Walks down from the first-place threshold. With [100, 20, 30] the thresholds are 100, 80 and 50:
// 85 stars give "2nd", 50 give "3rd" and 49 give "---".
std::string ContestsLeaderboardsScreen::placeForStars(const json& index, long long stars)
{
    using contests_leaderboards_detail::wholeNumber;
    if (!index.is_array() || index.empty())
        return "---";
    long long threshold = 0;
    if (!wholeNumber(index[0], threshold))
        return "---";
    if (stars >= threshold)
        return "1st";
    for (std::size_t k = 1; k < index.size(); ++k) {
        long long step = 0;
        // Later thresholds build on this step, so an unreadable one ends the search instead of
        // being passed over.
        if (!wholeNumber(index[k], step))
            return "---";
        threshold -= step;
        if (stars >= threshold)
            return ordinalForPlace(static_cast<int>(k + 1));
    }
    return "---";
}

void ContestsLeaderboardsScreen::didLoadAll()
{
    using namespace contests_leaderboards_detail;
    ZPScreen::didLoadAll();
    const json allTime = readChart("AllTime");
    storeChartUserIDs(allTime, allTimeUserIDs);
    fillChartRows("AllTimePlayer", allTime, "stars");
    const json month = readChart("Month");
    storeChartUserIDs(month, thisMonthUserIDs);
    fillChartRows("ThisMonthPlayer", month, "monthStars");

    // The player's own totals come from the user manager, not the charts, so they also show for a
    // player outside the top ten.
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    setTextNode("ThisMonthCurrentPlayerStarCount", std::to_string(user->monthStars), true);
    setTextNode("AllTimeCurrentPlayerStarCount", std::to_string(user->stars), true);
    // A missing index row shows no place, as an empty one does.
    setTextNode("ThisMonthCurrentPlayerNumber", placeForStars(readChart("MonthIndex"), user->monthStars), true);
    setTextNode("AllTimeCurrentPlayerNumber", placeForStars(readChart("AllTimeIndex"), user->stars), true);
    if (isTeam(user->team))
        for (const char* name : {"AllTimeCurrentPlayerStarIcon", "ThisMonthCurrentPlayerStarIcon"})
            if (const auto icon = nodeNamed(name, true, nullptr))
                icon->setColor(teamColour(user->team));
    setTeams();
    showLastMonthWinner();
}

// Puts the player's own team in slot 2. For team 3 the passes give team 3 to slot 2, team 1 to
// slot 3 and team 2 to slot 1. With team 0 the first pass yields team 0, which setTeamToIndex
// reports and skips.
void ContestsLeaderboardsScreen::setTeams()
{
    const int t = ZPProductUserManager::sharedManager()->team;
    for (int i = -1; i <= 1; ++i)
        setTeamToIndex(((t + i) % 3) + 1, ((i + 2) % 3) + 1);
}

// The team is range-tested because it indexes the tables; slot only becomes part of node names
// such as "TeamLogo2".
void ContestsLeaderboardsScreen::setTeamToIndex(int team, int slot)
{
    using namespace contests_leaderboards_detail;
    if (!isTeam(team)) {
        report("Illegal Team set in setTeamToIndex");
        return;
    }
    const std::string s = std::to_string(slot);
    if (const auto logo = nodeNamed("TeamLogo" + s, true, nullptr))
        logo->setSprite(KaloTeamConstants::kTeamPatchSprites[team - 1]);
    setTextNode("Team" + s + "StarCount", std::to_string(getTeamPointsThisMonth(team)), true);
    if (const auto star = nodeNamed("Team" + s + "Star", true, nullptr))
        star->setColor(teamColour(team));
}

void ContestsLeaderboardsScreen::showLastMonthWinner()
{
    using namespace contests_leaderboards_detail;
    const int winner = getLastMonthWinningTeam();
    if (!isTeam(winner))
        return;
    if (const auto icon = nodeNamed("LastMonthTeamIcon", true, nullptr))
        icon->setSprite(KaloTeamConstants::kTeamPatchSprites[winner - 1]);
    if (const auto stars = nodeNamed("LastMonthStarsIcon", true, nullptr))
        stars->setColor(teamColour(winner));
    // Held as an own string because toUppercase changes its argument in place.
    std::string name = KaloTeamConstants::kTeamNames[winner - 1];
    ZPString::toUppercase(name);
    setTextNode("LastMonthTeamLabel", name, true);
    setTextNode("LastMonthStarCount", std::to_string(getTeamPointsLastMonth(winner)), true);
}

// The tapped node is a child of the row, so the number comes from the parent's name:
// "AllTimePlayer7" without the prefix leaves "7", which reads ids[6]. A null node or one without a
// parent ends the call silently.
void ContestsLeaderboardsScreen::openRowProfile(const std::shared_ptr<NodeBase>& node, const std::string& prefix,
                                                const std::array<std::string, 10>& ids)
{
    const std::shared_ptr<NodeBase> parent = node ? node->getParent().lock() : nullptr;
    if (!parent)
        return;
    std::string rest = parent->getName();
    const std::size_t before = rest.size();
    ZPString::findAndReplaceInString(rest, prefix, "");
    if (rest.size() == before) {
        report("Illegal node name for chart");
        return;
    }
    int n = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    const bool whole = error == std::errc() && end == rest.data() + rest.size();
    // The range test stands before the lookup, so n - 1 is a valid index when it is used. An empty
    // ID means no chart has given one for that row.
    if (!whole || n < 1 || n > 10 || ids[static_cast<std::size_t>(n - 1)].empty()) {
        report("Could not find chart to user lookup");
        return;
    }
    ContestsLinks& links = contestsLinks();
    if (contestsLinkReady(static_cast<bool>(links.pushUser), contests_leaderboards_detail::kWho, "the profile screen"))
        links.pushUser(ids[static_cast<std::size_t>(n - 1)]);
}

// The spinner goes up before the request, and both callbacks take it down first. They capture no
// pointer to this screen, which may be unloaded before the reply arrives.
void ContestsLeaderboardsScreen::showTopPlayers(bool monthly)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    const auto onSuccess = [monthly](const json& reply) {
        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        ContestsLinks& links = contestsLinks();
        if (contestsLinkReady(static_cast<bool>(links.showTopPlayers), contests_leaderboards_detail::kWho,
                              "the top players screen"))
            links.showTopPlayers(monthly ? "TOP PLAYERS THIS MONTH" : "TOP PLAYERS", monthly ? "monthStars" : "stars",
                                 reply);
    };
    const auto onFailure = [](const json&, const std::string& message) {
        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        ZPShowMessage(message, "Server Error");
    };
    if (monthly)
        KaloServerCommand::getTopMonthlyUsers(onSuccess, onFailure);
    else
        KaloServerCommand::getTopUsers(onSuccess, onFailure);
}

void ContestsLeaderboardsScreen::showAllTimeLeaders()
{
    showTopPlayers(false);
}

void ContestsLeaderboardsScreen::showMontlyLeaders()
{
    showTopPlayers(true);
}

// The profile, close and row activities return true. The two expand buttons start their request
// and still return false, as an unknown activity does.
bool ContestsLeaderboardsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                                    const NodeActivityData& data)
{
    (void)data;
    if (activity == "MyProfileTouched") {
        ContestsLinks& links = contestsLinks();
        if (contestsLinkReady(static_cast<bool>(links.pushUser), contests_leaderboards_detail::kWho,
                              "the profile screen"))
            links.pushUser("me");
        return true;
    }
    if (activity == "closeButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    if (activity == "AllTimeUserTouched") {
        openRowProfile(node, "AllTimePlayer", allTimeUserIDs);
        return true;
    }
    if (activity == "ThisMonthUserTouched") {
        openRowProfile(node, "ThisMonthPlayer", thisMonthUserIDs);
        return true;
    }
    if (activity == "expandAllTimeButtonTapped")
        showAllTimeLeaders();
    else if (activity == "expandThisMonthButtonTapped")
        showMontlyLeaders();
    return false;
}
