/*
 * Plays a reward as a chain of reveals on one shared screen. A start raises the reward manager's
 * block, stores the reward and installs its packages; once they are in, the screen slides in and
 * didLoadAll prepares headers, cards and crate. Opening the crate posts the activity that runs
 * processNextReward, which takes one thing out of the reward per call, so the reward object itself
 * records what is left. When it is empty, continueAfterReveals goes through sticker sheets and set
 * progress, and leaveRewards lowers the block. Taps and finished animations move the chain on
 * through revealAnimating, leaveWhenAnimationEnds and pendingAction.
 */
#include "Crates/RewardsReceivedScreen.h"
#include "Crates/RewardsReceivedConstants.h"

#include <algorithm>
#include <charconv>

#include "Actions/ActionGenerateActivity.h"
#include "Actions/ZPActionController.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloRarityHelpers.h"
#include "Crates/KaloReward.h"
#include "Crates/KaloRewardManager.h"
#include "Cards/KaloRewardSeams.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;
// The same alias in each source of the screen (a unity batch may join them).
namespace reveal_names = RewardsReceivedConstants;

namespace rewards_received_detail {

// Alerts are silent on this host; the log keeps them.
void alert(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

const char* const kScreenName = "RewardsReceivedScreen";

// Packages are installed at the resolution that suits the device's height.
float packageScale()
{
    // 1500 is also the height the constructor gives the camera, so a device 1500 pixels high gets
    // scale 1 and one 750 pixels high gets 0.5.
    return ZPOpenGLManager::sharedManager()->GetHardwareHeight() / 1500.0f;
}

float floatOf(const std::string& text)
{
    // from_chars leaves the value untouched when nothing parses, so empty or non-numeric text
    // yields 0. Trailing text is ignored: "2.5x" gives 2.5.
    float value = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

int intOf(const std::string& text)
{
    // Empty, non-numeric or overflowing text yields 0, and parsing stops at the first non-digit:
    // "3.7" gives 3.
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace rewards_received_detail

RewardsReceivedScreen::RewardsReceivedScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(reveal_names::kLayout);
    screenLayer = 55.0f;
    coversScreensBelow = true;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

RewardsReceivedScreen::~RewardsReceivedScreen() = default;

RewardsReceivedScreen* RewardsReceivedScreen::screen()
{
    return sharedScreen<RewardsReceivedScreen>(rewards_received_detail::kScreenName);
}

RewardsReceivedLinks& RewardsReceivedScreen::links()
{
    // Built on the first call, so the slots can be filled at any point of the launch. A slot stays
    // an empty function until then and has to be tested before it is called.
    static RewardsReceivedLinks slots;
    return slots;
}

// ---- opening ----

void RewardsReceivedScreen::addCrateDependencies(const std::shared_ptr<KaloReward>& reward, float scale,
                                                 std::vector<ZPPackageDependency>& dependencies)
{
    const std::vector<ZPPackageDependency> crate = ZPPackageDependency::dependenciesWithBaseResourceID(
        std::make_shared<ZPBaseResourceInfo>("KaloCrate+" + reward->crate), scale, 1.0f, false);
    dependencies.insert(dependencies.end(), crate.begin(), crate.end());
}

void RewardsReceivedScreen::addStickerDependencies(const std::shared_ptr<KaloReward>& reward, float scale,
                                                   std::vector<ZPPackageDependency>& dependencies)
{
    using namespace rewards_received_detail;
    for (const std::string& key : reward->stickers) {
        float divisor = 1.0f;
        const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(reveal_names::kStickerType, key);
        // A sticker the store does not know has no package; asking for one would put an error
        // box in front of the player. Its step says so and moves on.
        if (!row.exists)
            continue;
        // The divisor relates 675 to the sticker's height in millimetres: 900 pixels at 2 per
        // millimetre is 450, giving 675 / 450 = 1.5. A row without usable numbers keeps 1, and the
        // check on both values also prevents a division by zero.
        if (row.isUsable()) {
            const int height = static_cast<int>(floatOf(row["imageHeight"]));
            const float perMillimeter = floatOf(row["pixelsPerMillimeter"]);
            if (height >= 1 && perMillimeter > 0.0f)
                divisor = 675.0f / (static_cast<float>(height) / perMillimeter);
        }
        const std::vector<ZPPackageDependency> sticker = ZPPackageDependency::dependenciesWithBaseResourceID(
            std::make_shared<ZPBaseResourceInfo>("KaloSticker+" + key), scale, divisor, false);
        dependencies.insert(dependencies.end(), sticker.begin(), sticker.end());
    }
}

void RewardsReceivedScreen::showScreenForQueuedReward(std::shared_ptr<KaloReward> reward)
{
    // A null reward returns before anything is raised or started, so no block is left behind.
    if (!reward)
        return;
    const float scale = rewards_received_detail::packageScale();
    std::vector<ZPPackageDependency> dependencies;
    addCrateDependencies(reward, scale, dependencies);
    addStickerDependencies(reward, scale, dependencies);
    // The reward is moved here, so both dependency lists have to be built from it first.
    startScreenWithDependencies(std::move(reward), dependencies);
}

void RewardsReceivedScreen::showScreenForReward(std::shared_ptr<KaloReward> reward, json data)
{
    if (!reward)
        return;
    // Kept on the shared screen until didLoadAll looks for "CurrentItem" in it. Unlike the queued
    // path, this one asks for the sticker packages without the crate's.
    screen()->extraData = std::move(data);
    std::vector<ZPPackageDependency> dependencies;
    addStickerDependencies(reward, rewards_received_detail::packageScale(), dependencies);
    startScreenWithDependencies(std::move(reward), dependencies);
}

void RewardsReceivedScreen::startScreenWithDependencies(std::shared_ptr<KaloReward> reward,
                                                        std::vector<ZPPackageDependency>& dependencies)
{
    // Flag, block and reward are all set before the installer is called, because it may answer at
    // once and both answers rely on them. The block raised here is lowered by "RewardsLeave" at
    // the end of the reveal or by "RewardsFail" when the installation fails.
    RewardsReceivedScreen* shared = screen();
    shared->isStarting = true;
    KaloRewardManager::sharedManager()->incrementBlockRewardHandling("RewardsStart");
    shared->reward = std::move(reward);
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(dependencies, false, true, &dependenciesInstalled,
                                                                &dependenciesFailed);
}

void RewardsReceivedScreen::dependenciesInstalled(const json&)
{
    // Shown on a later frame even when nothing had to be downloaded and the installer answers
    // at once: the reveal starts from the frame's top, and isStarting holds until then.
    RewardsReceivedScreen* shared = screen();
    shared->runBlockNextFrame([shared] {
        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        shared->showWithTransition(ZPTransitionType::QuickSlideInBottom);
        // Dropped after the show call, so there is no moment at which the screen is neither
        // starting nor shown.
        shared->isStarting = false;
    });
}

void RewardsReceivedScreen::dependenciesFailed(const json&, const std::string&)
{
    // Cleared before the release: the manager may start the next reward, and with it a new
    // reveal on this screen, from inside the release.
    screen()->isStarting = false;
    // The screen was not shown on this path and leaveRewards will not run, so the block from the
    // start has to be lowered here or later rewards would stay queued.
    KaloRewardManager::sharedManager()->decrementBlockRewardHandling("RewardsFail");
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    ZPShowMessage("Reward received but there was a download error that kept from showing it.", "Error");
}

bool RewardsReceivedScreen::cardGoesBefore(const std::string& a, const std::string& b)
{
    // Rarest first. Equal rarities compare false both ways, as a strict ordering for the standard
    // sorts requires. Each comparison looks up two cards in the store.
    return getCardRarity(a) > getCardRarity(b);
}

int RewardsReceivedScreen::getCardRarity(const std::string& cardKey)
{
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloCollectableCards", cardKey);
    if (!row.exists) {
        rewards_received_detail::alert("Failed to find card " + cardKey);
        // Rarity 0 puts an unknown card behind those with a positive rarity; the reveal itself
        // goes on.
        return 0;
    }
    return rewards_received_detail::intOf(row["rarity"]);
}

// ---- loading ----

void RewardsReceivedScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // Counts the seconds since loading; backgroundTapped ignores taps until it reaches kTapDelay.
    elapsedTime = 0.0f;
    if (extraData.is_object() && extraData.contains("CurrentItem") && extraData["CurrentItem"].is_string())
        liveEditFile(ZPFileManager::getPathForFile("Data.yaml", "KaloCrate", extraData["CurrentItem"].get<std::string>()));
    // With -1, a player with 0 points or more gets the progress screen. A configured 500 hides it
    // up to and including 500 points and shows it from 501.
    hideRewardDetailsBelowCP = -1;
    const json training = ZPProductConfigManager::sharedManager()->getConfiguration(TrainingConfig);
    if (training.is_object()) {
        const auto threshold = training.find("HideRewardDetailsBelowCP");
        if (threshold != training.end() && threshold->is_number())
            hideRewardDetailsBelowCP = threshold->get<int>();
    }
    if (nodeController)
        if (const std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
            actions->soundsIgnoreTimeMultiplier = true;
    // Looked up again at every load, since unloadOnStop is set and nodes of an earlier show are
    // not to be reused.
    backgroundBox = nodeNamed(reveal_names::kBackgroundBox, true, nullptr);
    coinsValue = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed(reveal_names::kCoinsValue, true, nullptr));
    // Taken at load and held until the reveals are over, when continueAfterReveals shows and
    // clears it.
    groupProgressChanges = KaloCollectableCardManager::sharedManager()->getCollectionProgressUpgrades();
    leaveWhenAnimationEnds = false;
    waitForTapAfterReveal = true;
    // shared_from_this needs the screen to be owned by a shared_ptr already, otherwise it throws.
    // As delegate, the screen answers the sheet's questions about owned stickers.
    KaloRewardSeams::setStickerSheetDelegate(std::dynamic_pointer_cast<StickerSheetScreenDelegate>(shared_from_this()));
    // Both are emptied before preloadCollectableCards fills them for this reward. That call also
    // collects the sheets the next one downloads, and addCrate comes last because it starts the
    // reveal, which uses all of this.
    newStickerKeys.clear();
    rewardCardCounts.clear();
    preloadCollectableCards();
    preDownloadNeededStickerSheets();
    cardsShownAsNew.clear();
    setupCurrencyHeader();
    showCustomMessage();
    addCrate();
}

void RewardsReceivedScreen::preloadCollectableCards()
{
    // Creates an undrawn node for each card ahead of its reveal, then reorders the cards: new ones
    // first, duplicates after, each group rarest first. New A (rarity 1), duplicate B (3) and new
    // C (2) become C, A, B.
    if (!reward || !nodeController)
        return;
    KaloCollectableCardManager* cards = KaloCollectableCardManager::sharedManager();
    const std::shared_ptr<NodeRoot> root = nodeController->getRootNode();
    std::vector<std::pair<int, std::string>> newCards;
    std::vector<std::pair<int, std::string>> duplicates;
    const std::vector<std::string>& keys = reward->collectableCards;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i];
        json preload = constructCardPreviewNode(key);
        preload["Tags"] = json::array();
        preload["RenderEnabled"] = false;
        // Follows the card's place in the reward as granted, not the sorted order: 5001 for the
        // first, 5002 for the second.
        preload["Priority"] = 5001 + static_cast<int>(i);
        if (root)
            ZPNodeFactory::createAndLoad<NodeWebImage>("Preload", root, preload);
        // Copies of the card in the whole reward, counted once per key: a, b, a gives a 2 and b 1.
        // processNextReward reveals a card only if its key is in this map.
        if (!rewardCardCounts.count(key))
            rewardCardCounts[key] = static_cast<int>(std::count(keys.begin(), keys.end(), key));
        const int rarity = getCardRarity(key);
        if (cards->isNewOwnedCard(key, rewardCardCounts[key])) {
            newCards.emplace_back(rarity, key);
            // Only new stickers register their sheet, so a sheet with nothing but duplicates is
            // neither downloaded ahead nor opened at the end. The set keeps a sheet once however
            // many new stickers it has.
            if (isStickerCardKey(key)) {
                const std::string sticker = stickerKeyFromCardKey(key);
                newStickerKeys.insert(sticker);
                neededStickerSheets.insert(getKeyBeforeDash(sticker));
            }
        } else {
            duplicates.emplace_back(rarity, key);
        }
    }
    // The card order on rarities read once per card.
    const auto rarestFirst = [](const std::pair<int, std::string>& a, const std::pair<int, std::string>& b) {
        return a.first > b.first;
    };
    // Stable, so cards of equal rarity keep the order in which the reward listed them.
    std::stable_sort(newCards.begin(), newCards.end(), rarestFirst);
    std::stable_sort(duplicates.begin(), duplicates.end(), rarestFirst);
    std::vector<std::string> ordered;
    ordered.reserve(keys.size());
    for (const auto& card : newCards)
        ordered.push_back(card.second);
    for (const auto& card : duplicates)
        ordered.push_back(card.second);
    // keys refers to this same vector, so it may be replaced only after its last use above.
    reward->collectableCards = std::move(ordered);
}

void RewardsReceivedScreen::preDownloadNeededStickerSheets()
{
    // Starts the downloads without waiting for them; the callbacks are empty. The set stays
    // filled, because continueAfterReveals takes the sheets to show from it.
    for (const std::string& sheet : neededStickerSheets)
        KaloRewardSeams::loadStickerSheet(sheet, false, [] {}, [] {});
}

void RewardsReceivedScreen::setupCurrencyHeader()
{
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // The balance already includes the reward, so the header starts at the amount before it: 1200
    // coins with 200 granted shows 1000.
    if (coinsValue && reward)
        coinsValue->setText(std::to_string(user->goldCoins - reward->totalGoldCoins));
    // Cleared first, so the early return below leaves no label from an earlier show.
    rubiesValue = nullptr;
    if (!nodeController || !nodeController->getActionController())
        return;
    // Has to run before the lookup of "RubiesValue", which belongs to the box this action adds.
    runOnBackground(json("AddRubiesBoxCluster"));
    rubiesValue = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("RubiesValue", true, nullptr));
    // totalRubies is still whole here; processNextReward sets it to 0 when the rubies are
    // revealed, so the header must be set up before the crate opens.
    if (rubiesValue)
        rubiesValue->setText(std::to_string(user->rubies - (reward ? reward->totalRubies : 0)));
}

