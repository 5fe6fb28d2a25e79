/*
 * Works out and shows the outcome of a match. setResults fills the shared screen before it is
 * shown: it sorts the rows by score, gives them places, derives rating changes from those places
 * and reports the local player's row to the season pass. The collection viewer then asks the
 * screen, as its delegate, for a section and fills one cell per row of results. The back button
 * offers a special offer, refreshes the user data behind a spinner and hides the screen whether or
 * not the refresh succeeds.
 */
#include "Range/MultiplayerResultsScreen.h"

#include <algorithm>
#include <cmath>

#include "Product/ZPProductUserManager.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPServerCommand.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Range/RangeNodeText.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Season/KaloSeasonPassManager.h"
#include "Store/KaloSpecialOfferManager.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeWebImage.h"

namespace match_results_detail {

const char* const kScreenName = "MultiplayerResultsScreen";
const char* const kPlayerCell = "Player";

// Positions in the node list of a cell. Counting starts at 1, one past the position of the same
// name in kCellNodeNames: "PlayerAvatar" is name 0 there and node 1 here. Slot 0 is not read.
enum CellNode { kAvatar = 1, kName, kPoints, kSkill, kSkillModifier, kScore, kPlace, kAccuracy, kStars };

}  // namespace match_results_detail

// The order must match CellNode, because populateCellWithItem finds the nodes by position and not
// by name. A name added in the middle here shifts every later value of the enum.
const std::vector<std::string> MultiplayerResultsScreen::kCellNodeNames = {
    "PlayerAvatar", "PlayerName", "CPAmount", "PlayerSkill", "PlayerSkillModifier",
    "Score", "PlayerPlace", "Accuracy", "StarAmount"};

MultiplayerResultsScreen::MultiplayerResultsScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 88.9f;
    unloadOnStop = true;
    passesTouchesThrough = false;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

MultiplayerResultsScreen::~MultiplayerResultsScreen() = default;

MultiplayerResultsScreen* MultiplayerResultsScreen::screen()
{
    return sharedScreen<MultiplayerResultsScreen>(match_results_detail::kScreenName);
}

// Needs rows sorted by falling score: a place only goes up when the score drops below the row
// before. Equal scores share a place and the next lower score takes the very next number.
void MultiplayerResultsScreen::assignPlaces(std::vector<RealtimePlayer>& rows)
{
    // Starts above the scores a match is expected to reach, so that the first row counts as a drop
    // and gets place 1.
    std::int32_t previous = 1000000;
    std::int32_t place = 0;
    for (RealtimePlayer& row : rows) {
        if (row.score < previous)
            place += 1;
        row.place = place;
        previous = row.score;
    }
}

// Reads place and rating and adds to change, so callers pass change as 0. The ratings stay
// untouched until all pairs are done, which makes the result independent of the order of the
// entries.
void MultiplayerResultsScreen::updateRatings(std::vector<SkillRating>& ratings)
{
    const std::size_t n = ratings.size();
    if (n == 0)
        return;
    // Dividing by the number of opponents keeps the total swing near 32 whatever the size of the
    // match. Four players give 32 / 3, about 10.67 per pairing; a lone player has no pairing and
    // the 0 avoids a division by zero.
    const float weight = n > 1 ? 32.0f / static_cast<float>(n - 1) : 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            if (i == j)
                continue;
            // A lower place number is the better result: a win counts 1, a shared place 0.5, a
            // loss 0.
            const float actual = ratings[i].place < ratings[j].place ? 1.0f
                                 : ratings[i].place == ratings[j].place ? 0.5f
                                                                        : 0.0f;
            const float difference = static_cast<float>(ratings[j].rating - ratings[i].rating);
            // Two players rated 1500 each expect 0.5, so with a weight of 32 the winner gets +16
            // and the loser -16. Against an opponent rated 400 higher the expected value is 1 /
            // 11, about 0.09, and a win brings +29.
            const float expected = 1.0f / (1.0f + std::pow(10.0f, difference / 400.0f));
            // std::round takes halves away from zero, for losses as for gains.
            ratings[i].change += static_cast<std::int32_t>(std::round(weight * (actual - expected)));
        }
    }
    for (SkillRating& entry : ratings)
        entry.newRating = entry.rating + entry.change;
}

