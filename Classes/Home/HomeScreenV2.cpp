/*
 * Keeps the home screen's labels, images, badges and markers in step with player, clan, season,
 * event and contest data. didLoadAll looks up the nodes and runs the refreshes once. After that
 * advanceByTime polls what changes with time, while object updates and clan callbacks repeat the
 * refreshes they affect. Data from other areas comes through the slots in links(), and each
 * refresh here copes with an empty slot or a missing node. The badges go through showHomeBadge and
 * the two marker rows through renderHomeMarkers.
 */
#include "Home/HomeScreenV2.h"

#include <unordered_set>

#include "Product/KaloPopupManager.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPTutorialManager.h"
#include "Widgets/NodeCarousel.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace home_screen_detail {
constexpr const char* kScreenName = "HomeScreenV2";
// How long the player leaves the home screen untouched before a start-up popup comes up.
constexpr float kPauseBeforePopup = 2.0f;
// Moves a hidden badge out of view; the node stays in the tree.
constexpr float kHiddenBadgeX = 10000.0f;

// Shared by every instance, so a screen made after a reset keeps the once-a-second pace.
float secondAccumulator = 0.0f;

// The frame and refresh queries run many times a second: their empty slots say so once per
// process, not once per frame.
void queryMissing(const std::string& what)
{
    // The text itself is the key, so slots that share a description share one log line: "the
    // season pass manager" stands for three slots, and only the first one found empty is logged.
    static std::unordered_set<std::string> said;
    if (said.insert(what).second)
        HomeScreenV2::linkMissing(what);
}

int askCount(const std::function<int()>& slot, const char* what)
{
    // Calling an empty std::function throws, so the slot is tested first and a missing one counts
    // as 0, which hides a badge.
    if (slot)
        return slot();
    queryMissing(what);
    return 0;
}

std::string upper(std::string text)
{
    ZPString::toUppercase(text);
    return text;
}
} // namespace home_screen_detail


HomeScreenV2::HomeScreenV2()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+V11_HomeScreen");
    unloadOnStop = false;
    forgetOnReset = true;
    // These are the names gotZephrinObjectUpdateForType branches on. Keep the two lists in step
    // when adding a type.
    objectTypesWhileLoaded = {"KaloUser", "KaloOwnedCollectableCards", "KaloUserSeasonStatus"};
    screenLayer = 7.0f;
    flippingSetKeys.max_load_factor(1.0f);
}

HomeScreenV2::~HomeScreenV2()
{
    // A reset may forget the screen while it is loaded: the clan manager must not keep it.
    if (links().removeClanListener)
        links().removeClanListener(this);
}

HomeScreenV2* HomeScreenV2::screen()
{
    return sharedScreen<HomeScreenV2>(home_screen_detail::kScreenName);
}

HomeLinks& HomeScreenV2::links()
{
    // Filled by the areas' set-up at start-up and kept for the life of the process.
    static HomeLinks slots;
    // Handed out by reference, so the set-up writes into the same slots the screen reads. The
    // static is built on first use, so it exists however early the set-up asks.
    return slots;
}

void HomeScreenV2::linkMissing(const std::string& what)
{
    ZPLogMessage("HomeScreenV2: no link is installed for " + what + "; nothing happens.");
}

