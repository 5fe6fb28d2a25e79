// The store screen over its bundled layout: its sections and their numbering, the cells of the
// card packs, the card of the day and the rubies, the free buttons' per-second state on the
// virtual clock, the selected set, and what its taps do (claims and purchases through the
// loopback game server, the early-access refusal, the seams still waiting).

#include "Home/HomeLinksSetup.h"
#include "StoreScreensKit.h"

#include "Product/KaloPopupManager.h"
#include "ExactServerTime.h"
#include "Home/HomeScreenV2.h"
#include "MainThreadPump.h"
#include "Foundation/HostRunLoop.h"
#include "Platform/Host/HostStore.h"
#include "Platform/ZPPlatform.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Season/KaloSeasonPassManager.h"
#include "Season/SeasonPassPopupScreen.h"
#include "Season/SeasonPassSetup.h"
#include "Store/StorePopupsSetup.h"

namespace store_screen_test {

using store_screens_kit::json;

// Flattens each section to "cellType title count" so that a whole list can be compared at once. An
// empty title still keeps both of its spaces, so the free stuff section reads "FreeStuff  3".
std::vector<std::string> sectionLines(const std::vector<NodeCollectionSection>& sections)
{
    std::vector<std::string> lines;
    for (const NodeCollectionSection& section : sections)
        lines.push_back(section.cellType + " " + section.title + " " + std::to_string(section.itemCount));
    return lines;
}

// The shipped catalogue without the free stuff section.
class StoreScreenTest : public store_screens_kit::StoreScreensScene {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp only returns from that function, so the failure is
        // asked for here before anything is built on a half-made scene.
        StoreScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        putStore(shippedStore());
        // The shipped development store, with the starter pack declined.
        json products = json::parse(zptest::readFile(zptest::sourceDir() + "/Resources/DevStore.json"));
        // Sets the outcome of this one product, so a purchase of it ends as cancelled instead of
        // being granted.
        products["results"]["everything1"] = "cancelled";
        products["latencyFrames"] = 0;
        // The test store has to be in place before the app-ready notice below, because that notice
        // is what starts the request for the product details.
        zhost::installForTest({.store = std::make_shared<zhost::HostStore>(products, "test store")});
        // The product details, asked for once the app is ready.
        ZPPlatform::OSNotifyAppReady();
        // Turns the main loop by hand, so that the answer with the product details has a chance to
        // arrive before a test body starts.
        for (int i = 0; i < 4; ++i)
            zhost::HostRunLoop::main().runOnce();
    }
};

// The free stuff section on, the daily spin every hour.
class FreeStuffStoreTest : public StoreScreenTest {
protected:
    // Both settings matter to the tests below: the first adds the section in front of the others,
    // the second makes a spin due 60 minutes, or 3600 seconds, after the last one.
    std::string configuration() override
    {
        return configurationWith(R"("ShowFreeStuffInStore": true)",
                                 R"("DailySpinnerConfig": {"MinutesBetweenRewards": 60})");
    }
    // The server time now, at a second whose dates the tests use read back exactly.
    double nowSeconds() { return zptest::exactServerSeconds(*clock, {0.0, 60.0, 600.0, -3600.0}); }
};

