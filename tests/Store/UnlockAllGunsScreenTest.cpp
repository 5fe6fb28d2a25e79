// The gold pass offer in front of a gun: who never sees it, the see-cards button asked for
// at each showing, the buy that leaves before the store answers, and the cards of the gun.
#include "StorePopupsKit.h"

#include "Product/KaloPopupManager.h"
#include "Cards/CardsToCollectScreen.h"
#include "Collection/CollectionScreen.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Store/StorePopupsSetup.h"
#include "Store/UnlockAllGunsScreen.h"
#include "Widgets/NodeWebImage.h"

namespace unlock_all_guns_screen_test {

using store_popups_kit::json;

// Drives the offer through its showing call and its button activities, then reads the popup, the
// spinner count, the recorded messages and the store journal. One popup object serves every
// showing, so a field such as gunKey outlives a close; a test has to ask shown() before it reads
// meaning into such a field.
class UnlockAllGunsScreenTest : public store_popups_kit::StorePopupsScene {
protected:
    // Returns the popup object even when the call decided not to show it, so callers tell the two
    // outcomes apart with shown(). The settle and the two frames let the layout finish loading,
    // which the checks on the button and its flag rely on.
    UnlockAllGunsScreen* offer(const std::string& gun, bool seeCards)
    {
        UnlockAllGunsScreen::showScreenIfNeeded(gun, seeCards);
        settle();
        frames(2);
        return UnlockAllGunsScreen::screen();
    }
    // Leaves through the popup's own back button and waits until it is gone, so that a following
    // offer() starts from a hidden popup.
    void close()
    {
        activity(UnlockAllGunsScreen::screen(), "backButtonTapped");
        settle();
    }
};

TEST_F(UnlockAllGunsScreenTest, OnlyAPlayerWhoCouldBuyThePassSeesIt)
{
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // The perks' end is kept in milliseconds while server time comes in seconds, hence the factor
    // 1000. The timed cases lie 60000 ms, one minute, on either side of now.
    const double nowMs = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
    struct Case {
        const char* name;
        bool subscribed;
        double perksUntil;
        bool shows;
    };
    const std::vector<Case> cases = {
        {"a player who could buy it", false, 0.0, true},
        {"a subscriber", true, 0.0, false},
        {"gold pass perks that run", false, nowMs + 60000.0, false},
        {"perks that ended", false, nowMs - 60000.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user->isSubscribed = c.subscribed;
        user->seasonPassPerksUntil = c.perksUntil;
        UnlockAllGunsScreen* popup = offer(c.name, true);
        EXPECT_EQ(shown("UnlockAllGunsScreen"), c.shows);
        // The case name doubles as the gun key, so each case has its own. In "a subscriber" the
        // popup still holds "a player who could buy it" from the case before, which shows that a
        // refused offer left the key alone.
        EXPECT_EQ(popup->gunKey == c.name, c.shows) << "the gun is kept only when shown";
        if (c.shows)
            close();
    }
}

TEST_F(UnlockAllGunsScreenTest, TheSeeCardsButtonIsAskedForAtEachShowing)
{
    UnlockAllGunsScreen* popup = offer("AK-47", false);
    ASSERT_TRUE(shown("UnlockAllGunsScreen"));
    // The button is absent from the tree, not just switched off, so the second showing can only
    // have it through a new load.
    EXPECT_EQ(popup->nodeNamed("SeeCardsButton", false, nullptr), nullptr);
    EXPECT_FALSE(popup->showSeeCardsButton);
    const auto gun = popup->typedNodeNamed<NodeWebImage>("DisplayGun", "test");
    ASSERT_TRUE(gun);
    EXPECT_EQ(gun->getItemType(), "KaloGun");
    EXPECT_EQ(gun->getItemKey(), "AK-47");
    EXPECT_EQ(textNamed(popup, "Price"), ZPPlatform::getCostStringForProduct("goldpass"));
    EXPECT_NE(textNamed(popup, "Price"), "---");
    close();

    offer("AK-47", true);
    EXPECT_NE(popup->nodeNamed("SeeCardsButton", false, nullptr), nullptr) << "the layout is loaded anew";
    EXPECT_FALSE(popup->showSeeCardsButton) << "cleared at the end of the load";
    close();
    EXPECT_FALSE(shown("UnlockAllGunsScreen"));
}

class UnlockAllGunsUnknownProductTest : public UnlockAllGunsScreenTest {
protected:
    json storeFile() override
    {
        // Starting from the parent's file keeps its other settings; the braces make a JSON array
        // with one element.
        json file = UnlockAllGunsScreenTest::storeFile();
        file["invalid"] = {"goldpass"};
        return file;
    }
};

TEST_F(UnlockAllGunsUnknownProductTest, AStoreThatDoesNotListThePassShowsNothing)
{
    UnlockAllGunsScreen* popup = offer("AK-47", true);
    EXPECT_FALSE(shown("UnlockAllGunsScreen"));
    // The two fields differ because a refused call stores the flag but not the gun, and no layout
    // load ran to clear the flag.
    EXPECT_EQ(popup->gunKey, "");
    EXPECT_TRUE(popup->showSeeCardsButton) << "the flag is kept whether shown or not";
}

class UnlockAllGunsDeclinedTest : public UnlockAllGunsScreenTest {
protected:
    json storeFile() override
    {
        json file = UnlockAllGunsScreenTest::storeFile();
        // The pass stays listed, so the offer still shows and the purchase fails only after the
        // buy button.
        file["results"]["goldpass"] = "cancelled";
        return file;
    }
};

TEST_F(UnlockAllGunsDeclinedTest, BuyingLeavesBeforeTheStoreAnswersAndAFailureSaysSoLater)
{
    UnlockAllGunsScreen* popup = offer("AK-47", false);
    EXPECT_TRUE(activity(popup, "buyButtonTapped"));
    EXPECT_GE(spinnerCount(), 1);
    // Settling takes the popup away but does not yet bring the store's answer, so the check for no
    // messages has to come before untilSpinnerGone().
    settle();
    EXPECT_FALSE(shown("UnlockAllGunsScreen"));
    EXPECT_TRUE(messages().empty()) << "the store has not answered yet";
    untilSpinnerGone();
    pump(10);
    EXPECT_EQ(spinnerCount(), 0);
    ASSERT_EQ(messages().size(), 1u);
    // A reverse search from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(messages()[0].rfind("ERROR: ", 0), 0u) << messages()[0];
    const std::vector<json> payments = journal("store.payment");
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_NE(payments[0]["product"].get<std::string>().find("goldpass"), std::string::npos);
}

TEST_F(UnlockAllGunsScreenTest, APurchaseThatWentThroughShowsNothing)
{
    activity(offer("AK-47", false), "buyButtonTapped");
    settle();
    untilSpinnerGone();
    pump(10);
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_TRUE(messages().empty());
    // The one payment entry shows that the silence follows a real purchase, not a tap that did
    // nothing.
    EXPECT_EQ(journal("store.payment").size(), 1u);
    EXPECT_FALSE(shown("UnlockAllGunsScreen"));
}

TEST_F(UnlockAllGunsScreenTest, SeeCardsSwapsTheOfferForTheGunsCards)
{
    StorePopupsSetup::install();
    // The item type and key tie this card to the gun offered below, so the cards screen has a card
    // for it.
    put("KaloCollectableCards", {{"key", "OfferAK1"}, {"name", "AK card"}, {"itemType", "KaloGun"}, {"itemKey", "AK-47"},
                                 {"setKey", "S"}, {"groupKey", "G"}, {"variantKey", "V"}, {"rarity", "1"}});
    UnlockAllGunsScreen* popup = offer("AK-47", true);
    EXPECT_TRUE(activity(popup, "seeCardsButtonTapped"));
    settle();
    EXPECT_TRUE(shown("CardsToCollectScreen"));
    EXPECT_FALSE(shown("UnlockAllGunsScreen"));
    EXPECT_EQ(CardsToCollectScreen::screen()->gunKey, "AK-47");
}

TEST_F(UnlockAllGunsScreenTest, TheCollectionAndTheStartUpChooserOpenIt)
{
    StorePopupsSetup::install();
    ASSERT_TRUE(CollectionScreen::links().showUnlockAllGuns);
    CollectionScreen::links().showUnlockAllGuns("M1911");
    settle();
    UnlockAllGunsScreen* popup = UnlockAllGunsScreen::screen();
    ASSERT_TRUE(shown("UnlockAllGunsScreen"));
    EXPECT_EQ(popup->gunKey, "M1911");
    EXPECT_NE(popup->nodeNamed("SeeCardsButton", false, nullptr), nullptr) << "the collection asks for the cards";
    close();

    const KaloPopupSteps& steps = KaloPopupManager::sharedManager()->steps;
    ASSERT_TRUE(steps.showUnlockAllGuns);
    // The popup was closed above, so only this step can make shown() true again. It ends without
    // the see-cards button, unlike the collection's link.
    steps.showUnlockAllGuns(KaloPopupManager::kUnlockAllGunsGunKey, KaloPopupManager::kUnlockAllGunsSource);
    settle();
    ASSERT_TRUE(shown("UnlockAllGunsScreen"));
    EXPECT_EQ(popup->gunKey, "Python");
    EXPECT_EQ(popup->nodeNamed("SeeCardsButton", false, nullptr), nullptr);
}

}  // namespace unlock_all_guns_screen_test