void HomeScreenV2::didLoadAll()
{
    ZPScreen::didLoadAll();
    showcaseCarousel = typedNodeNamed<NodeCarousel>("GunShowcase", home_screen_detail::kScreenName, true);
    // Kept as members because the claim updates can run every frame. Either may be null, which
    // updateClaimButton accepts.
    freeCoinsButton = nodeNamed("FreeCoinsButtonClaim", false, nullptr);
    freePackButton = nodeNamed("FreePackButtonClaim", false, nullptr);

    refreshEventButton();
    refreshGoldPassImage();
    refreshClanLabel();
    refreshPlayerBanner();
    refreshNewsBadge();
    refreshTradeBadge();
    refreshMergeBadge();
    refreshContestTargets();
    refreshChallengeBadges();
    refreshRangeTargets();
    refreshClanBadge();
    setupFlippingCards();

    // Read once per load. Without the node the rectangle keeps its previous value.
    if (std::shared_ptr<NodeBase> touchArea = nodeNamed("ShowcaseTouch", true, nullptr))
        showcaseTouchRect = touchArea->getRenderBoundingRect();
    showChart("hot");

    // Paired with the removal in unloadAll and in the destructor. Both can run for one screen, so
    // the remove slot must accept a listener that is already gone.
    if (links().addClanListener)
        links().addClanListener(this);
    else
        home_screen_detail::queryMissing("the clan manager's listener set");
    ZPTutorialManager::sharedManager()->reachedTrigger("CollectionHomeOpened");
}

void HomeScreenV2::unloadAll()
{
    ZPScreen::unloadAll();
    if (links().removeClanListener)
        links().removeClanListener(this);
}

void HomeScreenV2::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);

    home_screen_detail::secondAccumulator += seconds;
    // The excess over a second is dropped, not carried over: with 0.4 s frames the sum goes 0.4,
    // 0.8, 1.2, so the refresh comes every 1.2 s. Exactly 1.0 still waits.
    if (home_screen_detail::secondAccumulator > 1.0f) {
        home_screen_detail::secondAccumulator = 0.0f;
        refreshTradeBadge();
        refreshContestTargets();
    }

    // Only one of the two displays is kept current, depending on where the free claims live. The
    // claim buttons need every frame for their countdown text, while updateStoreBadge returns
    // early until its own ten seconds have passed.
    if (ZPProductConfigManager::sharedManager()->shouldShowFreeStuffInStore()) {
        updateStoreBadge();
    } else {
        updateFreePackButton();
        updateFreeCoinsButton();
    }

    secondsSinceTouch += seconds;
    if (!popupShown) {
        popupTimer += seconds;
        // Both clocks must agree. secondsSinceTouch starts at 1000, so an untouched screen waits
        // only for popupTimer, just past 4.5 s. With a last touch at 4.0 s the popup comes at
        // about 6.0 s, since popupTimer goes on counting meanwhile.
        if (popupTimer > 4.5f && secondsSinceTouch >= home_screen_detail::kPauseBeforePopup) {
            popupTimer = 0.0f;
            // Set before the call and whatever the manager decides, so this screen asks once and
            // not on each later frame.
            popupShown = true;
            KaloPopupManager::sharedManager()->showPopupIfNeeded();
        }
    }
}

void HomeScreenV2::gotZephrinObjectUpdateForType(const std::string& type, nlohmann::json&)
{
    // The modified keys are ignored: an update of a type repeats every refresh listed for it,
    // whichever field changed.
    if (type == "KaloUser") {
        refreshPlayerBanner();
        refreshRangeTargets();
        refreshContestTargets();
        if (ZPProductUserManager::sharedManager()->canTrade() && isScreenActive())
            ZPTutorialManager::sharedManager()->reachedTrigger("TradeNowAvailable");
    } else if (type == "KaloOwnedCollectableCards") {
        refreshMergeBadge();
        refreshChallengeBadges();
    } else if (type == "KaloUserSeasonStatus") {
        refreshChallengeBadges();
    }
}

void HomeScreenV2::clanUpdated()
{
    // The label reads the clan afresh through its slot, so the same call serves joining, changing
    // and leaving.
    refreshClanLabel();
}

void HomeScreenV2::clanConnectionClosed()
{
    refreshClanLabel();
}

void HomeScreenV2::bootedFromClan()
{
    refreshClanLabel();
}

void HomeScreenV2::clanCountsChanged()
{
    refreshClanBadge();
}

// ---- refreshes ----