std::string MultiplayerResultsScreen::accuracyText(std::int32_t targetsHit, std::int32_t shotsFired)
{
    if (shotsFired == 0)
        return "0%";
    // The cast cuts the fraction off instead of rounding, so 100% appears only when the hits reach
    // the shots.
    const auto percent = static_cast<std::int32_t>(static_cast<float>(targetsHit * 100) / static_cast<float>(shotsFired));
    return std::to_string(percent) + "%";
}

// Writes into the shared screen, replacing the rows of an earlier match. The order of steps
// matters: places need the sorted rows, ratings need the places, and the season pass needs both
// the place and the finished row.
void MultiplayerResultsScreen::setResults(const std::unordered_map<std::string, RealtimePlayer>& table,
                                          const std::string& rangeKey, const std::string& gunKey)
{
    MultiplayerResultsScreen* screenOfResults = screen();
    const auto& user = ZPIdentityManager::sharedManager()->currentUser;
    const std::string me = user ? user->UserID : std::string();
    std::vector<RealtimePlayer>& rows = screenOfResults->results;
    rows.clear();
    // The rows are copies, so the skill overwritten below does not reach the caller's table.
    for (const auto& [id, player] : table)
        rows.push_back(player);
    // The table has no order of its own and the sort is not stable, so players with equal scores
    // may appear in either order; their shared place does not depend on it.
    std::sort(rows.begin(), rows.end(), [](const RealtimePlayer& a, const RealtimePlayer& b) { return a.score > b.score; });
    assignPlaces(rows);
    std::vector<SkillRating> ratings;
    for (const RealtimePlayer& row : rows)
        ratings.push_back(SkillRating{row.playerId, row.place, row.skill, 0, 0});
    updateRatings(ratings);
    for (RealtimePlayer& row : rows) {
        // Matched by id. Every row added its own entry above, so the search finds one and the
        // fallback values serve only as a guard.
        const auto entry = std::find_if(ratings.begin(), ratings.end(),
                                        [&](const SkillRating& r) { return r.playerId == row.playerId; });
        // From here on skill holds the rating after the match. The rating before it is skill -
        // skillChange, which populateCellWithItem relies on.
        row.skill = entry != ratings.end() ? entry->newRating : 1500;
        row.skillChange = entry != ratings.end() ? entry->change : 0;
    }
    for (const RealtimePlayer& row : rows) {
        if (row.playerId != me)
            continue;
        // newSkill and won describe the local player only and are read when the back button is
        // tapped. They keep their earlier values if no row carries the local id.
        screenOfResults->newSkill = row.skill;
        screenOfResults->won = row.place == 1;
        // Without shots the divisor becomes 1, which avoids a division by zero. Unlike
        // accuracyText this value keeps its fraction: 2 hits of 3 shots pass on about 66.67.
        const double shots = row.shotsFired != 0 ? static_cast<double>(row.shotsFired) : 1.0;
        const auto accuracy = static_cast<float>(static_cast<double>(row.targetsHit) * 100.0 / shots);
        KaloSeasonPassManager::sharedManager()->progressRangeTasks(row.score, row.shotsFired, row.place, rangeKey,
                                                                   gunKey, accuracy);
    }
}

