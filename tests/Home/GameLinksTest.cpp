// The game's own start-up registration fills every link slot through which one area reaches
// another's screens, so none of them is left to log "no link is installed" in a running game.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "App/KaloLifecycleSetup.h"
#include "ClanEmblems/EmblemUpgradeBuyScreen.h"
#include "Clans/ClanMembersOptionsPopup.h"
#include "Clans/ClanMenuBar.h"
#include "Clans/ClanRequestsScreen.h"
#include "Clans/CreateClanScreen.h"
#include "Clans/KaloClanManager.h"
#include "Clans/MyClanScreen.h"
#include "Contests/ContestsLinks.h"
#include "Contests/NodeContestEntryCarousel.h"
#include "FakeServices.h"
#include "Home/AppSettingsScreen.h"
#include "Home/HomeScreenV2.h"
#include "Home/KaloTestCaseManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/ZPLifecycleManager.h"
#include "Product/KaloHub.h"
#include "Profile/SocialBonusScreen.h"
#include "Range/TargetRangeOptionsPopupScreen.h"
#include "Range/TargetRangePrepScreen.h"
#include "Season/EventBuyItemScreen.h"
#include "Season/EventScreen.h"
#include "Season/PassCrateInfo.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "Trading/TradingSeams.h"

namespace game_links_test {

// One row of the check: a link's printable name and whether it held a function when the row was
// built. The rows are made by slots(), through the ZP_LINK macro or by direct braces, and read by
// the test's loop. As a plain aggregate it is filled by position, so the order of the two members
// matters to each brace initialiser below.
struct Slot {
    // Used only for the failure message. For a macro row it is the accessor's source text, a space
    // and the member, so ZP_LINK(contestsLinks(), showTopSkill) gives "contestsLinks()
    // showTopSkill".
    std::string name;
    // A snapshot, not a live view: a link installed or cleared after the row was built does not
    // change it. It says that something callable is stored, not that calling it would open the
    // right screen.
    bool filled;
};

// Gives the macro a function to call with its joined string literal and a bool. The literal
// becomes a std::string at the call, so the row owns its text and depends on nothing in the link
// structs.
Slot slot(std::string name, bool filled)
{
    // The parameter is already this function's own copy, so moving it into the row saves a second
    // copy of the text.
    return Slot{std::move(name), filled};
}

// The slot's text as written and whether it holds a function.
#define ZP_LINK(links, member) slot(#links " " #member, static_cast<bool>(links.member))

// Reads each listed link at the moment of the call, so it has to run after the registration;
// called earlier, it would record the state before the start-up code had filled anything. It only
// tests the stored functions and invokes none of them, which is why no screen has to be shown.
// Each call builds a fresh list.
std::vector<Slot> slots()
{
    // The list is kept by hand, grouped by the accessor that owns the links. Removing or renaming
    // a listed member stops this from compiling, but a newly added link is checked only once it
    // gets a row here. The same member name may occur under several owners, as pushUser does, and
    // each is a separate link with its own row. The last three rows skip the macro because there
    // the accessor's result is itself tested, with no member to name.
    return {
        // HomeScreenV2::links()
        ZP_LINK(HomeScreenV2::links(), showCollection),
        ZP_LINK(HomeScreenV2::links(), showCardCollection),
        ZP_LINK(HomeScreenV2::links(), countClaimableSetRewards),
        ZP_LINK(HomeScreenV2::links(), countAllMerges),
        ZP_LINK(HomeScreenV2::links(), showMergeCards),
        ZP_LINK(HomeScreenV2::links(), showSetDetails),
        ZP_LINK(HomeScreenV2::links(), showChallenges),
        ZP_LINK(HomeScreenV2::links(), showStore),
        ZP_LINK(HomeScreenV2::links(), openStoreAtSet),
        ZP_LINK(HomeScreenV2::links(), isFreeRewardReady),
        ZP_LINK(HomeScreenV2::links(), activeStoreItems),
        ZP_LINK(HomeScreenV2::links(), previewCardsForStoreItem),
        ZP_LINK(HomeScreenV2::links(), storeSections),
        ZP_LINK(HomeScreenV2::links(), activeVariantsForSets),
        ZP_LINK(HomeScreenV2::links(), triggerOffer),
        ZP_LINK(HomeScreenV2::links(), countTradesAwaitingPlayer),
        ZP_LINK(HomeScreenV2::links(), showTrades),
        ZP_LINK(HomeScreenV2::links(), currentClan),
        ZP_LINK(HomeScreenV2::links(), clanBadgeCount),
        ZP_LINK(HomeScreenV2::links(), addClanListener),
        ZP_LINK(HomeScreenV2::links(), removeClanListener),
        ZP_LINK(HomeScreenV2::links(), openClanArea),
        ZP_LINK(HomeScreenV2::links(), setEmblemLayers),
        ZP_LINK(HomeScreenV2::links(), showTopCharts),
        ZP_LINK(HomeScreenV2::links(), countOpenContestTargets),
        ZP_LINK(HomeScreenV2::links(), showContests),
        ZP_LINK(HomeScreenV2::links(), contestWinners),
        ZP_LINK(HomeScreenV2::links(), carouselItemsForWinners),
        ZP_LINK(HomeScreenV2::links(), carouselItemsForEntries),
        ZP_LINK(HomeScreenV2::links(), toggleFavoriteEntry),
        ZP_LINK(HomeScreenV2::links(), toggleEntryVote),
        ZP_LINK(HomeScreenV2::links(), currentSeasonMonth),
        ZP_LINK(HomeScreenV2::links(), completedTaskCount),
        ZP_LINK(HomeScreenV2::links(), claimableRewardCount),
        ZP_LINK(HomeScreenV2::links(), claimSeasonTasks),
        ZP_LINK(HomeScreenV2::links(), showPassBar),
        ZP_LINK(HomeScreenV2::links(), showGoldPassPopup),
        ZP_LINK(HomeScreenV2::links(), isEventRunning),
        ZP_LINK(HomeScreenV2::links(), currentEventKey),
        ZP_LINK(HomeScreenV2::links(), currentEventName),
        ZP_LINK(HomeScreenV2::links(), showCurrentEvent),
        ZP_LINK(HomeScreenV2::links(), openRangeLobby),
        ZP_LINK(HomeScreenV2::links(), showRangeNoRewards),
        ZP_LINK(HomeScreenV2::links(), pushUserProfile),
        ZP_LINK(HomeScreenV2::links(), showAvatarSelect),
        ZP_LINK(HomeScreenV2::links(), countUnreadNews),
        ZP_LINK(HomeScreenV2::links(), markAllNewsRead),
        ZP_LINK(HomeScreenV2::links(), showNews),
        ZP_LINK(HomeScreenV2::links(), showFriends),
        ZP_LINK(HomeScreenV2::links(), showKnowledgeBase),
        ZP_LINK(HomeScreenV2::links(), showSettings),
        // AppSettingsScreen::links()
        ZP_LINK(AppSettingsScreen::links(), showManageAccount),
        ZP_LINK(AppSettingsScreen::links(), deleteAccount),
        ZP_LINK(AppSettingsScreen::links(), canEnterReferralCode),
        ZP_LINK(AppSettingsScreen::links(), setReferrer),
        ZP_LINK(AppSettingsScreen::links(), openDiscordLink),
        ZP_LINK(AppSettingsScreen::links(), openDiscordAuthorization),
        ZP_LINK(AppSettingsScreen::links(), setSeasonPassDayOffset),
        ZP_LINK(AppSettingsScreen::links(), useRangeDebugQueue),
        ZP_LINK(AppSettingsScreen::links(), forceShowOffer),
        // KaloTestCaseManager::links()
        ZP_LINK(KaloTestCaseManager::links(), showMenuLayout),
        ZP_LINK(KaloTestCaseManager::links(), showPopupAd),
        ZP_LINK(KaloTestCaseManager::links(), showStickerSheetPicker),
        ZP_LINK(KaloTestCaseManager::links(), hideStickerSheet),
        ZP_LINK(KaloTestCaseManager::links(), showSeasonPassForMonth),
        ZP_LINK(KaloTestCaseManager::links(), downloadAndShowMergeGroup),
        ZP_LINK(KaloTestCaseManager::links(), showDebugEvent),
        ZP_LINK(KaloTestCaseManager::links(), startPracticeForRange),
        ZP_LINK(KaloTestCaseManager::links(), showRewardsReceived),
        // ClanMenuBar::links()
        ZP_LINK(ClanMenuBar::links(), myClanScreen),
        ZP_LINK(ClanMenuBar::links(), rewardsScreen),
        ZP_LINK(ClanMenuBar::links(), hasUnclaimedReward),
        ZP_LINK(ClanMenuBar::links(), searchScreen),
        // MyClanScreen::links()
        ZP_LINK(MyClanScreen::links(), showForModify),
        ZP_LINK(MyClanScreen::links(), requestsScreen),
        ZP_LINK(MyClanScreen::links(), pushUser),
        // CreateClanScreen::links()
        ZP_LINK(CreateClanScreen::links(), editEmblem),
        ZP_LINK(CreateClanScreen::links(), editEmblemForNewClan),
        ZP_LINK(CreateClanScreen::links(), selectSpecialty),
        // ClanMembersOptionsPopup::links()
        ZP_LINK(ClanMembersOptionsPopup::links(), startTradeWithUser),
        ZP_LINK(ClanMembersOptionsPopup::links(), pushUser),
        // ClanRequestsScreen::links()
        ZP_LINK(ClanRequestsScreen::links(), pushUser),
        // KaloClanManager::screenLinks()
        ZP_LINK(KaloClanManager::screenLinks(), showNotificationOverlay),
        ZP_LINK(KaloClanManager::screenLinks(), isChatScreenActive),
        // EmblemUpgradeBuyScreen::links()
        ZP_LINK(EmblemUpgradeBuyScreen::links(), collectableStoreScreen),
        ZP_LINK(EmblemUpgradeBuyScreen::links(), scrollToLastSection),
        // contestsLinks()
        ZP_LINK(contestsLinks(), showContestStart),
        ZP_LINK(contestsLinks(), setVotingBallot),
        ZP_LINK(contestsLinks(), votingScreen),
        ZP_LINK(contestsLinks(), showJudgingSlot),
        ZP_LINK(contestsLinks(), pushUser),
        ZP_LINK(contestsLinks(), showTopPlayers),
        ZP_LINK(contestsLinks(), openContestChannel),
        ZP_LINK(contestsLinks(), showTopSkill),
        ZP_LINK(contestsLinks(), showTopPoints),
        // KaloHub::links()
        ZP_LINK(KaloHub::links(), screen),
        ZP_LINK(KaloHub::links(), openSeasonPass),
        // TargetRangePrepScreen::links()
        ZP_LINK(TargetRangePrepScreen::links(), setResultsEventMode),
        ZP_LINK(TargetRangePrepScreen::links(), replaceWithMatchSearch),
        // TargetRangeOptionsPopupScreen::links()
        ZP_LINK(TargetRangeOptionsPopupScreen::links(), loadAimSettings),
        // EventBuyItemScreen::links()
        ZP_LINK(EventBuyItemScreen::links(), showOddsForDefinition),
        ZP_LINK(EventBuyItemScreen::links(), showCardLegend),
        // EventScreen::links()
        ZP_LINK(EventScreen::links(), setRangeEventMode),
        ZP_LINK(EventScreen::links(), openRangeLobbyAfterDownload),
        ZP_LINK(EventScreen::links(), startTrivia),
        ZP_LINK(EventScreen::links(), showBuyItem),
        // TradingSeams::links()
        ZP_LINK(TradingSeams::links(), pushUser),
        ZP_LINK(TradingSeams::links(), showKnowledgeBase),
        ZP_LINK(TradingSeams::links(), genericDiscordButtonTapped),
        Slot{"NodeContestEntryCarousel::rendererFactory()",
             static_cast<bool>(NodeContestEntryCarousel::rendererFactory())},
        Slot{"SocialBonusScreen::discordLink()", static_cast<bool>(SocialBonusScreen::discordLink())},
        Slot{"PassCrateInfo::registeredHook()", static_cast<bool>(PassCrateInfo::registeredHook())},
    };
}

#undef ZP_LINK

}  // namespace game_links_test