// With neither free stuff nor offers in front, a section's number in the list is also its number
// in the store's own catalogue.
TEST_F(StoreScreenTest, WithoutFreeStuffOrOffersTheFirstSectionIsTheFirstStoreSectionAndRubiesComeLast)
{
    CollectableStoreScreen* store = openStore();
    EXPECT_EQ(store->freeStuffSectionCount, 0);
    EXPECT_EQ(store->offersSectionCount, 0);
    // A section without items is still listed and keeps its number, but adds no cells. The rubies
    // are therefore section 3, and their cells start at flat number 2 + 1 + 0 = 3, which makes
    // flat number 4 the rubies cell at item 1.
    EXPECT_EQ(sectionLines(store->sections),
              (std::vector<std::string>{"StoreItem CARD PACKS 2", "DailyWeekly CARD OF THE DAY 1", "StoreItem LAST SEASON 0",
                                        "Rubies RUBIES 6"}));
    // A tap on a cell of section 0 opens the first store section's item; one on a rubies
    // cell asks for a store section that does not exist and does nothing.
    store->itemWasTapped(4, 3, 1, store->collectionViewer.get());
    settle();
    EXPECT_FALSE(shown("CollectableStoreItemScreen"));
    // The flat number says 0 but the item number says 1, and the second item is the one that
    // opens: section and item decide, not the first argument.
    store->itemWasTapped(0, 0, 1, store->collectionViewer.get());
    settle();
    ASSERT_TRUE(shown("CollectableStoreItemScreen"));
    EXPECT_EQ(CollectableStoreItemScreen::screen()->storeItem->name, "Frontier Packs");
}

// A tap reports the section's number in the list, and the store takes off the sections in front of
// its own. Here list section 1 less one free stuff section gives store section 0, whose item 0 is
// "Demo Packs".
TEST_F(FreeStuffStoreTest, TheFreeStuffSectionComesFirstAndMovesTheStoreSectionsOn)
{
    CollectableStoreScreen* store = openStore();
    EXPECT_EQ(store->freeStuffSectionCount, 1);
    EXPECT_EQ(sectionLines(store->sections).front(), "FreeStuff  3");
    // The four sections of the plain catalogue plus the free stuff.
    EXPECT_EQ(store->sections.size(), 5u);
    store->itemWasTapped(3, 1, 0, store->collectionViewer.get());
    settle();
    ASSERT_TRUE(shown("CollectableStoreItemScreen"));
    EXPECT_EQ(CollectableStoreItemScreen::screen()->storeItem->name, "Demo Packs");
}

// Cells are read by flat number across sections: 0 and 1 are the card packs, 2 the card of the
// day, 3 to 8 the rubies. The empty section between them takes no number.
TEST_F(StoreScreenTest, CellsShowTheItemTheCardOfTheDayAndTheRubiesWithTheirBonus)
{
    CollectableStoreScreen* store = openStore();
    const auto viewer = store->collectionViewer;
    const NodeVector demo = cellAt(viewer, 0);
    ASSERT_EQ(demo.size(), 6u);
    EXPECT_EQ(textOf(demo, 1), "Demo Packs");
    EXPECT_EQ(textOf(demo, 4), "LIMITED QUANTITY") << "its second pack has a stock";
    EXPECT_TRUE(renders(demo, 4));
    EXPECT_FALSE(renders(demo, 5));
    auto details = std::dynamic_pointer_cast<NodeButton>(demo[3]);
    ASSERT_TRUE(details);
    // The button carries its own section and item as activity parameters, so it does not depend on
    // where its cell lies on the screen.
    EXPECT_EQ(details->getGenerateActivity(), json::parse(R"({"viewItem": {"Section": 0, "Item": 0}})"));
    const NodeVector frontier = cellAt(viewer, 1);
    ASSERT_EQ(frontier.size(), 6u);
    EXPECT_FALSE(renders(frontier, 4)) << "neither ending soon nor limited";

    const NodeVector daily = cellAt(viewer, 2);
    ASSERT_EQ(daily.size(), 7u);
    // The next card's countdown comes with the once-a-second update.
    frames(61);
    // Calling rfind with position 0 can match only at the very start, so this is a "begins with"
    // check. The rest of the text is a running countdown and is left out.
    EXPECT_EQ(textOf(daily, 4).rfind("NEXT CARD IN: ", 0), 0u) << textOf(daily, 4);

    // The rubies are the last section, so the list is scrolled there and given some frames to move
    // before their cells are read.
    store->scrollToLastSection();
    frames(30);
    const NodeVector small = cellAt(viewer, 3);
    const NodeVector jeep = cellAt(viewer, 8);
    ASSERT_EQ(small.size(), 5u);
    ASSERT_EQ(jeep.size(), 5u);
    EXPECT_EQ(textOf(small, 2), "80 Rubies");
    EXPECT_FALSE(renders(small, 3)) << "no bonus";
    EXPECT_EQ(textOf(jeep, 2), "14000 Rubies");
    // The title shows the sum and this line its parts: 8000 + 6000 = 14000.
    EXPECT_EQ(textOf(jeep, 3), "8000 + 6000 Bonus Rubies");
    // The item number counts within the rubies section: flat number 8 less the 3 cells before it
    // gives 5.
    EXPECT_EQ(std::dynamic_pointer_cast<NodeButton>(jeep[4])->getGenerateActivity(),
              json::parse(R"({"viewRubies": {"Item": 5}})"));
}