void HomeScreenV2::refreshPlayerBanner()
{
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    setTextNode("PlayerTitle", user->title, true);
    if (auto banner = typedNodeNamed<NodeWebImage>("Banner", home_screen_detail::kScreenName, true))
        banner->swapToImage("KaloProfileBanner", user->banner);
    if (auto avatar = typedNodeNamed<NodeWebImage>("Avatar", home_screen_detail::kScreenName, true))
        avatar->swapToImage("KaloCollectableAvatars", user->avatar);
    setTextNode("UsernameLabel", user->name, true);
    setTextNode("SkillLabel", user->skill, false);
    setTextNode("StarsLabel", user->stars, false);
    setTextNode("RubiesLabel", ZPMath::numberToCommaSeperated(user->rubies), false);
    setTextNode("CoinsLabel", ZPMath::numberToCommaSeperated(user->goldCoins), false);
    setTextNode("CPLabel", ZPMath::numberTo5Digits(user->points), true);
}

void HomeScreenV2::refreshEventButton()
{
    const HomeLinks& slots = links();
    const bool running = slots.isEventRunning ? slots.isEventRunning() : false;
    // An empty slot counts as no event, so the button is taken out in that case too.
    if (!slots.isEventRunning)
        home_screen_detail::queryMissing("the event manager");
    if (running) {
        if (auto image = typedNodeNamed<NodeWebImage>("EventWebImage", home_screen_detail::kScreenName, true))
            image->swapToImage("KaloEvent", slots.currentEventKey ? slots.currentEventKey() : std::string());
        setTextNode("EventLabel", "EVENT: " + home_screen_detail::upper(slots.currentEventName ? slots.currentEventName() : ""), true);
        return;
    }
    // Gone until the layout loads again, even if an event starts meanwhile.
    if (std::shared_ptr<NodeBase> button = nodeNamed("EventButton", true, nullptr))
        button->setParent(std::weak_ptr<NodeBase>());
}

void HomeScreenV2::refreshGoldPassImage()
{
    auto image = typedNodeNamed<NodeWebImage>("GoldPassWebImage", home_screen_detail::kScreenName, true);
    if (!image)
        return;
    if (!links().currentSeasonMonth) {
        home_screen_detail::queryMissing("the season pass manager");
        return;
    }
    // The image name is built from the month number: 3 gives "Season3".
    image->swapToImage("KaloSeasons", "Season" + std::to_string(links().currentSeasonMonth()));
}

void HomeScreenV2::refreshClanLabel()
{
    // The emblem guards the whole refresh: without it the clan label is left unchanged as well.
    std::shared_ptr<NodeBase> emblem = nodeNamed("Emblem", true, nullptr);
    if (!emblem)
        return;
    // Starts as JSON null, so a player without a clan and an empty slot both end in the "JOIN A
    // CLAN" branch.
    nlohmann::json clan;
    if (links().currentClan)
        clan = links().currentClan();
    else
        home_screen_detail::queryMissing("the clan manager");

    std::vector<std::string> layers;
    if (clan.is_object()) {
        // The type is checked before get, which throws on a mismatch. A clan with no usable name
        // gets a blank label.
        const auto name = clan.find("name");
        setTextNode("ClanLabel", home_screen_detail::upper(name != clan.end() && name->is_string() ? name->get<std::string>() : ""),
                    true);
        // Entries that are not strings are skipped. A clan without an emblem array passes on an
        // empty list, not the rainbow backing.
        const auto layersValue = clan.find("emblem");
        if (layersValue != clan.end() && layersValue->is_array())
            for (const auto& layer : *layersValue)
                if (layer.is_string())
                    layers.push_back(layer.get<std::string>());
    } else {
        setTextNode("ClanLabel", "JOIN A CLAN", true);
        layers.push_back("Backing_Rainbow_0");
    }
    if (links().setEmblemLayers)
        links().setEmblemLayers(emblem, layers);
    else
        home_screen_detail::queryMissing("the clan emblem");
}