using namespace game_links_test;

// Runs the game's own registration once and then looks at the links it left behind. Nothing in
// this test assigns a link itself, as that would hide a gap in the registration. A failure
// therefore points to a listed link that the registration did not fill.
TEST(GameLinksTest, TheGamesRegistrationFillsEveryLinkBetweenTheAreas)
{
    // Held in a local until the end of the test, so the object outlives both the registration and
    // the checks. It is declared before the fixture below and is therefore destroyed after it.
    zptest::FakeServices services = zptest::FakeServices::install();
    // The fixture is given the text of the config file from the source tree's Resources folder,
    // not a shortened sample. The path is built from sourceDir(), so it does not depend on the
    // directory the test is started from. Like the services, it stays in scope while the
    // registration runs, though the variable is not used again.
    zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
    // Must come before slots() is called, since the rows record their state when built. The shared
    // manager is dereferenced here, so it has to exist by this point.
    KaloLifecycleSetup::registerWith(*ZPLifecycleManager::sharedManager());
    // The vector returned by slots() lives until the loop ends, so the reference into it stays
    // valid. Inside the loop the variable hides the function of the same name. EXPECT_TRUE lets
    // the loop go on after a failure, so one run names each empty link: with showStore unset, the
    // message has "HomeScreenV2::links() showStore is left empty", and the rows after it are still
    // checked.
    for (const Slot& slot : slots())
        EXPECT_TRUE(slot.filled) << slot.name << " is left empty";
}
