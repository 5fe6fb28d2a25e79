// Buying a range reticle for rubies against the loopback game server: the popup's fill from
// the reticle's row, the rubies check (equal rubies buy), the rubies in the store, the
// server's own checks and refusals, and what a bought reticle changes.
#include "Home/HomeLinksSetup.h"
#include "StorePopupsKit.h"

#include "Product/KaloServerCommand.h"
#include "Home/HomeScreenV2.h"
#include "Store/CollectableStoreScreen.h"
#include "Store/ReticleConfirmPurchaseScreen.h"
#include "Widgets/NodeCollectionViewer.h"

namespace reticle_purchase_test {

using store_popups_kit::json;

// Two reticles the new player's 500 rubies just buy and just miss.
const char* const kPricedRows = R"({"tables": {"KaloReticle": [
  {"key": "AllInScope", "name": "All In Scope", "dateModified": 8, "isActive": "1", "productTarget": "128",
   "price": "500", "scale": "1", "rarity": "3"},
  {"key": "JustShortScope", "name": "Just Short Scope", "dateModified": 8, "isActive": "1", "productTarget": "128",
   "price": "501", "scale": "1", "rarity": "3"}]}})";

// Keeps the client and the server in step and records what the popup asks of the range screens.
// The same priced rows go to the server as a file and to the client's store as records, because
// the popup reads its own row while the server checks its own. The popup's links are replaced with
// recorders that write to calls, in order, so a test can check which screens were asked to hide,
// when, and what was showing at that moment.
class ReticlePurchaseTest : public store_popups_kit::StorePopupsScene {
protected:
    void addServerContent(const std::string& folder) override
    {
        zptest::writeFile(folder + "/reticle-prices.json", kPricedRows);
    }
    void SetUp() override
    {
        StorePopupsScene::SetUp();
        // Stops here if the base scene failed to build; the rows and links below need it.
        if (HasFatalFailure())
            return;
        for (const json& row : json::parse(kPricedRows)["tables"]["KaloReticle"]) {
            store_popups_kit::Columns columns;
            // Columns hold plain text. A JSON string is taken by its value, because dump() would
            // keep the quotes around it; the number 8 of dateModified has no quotes to lose and
            // becomes "8".
            for (const auto& [column, value] : row.items())
                columns[column] = value.is_string() ? value.get<std::string>() : value.dump();
            put("KaloReticle", columns);
        }
        // A reference to the popup's shared links, not a copy, so the assignments below take
        // effect at once. The lambdas capture this fixture and must be gone before it is.
        ReticlePurchaseLinks& links = ReticleConfirmPurchaseScreen::links();
        links.setActiveReticle = [this](const std::string& key) { calls.push_back("active:" + key); };
        links.hideRangeLobby = [this] { calls.push_back("lobby" + stateNow()); };
        links.isReticleSelectActive = [this] { return reticleSelectActive; };
        links.hideReticleSelect = [this] {
            // The state is noted at the moment of the call, before anything later changes it.
            // Afterwards the selection counts as closed, so isReticleSelectActive answers false.
            calls.push_back("select" + stateNow());
            reticleSelectActive = false;
        };
    }
    void TearDown() override
    {
        // Fresh links drop the lambdas that point into this fixture; a later test that opens the
        // popup would otherwise call into a destroyed object.
        ReticleConfirmPurchaseScreen::links() = ReticlePurchaseLinks();
        StorePopupsScene::TearDown();
    }
    // Which of home, store and this popup are showing at a link's call.
    std::string stateNow() const
    {
        // Gives for example " home=0 store=0 popup=1". The leading space parts it from the link's
        // name in calls.
        return std::string(" home=") + (shown("HomeScreenV2") ? "1" : "0") +
               " store=" + (shown("CollectableStoreScreen") ? "1" : "0") +
               " popup=" + (shown("ReticleConfirmPurchaseScreen") ? "1" : "0");
    }
    ReticleConfirmPurchaseScreen* open(const std::string& key)
    {
        ReticleConfirmPurchaseScreen::showScreenForReticleKey(key);
        settle();
        frames(2);
        return ReticleConfirmPurchaseScreen::screen();
    }
    // The client's own idea of the balance. What the server holds is read with
    // serverBalance("Rubies"), and one test makes the two differ on purpose.
    static int rubies() { return ZPProductUserManager::sharedManager()->rubies; }

    std::vector<std::string> calls;
    // Starts as open, so a purchase is expected to hide the reticle selection.
    bool reticleSelectActive = true;
};