// One cell has room for one time text, so the items are built to compete for it. "Ending" and
// "Early" both have a stock as well, yet show their dates; the stock text appears only for
// "Limited", where no date claims the place.
TEST_F(StoreScreenTest, ItemTimeTextsTakeExpiryBeforeEarlyAccessBeforeStock)
{
    // Builds one item from its dates. A gold pass start of 0 is used for the items that have no
    // early access, and the limited flag gives the single pack a stock of 5.
    const auto item = [](const char* name, double startGoldPass, double start, double end, bool limited) {
        json pack = {{"Name", "P"}, {"Cost", {{"GoldCoins", 10}}}};
        if (limited)
            pack["Quantity"] = 5;
        return json{{"Name", name}, {"Set", "Frontier"}, {"Group", "G1"}, {"StartDateGoldPass", startGoldPass},
                    {"StartDate", start}, {"EndDate", end}, {"Packs", json::array({pack})}};
    };
    json store = oneItemStore(json::array());
    // The order here fixes the flat numbers 0 to 3 used in the cases below.
    store["Sections"][0]["Items"] = json::array({item("Ending", 0, inDays(-1), inDays(2), true),
                                                 item("Early", inDays(-1), inDays(1), inDays(9), true),
                                                 item("Limited", 0, inDays(-1), inDays(9), true),
                                                 item("Plain", 0, inDays(-1), inDays(9), false)});
    store["Sections"].push_back(json{{"SectionName", "Weekly"}, {"TimedSection", true}, {"Items", json::array()}});
    // The separation is in milliseconds: 3 days x 86,400 s x 1000 = 259,200,000. The second item
    // is one millisecond longer, which places the two on either side of the limit between the
    // daily and the weekly wording.
    for (const auto& [name, separation] : {std::pair<const char*, double>{"Daily", 259200000.0}, {"Weekly", 259200001.0}})
        store["Sections"][1]["Items"].push_back(
            json{{"Name", name}, {"Set", "Frontier"}, {"Group", "G1"}, {"StartDate", inDays(-1)}, {"EndDate", inDays(9)},
                 {"Packs", json::array({json{{"Name", "Card"}, {"Cost", {{"Rubies", 30}}},
                                             {"Reward", {{"Cards", {{"Count", 1}, {"DateStart", inDays(-1)},
                                                                    {"DateSeparation", separation},
                                                                    {"DateCardList", json::array({json{{"Card", "FrontierAK"}}})}}}}}}})}});
    // The store's date list names the card by key only; the readable name expected in the cell
    // comes from this row.
    put("KaloCollectableCards", {{"key", "FrontierAK"}, {"name", "Frontier AK"}, {"setKey", "Frontier"}});
    putStore(store);
    CollectableStoreScreen* screen = openStore();
    const auto viewer = screen->collectionViewer;
    struct Case {
        int flat;
        const char* prefix;
        bool text;
        bool shield;
    };
    // The shield goes with early access alone; an expiring or limited item has the text without
    // it.
    for (const Case& c : {Case{0, "EXPIRES IN: ", true, false}, Case{1, "EARLY ACCESS ENDS: ", true, true},
                          Case{2, "LIMITED QUANTITY", true, false}, Case{3, "", false, false}}) {
        SCOPED_TRACE(c.flat);
        const NodeVector cell = cellAt(viewer, c.flat);
        ASSERT_EQ(cell.size(), 6u);
        EXPECT_EQ(renders(cell, 4), c.text);
        EXPECT_EQ(renders(cell, 5), c.shield);
        // The plain item has an empty prefix, which would match any text, so its text is not
        // compared and only its being hidden counts.
        if (c.text) {
            EXPECT_EQ(textOf(cell, 4).rfind(c.prefix, 0), 0u) << textOf(cell, 4);
        }
    }
    // Flat numbers 4 and 5 follow the four items of the first section. The card list began one day
    // ago with three days per card, so its first and only entry is still the current one.
    EXPECT_EQ(textOf(cellAt(viewer, 4), 6), "TODAY'S CARD:") << "exactly three days";
    EXPECT_EQ(textOf(cellAt(viewer, 4), 5), "Frontier AK");
    EXPECT_EQ(textOf(cellAt(viewer, 5), 6), "THIS WEEKS CARD:");
}

