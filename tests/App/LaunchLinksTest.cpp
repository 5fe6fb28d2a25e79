// The launch's set-up fills every link and hook through which the card, clan, collection,
// contest, crate, customisation, gun, merge and store screens and the user manager reach other
// areas: the game never hits one of their "no link is installed" guards.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "App/KaloLifecycleSetup.h"
#include "Product/KaloPopupManager.h"
#include "Cards/CardCollectionScreen.h"
#include "Cards/CardGroupAndSetDetailsScreen.h"
#include "Cards/CollectableCardScreen.h"
#include "Cards/KaloSeasonPassTasks.h"
#include "Cards/NewCardPackPopup.h"
#include "Clans/ClanEmblemLinks.h"
#include "Cards/CardsToCollectScreen.h"
#include "Collection/CollectionScreen.h"
#include "Collection/GunCardScreen.h"
#include "Collection/KaloOwnedCardRarity.h"
#include "Collection/SortScreen.h"
#include "Contests/ContestsLinks.h"
#include "Crates/CollectableProbabilitiesPopupScreen.h"
#include "Crates/KaloRewardManager.h"
#include "Cards/KaloRewardSeams.h"
#include "Crates/RewardsReceivedScreen.h"
#include "Customisation/CustomisationContestLinks.h"
#include "Customisation/CustomizeGunScreen.h"
#include "FakeServices.h"
#include "Guns/GunFiringScreen.h"
#include "Merging/MergeCardScreen.h"
#include "ObjectStoreFixture.h"
#include "Platform/ZPLifecycleManager.h"
#include "Product/ZPProductUserManager.h"
#include "Season/PassCrateInfo.h"
#include "Store/CollectableStoreScreen.h"
#include "Store/KaloCollectableStoreManager.h"
#include "Store/KaloCrateConfirmHook.h"
#include "Store/KaloSpecialOfferManager.h"
#include "Store/ReticleConfirmPurchaseScreen.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace launch_links_test {

// Puts the object configuration and the fake services in place before the test body runs. Members
// are built in the order written and destroyed in reverse, so the configuration in bundle exists
// before the fakes and outlives them; keep that order when adding a member.
class LaunchLinksTest : public ::testing::Test {
protected:
    // GoogleTest calls this after the fixture's constructor, so the object store is already
    // configured when the fakes go in. The returned value replaces the default one and stays in
    // the fixture until the test ends.
    void SetUp() override { services = zptest::FakeServices::install(); }

    // The text is the source tree's own configuration, not a cut-down sample, so the test needs
    // the source directory at run time and feels edits to that resource.
    zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
    zptest::FakeServices services;
};

}  // namespace launch_links_test

using namespace launch_links_test;