TEST_F(ReticlePurchaseTest, ThePopupShowsTheReticlesRowAndSizesItsPreviewByScale)
{
    struct Case {
        const char* key;
        const char* title;
        const char* price;
        const char* scale;
    };
    // Two reticles with different scales, so a fixed preview size could not pass. The width is a
    // text with six decimals, 8.000000%SW against 12.000000%SW.
    for (const Case& c : {Case{"BlueCircle", "Blue Circle", "60", "8.000000%SW"},
                          Case{"GoldCrown", "Gold Crown", "900", "12.000000%SW"}}) {
        SCOPED_TRACE(c.key);
        ReticleConfirmPurchaseScreen* popup = open(c.key);
        ASSERT_TRUE(shown("ReticleConfirmPurchaseScreen"));
        EXPECT_EQ(popup->reticleKey, c.key);
        EXPECT_EQ(popup->price, std::stoi(c.price));
        EXPECT_EQ(textNamed(popup, "ReticleTitle"), c.title);
        EXPECT_EQ(textNamed(popup, "BuyReticleButton"), c.price);
        // Looked up below ReticleMount, so a node of the same name elsewhere in the layout cannot
        // stand in for the preview.
        const std::shared_ptr<NodeBase> reticle =
            popup->nodeNamed("reticle", false, popup->nodeNamed("ReticleMount", false, nullptr));
        ASSERT_TRUE(reticle);
        const json& data = reticle->getNodeData();
        EXPECT_EQ(data["ItemPreview"], std::string("KaloReticle+") + c.key);
        EXPECT_EQ(data["UseItemSize"], true);
        EXPECT_EQ(data["ResizeToAlpha"], false);
        EXPECT_EQ(data["Transformation"]["Scale"], json::array({c.scale, c.scale, 1}));
        // Closes the popup so that the next reticle is opened from scratch and not over the last
        // one.
        activity(popup, "backButtonTapped");
        settle();
        EXPECT_FALSE(shown("ReticleConfirmPurchaseScreen"));
    }
}

TEST_F(ReticlePurchaseTest, AnUnknownReticleSaysSoAndLeaves)
{
    open("NoSuchReticle");
    settle();
    EXPECT_FALSE(shown("ReticleConfirmPurchaseScreen"));
    EXPECT_EQ(messages(), std::vector<std::string>{"ERROR: Reticle Not Found?"});
}

TEST_F(ReticlePurchaseTest, EqualRubiesBuyTheReticleAndCloseTheReticleScreens)
{
    // The whole test rests on this balance being exactly the price of AllInScope.
    ASSERT_EQ(rubies(), 500);
    ReticleConfirmPurchaseScreen* popup = open("AllInScope");
    EXPECT_TRUE(activity(popup, "buyButtonTapped"));
    // Looked at before the server has answered: the spinner is up, and the empty title shows that
    // no offer of rubies came in between.
    EXPECT_EQ(spinnerCount(), 1);
    EXPECT_EQ(easyPopupTitle(), "");
    // First the answer has to arrive, then settle() lets the screen changes it started finish.
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_EQ(spinnerCount(), 0);
    const std::vector<json> told = sent("BuyReticle");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0]["reticle"], "AllInScope");
    EXPECT_EQ(rubies(), 0) << "the server's balance";
    EXPECT_EQ(serverBalance("Rubies"), 0);
    // An owned item's key is its type and its own key joined by a plus sign, and both parts are
    // also stored as columns.
    const ZPRow owned = row("KaloOwnedItems", "KaloReticle+AllInScope");
    ASSERT_TRUE(owned.exists);
    EXPECT_EQ(owned["itemType"], "KaloReticle");
    EXPECT_EQ(owned["itemKey"], "AllInScope");
    // The new reticle is made active first, and the selection is hidden while the popup still
    // shows. The lobby link is not called by a purchase.
    EXPECT_EQ(calls, (std::vector<std::string>{"active:AllInScope", "select home=0 store=0 popup=1"}));
    EXPECT_FALSE(shown("ReticleConfirmPurchaseScreen"));
    EXPECT_TRUE(messages().empty());
}

TEST_F(ReticlePurchaseTest, OneRubyShortOffersTheRubiesAndSendsNothing)
{
    // The price is 501 against 500 rubies, so the client stops by itself: no spinner and no
    // command.
    ReticleConfirmPurchaseScreen* popup = open("JustShortScope");
    activity(popup, "buyButtonTapped");
    settle();
    EXPECT_EQ(easyPopupTitle(), "NOT ENOUGH RUBIES");
    EXPECT_EQ(spinnerCount(), 0);
    // Button 0 is CANCEL; button 1, used in the next test, leads to the rubies in the store.
    pressEasyButton(0);
    EXPECT_TRUE(shown("ReticleConfirmPurchaseScreen")) << "CANCEL keeps the popup";
    EXPECT_TRUE(sent("BuyReticle").empty());
    EXPECT_TRUE(calls.empty());
}

