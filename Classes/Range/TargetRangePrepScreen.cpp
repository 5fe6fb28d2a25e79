/*
 * Runs the range lobby, where the player picks a level, a gun card and a reticle and then starts a
 * practice game or a match search. Opening normally goes through downloadAllRanges, which installs
 * the ranges that fit the current event mode; didLoadAll then lists the levels and restores the
 * earlier choices. The mode must therefore be set before the download and before the screen is
 * active. Starting installs the chosen gun first and continues in a callback on a later frame.
 * Other screens reach the lobby through the callbacks that install places in their link slots.
 */
#include "Range/TargetRangePrepScreen.h"

#include <algorithm>

#include "Product/ZPProductUserManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Collection/GunCardScreen.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Product/KaloPlayerTimers.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Range/KaloRangeManager.h"
#include "Range/ReticleSelectScreen.h"
#include "Range/TargetRangeNoRewardsScreen.h"
#include "Range/TargetRangeScreen.h"
#include "Range/TargetRangeSelectGunScreen.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPTutorialManager.h"
#include "Season/EventScreen.h"
#include "Season/KaloEventManager.h"
#include "Store/ReticleConfirmPurchaseScreen.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

namespace range_prep_detail {

constexpr int kPersistent = ZPEnvironmentManagerDataLevel::Persistent;
// A horizontal shift meant to put a button out of view; setupMatchButtons gives it to the one that
// does not fit the mode.
constexpr float kOffscreen = 10000.0f;

void linkMissing(const std::string& what)
{
    ZPLogMessage("TargetRangePrepScreen: no link is installed for " + what + "; nothing happens.");
}

// Scale relative to a height of 1500, the same figure the camera transforms use: a screen 3000
// pixels high gives 2.0. It is passed on when package dependencies are collected.
float screenDensity() { return ZPOpenGLManager::sharedManager()->GetHardwareHeight() / 1500.0f; }

ZPEnvironmentManager* settings() { return ZPEnvironmentManager::sharedManager(); }

// The node must not be null; the caller checks that. Writing the offset alone is not enough, as
// the matrix has to be recomputed from it.
void setOffsetX(const std::shared_ptr<NodeBase>& node, float x)
{
    node->getTransformation().offset.x = x;
    node->updateTransformationMatrix();
}

}  // namespace range_prep_detail

const std::vector<std::string> TargetRangePrepScreen::kCellNodeNames = {"LevelSelectBox", "LevelTitle", "LevelImage"};

TargetRangePrepScreen::TargetRangePrepScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 50.0f;
    coversScreensBelow = true;
    passesTouchesThrough = false;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

TargetRangePrepScreen::~TargetRangePrepScreen() = default;

TargetRangePrepScreen* TargetRangePrepScreen::screen() { return sharedScreen<TargetRangePrepScreen>(kScreenName); }

TargetRangePrepLinks& TargetRangePrepScreen::links()
{
    static TargetRangePrepLinks slots;
    return slots;
}

// Fills slots that the gun card, event and reticle purchase screens own, so it has to run before
// those screens use them. Running it again just assigns equivalent callbacks.
void TargetRangePrepScreen::install()
{
    GunCardLinks& card = GunCardScreen::links();
    card.setRangeActiveCard = &setActiveCard;
    card.setRangeEventMode = &setEventMode;
    // Adapts the signatures: the card screen's callbacks take no arguments, so the JSON result and
    // the error text are dropped here. The text is not lost to the player, because
    // downloadAllRanges has already shown it.
    card.downloadAllRanges = [](std::function<void()> onSuccess, std::function<void()> onFailure) {
        downloadAllRanges([onSuccess](const nlohmann::json&) { onSuccess(); },
                          [onFailure](const nlohmann::json&, const std::string&) { onFailure(); });
    };
    card.replaceWithRangeLobby = [](ZPScreen* from) {
        // The lobby is looked up when the link is called, not when it is installed.
        screen()->addByReplacing(from, ZPTransitionType::SlideLeftReplace);
    };
    card.replaceWithRangeNoRewards = [](ZPScreen* from) {
        TargetRangeNoRewardsScreen::screen()->addByReplacing(from, ZPTransitionType::SlideLeftReplace);
    };

    EventScreenLinks& event = EventScreen::links();
    event.setRangeEventMode = &setEventMode;
    event.openRangeLobbyAfterDownload = &openAfterRangesAreDownloaded;

    ReticlePurchaseLinks& purchase = ReticleConfirmPurchaseScreen::links();
    purchase.setActiveReticle = &setActiveReticle;
    purchase.hideRangeLobby = [] { screen()->hide(); };
    purchase.isReticleSelectActive = [] { return ReticleSelectScreen::screen()->isScreenActive(); };
    // Without a transition: the purchase popup's own pick-up covers it.
    purchase.hideReticleSelect = [] { ReticleSelectScreen::screen()->hide(); };
}

