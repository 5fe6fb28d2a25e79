// The special offer popup over its three bundled layouts: the layout the offer's contents pick,
// the value badge, the rewards and their positions, the card cells and their need flags, and
// the buy through the loopback game server's "SetSpecialOffer" and the development store, with
// the spinner and the offer entry after each ending.

#include "SpecialOfferKit.h"

#include "Cards/CardLegendScreen.h"
#include "Networking/ZPStatTrackingManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ShownTexts.h"
#include "Store/StoreScreensSetup.h"
#include "Cards/KaloCollectableCardManager.h"

namespace special_offer_screen_test {

using special_offer_kit::Columns;
using special_offer_kit::json;

class SpecialOfferScreenTest : public special_offer_kit::SpecialOfferScene {
protected:
    // Gives an empty string for a popup that has no base resource, so a comparison fails instead
    // of crashing.
    std::string layoutOf(SpecialOfferScreen* popup) const
    {
        return popup->baseResourceInfo ? popup->baseResourceInfo->getBaseResourceID() : "";
    }
    // Gives null for a node that is not in the popup's tree; the tests use that to see which parts
    // were detached.
    std::shared_ptr<NodeBase> node(SpecialOfferScreen* popup, const std::string& name)
    {
        return popup->nodeNamed(name, false, nullptr);
    }
    // Null both when the layout has no card area and when the node of that name is of another
    // type.
    std::shared_ptr<NodeCollectionViewer> cardViewer(SpecialOfferScreen* popup)
    {
        return std::dynamic_pointer_cast<NodeCollectionViewer>(node(popup, "CardController"));
    }
};

TEST_F(SpecialOfferScreenTest, TheLayoutFollowsTheOffersContents)
{
    // The columns are passed as text to reach the popup's own number reading. The positions listed
    // are those that must still be in the tree; the other ones of the five must be gone.
    struct Case {
        const char* name;
        int cards;
        std::vector<std::string> reticles;
        const char* rubies;
        const char* goldPass;
        std::string layout;
        std::vector<std::string> rewardPositions;
    };
    // One reward takes the middle position 3, and three take 1, 3 and 5. The layout and the
    // rewards judge rubies differently: "-5" is not zero, so the cards-only layout is ruled out,
    // but it is not positive either, so no reward appears. "many" reads as 0 and counts as no
    // rubies at all.
    const std::vector<Case> cases = {
        {"cards only", 2, {}, "0", "0", SpecialOfferScreen::kCardsOnlyLayout, {}},
        {"cards and a negative rubies value: no rubies reward", 2, {}, "-5", "0", SpecialOfferScreen::kWithCardsLayout, {}},
        {"cards and a reticle", 2, {"OfferScope"}, "0", "0", SpecialOfferScreen::kWithCardsLayout, {"RewardPos3"}},
        {"cards and the gold pass", 1, {}, "0", "1", SpecialOfferScreen::kWithCardsLayout, {"RewardPos3"}},
        {"cards and rubies that are no number count as cards only", 1, {}, "many", "0",
         SpecialOfferScreen::kCardsOnlyLayout, {}},
        {"rubies without cards", 0, {}, "250", "0", SpecialOfferScreen::kPlainLayout, {"RewardPos3"}},
        {"rubies, a reticle and the gold pass", 0, {"OfferScope"}, "250", "1", SpecialOfferScreen::kPlainLayout,
         {"RewardPos1", "RewardPos3", "RewardPos5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes the same key again, so the popup must read the row afresh at every
        // opening.
        putOffer("Layout", {{"rubies", c.rubies}, {"hasGoldPass", c.goldPass}, {"valueText1", "50%"}, {"valueText2", "OFF"}});
        SpecialOfferScreen* popup = openOffer("Layout", cardKeys(c.cards), c.reticles);
        ASSERT_TRUE(shown("SpecialOfferScreen")) << testing::PrintToString(stackNames());
        EXPECT_EQ(layoutOf(popup), c.layout);
        for (const char* position : {"RewardPos1", "RewardPos2", "RewardPos3", "RewardPos4", "RewardPos5"}) {
            // Presence is compared in both directions, so a position left over in the tree fails
            // as well as a missing one.
            const bool used = std::find(c.rewardPositions.begin(), c.rewardPositions.end(), position) != c.rewardPositions.end();
            EXPECT_EQ(node(popup, position) != nullptr, used) << position;
        }
        EXPECT_EQ(node(popup, "CardController") != nullptr, c.cards > 0);
        EXPECT_EQ(textNamed(popup, "Header"), "TITLE Layout");
        EXPECT_EQ(textNamed(popup, "BuyButton"), ZPPlatform::getCostStringForProduct("salebundle5"));
        // Both sides of the check above could show the placeholder for an unknown price; this
        // makes sure a real one was found.
        EXPECT_NE(textNamed(popup, "BuyButton"), "---");
        // The popup has to be off the stack before the next case opens it with other contents.
        popup->hide();
        settle();
    }
}

TEST_F(SpecialOfferScreenTest, ABadgeTextOfOneCharacterDetachesTheWholeBadge)
{
    struct Case {
        const char* upper;
        const char* lower;
        bool badge;
    };
    // Both texts need at least two characters for the badge to stay. The last case is one
    // character in three UTF-8 bytes, so the length must be counted in characters, not bytes.
    for (const Case& c : {Case{"X", "LONG LOWER TEXT", false}, Case{"50%", "M", false}, Case{"", "", false},
                          Case{"50%", "OFF", true}, Case{"\xE2\x82\xAC", "OFF", false}}) {
        SCOPED_TRACE(std::string(c.upper) + " / " + c.lower);
        putOffer("Badge", {{"rubies", "10"}, {"valueText1", c.upper}, {"valueText2", c.lower}});
        SpecialOfferScreen* popup = openOffer("Badge");
        const std::shared_ptr<NodeBase> circle = node(popup, "ValueCircle");
        EXPECT_EQ(circle != nullptr, c.badge) << "a detached circle is out of the tree";
        if (c.badge) {
            EXPECT_EQ(textNamed(popup, "ValueBadge"), c.upper);
            EXPECT_EQ(textNamed(popup, "ValueBadgeLowerText"), c.lower);
        }
        popup->hide();
        settle();
    }
}

TEST_F(SpecialOfferScreenTest, RewardsTakeTheirPositionsInOrderAndFourCloseThePopup)
{
    // Two reticles and the gold pass make three rewards. The reticles come first, in the order
    // given, and the pass comes last.
    putOffer("Three", {{"rubies", "0"}, {"hasGoldPass", "1"}});
    SpecialOfferScreen* popup = openOffer("Three", {}, {"OfferScope", "OfferRing"});
    ASSERT_TRUE(shown("SpecialOfferScreen"));
    EXPECT_EQ(childNames(node(popup, "RewardPos1")), std::vector<std::string>{"reticle"});
    EXPECT_EQ(childNames(node(popup, "RewardPos3")), std::vector<std::string>{"reticle"});
    // The gold pass is shown by a node named "Ruby" too, so only the text below tells it from a
    // rubies reward.
    EXPECT_EQ(childNames(node(popup, "RewardPos5")), std::vector<std::string>{"Ruby"});
    EXPECT_EQ(textNamed(popup, "Reward1of3Text"), "RED DOT");
    EXPECT_EQ(textNamed(popup, "Reward2of3Text"), "HALO RING");
    EXPECT_EQ(textNamed(popup, "Reward3of3Text"), "GOLD PASS");
    ASSERT_EQ(node(popup, "RewardPos3")->getChildren().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<NodeWebImage>(node(popup, "RewardPos3")->getChildren().front()));
    popup->hide();
    settle();

    // Two rubies-and-reticle rewards; a reticle without its row shows nothing but keeps its place.
    putOffer("Two", {{"rubies", "300"}});
    // Two rewards take positions 2 and 4, with the rubies ahead of the reticle. The unknown
    // reticle still counts as a reward; otherwise the rubies would sit alone in the middle.
    popup = openOffer("Two", {}, {"NoSuchReticle"});
    EXPECT_EQ(childNames(node(popup, "RewardPos2")), std::vector<std::string>{"Ruby"});
    EXPECT_EQ(textNamed(popup, "Reward1of2Text"), "300 RUBIES");
    EXPECT_TRUE(childNames(node(popup, "RewardPos4")).empty());
    EXPECT_EQ(textNamed(popup, "Reward2of2Text"), "");
    popup->hide();
    settle();

    // Rubies make a fourth reward, and no reward without cards is no offer: each is reported,
    // the popup goes at once and nothing is recorded as shown.
    ZPStatTrackingManager::sharedManager()->getStatsAndClear();
    // Fifty rubies, two reticles and the gold pass are four rewards, one more than the largest
    // arrangement of three.
    putOffer("Four", {{"rubies", "50"}, {"hasGoldPass", "1"}});
    putOffer("Empty", {{"rubies", "0"}});
    for (const auto& [key, reticles] : {std::pair<std::string, std::vector<std::string>>{"Four", {"OfferScope", "OfferRing"}},
                                        {"Empty", {}}}) {
        SCOPED_TRACE(key);
        // The named captures are needed because C++17 lambdas cannot capture structured bindings
        // directly.
        const std::string log = zptest::capturedStdout([&, &key = key, &reticles = reticles] { openOffer(key, {}, reticles); });
        EXPECT_NE(log.find("Invalid Rewards Structure. Possible Exception or bad format"), std::string::npos);
        EXPECT_FALSE(shown("SpecialOfferScreen")) << testing::PrintToString(stackNames());
        EXPECT_FALSE(SpecialOfferScreen::screen()->isScreenLoaded());
    }
    // The statistics were cleared before both openings, so this one check covers both offers.
    EXPECT_FALSE(ZPStatTrackingManager::sharedManager()->getStatsAndClear()["ToAppend"].contains("SpecialOffers"));
}

TEST_F(SpecialOfferScreenTest, CardCellsTypeFlagsAndTheLegendOnATap)
{
    putOffer("Cards", {{"rubies", "0"}});
    // Owned with count 0 still needs its flag; owned with 2 does not; not owned at all does.
    put("KaloOwnedCollectableCards", {{"key", "OfferCard1"}, {"count", "0"}});
    put("KaloOwnedCollectableCards", {{"key", "OfferCard2"}, {"count", "2"}});
    // Nine cards from the kit, of which the two rows above give the player a record for the first
    // two; the third has no record at all.
    SpecialOfferScreen* popup = openOffer("Cards", cardKeys(9));
    ASSERT_TRUE(shown("SpecialOfferScreen"));
    EXPECT_EQ(layoutOf(popup), SpecialOfferScreen::kCardsOnlyLayout);
    const auto viewer = cardViewer(popup);
    ASSERT_TRUE(viewer);
    std::vector<NodeCollectionSection> sections;
    NodeNameLists cellNames;
    NodeNameLists titleNames;
    // Called directly to see what the popup tells the viewer: the call fills all three lists.
    popup->getCollectionDetails(sections, cellNames, titleNames, viewer.get());
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].cellType, "Type8") << "nine cards";
    EXPECT_EQ(sections[0].itemCount, 9);
    EXPECT_EQ(sections[0].title, "");
    EXPECT_EQ(cellNames["Type8"], (std::vector<std::string>{"CardBack", "NeedFlag", "RarityIcon"}));

    struct Flag {
        int index;
        bool needed;
    };
    for (const Flag& f : {Flag{0, true}, Flag{1, false}, Flag{2, true}}) {
        SCOPED_TRACE(f.index);
        // The cell holds its root at index 0, followed by the named nodes in the order of the
        // "Type8" list: card back, need flag, rarity icon. That makes four entries and explains
        // the indices below.
        const NodeVector cell = store_screens_kit::StoreScreensScene::cellAt(viewer, f.index);
        ASSERT_EQ(cell.size(), 4u);
        EXPECT_EQ(cell[2]->getRenderEnabled(), f.needed);
        const auto back = std::dynamic_pointer_cast<NodeWebImage>(cell[1]);
        ASSERT_TRUE(back);
        EXPECT_EQ(cell[3]->getSprite(), KaloCollectableCardManager::getRaritySpriteForCard(cardKeys(9)[f.index]));
    }
    // A cell list of another shape, or an index past the cards, is left alone.
    NodeVector three = {nullptr, nullptr, nullptr};
    // The nodes are null and one too few, so the call must turn back on the list's size before it
    // touches any of them.
    popup->populateCellWithItem(0, 0, 0, "Type8", three, viewer.get());
    // Nine cards have the indices 0 to 8, so 9 is the first one past the end.
    popup->itemWasTapped(9, 0, 9, viewer.get());
    settle();
    EXPECT_FALSE(shown("CardLegendScreen"));

    // Indices count from 0 and the card keys from 1, so index 4 opens the legend for OfferCard5.
    popup->itemWasTapped(4, 0, 4, viewer.get());
    settle();
    ASSERT_TRUE(shown("CardLegendScreen"));
    EXPECT_EQ(CardLegendScreen::screen()->cardKey, "OfferCard5");
    CardLegendScreen::screen()->hide();
    popup->hide();
    settle();

    popup = openOffer("Cards", cardKeys(1));
    // The same lists are passed in again, so the first section must be the new one and not the
    // "Type8" left from before.
    popup->getCollectionDetails(sections, cellNames, titleNames, cardViewer(popup).get());
    EXPECT_EQ(sections.at(0).cellType, "Type1");
}

TEST_F(SpecialOfferScreenTest, APopupWhoseOfferRowIsGoneLeavesTheStackAtOnce)
{
    // Taken before the opening, so the later comparison also catches another screen that was
    // pushed or lost on the way.
    const std::vector<std::string> before = stackNames();
    const std::string log = zptest::capturedStdout([&] { openOffer("NoSuchOffer", cardKeys(2)); });
    EXPECT_NE(log.find("Missing SpecialOffer Row: NoSuchOffer"), std::string::npos);
    EXPECT_FALSE(shown("SpecialOfferScreen"));
    EXPECT_EQ(stackNames(), before) << "no modal without a layout stays up";
    // The rest of the frames do not try the load again.
    const std::string later = zptest::capturedStdout([&] { frames(5); });
    EXPECT_EQ(later.find("Missing SpecialOffer Row"), std::string::npos);
}

TEST_F(SpecialOfferScreenTest, ShowingRecordsTheOfferAndBackKeepsItsEntry)
{
    // Opening the popup does not need an entry, but the last check does: it shows that going back
    // leaves the offer active.
    offers()->addOffer("ShopBundle", {"OfferCard1", "OfferCard2"}, {"OfferScope"}, "", "", "");
    // Reading the statistics also clears them, so what is read after the opening belongs to that
    // opening alone.
    ZPStatTrackingManager::sharedManager()->getStatsAndClear();
    SpecialOfferScreen* popup = openOffer("ShopBundle", {"OfferCard1", "OfferCard2"}, {"OfferScope"});
    EXPECT_EQ(ZPStatTrackingManager::sharedManager()->getStatsAndClear()["ToAppend"]["SpecialOffers"],
              json::parse(R"(["ShopBundle"])"));
    EXPECT_EQ(popup->productId, "salebundle5");
    // The popup answers true for an action it handles as going back, and false for a name it does
    // not know.
    EXPECT_TRUE(popup->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    EXPECT_FALSE(popup->handleNodeActivity("somethingTapped", nullptr, NodeActivityData()));
    settle();
    EXPECT_FALSE(shown("SpecialOfferScreen"));
    EXPECT_EQ(activeKeys(), std::vector<std::string>{"ShopBundle"});
}

TEST_F(SpecialOfferScreenTest, ABuySpinsOnceAndOnlyASuccessfulPurchaseEndsTheOffer)
{
    // Both cases fail, at different stages: the first at the server's command, the second at the
    // store after the server agreed.
    struct Case {
        const char* name;
        std::string offer;
        std::string error;  // "" for a purchase
    };
    // The server does not know "LocalOnly"; "ShopDeclined"'s product is declined at the store.
    putOffer("LocalOnly", {{"rubies", "100"}, {"iAP", "salebundle5"}});
    for (const Case& c : {Case{"command refused", "LocalOnly", "Error: Unknown offer"},
                          Case{"purchase declined", "ShopDeclined", "cancelled"}}) {
        SCOPED_TRACE(c.name);
        offers()->addOffer(c.offer, {"OfferCard1", "OfferCard2"}, {}, "", "", "");
        SpecialOfferScreen* popup = openOffer(c.offer, {"OfferCard1", "OfferCard2"});
        // Emptied before the tap, so the single title checked below comes from this purchase.
        services.messageBox->shown.clear();
        // The tap answers false although the purchase starts; the spinner is the sign that it did.
        EXPECT_FALSE(popup->handleNodeActivity("buyButtonTapped", nullptr, NodeActivityData()));
        EXPECT_EQ(spinnerCount(), 1);
        // The command and the store must finish first, because the spinner is removed only after
        // the outcome is known. The extra settling then shows that it does not come back.
        ASSERT_TRUE(waitUntilIdle());
        untilSpinnerGone();
        settle();
        EXPECT_EQ(spinnerCount(), 0) << "removed once";
        EXPECT_TRUE(shown("SpecialOfferScreen"));
        EXPECT_EQ(zptest::messageBoxTitles(*services.messageBox), std::vector<std::string>{"ERROR"});
        const std::vector<std::string> active = activeKeys();
        EXPECT_NE(std::find(active.begin(), active.end(), c.offer), active.end()) << "the entry stays";
        popup->hide();
        settle();
    }
    // The refused command paid nothing; the declined purchase reached the store.
    ASSERT_EQ(services.journal->events("store.payment").size(), 1u);
    // The journal records the store's full product identifier, while the offer row and the popup
    // use the short name.
    EXPECT_EQ(services.journal->events("store.payment")[0].value("product", ""), "com.kalovex.game.salebundle20");

    // A purchase: the server is told first, then the store is paid; the entry goes, the popup
    // leaves and only then the spinner.
    offers()->addOffer("ShopBundle", {"OfferCard1", "OfferCard2"}, {"OfferScope"}, "", "", "");
    SpecialOfferScreen* popup = openOffer("ShopBundle", {"OfferCard1", "OfferCard2"}, {"OfferScope"});
    services.messageBox->shown.clear();
    popup->handleNodeActivity("buyButtonTapped", nullptr, NodeActivityData());
    ASSERT_TRUE(waitUntilIdle());
    bool leavingWhenGone = false;
    // Steps one frame at a time, at most 240, so the state can be caught in the very frame in
    // which the spinner disappears. Settling at once would hide the order of the two events.
    for (int i = 0; i < 240 && spinnerCount() != 0; ++i) {
        frame();
        // Gives queued main loop work its turn in each frame, so callbacks can run while the
        // frames advance.
        zhost::HostRunLoop::main().runOnce();
        if (spinnerCount() == 0)
            leavingWhenGone = screens->getTransitionType() == ZPTransitionType::PickUp || !shown("SpecialOfferScreen");
    }
    EXPECT_EQ(spinnerCount(), 0);
    // True if the popup was already in its leaving transition, or gone, when the spinner went. The
    // other order would uncover an offer that has just been bought.
    EXPECT_TRUE(leavingWhenGone);
    settle();
    EXPECT_FALSE(shown("SpecialOfferScreen"));
    EXPECT_TRUE(services.messageBox->shown.empty());
    const std::vector<std::string> active = activeKeys();
    EXPECT_EQ(std::find(active.begin(), active.end(), "ShopBundle"), active.end());
    // ShopDeclined was added in the loop above and never bought, so only the purchased entry may
    // be removed.
    EXPECT_NE(std::find(active.begin(), active.end(), "ShopDeclined"), active.end()) << "another offer stays";
    ASSERT_EQ(services.journal->events("store.payment").size(), 2u);
    EXPECT_EQ(services.journal->events("store.payment")[1].value("product", ""), "com.kalovex.game.salebundle5");
    const std::vector<json> told = sent("SetSpecialOffer");
    // One command for each of the three taps, the refused one included; the last carries the
    // contents the popup was opened with.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told.back()["offer"], "ShopBundle");
    EXPECT_EQ(told.back()["cards"], json::parse(R"(["OfferCard1", "OfferCard2"])"));
    EXPECT_EQ(told.back()["reticles"], json::parse(R"(["OfferScope"])"));
}

TEST_F(SpecialOfferScreenTest, TheStoresOfferCellAndTheTriggersOpenThePopup)
{
    // The launch's set-up fills the store's and the manager's ways to the popup.
    StoreScreensSetup::install();
    offers()->addOffer("ShopBundle", {"OfferCard1", "OfferCard2"}, {"OfferScope"}, "", "", "");
    // Opened after the add, so the store finds one active offer and builds its offers section,
    // which the tap at section 0 relies on.
    CollectableStoreScreen* store = openStore();
    ASSERT_EQ(store->offersSectionCount, 1);
    store->itemWasTapped(0, 0, 0, store->collectionViewer.get());
    settle();
    ASSERT_TRUE(shown("SpecialOfferScreen"));
    // This pointer is used again after the popup was hidden and reopened, because both openings
    // show the same shared screen.
    SpecialOfferScreen* popup = SpecialOfferScreen::screen();
    EXPECT_EQ(popup->offerKey, "ShopBundle");
    EXPECT_EQ(popup->cards, (std::vector<std::string>{"OfferCard1", "OfferCard2"}));
    EXPECT_EQ(popup->reticles, std::vector<std::string>{"OfferScope"});
    popup->hide();
    settle();
    // The link is an empty function until the set-up fills it, and calling an empty one would
    // throw.
    ASSERT_TRUE(KaloSpecialOfferManager::links().showScreenForOffer);
    KaloSpecialOfferManager::links().showScreenForOffer("ShopDeclined", {"OfferCard3"}, {}, "OfferSet", "OfferGroup", "Base");
    settle();
    ASSERT_TRUE(shown("SpecialOfferScreen"));
    EXPECT_EQ(popup->offerKey, "ShopDeclined");
    // The set, group and variant travel through the link too; they are what a finisher's entry is
    // matched by when it is cancelled.
    EXPECT_EQ(popup->offerVariant, "Base");
}

}  // namespace special_offer_screen_test

namespace special_offer_screen_missing_layout_test {

// A bundle without the cards-only layout.
class SpecialOfferWithoutLayoutTest : public special_offer_kit::SpecialOfferScene {
protected:
    // Deletes the package files whose name starts with the layout's name and a "+". The rfind with
    // position 0 is a prefix test, so files that merely contain the name further in are kept.
    void addPackages(const std::string& packages) override
    {
        for (const auto& file : std::filesystem::directory_iterator(packages))
            if (file.path().filename().string().rfind(std::string(SpecialOfferScreen::kCardsOnlyLayout) + "+", 0) == 0)
                std::filesystem::remove(file.path());
    }
};

TEST_F(SpecialOfferWithoutLayoutTest, AnOfferWhoseLayoutIsNotInTheBundleLeavesTheStackAtOnce)
{
    // No rubies, no reticles and two cards select the cards-only layout, the one that was removed.
    putOffer("CardsOnly", {{"rubies", "0"}});
    const std::vector<std::string> before = stackNames();
    const std::string log = zptest::capturedStdout([&] { openOffer("CardsOnly", cardKeys(2)); });
    EXPECT_NE(log.find("SpecialOfferScreen didLoadAll: the layout KaloMenu+SpecialOfferCardsOnlyScreen did not load"),
              std::string::npos);
    // A screen that stayed on the stack without its layout would show up here as an extra name.
    EXPECT_EQ(stackNames(), before);
}

}  // namespace special_offer_screen_missing_layout_test
