/*
 * Runs the player's contest hub: the results slots, the team standings and the buttons to other
 * contest screens. Loading builds a formatter for each slot node found and gives it the
 * earned-slot data from the user manager. That data is passed on again when the store reports
 * entries or, at the right lifecycle stage, a user record, and a clock refreshes the formatters in
 * between. A slot tap is routed by the parser's status to the opening screen, the judging preview
 * or the contest list.
 */
#include "Contests/ContestsMyEntriesScreen.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "Actions/ZPInterpolate.h"
#include "Product/BackgroundScreen.h"
#include "Product/ZPProductUserManager.h"
#include "Contests/ContestVoteLoadingScreen.h"
#include "Contests/ContestsLeaderboardsScreen.h"
#include "Contests/ContestsLinks.h"
#include "Contests/ContestsListScreen.h"
#include "Contests/KaloBallot.h"
#include "Contests/KaloTeamStats.h"
#include "Crates/CrateSlotOpeningScreen.h"
#include "Crates/KaloEarnedCrateDataParser.h"
#include "Crates/KaloEarnedCrateSlotFormatter.h"
#include "Foundation/ZPMessages.h"
#include "Product/KaloHub.h"
#include "Platform/ZPLifecycleManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeActivityData.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Season/KaloSeasonPassManager.h"

using nlohmann::json;

namespace contests_my_entries_detail {

constexpr const char* kWho = "ContestsMyEntriesScreen";

// Needs a team from 1 to 3; setTeamToIndex tests that before it calls.
const zcore::Vec4& teamColour(int team)
{
    return KaloTeamConstants::kTeamColours[static_cast<std::size_t>(team - 1)];
}

// The slot number at the start of the activity's parameter (a text, or a number); 0 when it
// holds none.
int slotNumberOf(const NodeActivityData& data)
{
    // A JSON "2" or 2, or a first plain text "2", gives slot 2. Other JSON types and an empty list
    // leave the text empty and end as 0, which crateSlotTapped ignores.
    std::string text;
    if (const json* value = data.getJSON()) {
        if (value->is_string())
            text = value->get<std::string>();
        else if (value->is_number_integer())
            return value->get<int>();
    } else if (const std::vector<std::string>* texts = data.getTexts()) {
        if (!texts->empty())
            text = texts->front();
    }
    // std::from_chars accepts no leading plus sign, so it is stepped over: "+2" reads as 2.
    const char* begin = text.data();
    if (!text.empty() && text[0] == '+')
        ++begin;
    int number = 0;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), number);
    // Characters after the digits are ignored: "2abc" gives 2, while "abc" gives 0.
    return error == std::errc() && end != begin ? number : 0;
}

}  // namespace contests_my_entries_detail

float ContestsMyEntriesScreen::slotRefreshClock = 0.0f;

ContestsMyEntriesScreen::ContestsMyEntriesScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+V11_ContestsMyEntriesScreen");
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    screenLayer = 7.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    // The entries too: a slot whose entry arrives after the load (the preload runs before the
    // start-up sync brings them) would otherwise read as empty until the next record update.
    objectTypesAlways = {"KaloUser", "KaloEntries"};
}

ContestsMyEntriesScreen::~ContestsMyEntriesScreen() = default;

ContestsMyEntriesScreen* ContestsMyEntriesScreen::screen()
{
    return sharedScreen<ContestsMyEntriesScreen>("ContestsMyEntriesScreen");
}

// Counts the slots whose parser reports empty; a formatter without a parser does not count as
// open.
int ContestsMyEntriesScreen::countOpenContestTargets()
{
    int open = 0;
    for (const auto& formatter : crateSlotFormatters)
        if (formatter && formatter->parser && formatter->parser->getStatus() == KaloEarnedCrateDataParser::kStatusEmpty)
            ++open;
    return open;
}

// The formatters must be set up before updateCrateSlotData can hand them data.
void ContestsMyEntriesScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // The back button stays: the hub replaces the home screen, and nothing else leads back.
    setupCrateSlotFormatters();
    updateCrateSlotData();
    setTeams();
    updateTeamStatus();
    // Only for a hub the player sees: the start-up preload must not sync and credit on its own
    // (the home screen's season claim scans the slots itself).
    runBlockNextFrame([this] {
        // Tested inside the deferred block, so what counts is whether the screen is active when
        // the block runs, not while it loads.
        if (isScreenActive())
            KaloSeasonPassManager::sharedManager()->scanContestSlotsAndCreditDesigns(true, [] {});
    });
}