TEST_F(ReticlePurchaseTest, OpenRubiesLandsOnTheStoresLastSectionWithTheRangeScreensHidden)
{
    // Installed after SetUp put in the range recorders; the calls expected below show that those
    // are still the ones in use.
    HomeLinksSetup::install();
    HomeScreenV2::screen()->show();
    settle();
    ASSERT_TRUE(shown("HomeScreenV2"));
    activity(open("JustShortScope"), "buyButtonTapped");
    settle();
    pressEasyButton(1);
    // Home hidden and the store shown before the range screens go, the popup last.
    EXPECT_EQ(calls, (std::vector<std::string>{"lobby home=0 store=1 popup=1", "select home=0 store=1 popup=1"}));
    settle();
    frames(30);
    EXPECT_FALSE(shown("ReticleConfirmPurchaseScreen"));
    EXPECT_FALSE(shown("HomeScreenV2"));
    ASSERT_TRUE(shown("CollectableStoreScreen"));
    CollectableStoreScreen* store = CollectableStoreScreen::screen();
    ASSERT_TRUE(store->collectionViewer);
    NodeCollectionViewer& viewer = *store->collectionViewer;
    // Lets the scrolling come to rest before the position is taken as the reference.
    frames(120);
    // Already at the last section: scrolling there again moves nothing.
    const float landed = viewer.pos;
    // Had the store landed anywhere else, this second scroll would move the position by more than
    // the one unit allowed.
    store->scrollToLastSection();
    frames(120);
    EXPECT_NEAR(viewer.pos, landed, 1.0f) << "scrolled to the rubies";
    EXPECT_TRUE(sent("BuyReticle").empty());
}

TEST_F(ReticlePurchaseTest, TheServerChecksOwnershipAndRubiesItself)
{
    // The client believes in more rubies than the server holds.
    ZPProductUserManager::sharedManager()->rubies = 5000;
    // Gold Crown costs 900. The client's 5000 lets the tap through its own check, so the refusal
    // must come from the server, which holds 500.
    ReticleConfirmPurchaseScreen* popup = open("GoldCrown");
    activity(popup, "buyButtonTapped");
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_EQ(spinnerCount(), 0);
    // The message box's title, "ERROR", stands before the server's text, which itself begins with
    // "Error: ".
    EXPECT_EQ(messages(), std::vector<std::string>{"ERROR: Error: Not enough rubies"});
    EXPECT_TRUE(shown("ReticleConfirmPurchaseScreen")) << "the player may try again or go back";
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(row("KaloOwnedItems", "KaloReticle+GoldCrown").exists);

    ZPProductUserManager::sharedManager()->rubies = 5000;
    activity(open("BlueCircle"), "buyButtonTapped");
    ASSERT_TRUE(waitUntilIdle());
    settle();
    // 500 - 60 = 440, so the refused Gold Crown has cost nothing.
    ASSERT_EQ(serverBalance("Rubies"), 440);
    // A purchase sets the client's balance to the server's, so it is raised again to keep the
    // client's check out of the way.
    ZPProductUserManager::sharedManager()->rubies = 5000;
    activity(open("BlueCircle"), "buyButtonTapped");
    ASSERT_TRUE(waitUntilIdle());
    settle();
    // The first refusal is still in the list, so the latest message is the one to compare.
    EXPECT_EQ(messages().back(), "ERROR: Error: Reticle already owned");
    EXPECT_EQ(serverBalance("Rubies"), 440) << "charged once";

    struct Case {
        const char* reticle;
        const char* refusal;
    };
    // These keys have no row for the popup to open on, so the command is called directly. An empty
    // key is refused just like an unknown one.
    for (const Case& c : {Case{"NoSuchReticle", "Error: Unknown reticle"}, Case{"", "Error: Unknown reticle"}}) {
        SCOPED_TRACE(c.reticle);
        std::string message;
        KaloServerCommand::buyReticle(
            c.reticle, [](const json&) {}, [&message](const json&, const std::string& text) { message = text; });
        // The failure callback writes to message by reference, so the answer has to arrive before
        // this pass of the loop ends.
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(message, c.refusal);
    }
}

}  // namespace reticle_purchase_test
