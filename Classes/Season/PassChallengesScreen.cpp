/*
 * Builds the challenge tiles from the season manager's task lists once the layout has loaded, then
 * about once a second refreshes the two countdowns and checks whether the day has turned.
 * didLoadAll stores both deadlines before buildTiles runs; buildTiles measures the templates and
 * passes a running x through layOutSection, section by section from left to right. Each tile is
 * created at its computed position and then filled by fillTile, and a section's first tile also
 * carries the title and any countdown label. advanceByTime later finds those labels by name, or
 * reloads the screen when the daily deadline has passed.
 */
#include "Season/PassChallengesScreen.h"

#include "Actions/ZPActionController.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "Season/KaloSeasonPassManager.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

using json = nlohmann::json;

namespace pass_challenges_detail {

// One for the process, as the countdowns tick once a second whichever instance advances.
float secondsSinceUpdate = 0.0f;
// Without a season the daily time is 0 and would rebuild every tile once a second.
float secondsWithoutSeason = 0.0f;
constexpr float kNoSeasonReloadSeconds = 30.0f;

// A null node gives null, so fillTile can look up names and leave the null check to the place
// where each result is used.
std::shared_ptr<NodeBase> descendant(const std::shared_ptr<NodeBase>& node, const std::string& name)
{
    return node ? node->getFirstDescendantMatching("", "", "", name, "", "") : nullptr;
}

// Gives a JSON object in every case: a null package, or template data of another kind, becomes {}.
// Callers can then set keys on it, which nlohmann::json refuses with an exception on a string,
// number or array.
json templateOf(const std::shared_ptr<ZPResourcePackage>& package, const std::string& name)
{
    json data = package ? package->getNodeTemplateData(name) : json();
    return data.is_object() ? data : json::object();
}

} // namespace pass_challenges_detail

PassChallengesScreen::PassChallengesScreen()
{
    // Lower than the 7 of PassMenuBarScreen, which is on screen together with this tab.
    screenLayer = 5.0f;
    unloadWhenCovered = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+V11_PassChallengesScreen");
}

PassChallengesScreen::~PassChallengesScreen() = default;

PassChallengesScreen* PassChallengesScreen::screen()
{
    return sharedScreen<PassChallengesScreen>("PassChallengesScreen");
}

// The deadlines are read on each load, so a rebuild after the daily turnover also moves
// nextDailyTime on. With the old value kept, advanceByTime would ask for a reload every second.
void PassChallengesScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    KaloSeasonPassManager* manager = KaloSeasonPassManager::sharedManager();
    nextDailyTime = manager->getDailyResetTime();
    nextWeeklyTime = manager->getWeeklyResetTime();
    buildTiles();
}

// Measures come first, then the sections in order, as each one starts where the one before it
// ended. Without a controller, resource package or MainContainer no tile is built.
void PassChallengesScreen::buildTiles()
{
    using namespace pass_challenges_detail;
    if (!nodeController || !baseResourceInfo)
        return;
    const std::shared_ptr<ZPResourcePackage> package =
        nodeController->loadOrGetResourcePackageInCacheForBaseResourceID(baseResourceInfo->getBaseResourceID());
    if (!package)
        return;
    const std::shared_ptr<NodeBase> container = nodeNamed("MainContainer", true, nullptr);
    if (!container)
        return;
    Measures measures;
    float startX = 0.0f;
    // This tile serves as a ruler: it is loaded from the top tile's template to read the width and
    // the starting x, then hidden. If it can't be created, both stay 0.
    if (auto base = ZPNodeFactory::createAndLoad<NodeNineSprite>("ChallengeTileBase", container,
                                                                 templateOf(package, topTileName))) {
        measures.tileWidth = base->getSpriteSize().width;
        startX = base->getTransformation().position.x;
        base->setRenderEnabled(false);
    }
    // The two buffers supply the gaps through their sprite widths: the small one between columns,
    // the big one between sections.
    if (auto lil = ZPNodeFactory::createAndLoad<NodeBase>("LilBuffer", container, templateOf(package, "LilBuffer")))
        measures.smallGap = lil->getSpriteSize().width;
    if (auto big = ZPNodeFactory::createAndLoad<NodeBase>("BigBuffer", container, templateOf(package, "BigBuffer")))
        measures.bigGap = big->getSpriteSize().width;

    KaloSeasonPassManager* manager = KaloSeasonPassManager::sharedManager();
    const SeasonTaskList daily = manager->getDailyTasks();
    // Remembered for advanceByTime, because the daily countdown label is created only along with a
    // daily section.
    hasDailyTasks = !daily.empty();
    float x = startX;
    // An empty section hands x back unchanged and so leaves no gap. The last result is dropped, as
    // nothing follows the finished tasks.
    x = layOutSection(container, measures, daily, dailyTitle, false, x);
    x = layOutSection(container, measures, manager->getWeeklyTasks(false), "Active Challenges", false, x);
    x = layOutSection(container, measures, manager->getUpcomingWeeklyTasks(), upcomingTitle, true, x);
    layOutSection(container, measures, manager->getWeeklyTasks(true), "Completed", true, x);
}