// Clears first, so a reload does not add a second set beside formatters bound to earlier nodes.
// Index i goes with node "ContestCrate" plus i + 1, so index 0 belongs to "ContestCrate1". A
// missing node is reported and gets no formatter, so the list can be shorter than three.
void ContestsMyEntriesScreen::setupCrateSlotFormatters()
{
    crateSlotFormatters.clear();
    const json& earned = ZPProductUserManager::sharedManager()->crateSlotsEarned;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "ContestCrate" + std::to_string(i + 1);
        const auto node = nodeNamed(name, true, nullptr);
        if (!node) {
            report("ContestsMyEntriesScreen setupCrateSlotFormatters: Failed to find contest crate node named " + name +
                   ".");
            continue;
        }
        crateSlotFormatters.push_back(std::make_shared<KaloEarnedCrateSlotFormatter>(i, node, earned));
    }
}

// Each formatter gets the data of all slots; it was told its own index when it was made.
void ContestsMyEntriesScreen::updateCrateSlotData()
{
    const json& earned = ZPProductUserManager::sharedManager()->crateSlotsEarned;
    for (const auto& formatter : crateSlotFormatters)
        formatter->setCrateData(earned);
}

// Refreshes the slots about once a second instead of on every frame. The clock starts over at 0,
// so time beyond the second is dropped.
void ContestsMyEntriesScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    slotRefreshClock += seconds;
    if (slotRefreshClock > 1.0f) {
        slotRefreshClock = 0.0f;
        for (const auto& formatter : crateSlotFormatters)
            formatter->refresh();
    }
}

// Slot numbers count from 1 and the list from 0. Numbers outside the list, such as the 0 of an
// unreadable parameter, are ignored. A status other than ready or judging, empty among them, leads
// to the contest list.
void ContestsMyEntriesScreen::crateSlotTapped(int slotNumber)
{
    if (slotNumber < 1 || slotNumber > static_cast<int>(crateSlotFormatters.size()))
        return;
    const auto parser = crateSlotFormatters[static_cast<std::size_t>(slotNumber - 1)]->parser;
    if (!parser)
        return;
    switch (parser->getStatus()) {
    case KaloEarnedCrateDataParser::kStatusReady:
        CrateSlotOpeningScreen::startWithContestCrateData(parser);
        break;
    case KaloEarnedCrateDataParser::kStatusJudging: {
        ContestsLinks& links = contestsLinks();
        if (contestsLinkReady(static_cast<bool>(links.showJudgingSlot), contests_my_entries_detail::kWho,
                              "the judging preview"))
            links.showJudgingSlot(parser);
        break;
    }
    default:
        showContestListScreen();
    }
}

// Puts the player's own team at position 2. For team 1 the passes give team 1 to position 2, team
// 2 to position 3 and team 3 to position 1.
void ContestsMyEntriesScreen::setTeams()
{
    const int t = ZPProductUserManager::sharedManager()->team;
    for (int i = -1; i <= 1; ++i)
        setTeamToIndex(((t + i) % 3) + 1, ((i + 2) % 3) + 1);
}

// An illegal team is refused before it can index the sprite and colour tables. A missing logo or
// star node is passed over.
void ContestsMyEntriesScreen::setTeamToIndex(int team, int position)
{
    using contests_my_entries_detail::teamColour;
    if (team < 1 || team > 3) {
        report("ContestsMyEntriesScreen setTeamToIndex: Attempted to set an illegal team value.");
        return;
    }
    const std::string p = std::to_string(position);
    if (const auto logo = nodeNamed("TeamLogo" + p, true, nullptr))
        logo->setSprite(KaloTeamConstants::kTeamPatchSprites[static_cast<std::size_t>(team - 1)]);
    setTextNode("Team" + p + "StarCount", std::to_string(getTeamPointsThisMonth(team)), true);
    if (const auto star = nodeNamed("Team" + p + "Star", true, nullptr))
        star->setColor(teamColour(team));
}

