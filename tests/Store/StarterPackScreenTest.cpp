// The starter pack popup against the loopback game server: who is offered it, what it shows,
// the buy that leaves at once and ends the spinner once on each ending, and its odds popup.
#include "StorePopupsKit.h"

#include "Product/KaloPopupManager.h"
#include "Crates/CollectableProbabilitiesPopupScreen.h"
#include "GameConfiguration.h"
#include "Store/StarterPackScreen.h"
#include "Store/StorePopupsSetup.h"

namespace starter_pack_screen_test {

using store_popups_kit::json;

// The popup is driven by its activity names, as a tap would drive it, against a loopback server
// and a scripted store. A buy first sends the server a command naming the special, and the store's
// payment follows only once that command is accepted. The spinner covers the whole span and must
// end once on success, on a failed payment and on a refusal. The derived fixtures override the
// store file or the server's content, so that the same buy fails at a chosen stage.
class StarterPackScreenTest : public store_popups_kit::StorePopupsScene {
protected:
    // Goes through the availability check rather than showing the screen directly, so it returns
    // the screen even when the offer was refused. A test that needs the popup visible has to
    // assert shown() itself.
    StarterPackScreen* open()
    {
        StarterPackScreen::showScreenIfAvailable();
        settle();
        frames(2);
        return StarterPackScreen::screen();
    }
};

TEST_F(StarterPackScreenTest, TheOfferTakesEveryConditionInTurn)
{
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // The rows below use 7 as the passing session count, so the served player has to start there
    // for them to describe a real one.
    ASSERT_EQ(user->sessionCount, 7) << "the served new player";
    const json shipped = shippedStore();
    json withoutStarter = shipped;
    // Specials is emptied, not removed: a configuration without that member leaves the specials of
    // the earlier load in place, and the Starter would still be found.
    withoutStarter["Specials"] = json::object();
    struct Case {
        const char* name;
        std::string economy;
        double userValue;
        int sessions;
        bool bought;
        bool hasSpecial;
        bool available;
    };
    // The rows after the first differ from it in one value, so a failure points at one condition.
    // The switch needs the member to be present and not false: 0 and "no" both keep the offer. The
    // user value passes up to and including 0.5, and seven sessions pass where six do not.
    const std::vector<Case> cases = {
        {"all conditions hold", R"("StarterOffer": true)", 0.0, 7, false, true, true},
        {"StarterOffer 0 is not false", R"("StarterOffer": 0)", 0.0, 7, false, true, true},
        {"any text keeps it", R"("StarterOffer": "no")", 0.0, 7, false, true, true},
        {"only false switches it off", R"("StarterOffer": false)", 0.0, 7, false, true, false},
        {"without StarterOffer", R"("ShowMarket": true)", 0.0, 7, false, true, false},
        {"userValue 0.5 qualifies", R"("StarterOffer": true)", 0.5, 7, false, true, true},
        {"userValue 0.51 does not", R"("StarterOffer": true)", 0.51, 7, false, true, false},
        {"six sessions do not", R"("StarterOffer": true)", 0.0, 6, false, true, false},
        {"bought once, never again", R"("StarterOffer": true)", 0.0, 7, true, true, false},
        {"no Starter special in the store", R"("StarterOffer": true)", 0.0, 7, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(zptest::loadGameConfiguration(configurationWith(c.economy, "")));
        user->userValue = c.userValue;
        user->sessionCount = c.sessions;
        // Both branches are needed because the record outlives a row of the table. Without the
        // delete, the last row would be refused for the purchase made in the row before it and
        // would prove nothing about the missing special.
        if (c.bought)
            put("KaloUserRewardComplete", {{"key", "Specials--Starter"}, {"reward", "Specials--Starter"}});
        else
            store()->deleteRow("KaloUserRewardComplete", "Specials--Starter");
        putStore(c.hasSpecial ? shipped : withoutStarter);
        // The check and the call that shows the popup are tested against the same expectation, so
        // the two cannot drift apart unnoticed.
        EXPECT_EQ(StarterPackScreen::isStarterOfferAvailable(), c.available);
        StarterPackScreen::showScreenIfAvailable();
        settle();
        EXPECT_EQ(shown("StarterPackScreen"), c.available);
        // A popup left over from an available row would still count as shown in the next row that
        // expects none.
        StarterPackScreen::screen()->hide();
        settle();
    }
}

TEST_F(StarterPackScreenTest, ThePopupShowsThePacksPriceAndRubies)
{
    StarterPackScreen* popup = open();
    ASSERT_TRUE(shown("StarterPackScreen"));
    EXPECT_EQ(textNamed(popup, "BuyButton"), ZPPlatform::getCostStringForProduct("everything1"));
    // The comparison above would also hold if both sides were "---", so that text is ruled out
    // separately.
    EXPECT_NE(textNamed(popup, "BuyButton"), "---");
    EXPECT_EQ(textNamed(popup, "Box1ValueText"), "500") << "the Starter special's rubies";
    EXPECT_FALSE(popup->passesTouchesThrough);
    EXPECT_FLOAT_EQ(popup->screenLayer, 55.0f);

    // The back tap returns true, while the buy and info taps in the tests below return false.
    EXPECT_TRUE(activity(popup, "backButtonTapped"));
    settle();
    EXPECT_FALSE(shown("StarterPackScreen"));
    EXPECT_FALSE(popup->isScreenLoaded()) << "filled afresh at each showing";
}

// The window and its two boxes are drawn at their layout sizes (the camera 1500 units high), not
// ten times over as an untextured square's pixel density would make them, hiding all else.
TEST_F(StarterPackScreenTest, TheWindowAndItsBoxesAreDrawnAtTheirLayoutSizes)
{
    StarterPackScreen* popup = open();
    ASSERT_TRUE(shown("StarterPackScreen"));
    struct Expected {
        const char* node;
        float width;
        float height;
    };
    for (const Expected& e : {Expected{"Window", 1200, 1100}, Expected{"Box1", 420, 300}, Expected{"Box2", 420, 300}}) {
        SCOPED_TRACE(e.node);
        const std::shared_ptr<NodeBase> node = popup->nodeNamed(e.node, false, nullptr);
        // Stops here when the layout has no node of that name, since the pointer is dereferenced
        // next.
        ASSERT_TRUE(node);
        const zcore::Rect r = node->getRenderBoundingRect();
        EXPECT_NEAR(r.size.width, e.width, 1.0f);
        EXPECT_NEAR(r.size.height, e.height, 1.0f);
    }
}

TEST_F(StarterPackScreenTest, BuyingNamesTheSpecialLeavesAtOnceAndEndsTheSpinnerOnce)
{
    StarterPackScreen* popup = open();
    ASSERT_EQ(spinnerCount(), 0);
    EXPECT_FALSE(activity(popup, "buyButtonTapped"));
    // The spinner is up as soon as the tap returns, before any frame has run.
    EXPECT_EQ(spinnerCount(), 1);
    settle();
    EXPECT_FALSE(shown("StarterPackScreen")) << "hidden before the reply";
    // At this point the popup is gone but no payment has been made: closing waits for neither the
    // server nor the store.
    EXPECT_TRUE(journal("store.payment").empty());
    // Lets the command's reply and the payment that follows it finish; the counts below are final
    // only after this.
    ASSERT_TRUE(waitUntilIdle());
    untilSpinnerGone();
    EXPECT_EQ(spinnerCount(), 0);
    const std::vector<json> told = sent("SetiAPToSpecial");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0]["special"], "Starter");
    const std::vector<json> payments = journal("store.payment");
    ASSERT_EQ(payments.size(), 1u);
    // Looks for the short name inside the journal's product, because the journal may carry a
    // longer identifier around it.
    EXPECT_NE(payments[0]["product"].get<std::string>().find("everything1"), std::string::npos);
    EXPECT_TRUE(messages().empty());
}