bool MultiplayerResultsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                  const NodeActivityData&)
{
    if (activity != "backButtonTapped")
        return false;
    KaloSpecialOfferManager* offers = KaloSpecialOfferManager::sharedManager();
    // The general offer is tried only when the one for the outcome reports that it did not
    // trigger.
    if (!offers->triggerOffer(won ? "RangeWon" : "RangeLost"))
        offers->triggerOffer("RangePlayed");
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // Copied now, because the answer comes later and a call of setResults in between would change
    // newSkill.
    const std::int32_t expectedSkill = newSkill;
    ZPServerCommand::getUserDataWithSuccess(
        [this, expectedSkill](const nlohmann::json&) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            // The server's rating may land a little later than the match's end.
            if (expectedSkill != ZPProductUserManager::sharedManager()->skill)
                zcore::Director::getInstance()->getScheduler()->schedule(
                    [](float) {
                        ZPServerCommand::getUserDataWithSuccess([](const nlohmann::json&) {},
                                                                [](const nlohmann::json&, const std::string&) {});
                    },
                    this, 0.0f, 0, kSecondRefreshDelay, false, "GetUserRewardForRange");
            hideWithTransition(ZPTransitionType::PickUp);
        },
        [this](const nlohmann::json&, const std::string& message) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(message, "ERROR");
            hideWithTransition(ZPTransitionType::PickUp);
        });
    return true;
}

void MultiplayerResultsScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // A layout without this viewer is accepted: the cast gives null and no delegate is set. The
    // pointer handed over shares ownership with the screen while pointing at its delegate base, so
    // no second owner of the same object arises.
    if (const auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("CollectionController", true, nullptr)))
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void MultiplayerResultsScreen::itemWasTapped(int, int, int, NodeCollectionViewer*) {}

void MultiplayerResultsScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                                    NodeCollectionViewer*)
{
    using namespace match_results_detail;
    using RangeNodeText::setText;
    // A cell without nodes past slot 0 has nothing to fill, and an index outside results would
    // read past the rows.
    if (nodes.size() <= 1 || flatIndex < 0 || static_cast<std::size_t>(flatIndex) >= results.size())
        return;
    const RealtimePlayer& row = results[static_cast<std::size_t>(flatIndex)];
    // Gives null for a slot the cell does not have; the checked casts and setText then skip that
    // item and the rest of the cell is still filled.
    const auto node = [&](std::size_t i) { return i < nodes.size() ? nodes[i] : nullptr; };
    if (const auto avatar = std::dynamic_pointer_cast<NodeWebImage>(node(kAvatar)))
        avatar->swapToImage("KaloCollectableAvatars", row.avatar);
    setText(node(kName), row.name);
    setText(node(kPoints), ZPMath::numberTo5Digits(row.points));
    // In event mode the rating before the match is shown and its change is hidden below: 1516
    // after a gain of 16 appears as 1500.
    setText(node(kSkill), std::to_string(eventMode ? row.skill - row.skillChange : row.skill));
    setText(node(kStars), std::to_string(row.stars));
    if (const auto modifier = node(kSkillModifier)) {
        modifier->setRenderEnabled(!eventMode);
        // to_string writes the minus of a loss itself, so only gains and 0 need a sign added. Both
        // the text and the colour are set on each call, so a node that is filled again keeps
        // nothing from another row.
        if (row.skillChange >= 0) {
            setText(modifier, "+" + std::to_string(row.skillChange));
            modifier->setColor(zcore::Vec4(0.3f, 1.0f, 0.3f, 1.0f));
        } else {
            setText(modifier, std::to_string(row.skillChange));
            modifier->setColor(zcore::Vec4(1.0f, 0.3f, 0.3f, 1.0f));
        }
    }
    setText(node(kScore), std::to_string(row.score));
    setText(node(kPlace), ZPMath::numberToOrdinal(row.place));
    setText(node(kAccuracy), accuracyText(row.targetsHit, row.shotsFired));
}

void MultiplayerResultsScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                                    NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    NodeCollectionSection section;
    section.cellType = match_results_detail::kPlayerCell;
    section.title = "";
    // With a single section the flat index of a cell is also its index in results, which
    // populateCellWithItem depends on.
    section.itemCount = static_cast<int>(results.size());
    sections.push_back(section);
    cellNodeNames[match_results_detail::kPlayerCell] = kCellNodeNames;
}