std::string TargetRangePrepScreen::imageKeyForLevel(const ZPRow& level)
{
    return KaloRangeManager::rangeKeyForRow(level, level["key"]);
}

// Collects the dependencies of the ranges available in the lobby's current event mode into one
// list and installs them together, so there is a single success or failure for the whole set. A
// later change of mode can make other ranges available, which then need a new call.
void TargetRangePrepScreen::downloadAllRanges(DownloadSuccess onSuccess, DownloadFailure onFailure)
{
    const float density = range_prep_detail::screenDensity();
    TargetRangePrepScreen* lobby = screen();
    KaloRangeManager* ranges = KaloRangeManager::sharedManager();
    std::vector<ZPPackageDependency> dependencies;
    for (const ZPRow& level : ranges->getAvailableRanges(lobby->eventMode)) {
        // The key is resolved before the resource name is built, so the package that is requested
        // belongs to the resolved range and not necessarily to the key in the row.
        auto info = std::make_shared<ZPBaseResourceInfo>("KaloRange+" + ranges->resolveRangeKey(level["key"]));
        std::vector<ZPPackageDependency> more = ZPPackageDependency::dependenciesWithBaseResourceID(info, density, 1.0f, true);
        dependencies.insert(dependencies.end(), more.begin(), more.end());
    }
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, true, true,
        [lobby, onSuccess](const nlohmann::json& result) {
            // Success is passed on in the next frame instead of from inside the installer's
            // callback. The result is captured by value because the reference belongs to a call
            // that will have returned by then.
            lobby->runBlockNextFrame([onSuccess, result] { onSuccess(result); });
        },
        [onFailure](const nlohmann::json& result, const std::string& message) {
            // The message is shown here, before the caller's handler runs, so callers can pass an
            // empty failure callback and should not show the error a second time.
            ZPShowMessage(message, "ERROR");
            onFailure(result, message);
        });
}

void TargetRangePrepScreen::openAfterRangesAreDownloaded()
{
    downloadAllRanges([](const nlohmann::json&) { screen()->showWithTransition(ZPTransitionType::LayDown); },
                      [](const nlohmann::json&, const std::string&) {});
}

void TargetRangePrepScreen::setEventMode(bool enabled)
{
    TargetRangePrepScreen* lobby = screen();
    // The level list, the buttons and the gun choice are built for one mode in didLoadAll.
    // Changing the mode under an active lobby would leave them out of step with eventMode, so the
    // call is refused and the old mode stays.
    if (lobby->isScreenActive()) {
        ZPAlertMessage("You cannot change event mode when the screen is active");
        return;
    }
    lobby->eventMode = enabled;
    if (links().setResultsEventMode)
        links().setResultsEventMode(enabled);
    else
        range_prep_detail::linkMissing("the match results screen");
}

void TargetRangePrepScreen::setActiveReticle(const std::string& reticleKey)
{
    TargetRangePrepScreen* lobby = screen();
    // Unlike setActiveCard, this refuses to work while the lobby is inactive, and then nothing is
    // stored. Callers must set the reticle before they hide the lobby.
    if (!lobby->isScreenActive()) {
        ZPAlertMessage("Screen must be active to set Reticle");
        return;
    }
    lobby->activeReticleKey = reticleKey;
    // Stored and saved at once, so that restoreActiveSelections finds the choice the next time the
    // lobby loads.
    range_prep_detail::settings()->setData<std::string>(reticleKey, kReticleKey, range_prep_detail::kPersistent);
    range_prep_detail::settings()->saveEnvironment();
    lobby->updateReticleDisplay();
}

void TargetRangePrepScreen::setActiveCard(const std::string& cardKey)
{
    TargetRangePrepScreen* lobby = screen();
    // An empty key would be stored and then fail as an illegal card at every use.
    if (cardKey.empty()) {
        ZPAlertMessage("TargetRangePrepScreen setActiveCard: no card given; nothing stored");
        return;
    }
    lobby->activeCardKey = cardKey;
    range_prep_detail::settings()->setData<std::string>(cardKey, kCardKey, range_prep_detail::kPersistent);
    range_prep_detail::settings()->saveEnvironment();
    // An inactive lobby skips the redraw. In standard mode it picks the stored card up in
    // restoreActiveSelections when it loads again.
    if (lobby->isScreenActive())
        lobby->updateLoadoutDisplay();
}