class StarterPackUnknownProductTest : public StarterPackScreenTest {
protected:
    json storeFile() override
    {
        json file = StarterPackScreenTest::storeFile();
        // The braces make a JSON array with one element, so everything1 is the one product listed
        // as invalid.
        file["invalid"] = {"everything1"};
        return file;
    }
};

TEST_F(StarterPackUnknownProductTest, AProductTheStoreDoesNotKnowIsNeverOffered)
{
    EXPECT_FALSE(StarterPackScreen::isStarterOfferAvailable());
    // The result is not used: showing is attempted only to prove that nothing appears.
    open();
    EXPECT_FALSE(shown("StarterPackScreen"));
}

class StarterPackDeclinedTest : public StarterPackScreenTest {
protected:
    json storeFile() override
    {
        json file = StarterPackScreenTest::storeFile();
        // Only the payment's result changes. The product stays known to the store, so the offer is
        // still made and the failure comes after the buy.
        file["results"]["everything1"] = "cancelled";
        return file;
    }
};

TEST_F(StarterPackDeclinedTest, AFailedPurchaseShowsTheStoresMessageOnce)
{
    activity(open(), "buyButtonTapped");
    ASSERT_TRUE(waitUntilIdle());
    untilSpinnerGone();
    // Runs on a little after the spinner has gone, so that a second message or a restarted spinner
    // would be caught by the counts below.
    pump(10);
    EXPECT_EQ(spinnerCount(), 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind("Error: ", 0), 0u) << messages()[0];
    // The journal records the attempt, so a cancelled payment still counts as one.
    EXPECT_EQ(journal("store.payment").size(), 1u);
}