// The record keeps its dates in milliseconds while the clock gives seconds, hence the factor of
// 1000. Cells 0, 1 and 2 are the coins, the cards and the spin.
TEST_F(FreeStuffStoreTest, FreeButtonsFollowTheRecordOnceASecond)
{
    CollectableStoreScreen* store = openStore();
    const auto viewer = store->collectionViewer;
    ASSERT_TRUE(viewer);
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    const double now = nowSeconds();
    // Coins due exactly now, cards in a minute; the last spin exactly an hour ago.
    user->dateCoinReward = user->dateSmallCoinReward = now * 1000.0;
    user->dateCardReward = (now + 60.0) * 1000.0;
    user->lastSpinDate = (now - 3600.0) * 1000.0;
    user->spinCount = 1;
    // These two assertions guard the test itself. The limits are checked at exactly 0 seconds and
    // exactly 60 minutes, and a date that came back rounded would silently test one side of the
    // limit instead.
    ASSERT_EQ(HomeScreenV2::getSecondsUntilFreeCoins(), 0.0);
    ASSERT_EQ((now - user->lastSpinDate / 1000.0) / 60.0, 60.0);
    // Called directly, so the cells are refreshed without any frame moving the time past the
    // limits just set.
    store->updateVisibleCells();
    EXPECT_EQ(textOf(cellAt(viewer, 0), 3), "CLAIM") << "coins due at exactly 0 s";
    EXPECT_EQ(textOf(cellAt(viewer, 2), 3), "SPIN") << "exactly the minutes between spins";
    EXPECT_EQ(textOf(cellAt(viewer, 1), 3), "01:00");
    EXPECT_FALSE(store->freeCardsClaimable);
    EXPECT_TRUE(store->freeCoinsClaimable);

    // A spin made now: the countdown and the inactive look, until an hour has passed.
    user->lastSpinDate = now * 1000.0;
    store->updateVisibleCells();
    // A full hour left is written with hours, while the 60 seconds of the cards above gave "01:00"
    // in minutes and seconds only.
    EXPECT_EQ(textOf(cellAt(viewer, 2), 3), "01:00:00");
    EXPECT_FALSE(store->dailySpinClaimable);
    // The frames' own once-a-second update: a minute on, the cards are due.
    clock->advance(60.0);
    // After the minute's jump the spin has 3600 - 60 = 3540 seconds left, which is 59:00. The
    // frames take a little more, so the text has dropped to 58 minutes; its seconds are not
    // compared.
    frames(61);
    EXPECT_EQ(textOf(cellAt(viewer, 1), 3), "CLAIM");
    EXPECT_TRUE(store->freeCardsClaimable);
    EXPECT_EQ(textOf(cellAt(viewer, 2), 3).substr(0, 2), "58") << textOf(cellAt(viewer, 2), 3);
}