// Tiles fill columns of two, top then bottom. With x = 100, a tile width of 300, a small gap of 20
// and a big gap of 60, five tasks land at 100, 100, 420, 420 and 740, and the next section starts
// at 740 + 300 + 60 = 1100.
float PassChallengesScreen::layOutSection(const std::shared_ptr<NodeBase>& container, const Measures& measures,
                                          const SeasonTaskList& tasks, const std::string& title, bool dimmed, float x)
{
    using namespace pass_challenges_detail;
    if (tasks.empty())
        return x;
    const std::shared_ptr<ZPResourcePackage> package =
        nodeController->loadOrGetResourcePackageInCacheForBaseResourceID(baseResourceInfo->getBaseResourceID());
    float lastTileX = x;
    for (size_t i = 0; i < tasks.size(); ++i) {
        const int column = static_cast<int>(i / 2);
        const float tileX = x + (measures.tileWidth + measures.smallGap) * static_cast<float>(column);
        const std::string templateName = i % 2 == 0 ? "ChallengeTileTop" : "ChallengeTileBottom";
        // A separate copy for each tile, so the x written below stays out of the package's
        // template. operator[] creates the Transformation and Position levels if they are absent.
        json description = templateOf(package, templateName);
        description["Transformation"]["Position"]["X"] = tileX;
        // Set before the tile is checked, so a tile that fails to load or a null task still takes
        // up its place.
        lastTileX = tileX;
        const std::shared_ptr<NodeNineSprite> tile =
            ZPNodeFactory::createAndLoad<NodeNineSprite>(templateName + std::to_string(i), container, description);
        if (!tile || !tasks[i])
            continue;
        fillTile(tile, *tasks[i]);
        if (dimmed)
            ZPNodeFactory::createAndLoad<NodeBase>("DimCover", tile, templateOf(package, "DeactivatedTileCover"));
        if (i == 0)
            addSectionTitle(tile, title);
    }
    return lastTileX + measures.tileWidth + measures.bigGap;
}