void RewardsReceivedScreen::showCustomMessage()
{
    const auto message = std::dynamic_pointer_cast<NodeTextMultiLine>(nodeNamed("CustomMessage", false, nullptr));
    if (message && reward && !reward->message.empty()) {
        message->setRenderEnabled(true);
        message->setText(reward->message);
    }
}

std::string RewardsReceivedScreen::crateResourceID() const
{
    // Must match the ID built in addCrateDependencies, or the crate would be looked up under
    // another name than it was installed under.
    return "KaloCrate+" + (reward ? reward->crate : std::string());
}

void RewardsReceivedScreen::addCrate()
{
    if (!reward || !nodeController)
        return;
    // The crate's package is brought into the cache before the two actions that are run with its
    // ID.
    nodeController->loadOrGetResourcePackageInCacheForBaseResourceID(crateResourceID());
    runOnBackground(json(reveal_names::kAddCrateCluster), crateResourceID());
    openCrate();
}

void RewardsReceivedScreen::openCrate()
{
    // Set before the action runs, so a tap during the opening speeds it up instead of running
    // pendingAction. The generated activity at the end of the list returns through
    // handleNodeActivity and starts the next reveal.
    revealAnimating = true;
    runOnBackground(json::array({"OpenCrate", ActionGenerateActivity::constructActionTemplate(kProcessNextReward,
                                                                                              json::object())}),
                    crateResourceID());
}