// Works in three steps whose order carries the proof: clear the slots, run the registration once,
// then read the slots back as booleans. A screen that gains a link needs it added to its row of
// the table, and a new links struct or hook also needs a clearing line above the registration; a
// slot that no row names is not checked.
TEST_F(LaunchLinksTest, TheLaunchFillsEveryLinkAndHookOfTheseScreens)
{
    // Emptied first, so every slot below is the launch's doing.
    CardCollectionScreen::links() = CardCollectionLinks();
    // links() hands back a reference to the screen's shared struct, so assigning a fresh one
    // replaces all its slots at once, including those that no row below reads. The struct outlives
    // a test, so without this a slot filled earlier in the same process could pass for the
    // launch's work.
    CollectableCardScreen::links() = CollectableCardLinks();
    NewCardPackPopup::links() = NewCardPackLinks();
    CardsToCollectScreen::links() = CardsToCollectLinks();
    CollectionScreen::links() = CollectionLinks();
    GunCardScreen::links() = GunCardLinks();
    SortScreen::links() = SortScreenLinks();
    RewardsReceivedScreen::links() = RewardsReceivedLinks();
    customisationContestLinks() = CustomisationContestLinks();
    // This struct nests two groups, attachmentEditor and stickerEditor, and the one assignment
    // resets both along with it.
    CustomizeGunScreen::links() = CustomizeGunLinks();
    GunFiringScreen::links() = GunFiringLinks();
    MergeCardScreen::links() = MergeCardLinks();
    CollectableStoreScreen::links() = CollectableStoreLinks();
    // Here the links struct carries its own static accessor, where the lines around it go through
    // a screen or manager class; the clearing works the same way.
    KaloCollectableStoreLinks::links() = KaloCollectableStoreLinks();
    KaloSpecialOfferManager::links() = KaloSpecialOfferLinks();
    ReticleConfirmPurchaseScreen::links() = ReticlePurchaseLinks();
    // These slots are a field of the shared manager object, so only steps is replaced and the rest
    // of the manager keeps its state. The table has to read the same shared manager for its answer
    // to mean anything.
    KaloPopupManager::sharedManager()->steps = KaloPopupSteps();
    // A hook is a single registration and not a struct of slots, so it is cleared by registering
    // null; registeredHook() is what the table tests afterwards.
    PassCrateInfo::registerHook(nullptr);
    KaloCrateConfirmHook::registerHook(nullptr);
    KaloTopTimesHook::registerHook(nullptr);
    KaloSeasonTaskHook::registerHook(nullptr);
    KaloSeasonPassTasksHook::registerHook(nullptr);
    KaloStickerSheetHook::registerHook(nullptr);
    KaloSpecialOfferHook::registerHook(nullptr);
    clanEmblemLinks() = ClanEmblemLinks();
    contestsLinks() = ContestsLinks();
    CollectableProbabilitiesPopupScreen::links() = ProbabilitiesPopupLinks();
    KaloClanConnectHook::registerHook(nullptr);

    // The one call under test. Nothing else that could fill a slot is called between the clearing
    // and the reading, and the test starts no lifecycle stage itself, so a link that waited for a
    // later stage would show up as missing here.
    KaloLifecycleSetup::registerWith(*ZPLifecycleManager::sharedManager());

    // References and not copies, taken only to shorten the rows below: they name the same shared
    // structs that were cleared and then filled.
    const CardCollectionLinks& cards = CardCollectionScreen::links();
    const CollectableCardLinks& card = CollectableCardScreen::links();
    const NewCardPackLinks& pack = NewCardPackPopup::links();
    const GunCardLinks& gunCard = GunCardScreen::links();
    const CustomizeGunLinks& customize = CustomizeGunScreen::links();
    const GunFiringLinks& firing = GunFiringScreen::links();
    const ReticlePurchaseLinks& reticle = ReticleConfirmPurchaseScreen::links();
    const KaloPopupSteps& steps = KaloPopupManager::sharedManager()->steps;
    // Each bool is worked out while this list is being built, so the list is a snapshot and must
    // stay below the registration. A row joins its slots with &&: if cards.showPopup were empty
    // and the other four card slots filled, the first row would be false, and the failure would
    // name the group but not the slot. A row with one slot wraps it in bool() because there is no
    // && to convert it.
    const std::vector<std::pair<const char*, bool>> slots = {
        {"the card collection's filter popup and locked cards", cards.resetFilter && cards.getFilterSettings &&
                                                                    cards.showPopup && cards.setCardsFound &&
                                                                    cards.lockedCardsFromRows},
        {"the card's trade, season pass, charm details and cards to collect",
         card.startTradeForCard && card.currentSeasonMonth && card.showSeasonPassForMonth &&
             card.showCharmDetailsForCard && card.cardsToCollectScreen},
        {"the new pack popup's store",
         pack.firstActiveStoreItems && pack.previewCardsForStoreItem && pack.storeScreenAtSet},
        {"the cards to collect's gold pass offer", bool(CardsToCollectScreen::links().unlockAllGunsScreen)},
        {"the collection's cards to collect, gold pass offer and knowledge base",
         CollectionScreen::links().showCardsToCollect && CollectionScreen::links().showUnlockAllGuns &&
             CollectionScreen::links().showKnowledgeBase},
        {"the gun card's customising, stickers, offers, range and tasks",
         gunCard.showCardsToCollect && gunCard.startCustomizeWithItem && gunCard.hideCustomize &&
             gunCard.addUserSticker && gunCard.triggerOffer && gunCard.setRangeActiveCard &&
             gunCard.setRangeEventMode && gunCard.downloadAllRanges && gunCard.replaceWithRangeLobby &&
             gunCard.replaceWithRangeNoRewards && gunCard.progressActionTask},
        {"the sort screen's gun wall", bool(SortScreen::links().gunWallScreen)},
        {"the reward reveal", bool(KaloRewardManager::links().showRewardsReceived)},
        {"the reveal's card-set progress",
         RewardsReceivedScreen::links().showProgressScreen && RewardsReceivedScreen::links().isProgressScreenActive},
        {"the contests' pattern and attachment limits", customisationContestLinks().patternLimitRowsForContest &&
                                                            customisationContestLinks().attachmentLimitRowsForContest},
        {"the attachment editor",
         customize.attachmentEditor.showForItem && customize.attachmentEditor.getValidatedItem &&
             customize.attachmentEditor.getCurrentItem && customize.attachmentEditor.finishActiveMove &&
             customize.attachmentEditor.showZPItem && customize.attachmentEditor.hide &&
             customize.attachmentEditor.unloadAll},
        {"the sticker editor", customize.stickerEditor.showForSkin && customize.stickerEditor.buildSkinWithStickers &&
                                   customize.stickerEditor.replaceSkinValue && customize.stickerEditor.hide &&
                                   customize.stickerEditor.unloadAll},
        {"the firing screen's gun options, test cases, offers and customising",
         firing.showGunOptions && firing.runTestCase && firing.triggerOffer && firing.startCustomize &&
             firing.hideCustomize},
        {"the merge group screen", bool(MergeCardScreen::links().downloadAndShowMergeGroup)},
        {"the store's odds popup and special offer",
         CollectableStoreScreen::links().showProbabilitiesPopup && CollectableStoreScreen::links().showSpecialOffer},
        {"the store's rubies", bool(KaloCollectableStoreLinks::links().openRubies)},
        {"the special offer popup", bool(KaloSpecialOfferManager::links().showScreenForOffer)},
        {"the reticle purchase's range lobby and reticle choice", reticle.setActiveReticle && reticle.hideRangeLobby &&
                                                                      reticle.isReticleSelectActive &&
                                                                      reticle.hideReticleSelect},
        {"the chooser's steps", steps.openClanPage && steps.showNewlyRejectedTrade && steps.triggerSpecialOffer &&
                                    steps.showSocialBonus && steps.showNewCardSet && steps.isSpinAvailable &&
                                    steps.showSpinnerIfDue && steps.currentSeasonMonth && steps.startGoldPassOffer &&
                                    steps.isStarterOfferAvailable && steps.showStarterPack && steps.showUnlockAllGuns},
        {"the pass rewards' crate info", bool(PassCrateInfo::registeredHook())},
        {"the store's crate confirmation", bool(KaloCrateConfirmHook::registeredHook())},
        {"the set details' fastest claims board", bool(KaloTopTimesHook::registeredHook())},
        {"the season tasks of rewards and merges", bool(KaloSeasonTaskHook::registeredHook())},
        {"the season pass tasks of the challenges", bool(KaloSeasonPassTasksHook::registeredHook())},
        {"the reveal's sticker sheet", bool(KaloStickerSheetHook::registeredHook())},
        {"the reveal's special offers", bool(KaloSpecialOfferHook::registeredHook())},
        {"the owned card rarity", bool(KaloOwnedCardRarity::registeredHook())},
        {"the clan screens' emblems and clan store",
         clanEmblemLinks().setEmblemLayers && clanEmblemLinks().showClanStore},
        {"the contest entry's customisation", contestsLinks().startCustomize && contestsLinks().hideCustomize},
        {"the odds popup's guaranteed colour", bool(CollectableProbabilitiesPopupScreen::links().guaranteedColor)},
        {"the user update's clan chat", bool(KaloClanConnectHook::registeredHook())},
    };
    // EXPECT and not ASSERT, so one run reports every group with an empty slot instead of stopping
    // at the first.
    for (const auto& [what, filled] : slots)
        EXPECT_TRUE(filled) << what;
}