// Shows a badge with its count, or hides it at 0. False when either node is missing.
static bool showHomeBadge(HomeScreenV2& home, const std::string& badgeName, int count)
{
    std::shared_ptr<NodeBase> badge = home.nodeNamed(badgeName, true, nullptr);
    if (!badge)
        return false;
    // The count label must be named after the badge, as "NewsBadge" and "NewsBadgeText". If it is
    // missing, the badge stays where it was.
    std::shared_ptr<NodeTextLabel> text = home.setTextNode(badgeName + "Text", count, true);
    if (!text)
        return false;
    // The offset is written on every call, so a count rising from 0 brings a hidden badge back to
    // offset 0.
    badge->getTransformation().offset.x = count == 0 ? home_screen_detail::kHiddenBadgeX : 0.0f;
    return true;
}

void HomeScreenV2::refreshNewsBadge()
{
    showHomeBadge(*this, "NewsBadge", home_screen_detail::askCount(links().countUnreadNews, "the news feed"));
}

void HomeScreenV2::refreshTradeBadge()
{
    showHomeBadge(*this, "TradeBadge", home_screen_detail::askCount(links().countTradesAwaitingPlayer, "the trade screen"));
}

void HomeScreenV2::refreshMergeBadge()
{
    // Without the slot the badge shows the mergeCount already held, 0 on a new screen.
    if (links().countAllMerges)
        mergeCount = links().countAllMerges(1, 1);
    else
        home_screen_detail::queryMissing("the merge count");
    showHomeBadge(*this, "MergeBadge", mergeCount);
}

void HomeScreenV2::refreshChallengeBadges()
{
    // Both badges must exist before anything is counted; if one is missing, the other is not
    // updated either.
    if (!nodeNamed("GoldPassBadge", true, nullptr) || !nodeNamed("ChallengesBadge", true, nullptr))
        return;
    // Finished tasks count in both badges: with 2 tasks, 1 claimable reward and 3 set rewards, the
    // gold pass shows 3 and the challenges 5.
    const int completed = home_screen_detail::askCount(links().completedTaskCount, "the season pass manager");
    showHomeBadge(*this, "GoldPassBadge",
                  completed + home_screen_detail::askCount(links().claimableRewardCount, "the season pass manager"));
    showHomeBadge(*this, "ChallengesBadge",
                  completed + home_screen_detail::askCount(links().countClaimableSetRewards, "the claimable set rewards"));
}

void HomeScreenV2::refreshClanBadge()
{
    // showHomeBadge would return false silently, so the node is looked up here first to report its
    // absence.
    if (!nodeNamed("ClanBadge", true, nullptr)) {
        report("Can't find clan badge");
        return;
    }
    showHomeBadge(*this, "ClanBadge", home_screen_detail::askCount(links().clanBadgeCount, "the clan manager's badge counters"));
}

// Marker k (3, 2, 1 from the left) is rendered while fewer than 4 - k are left.
static void renderHomeMarkers(HomeScreenV2& home, const char* const names[3], int n)
{
    // With n = 2 the tests are 2 < 1, 2 < 2 and 2 < 3, so only the last marker is rendered. 0
    // renders all three, and 3 or more renders none.
    for (int i = 0; i < 3; ++i)
        if (std::shared_ptr<NodeBase> marker = home.nodeNamed(names[i], false, nullptr))
            marker->setRenderEnabled(n < i + 1);
}

void HomeScreenV2::refreshContestTargets()
{
    // The order matters: renderHomeMarkers works by position, so the names must run from marker 3
    // down to marker 1.
    static const char* const names[3] = {"ContestTarget3Center", "ContestTarget2Center", "ContestTarget1Center"};
    // An empty slot answers 0, which renders all three markers.
    renderHomeMarkers(*this, names, home_screen_detail::askCount(links().countOpenContestTargets, "the contest targets"));
}

void HomeScreenV2::refreshRangeTargets()
{
    static const char* const names[3] = {"Target3Center", "Target2Center", "Target1Center"};
    // advanceByTime does not repeat this, unlike the contest targets: the row is redrawn on load
    // and when a "KaloUser" update arrives.
    renderHomeMarkers(*this, names, getRemainingRangeUses());
}