class StarterPackServerRefusesTest : public StarterPackScreenTest {
protected:
    // The server has no Starter special, so it refuses to name it.
    void addServerContent(const std::string& folder) override
    {
        json content = json::parse(zptest::readFile(folder + "/store.json"));
        // The special is emptied in the table's first row, and the file is written back for the
        // server to read.
        content["tables"]["KaloCollectableCardStore"][0]["store"]["Specials"] = json::object();
        zptest::writeFile(folder + "/store.json", content.dump(1));
    }
};

TEST_F(StarterPackServerRefusesTest, ARefusedCommandShowsTheServersMessageAndBuysNothing)
{
    activity(open(), "buyButtonTapped");
    settle();
    ASSERT_TRUE(waitUntilIdle());
    untilSpinnerGone();
    pump(10);
    EXPECT_EQ(spinnerCount(), 0);
    // The whole list is compared, which checks both the exact text and that there is a single
    // message.
    EXPECT_EQ(messages(), std::vector<std::string>{"Error: Error: Unknown special"});
    // Proves the order of the buy: a refusal by the server ends it before the store is asked for
    // money.
    EXPECT_TRUE(journal("store.payment").empty());
    EXPECT_FALSE(shown("StarterPackScreen"));
}

TEST_F(StarterPackScreenTest, InfoOpensTheOddsOfThePacksRewardOverThePopup)
{
    StarterPackScreen* popup = open();
    EXPECT_FALSE(activity(popup, "infoButtonTapped"));
    settle();
    EXPECT_TRUE(shown("CollectableProbabilitiesPopupScreen"));
    EXPECT_TRUE(shown("StarterPackScreen"));
    const auto pack = KaloCollectableStoreManager::sharedManager()->getSpecials().at("Starter");
    // The odds popup must receive the reward of the catalogue's own Starter pack.
    EXPECT_EQ(CollectableProbabilitiesPopupScreen::screen()->rewardDefinition, pack->reward);
    // An unknown activity also returns false, so the return value does not tell a handled tap from
    // an ignored one.
    EXPECT_FALSE(activity(popup, "somethingElse"));
}

TEST_F(StarterPackScreenTest, TheStartUpChooserOffersItThroughItsSteps)
{
    // Installing fills in the chooser's steps, so it has to come before they are checked and
    // called.
    StorePopupsSetup::install();
    const KaloPopupSteps& steps = KaloPopupManager::sharedManager()->steps;
    ASSERT_TRUE(steps.isStarterOfferAvailable && steps.showStarterPack);
    EXPECT_TRUE(steps.isStarterOfferAvailable());
    steps.showStarterPack();
    settle();
    EXPECT_TRUE(shown("StarterPackScreen"));
}

}  // namespace starter_pack_screen_test