// The remainders turn the player's team into the three team numbers, own first: for team 3 the
// lookups are 3, 1 and 2. Each text is worked out only when its node exists.
void ContestsMyEntriesScreen::updateTeamStatus()
{
    const int t = ZPProductUserManager::sharedManager()->team;
    if (nodeNamed("TeamStatusText", true, nullptr)) {
        const int own = getTeamPointsThisMonth(((t - 1) % 3) + 1);
        const int next = getTeamPointsThisMonth((t % 3) + 1);
        const int other = getTeamPointsThisMonth(((t + 1) % 3) + 1);
        // Only fewer points than a rival count as losing, so a tie for the lead reads as winning:
        // 50 against 50 and 20 shows "WINNING".
        const bool losing = own < next || own < other;
        setTextNode("TeamStatusText", losing ? "Your team is LOSING!" : "Your team is WINNING!", true);
    }
    if (nodeNamed("DaysRemainingCount", true, nullptr))
        setTextNode("DaysRemainingCount", std::to_string(getDaysLeftInMonth()), true);
}

// The spinner stays up while the ballot is fetched, and both callbacks remove it before they show
// anything. They capture nothing, so they do not depend on this screen still being loaded when the
// reply comes.
void ContestsMyEntriesScreen::voteNowButtonTapped()
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloBallot::getBallotWithSuccess(
        [](std::shared_ptr<KaloBallot> ballot) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ContestVoteLoadingScreen::showWithBallot(std::move(ballot));
        },
        [](const json&, const std::string& message) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPEasyPopupScreen::screen()->showPopupScreenWithTitle("Contests", message, {"OK"}, [](int) {});
        });
}

void ContestsMyEntriesScreen::showContestListScreen()
{
    ContestsListScreen* list = ContestsListScreen::screen();
    // Set on each opening, so closing the list leads back here whatever an earlier showing left in
    // it.
    list->screensToShowOnClose = {this};
    ZPScreenManager* manager = ZPScreenManager::sharedManager();
    manager->transitionScreens(ZPTransitionType::SlideLeftReplace, {list}, {this});
    // Moves the background with the slide; the list's close button sets the counterpart with
    // IN_SSDown, so the two belong together.
    manager->transitionProgressBlock = [](float t) {
        BackgroundScreen::screen()->setHorizontalPosition(ZPInterpolate::GetInterpolatedValue(t, IN_SSUp) * 0.75f);
    };
}

void ContestsMyEntriesScreen::starsPanelTapped()
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle("STARS", "Compete in contests to earn the most stars!", {"OK"},
                                                          [](int) {});
}

void ContestsMyEntriesScreen::showMyProfile()
{
    ContestsLinks& links = contestsLinks();
    if (contestsLinkReady(static_cast<bool>(links.pushUser), contests_my_entries_detail::kWho, "the profile screen"))
        links.pushUser("me");
}

void ContestsMyEntriesScreen::openContestChatChannel()
{
    ContestsLinks& links = contestsLinks();
    if (contestsLinkReady(static_cast<bool>(links.openContestChannel), contests_my_entries_detail::kWho,
                          "the chat service's contest channel"))
        links.openContestChannel();
}

// New entries only need the slot data passed on again. A user record is ignored unless the
// lifecycle stage is 5; then the slots are updated, and the screen reloads only while it is
// active. A hidden one unloads on stop and reads the current values when it next loads.
void ContestsMyEntriesScreen::gotZephrinObjectUpdateForType(const std::string& type, json& data)
{
    (void)data;
    if (type == "KaloEntries") {
        updateCrateSlotData();
        return;
    }
    if (type != "KaloUser" || ZPLifecycleManager::sharedManager()->currentStage != 5)
        return;
    updateCrateSlotData();
    if (isScreenActive())
        reload();
}

// Known activities fall through to the final return true, and the last else returns false for
// unknown ones, so a new branch must stand before that else.
bool ContestsMyEntriesScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                                 const NodeActivityData& data)
{
    (void)node;
    if (activity == "contestCrateTouched")
        crateSlotTapped(contests_my_entries_detail::slotNumberOf(data));
    else if (activity == "backButtonTapped")
        ZPScreenManager::sharedManager()->transitionScreens(ZPTransitionType::SlideRightReplace,
                                                            {KaloHub::screen()}, {this});
    else if (activity == "discordButtonTapped")
        openContestChatChannel();
    else if (activity == "profileButtonTapped")
        showMyProfile();
    else if (activity == "leaderboardButtonTapped")
        ContestsLeaderboardsScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
    else if (activity == "voteNowButtonTapped")
        voteNowButtonTapped();
    else if (activity == "enterButtonTapped")
        showContestListScreen();
    else if (activity == "StarsPanelTouch")
        starsPanelTapped();
    else
        return false;
    return true;
}