std::string TargetRangePrepScreen::getGunKeyForCard(const std::string& cardKey)
{
    const ZPRow card = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloCollectableCards", cardKey);
    // A card counts only if its package exists and its item is a gun. Otherwise the player sees an
    // error and the fallback gun is used, while activeCardKey itself is not corrected, so the
    // message comes back at the next use.
    if (card.exists && card["itemType"] == "KaloGun")
        return card["itemKey"];
    ZPShowMessage("Illegal Card was used. Reverting", "ERROR");
    return kFallbackGun;
}

// Builds the query for owned gun cards, rarest first, which lets the caller take the first row as
// the default. Event mode with an empty limit gives the same query as standard mode.
std::string TargetRangePrepScreen::cardQuery(bool event, const std::string& limit)
{
    std::string sql = "SELECT\n"
                      "KaloOwnedCollectableCards.card,\n"
                      "KaloOwnedCollectableCards.count\n"
                      "FROM\n"
                      "KaloOwnedCollectableCards\n"
                      "LEFT JOIN KaloCollectableCards ON KaloOwnedCollectableCards.card = KaloCollectableCards.key\n";
    // The limit is inserted as an SQL condition. KaloGun is joined so that the condition can refer
    // to the gun's columns, and the parentheses keep an OR inside it from bypassing the tests that
    // follow: "a OR b" becomes "(a OR b) AND ...".
    if (event && !limit.empty())
        sql += "LEFT JOIN KaloGun ON KaloGun.\"key\" = KaloCollectableCards.itemKey\n"
               "WHERE\n"
               "(" + limit + ")\n"
               "AND KaloCollectableCards.itemType = 'KaloGun'\n";
    else
        sql += "WHERE\n"
               "KaloCollectableCards.itemType = 'KaloGun'\n";
    // Continues the WHERE clause that both branches above have opened, so a new branch must open
    // one too. Cards with a count of 0 are left out.
    sql += "AND KaloOwnedCollectableCards.count > 0\n"
           "ORDER BY\n"
           "KaloCollectableCards.rarity DESC;\n";
    return sql;
}

void TargetRangePrepScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    levels.clear();
    selectedLevelIndex = 0;
    KaloRangeManager* ranges = KaloRangeManager::sharedManager();
    // Assigned in both modes: the empty string in standard mode clears a filter left from an
    // earlier event.
    ranges->gunFilter = eventMode ? KaloEventManager::sharedManager()->getRangeGameLimits() : std::string();
    ZPTutorialManager::sharedManager()->reachedTrigger("RangeOpened");
    // Has to be filled before the viewer gets its delegate, because the item count and the cells
    // are read from levels.
    levels = ranges->getAvailableRanges(eventMode);
    if (!levels.empty())
        selectedLevelKey = levels.front()["key"];
    const auto viewer = typedNodeNamed<NodeCollectionViewer>("LevelSelect", kScreenName, true);
    if (viewer)
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    setTextNode("PlayerSkillLabel", std::to_string(user->skill), true);
    setupMatchButtons();
    // Selects the first level as if it had been tapped, which fills the overview title, text and
    // background. With no levels the call returns at its range check, and a null viewer only skips
    // the cell reloads.
    itemWasTapped(0, 0, 0, viewer.get());
    restoreActiveSelections();
    // Practice is not offered in event mode or when the use count is negative. An empty parent
    // detaches the button from the node tree.
    if (user->totalRangeUses < 0 || eventMode)
        if (const auto practice = nodeNamed("PracticeButton", true, nullptr))
            practice->setParent(std::weak_ptr<NodeBase>());
}

void TargetRangePrepScreen::setupMatchButtons()
{
    using namespace range_prep_detail;
    const auto eventButton = nodeNamed("FindMatchButtonEvent", true, nullptr);
    const auto standardButton = nodeNamed("FindMatchButton", true, nullptr);
    // Both buttons are moved in both modes, so the result does not depend on where the layout put
    // them. If either one is missing, neither is moved, which avoids hiding the only button there
    // is.
    if (eventButton && standardButton) {
        setOffsetX(eventButton, eventMode ? 0.0f : kOffscreen);
        setOffsetX(standardButton, eventMode ? kOffscreen : 0.0f);
    }
    if (eventMode)
        return;
    const int remaining = KaloPlayerTimers::remainingRangeUses();
    const char* const markers[] = {"Target1Center", "Target2Center", "Target3Center"};
    // Shows one marker for each of the three uses that is gone. With 3 left none is drawn; with 2
    // left only the first, as 2 < 3; with 1 left the first two; with 0 left all three.
    for (int n = 0; n < 3; ++n)
        if (const auto marker = nodeNamed(markers[n], false, nullptr))
            marker->setRenderEnabled(remaining < 3 - n);
}