// The comparison here is strict, unlike the spin button, which already offers "SPIN" at exactly 60
// minutes.
TEST_F(FreeStuffStoreTest, IsFreeRewardReadyOnlyPastTheSpinLimit)
{
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    const double now = nowSeconds();
    // Coins and cards are put ten minutes ahead, so the spin alone decides the answer.
    user->dateCoinReward = user->dateSmallCoinReward = user->dateCardReward = (now + 600.0) * 1000.0;
    user->lastSpinDate = (now - 3600.0) * 1000.0;
    ASSERT_EQ((now - user->lastSpinDate / 1000.0) / 60.0, 60.0);
    EXPECT_FALSE(CollectableStoreScreen::isFreeRewardReady()) << "exactly the limit";
    // Half a second more makes about 60.008 minutes, the first value tried that is past the limit.
    user->lastSpinDate = (now - 3600.5) * 1000.0;
    EXPECT_TRUE(CollectableStoreScreen::isFreeRewardReady());
}

// Both rewards are due at exactly 0 seconds, and the two handlers treat that differently: item 1,
// the cards, is still refused with a fading text, while item 0, the coins, goes to the server.
TEST_F(FreeStuffStoreTest, FreeCoinsAreClaimedAtZeroSecondsAndFreeCardsOnlyBelowZero)
{
    CollectableStoreScreen* store = openStore();
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    const double now = nowSeconds();
    user->dateCoinReward = user->dateSmallCoinReward = user->dateCardReward = now * 1000.0;
    ASSERT_EQ(HomeScreenV2::getSecondsUntilFreeCardPack(), 0.0);
    EXPECT_TRUE(activity(store, "freeItem", json::parse(R"({"Section": 0, "Item": 1})")));
    ASSERT_TRUE(ZPFadingTextPopup::node);
    EXPECT_EQ(ZPFadingTextPopup::node->getText().rfind("Free cards availble in ", 0), 0u);
    // No spinner means that the refusal was made locally, before any request was started.
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_TRUE(activity(store, "freeItem", json::parse(R"({"Section": 0, "Item": 0})")));
    // The spinner covers the time between the request and its reply, so it is up here and must be
    // gone after the wait below.
    EXPECT_EQ(spinnerCount(), 1);
    ASSERT_TRUE(waitUntilIdle());
    frames(2);
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_TRUE(sent("ClaimCollectableCardReward").empty());
    EXPECT_EQ(sent("ClaimCollectableGoldReward").size(), 1u);
    EXPECT_GT(user->goldCoins, 0);
    // Parameters that are not an object of whole numbers do nothing, and still count as handled.
    EXPECT_TRUE(activity(store, "freeItem", json::parse(R"({"Section": 0, "Item": "0"})")));
    ASSERT_TRUE(waitUntilIdle());
    // Still the one claim from before: the item given as a string was not read as item 0.
    EXPECT_EQ(sent("ClaimCollectableGoldReward").size(), 1u);
}