// The content action runs first, because the lookups after it search the tile for the labels, bar
// and icon container by name. A label or icon container that isn't found is skipped.
void PassChallengesScreen::fillTile(const std::shared_ptr<NodeBase>& tile, const SeasonTask& task)
{
    using namespace pass_challenges_detail;
    const std::shared_ptr<ZPActionController> actions = nodeController->getActionController();
    if (actions)
        actions->runAction(json{{"AddChallengeTileContent", {{"Nodes", json::array({tile->getNodeID()})}}}}, tile,
                           std::string(), 0.0f, false);
    // A task with no count keeps these defaults, which also avoids a division by zero. Progress 3
    // of 4 gives the text "3/4" and a fill of 0.75; without the casts, integer division would give
    // 0.
    std::string progressText = "-/-";
    float fill = 0.0f;
    if (task.countNeeded != 0) {
        progressText = std::to_string(task.progress) + "/" + std::to_string(task.countNeeded);
        fill = static_cast<float>(task.progress) / static_cast<float>(task.countNeeded);
    }
    const std::shared_ptr<NodeBase> descriptionNode = descendant(tile, "ChallengeDescription");
    const std::shared_ptr<NodeBase> rewardNode = descendant(tile, "RewardLabel");
    const std::shared_ptr<NodeBase> progressNode = descendant(tile, "ChallengeXPLabel");
    const std::shared_ptr<NodeBase> bar = descendant(tile, "ChallengeXPBar");
    const std::shared_ptr<NodeBase> iconContainer = descendant(tile, "ChallengeIconContainer");
    if (iconContainer) {
        json icon = templateNamed("TaskIcon");
        if (!icon.is_object())
            icon = json::object();
        icon["Sprite"] = task.imageKey;
        ZPNodeFactory::createAndLoad<NodeBase>("icon", iconContainer, icon);
    }
    const json barAction = {{"ChallengeXPFill",
                             {{"Nodes", json::array({bar ? bar->getNodeID() : std::string()})},
                              {"End", static_cast<double>(fill)},
                              {"Start", 0}}}};
    // Both branches yield an action, so the Spawn list has two entries either way; an unfinished
    // task gets a Pause in place of ChallengeClaimEnabled.
    const json finishAction = task.isDone ? json("ChallengeClaimEnabled") : json{{"ActionType", "Pause"}};
    if (auto text = std::dynamic_pointer_cast<NodeTextMultiLine>(descriptionNode))
        text->setText(task.description);
    if (auto text = std::dynamic_pointer_cast<NodeTextLabel>(rewardNode))
        text->setText(std::to_string(task.points));
    if (auto text = std::dynamic_pointer_cast<NodeTextLabel>(progressNode))
        text->setText(progressText);
    if (actions)
        actions->runAction(json{{"Spawn", json::array({barAction, finishAction})}}, tile, std::string(), 0.0f, false);
}

// The title also picks the countdown: "Daily" and "Upcoming" get a label under the name
// advanceByTime writes to, the other two sections get the title alone. The match is by text, so
// buildTiles must pass the same constants.
void PassChallengesScreen::addSectionTitle(const std::shared_ptr<NodeBase>& tile, const std::string& title)
{
    json label = templateNamed("CategoryTitle");
    if (!label.is_object())
        label = json::object();
    label["Text"] = title;
    ZPNodeFactory::createAndLoad<NodeTextLabel>(title + "CategoryTitle", tile, label);
    json countdown = templateNamed("CategoryCountdown");
    if (!countdown.is_object())
        countdown = json::object();
    if (title == dailyTitle)
        ZPNodeFactory::createAndLoad<NodeTextLabel>(dailyCountdownName, tile, countdown);
    else if (title == upcomingTitle)
        ZPNodeFactory::createAndLoad<NodeTextLabel>(upcomingCountdownName, tile, countdown);
}

void PassChallengesScreen::advanceByTime(float seconds)
{
    using namespace pass_challenges_detail;
    ZPScreen::advanceByTime(seconds);
    secondsSinceUpdate += seconds;
    if (secondsSinceUpdate < 1.0f)
        return;
    // Saved before the reset, because the wait without a season adds the time really passed, such
    // as 1.02 seconds, not a flat 1.
    const float elapsed = secondsSinceUpdate;
    secondsSinceUpdate = 0.0f;
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
    if (nextDailyTime == 0) {
        secondsWithoutSeason += elapsed;
        if (secondsWithoutSeason >= kNoSeasonReloadSeconds) {
            secondsWithoutSeason = 0.0f;
            reload();
            return;
        }
    } else if (now > nextDailyTime + 2.0) {
        // Waits until more than two seconds past the deadline: with nextDailyTime at 1000, a
        // server time of 1002 does nothing and 1002.5 reloads. It returns at once, as the
        // countdowns below belong to the tiles being replaced.
        reload();
        return;
    }
    if (nextDailyTime != 0 && hasDailyTasks)
        writeCountdown(dailyCountdownName, nextDailyTime);
    // The weekly deadline drives only this countdown; passing it doesn't trigger a reload here.
    if (nextWeeklyTime != 0)
        writeCountdown(upcomingCountdownName, nextWeeklyTime);
}

void PassChallengesScreen::writeCountdown(const std::string& labelName, double serverTime)
{
    setTextNode(labelName, ZPSynchedTimeManager::getDeltaStringForServerTime(serverTime), true);
}