void TargetRangePrepScreen::restoreActiveSelections()
{
    ZPEnvironmentManager* store = range_prep_detail::settings();
    // The reticle is restored in both modes; only the card depends on the mode.
    activeReticleKey = store->doesDataExistForKey(kReticleKey)
                           ? store->getValueForKey<std::string>(kReticleKey, kDefaultReticle)
                           : std::string(kDefaultReticle);
    // The saved card is not checked against an event's gun limits, so event mode skips it and
    // queries for a card that meets them. Standard mode gets to the query only when no card has
    // been saved yet.
    if (!eventMode && store->doesDataExistForKey(kCardKey)) {
        activeCardKey = store->getValueForKey<std::string>(kCardKey, std::string());
        updateLoadoutDisplay();
        updateReticleDisplay();
        return;
    }
    const std::string limit = KaloEventManager::sharedManager()->getRangeGameLimits();
    const std::vector<ZPRow> rows = ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWithRawSQL(
        "KaloOwnedCollectableCard", cardQuery(eventMode, limit));
    // Without a usable gun there is nothing to play with, so the lobby explains this and closes
    // itself. The earlier activeCardKey is left as it was.
    if (rows.empty()) {
        ZPShowMessage("You do not have any guns valid for the range", "OPEN MORE CARD PACKS");
        hide();
        return;
    }
    // Takes the rarest matching card. It is kept only in the field and not written to the
    // settings, so an event does not replace the card saved for standard play.
    activeCardKey = rows.front()["card"];
    updateLoadoutDisplay();
    updateReticleDisplay();
}

void TargetRangePrepScreen::updateLoadoutDisplay()
{
    const std::string gun = getGunKeyForCard(activeCardKey);
    const auto loadout = nodeNamed("PlayerLoadout", true, nullptr);
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloGun", gun);
    // Without the loadout node or a known gun the name, picture and rarity are left alone
    // together, so they do not end up describing different guns.
    if (!loadout || !row.exists)
        return;
    setTextNode("GunLabel", row["name"], true);
    if (const auto image = std::dynamic_pointer_cast<NodeWebImage>(loadout))
        image->swapToFactoryPreview("KaloGun", gun);
    if (const auto rarity = nodeNamed("PlayerRarity", true, nullptr)) {
        // The card manager's rarity comes from server rows: keep it inside the sprite list.
        const int index = std::clamp(KaloCollectableCardManager::sharedManager()->getOwnedRarityForGun(gun), 0,
                                     static_cast<int>(KaloRarity::RarityCardSprites.size()) - 1);
        rarity->setSprite(KaloRarity::RarityCardSprites[static_cast<std::size_t>(index)]);
    }
}

void TargetRangePrepScreen::updateReticleDisplay()
{
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloReticle", activeReticleKey);
    // An unknown reticle leaves the previous name and picture in place.
    if (!row.exists)
        return;
    setTextNode("ReticleLabel", row["name"], true);
    if (const auto image = typedNodeNamed<NodeWebImage>("PlayerReticle", kScreenName, true))
        image->swapToImage("KaloReticle", activeReticleKey);
}

void TargetRangePrepScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                                 NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    cellNodeNames[kCellType] = kCellNodeNames;
    sections.clear();
    NodeCollectionSection section;
    section.cellType = kCellType;
    section.title = "VOTE FOR LEVEL";
    // There is a single section, so a flat index from the viewer is also an index into levels.
    section.itemCount = static_cast<int>(levels.size());
    sections.push_back(section);
}

void TargetRangePrepScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                                 NodeCollectionViewer*)
{
    // Index 0 must be present but is not used; indices 1 to 3 hold the box, title and image in the
    // order of kCellNodeNames. Changing that list means changing the indices here.
    if (nodes.size() < 4 || !nodes[0] || !nodes[1] || !nodes[2] || !nodes[3]) {
        ZPAlertMessage("Unable to find cells");
        return;
    }
    if (flatIndex < 0 || static_cast<std::size_t>(flatIndex) >= levels.size())
        return;
    const ZPRow& level = levels[static_cast<std::size_t>(flatIndex)];
    if (const auto title = std::dynamic_pointer_cast<NodeTextLabel>(nodes[2]))
        title->setText(level["name"]);
    if (const auto image = std::dynamic_pointer_cast<NodeWebImage>(nodes[3]))
        image->swapToImage("KaloRange", imageKeyForLevel(level));
    // The chosen level gets a lighter and less transparent box. Since the colour depends on
    // selectedLevelIndex, a cell has to be reloaded when the selection changes.
    nodes[1]->setColor(flatIndex == selectedLevelIndex ? zcore::Vec4{0.7f, 0.7f, 0.7f, 0.35f}
                                                       : zcore::Vec4{0.4f, 0.4f, 0.4f, 0.15f});
}

void TargetRangePrepScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer* viewer)
{
    if (flatIndex < 0 || static_cast<std::size_t>(flatIndex) >= levels.size())
        return;
    const int old = selectedLevelIndex;
    // Must change before the reloads, because populateCellWithItem compares each cell with it.
    // Going from level 0 to level 2 reloads cell 2 to highlight it and cell 0 to remove its
    // highlight.
    selectedLevelIndex = flatIndex;
    if (viewer) {
        viewer->reloadItem(flatIndex);
        viewer->reloadItem(old);
    }
    const ZPRow& level = levels[static_cast<std::size_t>(flatIndex)];
    selectedLevelKey = level["key"];
    setTextNode("LevelOverviewTitle", level["name"], true);
    if (const auto copy = typedNodeNamed<NodeTextMultiLine>("LevelOverviewCopy", kScreenName, true))
        copy->setText(level["description"]);
    if (const auto background = typedNodeNamed<NodeWebImage>("LevelOverviewBG", kScreenName, true))
        background->swapToImage("KaloRange", imageKeyForLevel(level));
}

bool TargetRangePrepScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "changeGunPressed") {
        TargetRangeSelectGunScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
    } else if (activity == "changeReticlePressed") {
        ReticleSelectScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
    } else if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
    } else if (activity == "practicePressed") {
        startPractice();
    } else if (activity == "findMatchPressed") {
        startMatchSearch();
    } else {
        return false;
    }
    return true;
}

// Makes sure the active card's gun is installed and then runs the continuation. On failure the
// continuation is not called and the player stays in the lobby with an error message.
void TargetRangePrepScreen::installGunThen(std::function<void()> onInstalled)
{
    const std::string gun = getGunKeyForCard(activeCardKey);
    std::vector<ZPPackageDependency> dependencies = ZPPackageDependency::getResourcePackageDependenciesForBaseResourceInfo(
        std::make_shared<ZPBaseResourceInfo>("KaloGun+" + gun), range_prep_detail::screenDensity());
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, false, true,
        [this, onInstalled](const nlohmann::json&) {
            // Waits for the next frame before going on, and removes the spinner first so that it
            // does not stay over whatever the continuation opens.
            runBlockNextFrame([onInstalled] {
                ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                onInstalled();
            });
        },
        [](const nlohmann::json&, const std::string& message) {
            ZPShowMessage(message, "ERROR");
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        });
}

void TargetRangePrepScreen::startPractice()
{
    // No level offered: nothing to start on.
    if (selectedLevelIndex < 0 || static_cast<std::size_t>(selectedLevelIndex) >= levels.size())
        return;
    // The reticle is handed over before the install, while the gun key is set only in the
    // continuation, once its package is there.
    TargetRangeScreen::setReticleKey(activeReticleKey);
    installGunThen([this] {
        // Checked again because the install takes time, and levels or the selection may have
        // changed since the tap.
        if (selectedLevelIndex < 0 || static_cast<std::size_t>(selectedLevelIndex) >= levels.size())
            return;
        // The row is copied, so it stays valid even if starting the practice causes levels to be
        // rebuilt.
        const ZPRow level = levels[static_cast<std::size_t>(selectedLevelIndex)];
        // Has to come before startPracticeForRange so that the game starts with the chosen gun.
        TargetRangeScreen::setGunKey(getGunKeyForCard(activeCardKey));
        TargetRangeScreen::screen();
        TargetRangeScreen::startPracticeForRange(level["key"], this);
    });
}

void TargetRangePrepScreen::startMatchSearch()
{
    TargetRangeScreen::setReticleKey(activeReticleKey);
    TargetRangeScreen::setGunKey(getGunKeyForCard(activeCardKey));
    // A snapshot taken at the tap and captured by value: changing the card, reticle or level
    // during the install does not alter the search that follows.
    const TargetRangeMatchSearch search{activeCardKey, activeReticleKey, selectedLevelKey,
                                        eventMode ? "event" : "standard"};
    installGunThen([this, search] {
        // The link is tested only after the install, so without one the gun is still installed and
        // the lobby stays where it is, with a line in the log.
        if (links().replaceWithMatchSearch)
            links().replaceWithMatchSearch(search, this);
        else
            range_prep_detail::linkMissing("the matchmaking screen");
    });
}