TEST_F(StoreScreenTest, TheLayoutButtonsAndTheRubiesActions)
{
    HomeLinksSetup::install();
    CollectableStoreScreen* store = openStore();
    // A product index past the list: the developer alert, nothing bought.
    const std::string log = zptest::capturedStdout([&] { store->rubiesItemTapped(6); });
    // The catalogue has six rubies products, numbered 0 to 5, so 6 is the first number without
    // one.
    EXPECT_NE(log.find("CollectableStoreScreen rubiesItemTapped: No valid product for item #6."), std::string::npos);
    EXPECT_EQ(spinnerCount(), 0);
    // The starter pack: the server records it first, then the platform's store is asked (it has
    // no store file here, so the purchase fails); the spinner is removed once.
    EXPECT_TRUE(activity(store, "buyButtonTapped"));
    EXPECT_EQ(spinnerCount(), 1);
    ASSERT_TRUE(waitUntilIdle());
    // The store's answer comes on later display refreshes.
    for (int i = 0; i < 120 && spinnerCount() != 0; ++i) {
        // Each round draws a frame and turns the main loop once. The limit of 120 rounds lets a
        // missing answer fail the check below instead of hanging the test.
        frame();
        zhost::HostRunLoop::main().runOnce();
    }
    EXPECT_EQ(spinnerCount(), 0);
    ASSERT_EQ(sent("SetiAPToSpecial").size(), 1u);
    EXPECT_EQ(sent("SetiAPToSpecial")[0].value("special", ""), "Starter");
    // The starter pack's odds go to the odds popup, and count as not handled.
    std::vector<bool> asked;
    CollectableStoreScreen::links().showProbabilitiesPopup =
        [&](const std::shared_ptr<KaloRewardDefinition>& definition, bool low, bool protection, int, const std::string& key) {
            // Folds the whole request into one value: a reward definition is given, both flags are
            // off and the event key is empty.
            asked.push_back(definition && !low && !protection && key.empty());
        };
    // The return value says "not handled" even though the odds popup has been asked, so callers
    // cannot tell from it whether anything happened.
    EXPECT_FALSE(activity(store, "infoButtonTapped"));
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_FALSE(activity(store, "unknownTapped"));
    // Back: the home screen takes the store's place.
    EXPECT_TRUE(activity(store, "backButtonTapped"));
    settle();
    EXPECT_TRUE(shown("HomeScreenV2"));
    EXPECT_FALSE(shown("CollectableStoreScreen"));
}

// The item is open to gold pass holders since yesterday and to everyone from tomorrow, so today
// falls in the early-access window.
TEST_F(StoreScreenTest, AnEarlyAccessItemNeedsTheGoldPassAndOffersIt)
{
    json store = oneItemStore(json::parse(R"([{"Name": "P", "Cost": {"GoldCoins": 10}}])"));
    store["Sections"][0]["Items"][0]["StartDateGoldPass"] = inDays(-1);
    store["Sections"][0]["Items"][0]["StartDate"] = inDays(1);
    putStore(store);
    std::vector<int> offered;
    KaloPopupSteps& steps = KaloPopupManager::sharedManager()->steps;
    // A fixed month replaces the season's own, so the recorded offer shows that the number is
    // passed on unchanged.
    steps.currentSeasonMonth = [] { return 4; };
    steps.startGoldPassOffer = [&](int month, std::function<void()>, std::function<void(std::string)>) {
        offered.push_back(month);
    };
    CollectableStoreScreen* screen = openStore();
    screen->storeItemTappped(0, 0);
    settle();
    frames(20);
    EXPECT_FALSE(shown("CollectableStoreItemScreen"));
    ASSERT_TRUE(shown("ZPEasyPopupScreen"));
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    // Presses the popup's button through its activity handler, without a touch; this is the button
    // that accepts the offer.
    EXPECT_TRUE(popup->handleNodeActivity("ButtonPressed", popup->nodeNamed("PopupButton1", false, nullptr),
                                          NodeActivityData()));
    EXPECT_EQ(offered, std::vector<int>{4});
    // An item index past the section: the developer alert only.
    const std::string log = zptest::capturedStdout([&] { screen->storeItemTappped(0, 1); });
    // The section holds a single item, so item 1 is the first number past its end.
    EXPECT_NE(log.find("CollectableStoreScreen storeItemTapped: Unrecognized section #0 and item #1."), std::string::npos);
    // The steps belong to a shared manager and the one set above refers to a local vector, so they
    // are cleared before that vector goes away.
    steps = KaloPopupSteps();
}