void RewardsReceivedScreen::unloadAll()
{
    // A skip request or a visible button must not carry over to the next reward, as the screen
    // object is shared.
    skipDuplicatesRequested = false;
    skipDuplicatesShown = false;
    ZPScreen::unloadAll();
}

// ---- activities ----

bool RewardsReceivedScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                               const NodeActivityData& data)
{
    if (activity == reveal_names::kBackgroundTapped) {
        backgroundTapped();
        return true;
    }
    if (activity == kRewardAnimationFinished) {
        // Cleared before runPendingAction, which sets it again for the next step; the other way
        // round, the next animation would count as finished.
        revealAnimating = false;
        if (leaveWhenAnimationEnds) {
            leaveWhenAnimationEnds = false;
            runPendingAction();
        }
        return true;
    }
    if (activity == kProcessNextReward) {
        processNextReward();
        return true;
    }
    if (activity == reveal_names::kStickerPackOpened) {
        openCrate();
        return true;
    }
    if (activity == kSkipDuplicateCardsTapped) {
        skipDuplicateCardsTapped();
        // Acted on, yet not reported as handled, unlike the activities above.
        return false;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

bool RewardsReceivedScreen::isStickerPack() const
{
    return reward && reward->crateRow.exists && reward->crateRow.has(reveal_names::kIsStickerPack) &&
           reward->crateRow[reveal_names::kIsStickerPack] == "1";
}

void RewardsReceivedScreen::processNextReward()
{
    const std::shared_ptr<ZPActionController> actions =
        nodeController ? nodeController->getActionController() : nullptr;
    if (!actions)
        return;
    // Ends the speed-up of an earlier tap (4 or 2.5), so it lasts for one step only.
    actions->setTimeMultiplier(1.0f);
    revealAnimating = true;
    if (!reward) {
        continueAfterReveals();
        return;
    }
    const bool pack = isStickerPack();
    KaloReward& r = *reward;
    // Copies the entry before erasing it, since erase invalidates the iterator. The map must not
    // be empty, and its order is unspecified, so items of one kind come in no fixed order.
    const auto takeFirst = [](std::unordered_map<std::string, std::int32_t>& items) {
        const auto first = items.begin();
        std::pair<std::string, int> item(first->first, first->second);
        items.erase(first);
        return item;
    };
    // One branch runs per call, and the amount is zeroed before its reveal so the next call passes
    // on. A reward of 100 coins and two guns takes four calls: coins, gun, gun, then
    // continueAfterReveals.
    if (r.goldCoins >= 1) {
        const int amount = r.goldCoins;
        r.goldCoins = 0;
        revealCoins(amount, pack);
    } else if (r.clanCoins >= 1) {
        const int amount = r.clanCoins;
        r.clanCoins = 0;
        revealClanCoins(amount, pack);
    } else if (r.totalRubies >= 1) {
        const int amount = r.totalRubies;
        r.totalRubies = 0;
        revealRubies(amount, pack);
    } else if (r.totalEventCurrency >= 1) {
        const int amount = r.totalEventCurrency;
        r.totalEventCurrency = 0;
        revealEventCurrency(amount, pack);
    } else if (!r.guns.empty()) {
        revealItem(RewardAwardType::Gun, takeFirst(r.guns), pack);
    } else if (!r.attachments.empty()) {
        revealItem(RewardAwardType::Attachment, takeFirst(r.attachments), pack);
    } else if (!r.patterns.empty()) {
        revealItem(RewardAwardType::Pattern, takeFirst(r.patterns), pack);
    } else if (!r.stickers.empty()) {
        // Copied before the erase destroys it. Once it is out of the list, getOwnedStickerCount
        // stops reporting it as 0.
        const std::string sticker = r.stickers.front();
        r.stickers.erase(r.stickers.begin());
        revealSticker(sticker, pack);
    } else if (skipDuplicatesRequested) {
        // Drops all remaining cards in one step and passes on their number: with 7 left, the step
        // gets 7 and the next call goes on to the avatars.
        const int left = static_cast<int>(r.collectableCards.size());
        r.collectableCards.clear();
        skipDuplicatesRequested = false;
        revealSkippedDuplicateCards(pack, left);
    } else if (!r.collectableCards.empty() && rewardCardCounts.count(r.collectableCards.front())) {
        const std::string card = r.collectableCards.front();
        const int count = rewardCardCounts[card];
        // Removed before the step: a step that ends at once (a card without its row) can run the
        // next one from inside, which must see the following card.
        r.collectableCards.erase(r.collectableCards.begin());
        revealCollectableCard(card, count, pack);
    } else if (!r.collectableAvatars.empty()) {
        // The cards are over by now, so the button has nothing left to skip; the call does nothing
        // when it is not shown.
        hideSkipDuplicatesButton();
        revealItem(RewardAwardType::Avatar, takeFirst(r.collectableAvatars), pack);
    } else if (!r.profileBanners.empty()) {
        hideSkipDuplicatesButton();
        revealItem(RewardAwardType::Banner, takeFirst(r.profileBanners), pack);
    } else if (!r.profileTitles.empty()) {
        hideSkipDuplicatesButton();
        revealItem(RewardAwardType::Title, takeFirst(r.profileTitles), pack);
    } else if (!r.reticles.empty()) {
        hideSkipDuplicatesButton();
        revealItem(RewardAwardType::Reticle, takeFirst(r.reticles), pack);
    } else {
        continueAfterReveals();
    }
}

void RewardsReceivedScreen::backgroundTapped()
{
    if (elapsedTime < kTapDelay)
        return;
    const std::shared_ptr<ZPActionController> actions =
        nodeController ? nodeController->getActionController() : nullptr;
    // A tap during an animation only speeds it up. The step after it waits for another tap, unless
    // waitForTapAfterReveal is off; then it follows as soon as the animation reports its end.
    if (revealAnimating) {
        if (actions)
            actions->setTimeMultiplier(4.0f);
        if (!waitForTapAfterReveal)
            leaveWhenAnimationEnds = true;
        return;
    }
    if (actions)
        actions->setTimeMultiplier(2.5f);
    runPendingAction();
}

void RewardsReceivedScreen::runPendingAction()
{
    // Set before the action runs, so a quick second tap counts as a speed-up and does not run the
    // same action twice.
    revealAnimating = true;
    runOnBackground(pendingAction);
}

void RewardsReceivedScreen::skipDuplicateCardsTapped()
{
    // Just a request: processNextReward acts on it when its turn comes after the stickers. An idle
    // reveal is moved on at once, a running one when its animation ends.
    skipDuplicatesRequested = true;
    hideSkipDuplicatesButton();
    if (!revealAnimating)
        runPendingAction();
    else
        leaveWhenAnimationEnds = true;
}

void RewardsReceivedScreen::hideSkipDuplicatesButton()
{
    if (!skipDuplicatesShown)
        return;
    // Cleared at once, so repeated calls run the exit animation a single time.
    skipDuplicatesShown = false;
    runOnBackground(json("AnimateSkipDuplicatesOut"));
}

// ---- after the reveals ----

std::vector<std::string> RewardsReceivedScreen::newStickersOnSheet(const std::string& sheetKey) const
{
    std::vector<std::string> stickers;
    for (const std::string& sticker : newStickerKeys)
        if (sticker.compare(0, sheetKey.size(), sheetKey) == 0)
            stickers.push_back(sticker);
    return stickers;
}

void RewardsReceivedScreen::continueAfterReveals()
{
    // Shows at most one screen per call and returns; advanceByTime calls again when that screen
    // has closed. Two sheets and a progress change take four calls: sheet, sheet, progress, leave.
    if (!neededStickerSheets.empty()) {
        waitingForStickerSheet = true;
        const std::string sheet = *neededStickerSheets.begin();
        // Removed before the sheet opens, so the next call finds the following one. If no new
        // sticker belongs to it, nothing opens and a later advanceByTime moves on.
        neededStickerSheets.erase(neededStickerSheets.begin());
        const std::vector<std::string> stickers = newStickersOnSheet(sheet);
        if (!stickers.empty())
            KaloRewardSeams::showStickerSheetWithNewStickers(sheet, stickers);
        return;
    }
    waitingForStickerSheet = false;
    if (!groupProgressChanges.empty() && hideRewardDetailsBelowCP < ZPProductUserManager::sharedManager()->points) {
        if (links().showProgressScreen) {
            waitingForProgressScreen = true;
            links().showProgressScreen(groupProgressChanges);
            // Emptied so that the call after the progress screen closes falls through to leaving.
            groupProgressChanges.clear();
            return;
        }
        ZPLogMessage(
            "RewardsReceivedScreen: no link is installed for the card-set progress screen; the reveal leaves.");
        groupProgressChanges.clear();
    }
    waitingForProgressScreen = false;
    leaveRewards();
}

void RewardsReceivedScreen::leaveRewards()
{
    // Hidden before the block is lowered: lowering the last one shows the next queued reward from
    // inside the call, possibly on this same screen.
    hideWithTransition(ZPTransitionType::QuickSlideOutTop);
    KaloRewardManager::sharedManager()->decrementBlockRewardHandling("RewardsLeave");
}

void RewardsReceivedScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    elapsedTime += seconds;
    // Both checks run in the same frame, so the first may open the progress screen just before the
    // second asks about it; that screen must count as active from the moment it is shown. An empty
    // isProgressScreenActive slot counts as closed, which keeps the reveal from waiting forever.
    if (waitingForStickerSheet && !KaloRewardSeams::isStickerSheetBusy())
        continueAfterReveals();
    if (waitingForProgressScreen && !(links().isProgressScreenActive && links().isProgressScreenActive()))
        continueAfterReveals();
}

// ---- sticker sheet delegate ----

int RewardsReceivedScreen::getOwnedStickerCount(const std::string& stickerKey)
{
    // A sticker not revealed yet is not shown as owned.
    if (reward && std::find(reward->stickers.begin(), reward->stickers.end(), stickerKey) != reward->stickers.end())
        return 0;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloOwnedCollectableCards",
                                                                                 cardKeyFromStickerKey(stickerKey));
    // No row means the player owns none; an unreadable count also gives 0.
    return row.exists ? rewards_received_detail::intOf(row["count"]) : 0;
}

void RewardsReceivedScreen::stickerWasTapped(const std::string&) {}