// As the launch installs it, the refusal's "BUY PASS" lays the month's gold pass popup down.
TEST_F(StoreScreenTest, BuyPassOfTheEarlyAccessRefusalOpensTheMonthsGoldPassPopup)
{
    json store = oneItemStore(json::parse(R"([{"Name": "P", "Cost": {"GoldCoins": 10}}])"));
    store["Sections"][0]["Items"][0]["StartDateGoldPass"] = inDays(-1);
    store["Sections"][0]["Items"][0]["StartDate"] = inDays(1);
    putStore(store);
    // Starts from empty steps, so that what runs below comes from the two installs and not from an
    // earlier test.
    KaloPopupManager::sharedManager()->steps = KaloPopupSteps();
    StorePopupsSetup::install();
    SeasonPassSetup::install();
    CollectableStoreScreen* screen = openStore();
    screen->storeItemTappped(0, 0);
    settle();
    frames(20);
    ASSERT_TRUE(shown("ZPEasyPopupScreen"));
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    EXPECT_TRUE(popup->handleNodeActivity("ButtonPressed", popup->nodeNamed("PopupButton1", false, nullptr),
                                          NodeActivityData()));
    frames(3);
    settle();
    ASSERT_TRUE(shown("SeasonPassPopupScreen"));
    // The month is read from the manager rather than written out, so the expectation holds in
    // whatever month the test runs.
    EXPECT_EQ(SeasonPassPopupScreen::screen()->baseResourceInfo->getBaseResourceID(),
              "KaloSeasons+Season" + std::to_string(KaloSeasonPassManager::sharedManager()->getCurrentMonth()));
    EXPECT_TRUE(shown("CollectableStoreScreen")) << "the store stays below";
    KaloPopupManager::sharedManager()->steps = KaloPopupSteps();
}

TEST_F(StoreScreenTest, ASelectedSetOpensItsItemOnceNoTransitionRuns)
{
    // The key is set before the screen is shown, so the store has a selection waiting from its
    // first frame on.
    CollectableStoreScreen* store = CollectableStoreScreen::screen();
    store->selectedSetKey = "FrontierSet";
    store->showWithTransition(ZPTransitionType::LayDown);
    frame();
    // Makes sure the transition really is still running; otherwise the next check would prove
    // nothing about waiting.
    ASSERT_NE(screens->getTransitionType(), ZPTransitionType::None);
    EXPECT_EQ(store->selectedSetKey, "FrontierSet") << "waits while the store comes in";
    settle();
    // The key is cleared when it is used, which keeps the item from being opened again on later
    // frames.
    EXPECT_TRUE(store->selectedSetKey.empty());
    frames(3);
    settle();
    ASSERT_TRUE(shown("CollectableStoreItemScreen")) << testing::PrintToString(stackNames());
    EXPECT_EQ(CollectableStoreItemScreen::screen()->storeItem->setKey, "FrontierSet");
    // A set that no item sells: the alert once, and the key is gone.
    store->selectedSetKey = "NoSuchSet";
    const std::string log = zptest::capturedStdout([&] { frames(3); });
    // The first and the last match being the same place means that the message came at most once
    // in the three frames. Both would also be equal if it never came, so the check after this one
    // is needed too.
    EXPECT_EQ(log.find("Miss match. Set selected not found in store"),
              log.rfind("Miss match. Set selected not found in store"));
    EXPECT_NE(log.find("Miss match. Set selected not found in store"), std::string::npos);
    EXPECT_TRUE(store->selectedSetKey.empty());
}

// Before the first load there is no collection viewer to scroll. The call must cope with that and
// must not load the screen as a side effect.
TEST_F(StoreScreenTest, ScrollingToTheRubiesBeforeTheFirstLoadDoesNothing)
{
    CollectableStoreScreen* store = CollectableStoreScreen::screen();
    ASSERT_FALSE(store->collectionViewer);
    store->scrollToLastSection();
    EXPECT_FALSE(store->isScreenLoaded());
}

}  // namespace store_screen_test

namespace store_screen_offers_test {

using store_screens_kit::json;

// The player's offers shown in the store.
class StoreOffersTest : public store_screens_kit::StoreScreensScene {
protected:
    std::string configuration() override { return configurationWith(R"("ShowOffersInStore": true)", ""); }
    void SetUp() override
    {
        StoreScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        putStore(shippedStore());
        // The rows define the offers by key; adding them below makes them active for the player.
        // The order in which they are added is the order in which the store shows them.
        for (const char* key : {"Bundle", "Crate"})
            put("KaloSpecialOffer", {{"key", key}, {"name", key}, {"trigger", "startup"}, {"hoursInStore", "5"},
                                     {"expiration", "0"}, {"rubies", "100"}, {"title", std::string("Title ") + key},
                                     {"iAP", "salebundle5"}});
        offers()->addOffer("Bundle", {}, {}, "", "", "");
        offers()->addOffer("Crate", {}, {}, "", "", "");
    }
    static KaloSpecialOfferManager* offers() { return KaloSpecialOfferManager::sharedManager(); }
};

// The list is compared with its order, so a changed order counts as a change even when the offers
// are the same.
TEST_F(StoreOffersTest, OffersComeBeforeTheStoreSectionsAndTheSameOffersInAnotherOrderRebuildTheList)
{
    CollectableStoreScreen* store = openStore();
    ASSERT_EQ(store->offersSectionCount, 1);
    EXPECT_EQ(store->sections.front().cellType, "SpecialOffer");
    EXPECT_EQ(store->sections.front().title, "LIMITED TIME OFFERS");
    EXPECT_EQ(store->sections.front().itemCount, 2);
    EXPECT_EQ(store->sections.at(1).title, "CARD PACKS");
    // Until the offer cells are built: the title and the price.
    const NodeVector first = cellAt(store->collectionViewer, 0);
    ASSERT_EQ(first.size(), 18u);
    EXPECT_EQ(textOf(first, 1), "Title Bundle");
    // A tap on an offer opens its popup; a tap on section 1 opens the first store section's item.
    std::vector<std::string> opened;
    // Replaces the link that opens an offer, so the tap is recorded by its key.
    CollectableStoreScreen::links().showSpecialOffer = [&](const ActiveSpecialOffer& offer) { opened.push_back(offer.key); };
    store->itemWasTapped(1, 0, 1, store->collectionViewer.get());
    EXPECT_EQ(opened, std::vector<std::string>{"Crate"});
    // List section 1 less the one offers section gives store section 0.
    store->itemWasTapped(2, 1, 0, store->collectionViewer.get());
    settle();
    EXPECT_TRUE(shown("CollectableStoreItemScreen"));
    // Both screens are hidden, so that the next call shows the store anew and compares its offers
    // again.
    CollectableStoreItemScreen::screen()->hide();
    store->hide();
    settle();

    // Shown again with the same offers: nothing to rebuild.
    std::string log = zptest::capturedStdout([&] { store->show(); });
    EXPECT_EQ(log.find("INVALIDATED"), std::string::npos);
    store->hide();
    settle();
    // The same offers in another order.
    offers()->cancelOffer("Bundle", "", "", "");
    // Cancelling and adding again moves "Bundle" to the end, so the order becomes "Crate",
    // "Bundle".
    offers()->addOffer("Bundle", {}, {}, "", "", "");
    log = zptest::capturedStdout([&] { store->show(); });
    EXPECT_NE(log.find("INVALIDATED"), std::string::npos);
    // Showing the store only marks the list as out of date; the rebuild itself happens in the
    // frames that follow and clears the mark.
    EXPECT_TRUE(store->needsReload);
    frames(2);
    EXPECT_FALSE(store->needsReload);
    EXPECT_EQ(store->activeOffers.front().key, "Crate");
}

}  // namespace store_screen_offers_test
