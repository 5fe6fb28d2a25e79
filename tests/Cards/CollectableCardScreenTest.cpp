// The collectable card screen over its bundled layouts with the real screen manager: the layout
// the market setting picks, the labels, the statistics list, the buttons by ownership and kind,
// what follows updates, the rows that stop a load, its activities and the slots of later work,
// the wiki link's allow-list, and locking and unlocking against the loopback game server.

#include "CardScreensKit.h"

#include <cstdlib>
#include <ctime>

#include "Product/ZPProductUserManager.h"
#include "Cards/CardGroupAndSetDetailsScreen.h"
#include "Cards/CollectableCardScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Collection/GunCardScreen.h"
#include "Common/KaloConstants.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "TestFiles.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace collectable_card_screen_test {

using card_screens_kit::Columns;
using card_screens_kit::json;

// The fixture adds short readers over a screen's nodes to the shared card scene. A test fills the
// tables, opens a card by key, reads labels, sprites and node counts by name, and closes it again
// before the next case.
class CollectableCardScreenTest : public card_screens_kit::CardScreensScene {
protected:
    // The link slots are one static object that outlives a test, and tests fill them with lambdas
    // that capture their locals by reference. They are emptied here, before the base scene is torn
    // down, so that no slot can be called after those locals are gone.
    void TearDown() override
    {
        CollectableCardScreen::links() = CollectableCardLinks();
        CardScreensScene::TearDown();
    }
    // The card previews' types ship loose in the bundle.
    void addPackages(const std::string&) override
    {
        zptest::resourcepackage::copyFromBuiltBundle(bundleDir, "ZephrinPreviewConfig.yaml");
    }

    // The expectation does not stop the caller, so the screen is returned even when it did not
    // show. The key in the failure message tells which case of a loop went wrong.
    CollectableCardScreen* open(const std::string& key)
    {
        CollectableCardScreen::showScreenForCardKey(key);
        settle();
        EXPECT_TRUE(shown("CollectableCardScreen")) << key;
        return CollectableCardScreen::screen();
    }
    // Hiding takes effect over later frames. Without the settling, the next open would meet a
    // screen that is still leaving and not yet unloaded.
    void close(CollectableCardScreen* card)
    {
        card->hide();
        settle();
    }
    // A count of 0 proves that a node is gone from the tree, which a read of its text could not
    // tell from a node of another type.
    static std::size_t count(ZPScreen* screen, const std::string& name) { return screen->allNodesNamed(name).size(); }
    static std::string text(ZPScreen* screen, const std::string& name)
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(screen->nodeNamed(name, false, nullptr));
        return label ? label->getText() : "<none>";
    }
    // The titles of the statistics list's sections, in order.
    static std::vector<std::string> headers(ZPScreen* screen)
    {
        std::vector<std::string> titles;
        for (const std::shared_ptr<NodeBase>& node : screen->allNodesNamed("time_remaining"))
            if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(node))
                titles.push_back(label->getText());
        return titles;
    }
    static std::string sprite(ZPScreen* screen, const std::string& name)
    {
        std::shared_ptr<NodeBase> node = screen->nodeNamed(name, false, nullptr);
        return node ? node->getSprite() : "<none>";
    }
};

TEST_F(CollectableCardScreenTest, TheLabelsShowTheCardInTheLayoutTheMarketSettingPicks)
{
    // Rarity "4" must give both the word "Legendary" and the colour at index 4 of the rarity
    // table.
    putCard("FrontierAK471", {{"rarity", "4"}});
    putOwned("FrontierAK471", "3");
    // Three counts are given for the card and the label shows the first: 120 out of 120, 40 and
    // 35.
    KaloCollectableCardManager::setGlobalCardCounts(json::parse(R"({"FrontierAK471": [120, 40, 35]})"));
    CollectableCardScreen* card = open("FrontierAK471");
    EXPECT_EQ(card->baseResourceInfo->getBaseResourceID(), "KaloMenu+CollectableCardScreen");
    EXPECT_EQ(card->screenLayer, 49.0f);
    EXPECT_FALSE(card->passesTouchesThrough);
    EXPECT_EQ(text(card, "GunNameLabel"), "FrontierAK471 Name");
    EXPECT_EQ(text(card, "RarityValue"), "Legendary");
    const zcore::Vec4 colour = card->nodeNamed("RarityValue", false, nullptr)->getColor();
    const zcore::Vec4 legendary = KaloRarity::RarityColors[4];
    // All four components are compared exactly, alpha included, since the colour should be copied
    // from the table and not computed.
    EXPECT_EQ(std::vector<float>({colour.x, colour.y, colour.z, colour.w}),
              std::vector<float>({legendary.x, legendary.y, legendary.z, legendary.w}));
    EXPECT_EQ(text(card, "SetValue"), "Frontier Set");
    EXPECT_EQ(text(card, "OwnedValue"), "3");
    EXPECT_EQ(text(card, "GlobalCountValue"), "120");
    auto picture = std::dynamic_pointer_cast<NodeWebImage>(card->nodeNamed("Card", false, nullptr));
    ASSERT_TRUE(picture);
    EXPECT_NE(picture->getImageURL().find("KaloCollectableCards+FrontierAK471"), std::string::npos)
        << picture->getImageURL();
    // The three keys are joined so that one comparison covers them. The set details screen and the
    // missing-row test below rely on the same trio.
    EXPECT_EQ(card->setKey + "/" + card->groupKey + "/" + card->variantKey, "Frontier/G1/Base");
    close(card);
    EXPECT_FALSE(card->isScreenLoaded()) << "unloaded when stopped";

    // With the market shown the next showing loads the other layout, with the same nodes.
    ASSERT_TRUE(zptest::loadGameConfiguration(configurationWith(R"("ShowMarket": true)", "")));
    // The configuration has to be loaded before this call, because the layout is chosen while the
    // screen loads. The unloading checked above is what makes the screen choose again.
    card = open("FrontierAK471");
    EXPECT_EQ(card->baseResourceInfo->getBaseResourceID(), "KaloMenu+V8_CollectableCardScreen");
    EXPECT_EQ(text(card, "RarityValue"), "Legendary");
    EXPECT_EQ(text(card, "OwnedValue"), "3");
    // Exactly one of each is expected, so a node that is missing from the second layout fails just
    // as a doubled one does.
    for (const char* node : {"LockButton", "LockButton_Icon", "OpenGunButton", "OpenGunButton_Icon", "LinkButton",
                             "ScrollBox", "Card", "GlobalCountValue"})
        EXPECT_EQ(count(card, node), 1u) << node;
}

TEST_F(CollectableCardScreenTest, ButtonsFollowOwnershipAndTheKindOfCard)
{
    // The cards below name no item of their own, and the rows putCard writes then point to this
    // gun.
    putGun("AK-47");
    struct Case {
        const char* name;
        const char* itemType;
        const char* count;  // nullptr: no owned row
        const char* locked;
        bool lock, open, link;
        const char* openText;
        const char* lockIcon;  // the layout's "unlocked" unless the screen sets it
        const char* ownedText;
    };
    // Lock and link need an owned count above 0. The open button depends on the kind: a gun card
    // needs ownership, a charm card has it either way, a pattern card never does. The owned label
    // tells "no row" ("-") from a row that counts 0 ("0").
    const std::vector<Case> cases = {
        {"owned gun card", "KaloGun", "2", "0", true, true, true, "OPEN GUN", "unlocked", "2"},
        {"locked gun card", "KaloGun", "1", "1", true, true, true, "OPEN GUN", "locked", "1"},
        {"\"true\" is not locked", "KaloGun", "1", "true", true, true, true, "OPEN GUN", "unlocked", "1"},
        {"gun card never owned", "KaloGun", nullptr, nullptr, false, false, false, "", "", "-"},
        {"gun card of count 0", "KaloGun", "0", "1", false, false, false, "", "", "0"},
        {"owned charm", "KaloAttachment", "1", "0", true, true, true, "OPEN CHARM", "unlocked", "1"},
        {"charm never owned keeps its button", "KaloAttachment", nullptr, nullptr, false, true, false, "OPEN CHARM", "",
         "-"},
        {"owned pattern card", "KaloPattern", "4", "0", true, false, true, "", "unlocked", "4"},
        {"pattern card never owned", "KaloPattern", nullptr, nullptr, false, false, false, "", "", "-"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own key, Card0 to Card8, so an owned row from an earlier case cannot
        // make a "never owned" card look owned.
        const std::string key = "Card" + std::to_string(index++);
        putCard(key, {{"itemType", c.itemType}});
        if (c.count)
            putOwned(key, c.count, c.locked);
        CollectableCardScreen* card = open(key);
        EXPECT_EQ(count(card, "LockButton"), c.lock ? 1u : 0u);
        EXPECT_EQ(count(card, "OpenGunButton"), c.open ? 1u : 0u);
        EXPECT_EQ(count(card, "LinkButton"), c.link ? 1u : 0u);
        if (c.open) {
            // The caption belongs to the button itself, so the node is cast to a button here; the
            // text helper reads only text labels.
            auto button = std::dynamic_pointer_cast<NodeButton>(card->nodeNamed("OpenGunButton", false, nullptr));
            ASSERT_TRUE(button);
            EXPECT_EQ(button->getText(), c.openText);
            EXPECT_EQ(sprite(card, "OpenGunButton_Icon"), std::string(c.itemType) == "KaloAttachment" ? "attachment" : "gun");
        }
        // Without a lock button there is no icon to compare, which is why those cases leave the
        // icon name blank.
        if (c.lock) {
            EXPECT_EQ(sprite(card, "LockButton_Icon"), c.lockIcon);
        }
        // The flag follows the row's text alone: only "1" counts as locked. The card of count 0 is
        // therefore expected to be locked although its lock button is gone.
        EXPECT_EQ(card->locked, c.locked && std::string(c.locked) == "1");
        EXPECT_EQ(text(card, "OwnedValue"), c.ownedText);
        close(card);
    }
}

TEST_F(CollectableCardScreenTest, TheStatisticsListTheCardAndThenTheGun)
{
    // The dates are printed in local time. 1614902400000 is midnight UTC at the start of March 5,
    // 2021, so any zone west of UTC would show March 04. tzset makes the time functions pick up
    // the new value.
    setenv("TZ", "UTC", 1);
    tzset();
    // With a gun behind the card the list goes on after the card statistics with origin,
    // specifications and the wiki entry. The cards without a gun further down stop after the first
    // section.
    putGun("AK-47", {{"manufacturer", "Kalashnikov"}, {"caliber", "7.62x39mm"}, {"wiki", "https://example.com/ak"}});
    putCard("GunCard", {{"points", "150"}});
    CollectableCardScreen* card = open("GunCard");
    // A value node is named after its line's title with "_Value" added, spaces kept, as in "Final
    // Print Date_Value". No global count is given for this card, and its line is still there with
    // 0.
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"Name_Value", "GunCard Name"},          {"Rarity_Value", "Rare"},
        {"Set_Value", "Frontier Set"},           {"Group_Value", "G1"},
        {"Variant_Value", "Base Variant"},       {"Collection Points_Value", "150"},
        {"Global Count_Value", "0"},             {"First Available_Value", "March 05, 2021"},
        {"Final Print Date_Value", "March 05, 2022"}, {"Manufacturer_Value", "Kalashnikov"},
        {"Caliber_Value", "7.62x39mm"},
    };
    for (const auto& [node, value] : lines)
        EXPECT_EQ(text(card, node), value) << node;
    // The whole vector is compared, so the order of the sections counts as well as their presence.
    EXPECT_EQ(headers(card), (std::vector<std::string>{"Card Statistics", "Gun Origin", "Specifications", "Wikipedia"}));
    EXPECT_EQ(count(card, "wiki"), 1u);
    close(card);

    // A card of no gun: only the card statistics; print dates only where the objects hold the
    // card's group, with an alert for text that is not JSON.
    struct Case {
        const char* name;
        const char* start;
        const char* end;
        bool first, last, alert;
    };
    // The two dates are independent as long as both texts parse: a group missing from one object
    // or a time of 0 drops only that line. A start that cannot be parsed also drops the end date,
    // although the end holds G1, while a bad end leaves the start in place.
    const std::vector<Case> cases = {
        {"the end lacks the group", R"({"G1": 1614902400000})", R"({"G2": 1646438400000})", true, false, false},
        {"a start of 0", R"({"G1": 0})", R"({"G1": 1646438400000})", false, true, false},
        {"an end that is no JSON", R"({"G1": 1614902400000})", "", true, false, true},
        {"a start that is no JSON", "", R"({"G1": 1646438400000})", false, false, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The set and the card of a case share one number, Set0 with Pattern0 and so on; the index
        // moves on only when the card key is built.
        const std::string set = "Set" + std::to_string(index);
        put("KaloCollectableSets", {{"key", set}, {"name", set}, {"groupStartPrint", c.start}, {"groupEndPrint", c.end}});
        const std::string key = "Pattern" + std::to_string(index++);
        putCard(key, {{"itemType", "KaloPattern"}, {"setKey", set}});
        // The alert is written while the screen loads, so the opening itself runs inside the
        // capture.
        std::string log = zptest::capturedStdout([&] { card = open(key); });
        EXPECT_EQ(count(card, "First Available_Value"), c.first ? 1u : 0u);
        EXPECT_EQ(count(card, "Final Print Date_Value"), c.last ? 1u : 0u);
        EXPECT_EQ(headers(card), std::vector<std::string>{"Card Statistics"});
        EXPECT_EQ(text(card, "Group_Value"), "G1") << "the group key itself";
        // The comparison works both ways: the alert must appear for text that does not parse and
        // must stay away in the other two cases.
        EXPECT_EQ(log.find("Failed to parse start/end dates for card") != std::string::npos, c.alert) << log;
        close(card);
    }

    // A rarity outside 0 to 5: the label keeps the layout's text and the list stays empty.
    putCard("Odd", {{"rarity", "6"}});
    // 6 is the first value past the upper end of the range.
    std::string log = zptest::capturedStdout([&] { card = open("Odd"); });
    EXPECT_NE(log.find("Invalid rarity"), std::string::npos) << log;
    EXPECT_EQ(text(card, "RarityValue"), "-");
    EXPECT_EQ(count(card, "Name_Value"), 0u);
    // The name is still filled in, so a bad rarity does not end the load the way a missing row
    // does.
    EXPECT_EQ(text(card, "GunNameLabel"), "Odd Name");
}

TEST_F(CollectableCardScreenTest, AMissingRowStopsTheLoadAndKeepsThePreviousKeys)
{
    putCard("Good");
    putOwned("Good", "1");
    // This successful showing leaves Frontier/G1/Base in the screen's key fields. Each failed load
    // below is checked against those values.
    CollectableCardScreen* card = open("Good");
    close(card);
    // These rows are written directly so that each has one broken reference: the first names a set
    // that does not exist, the second an existing set with an unknown variant.
    put("KaloCollectableCards", {{"key", "NoSet"}, {"setKey", "Nowhere"}, {"variantKey", "Base"}, {"name", "No set"}});
    put("KaloCollectableCards", {{"key", "NoVariant"}, {"setKey", "Frontier"}, {"variantKey", "None"}, {"name", "x"}});
    struct Case {
        const char* key;
        const char* alert;
    };
    for (const Case& c : {Case{"Missing", "Card row not found"}, Case{"NoSet", "Card set row not found"},
                          Case{"NoVariant", "Card variant row not found"}}) {
        SCOPED_TRACE(c.key);
        // The screen still comes up when its load stops early; open expects it to be shown for
        // these keys too.
        std::string log = zptest::capturedStdout([&] { card = open(c.key); });
        EXPECT_NE(log.find(c.alert), std::string::npos) << log;
        EXPECT_EQ(text(card, "GunNameLabel"), "") << "the layout's text";
        // None of these cards is owned, and a completed load would have removed the button. Its
        // presence shows that the load stopped before the buttons were handled.
        EXPECT_EQ(count(card, "LockButton"), 1u) << "the buttons stay as the layout has them";
        EXPECT_EQ(count(card, "Name_Value"), 0u);
        EXPECT_EQ(card->setKey + "/" + card->groupKey + "/" + card->variantKey, "Frontier/G1/Base");
        close(card);
    }
}

// A server reply that changes the owned row (here appended to the reply of any command) moves
// the owned count; the lock state and its icon wait for the next showing.
TEST_F(CollectableCardScreenTest, OnlyTheOwnedCountFollowsUpdatesOfTheOwnedCards)
{
    putCard("Card");
    putOwned("Card", "1", "0");
    CollectableCardScreen* card = open("Card");
    zpgameserver::TestSwitches switches;
    // The new row changes the count from 1 to 5 and the lock from "0" to "1" together, so the one
    // update can show that the screen follows the first and not the second.
    switches.clientCommands = R"([{"command": "AddToTables", "data": {"KaloOwnedCollectableCards": [
        {"key": "Card", "card": "Card", "count": "5", "locked": "1", "isActive": "1", "productTarget": "128",
         "dateModified": "2"}]}}])";
    server.logic().setSwitches(switches);
    // The command is only a carrier: its reply brings the extra table row, and its own callbacks
    // do nothing.
    ZPProductCommandQueue::sharedManager()->addCommand(ZPServerCommandObject::createServerCommand(
        "GetUserData", json(), [](const json&) {}, [](const json&, const std::string&) {}));
    ASSERT_TRUE(waitUntilIdle());
    // The switches are put back at once so that later replies do not add the row again.
    server.logic().setSwitches(zpgameserver::TestSwitches());
    frames(2);
    // The store is checked first. If the row had not arrived, an unchanged lock icon would prove
    // nothing.
    EXPECT_EQ(row("KaloOwnedCollectableCards", "Card")["count"], "5");
    EXPECT_EQ(text(card, "OwnedValue"), "5");
    EXPECT_EQ(sprite(card, "LockButton_Icon"), "unlocked");
    EXPECT_FALSE(card->locked);
    close(card);
    // Showing the card again reads the whole row, so the lock state that was held back now appears
    // with the count.
    card = open("Card");
    EXPECT_EQ(text(card, "OwnedValue"), "5");
    EXPECT_EQ(sprite(card, "LockButton_Icon"), "locked");
    EXPECT_TRUE(card->locked);
}

TEST_F(CollectableCardScreenTest, ActivitiesReachTheirScreensAndTheSlotsOfLaterWork)
{
    putGun("AK-47");
    putCard("GunCard");
    putOwned("GunCard", "1");
    CollectableCardScreen* card = open("GunCard");

    // The link button opens the set details of the card's keys; an unknown activity is not handled.
    EXPECT_FALSE(activity(card, "noSuchButtonTapped"));
    EXPECT_TRUE(activity(card, "linkButtonTapped"));
    // The transition type is read before settling, while the change of screens that the tap asked
    // for is still the current one.
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp) << "the link button lifts the card away";
    settle();
    EXPECT_FALSE(shown("CollectableCardScreen"));
    EXPECT_TRUE(shown("CardGroupAndSetDetailsScreen"));
    CardGroupAndSetDetailsScreen* details = CardGroupAndSetDetailsScreen::screen();
    EXPECT_EQ(details->listedSetKey + "/" + details->listedGroupKey + "/" + details->listedVariantKey,
              "Frontier/G1/Base");
    details->hide();
    settle();

    // The link button took the card screen away, so it has to be opened again before the next
    // activity.
    card = open("GunCard");
    EXPECT_TRUE(activity(card, "infoButtonTapped"));
    auto box = std::dynamic_pointer_cast<NodeScrollContainer>(card->nodeNamed("ScrollBox", false, nullptr));
    ASSERT_TRUE(box);
    // The info button does not jump to the statistics; it gives the scroll box a push of 40 along
    // y.
    EXPECT_FLOAT_EQ(box->velocity.y, 40.0f);

    // The open button brings the gun card in and takes this screen out, with the
    // cards-to-collect screen when it is active below.
    const std::string log = zptest::capturedStdout([&] { EXPECT_TRUE(activity(card, "openGunButtonTapped")); });
    EXPECT_NE(
        log.find("CollectableCardScreen: no link is installed for the cards to collect; only this screen leaves."),
        std::string::npos)
        << log;
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::SlideLeftReplace);
    settle();
    EXPECT_TRUE(shown("GunCardScreen"));
    EXPECT_FALSE(shown("CollectableCardScreen"));
    // The gun card receives the key of the card's item, not the key of the card.
    EXPECT_EQ(GunCardScreen::screen()->gunKey, "AK-47");
    GunCardScreen::screen()->hide();
    settle();

    ZPScreen* below = CardGroupAndSetDetailsScreen::screen();  // any registered screen stands for it
    EXPECT_EQ(ZPScreenManager::sharedManager()->getScreenWithName("CardGroupAndSetDetailsScreen"), below);
    // The details screen was hidden earlier, so the slot now returns a registered screen that is
    // not active.
    CollectableCardScreen::links().cardsToCollectScreen = [&] { return below; };
    card = open("GunCard");
    EXPECT_TRUE(activity(card, "openGunButtonTapped")) << "an inactive cards-to-collect screen stays as it is";
    settle();
    EXPECT_TRUE(shown("GunCardScreen"));
    GunCardScreen::screen()->hide();
    settle();

    // A charm card opens the charm details through its slot.
    putCard("Charm", {{"itemType", "KaloAttachment"}, {"itemKey", "RedDot"}});
    card = open("Charm");
    EXPECT_NE(zptest::capturedStdout([&] {
                  activity(card, "openGunButtonTapped");
              }).find("CollectableCardScreen: no link is installed for the charm details; nothing happens."),
              std::string::npos);
    std::vector<std::string> opened;
    // The slot is filled while the card is already open and the next tap uses it, so the screen
    // looks the slot up at the tap and not when it loads. It passes on the card's key "Charm", not
    // the item key "RedDot".
    CollectableCardScreen::links().showCharmDetailsForCard = [&](const std::string& key) { opened.push_back(key); };
    EXPECT_TRUE(activity(card, "openGunButtonTapped"));
    EXPECT_EQ(opened, std::vector<std::string>{"Charm"});

    // Back lifts the card away.
    EXPECT_TRUE(activity(card, "backButtonTapped"));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp);
    settle();
    EXPECT_FALSE(shown("CollectableCardScreen"));
}

TEST_F(CollectableCardScreenTest, TheWikiOpensOnlyWebAndMailLinksOfAGunCard)
{
    struct Case {
        const char* wiki;
        const char* itemType;
        bool opened;
    };
    // The same web address appears with a gun and with a pattern card, so the second row tests the
    // kind of card alone. The last two rows have a well-formed scheme that is not on the list.
    const std::vector<Case> cases = {
        {"https://en.wikipedia.org/wiki/AK-47", "KaloGun", true},
        {"mailto:guns@example.com", "KaloGun", true},
        {"https://en.wikipedia.org/wiki/AK-47", "KaloPattern", false},
        {"", "KaloGun", false},
        {"javascript:alert(1)", "KaloGun", false},
        {"kalovex://store/open", "KaloGun", false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.wiki) + " " + c.itemType);
        const std::string gun = "Gun" + std::to_string(index);
        const std::string key = "Card" + std::to_string(index++);
        // Every case has its own gun carrying its own link, and the card refers to it by item key;
        // a shared gun would mix the links of the cases.
        putGun(gun, {{"wiki", c.wiki}});
        putCard(key, {{"itemType", c.itemType}, {"itemKey", gun}});
        CollectableCardScreen* card = open(key);
        // The journal is emptied after the screen has opened, so only what the tap causes is
        // counted.
        services.journal->entries.clear();
        // The tap counts as handled even when no link is opened, so the journal and not the return
        // value tells the two outcomes apart.
        EXPECT_TRUE(activity(card, "wikiButtonTapped"));
        EXPECT_EQ(services.journal->events("openURL").size(), c.opened ? 1u : 0u);
        close(card);
    }
}

TEST_F(CollectableCardScreenTest, TradingAsksForTheGoldPassThenThePointsThenAUsername)
{
    putCard("Card");
    std::vector<std::string> calls;
    // This is a reference to the shared slots, so the assignments below reach the screen directly.
    CollectableCardLinks& links = CollectableCardScreen::links();
    links.currentSeasonMonth = [] { return 4; };
    // The recorded text gets "with callbacks" only when both functions are set, so the comparison
    // of calls also checks that the screen passes them on. The 4 in it comes from the season month
    // slot above.
    links.showSeasonPassForMonth = [&](int month, std::function<void()> closed, std::function<void(std::string)> bought) {
        calls.push_back("season pass " + std::to_string(month) + (closed && bought ? " with callbacks" : ""));
    };
    links.startTradeForCard = [&](const std::string& key, std::function<void()> done, std::function<void()> cancel) {
        calls.push_back("trade " + key + (done && cancel ? " with callbacks" : ""));
    };
    struct Case {
        const char* name;
        bool goldPassOnly;
        bool perks;
        int points;
        const char* username;
        const char* title;  // the popup shown, nullptr for none
        std::vector<std::string> calls;
    };
    // The minimum is 500 points, so 120 is refused and 900 passes. The first case has enough
    // points and is still stopped for its missing perks. An empty username shows neither popup nor
    // trade, because the input form comes up instead.
    const std::vector<Case> cases = {
        {"gold pass only without perks", true, false, 900, "Ace", "REQUIRES ACTIVE GOLD PASS", {"season pass 4 with callbacks"}},
        {"too few points", false, false, 120, "Ace", "TRADING REQUIRES MORE COLLECTION POINTS", {}},
        {"gold pass only with perks", true, true, 900, "Ace", nullptr, {"trade Card with callbacks"}},
        {"enough points", false, false, 900, "Ace", nullptr, {"trade Card with callbacks"}},
        {"no username yet", false, false, 900, "", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(zptest::loadGameConfiguration(
            configurationWith(c.goldPassOnly ? R"("OnlyGoldPassTrades": true)" : "", R"("TradingMinCP": 500)")));
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        // The user manager is shared by all cases, so every field the cases vary is written anew
        // each time. An end time far in the future means the perks are held, 0.0 that they are
        // not.
        user->points = c.points;
        user->tradeCount = 0;
        user->seasonPassPerksUntil = c.perks ? 4.0e12 : 0.0;
        user->name = c.username;
        CollectableCardScreen* card = open("Card");
        calls.clear();
        EXPECT_TRUE(activity(card, "tradeButtonTapped"));
        settle();
        EXPECT_EQ(shown("ZPEasyPopupScreen"), c.title != nullptr);
        if (c.title) {
            EXPECT_EQ(text(ZPEasyPopupScreen::screen(), "TitleLabel"), c.title);
            // The last button: "VIEW GOLD PASS", or the only "OK".
            frames(30);
            ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
            // Only the gold pass popup has a second button. A case with perks shows no popup and
            // never gets here, so the gold-pass-only flag is enough to choose between PopupButton1
            // and PopupButton0.
            const bool two = c.goldPassOnly;
            popup->handleNodeActivity("ButtonPressed", popup->nodeNamed(two ? "PopupButton1" : "PopupButton0", false, nullptr),
                                      NodeActivityData());
        }
        EXPECT_EQ(shown("ZPInputScreen"), *c.username == '\0') << "the username form asks first";
        // The calls are compared after the popup's button was pressed, because the season pass is
        // asked for by that button and not by the trade tap.
        EXPECT_EQ(calls, c.calls);
        // A case may end with the card, a popup or the input form showing. Hiding everything gives
        // each case the same start.
        ZPScreen::hideAll();
        settle();
    }
    // With the season pass slots empty the gold pass button says so.
    links = CollectableCardLinks();
    ASSERT_TRUE(zptest::loadGameConfiguration(configurationWith(R"("OnlyGoldPassTrades": true)", "")));
    // The last case already left the perks at 0.0; setting them again keeps this part independent
    // of the order of the table.
    ZPProductUserManager::sharedManager()->seasonPassPerksUntil = 0.0;
    CollectableCardScreen* card = open("Card");
    EXPECT_TRUE(activity(card, "tradeButtonTapped"));
    settle();
    frames(30);
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    const std::string log = zptest::capturedStdout([&] {
        popup->handleNodeActivity("ButtonPressed", popup->nodeNamed("PopupButton1", false, nullptr), NodeActivityData());
    });
    EXPECT_NE(log.find("CollectableCardScreen: no link is installed for the season pass popup; nothing happens."),
              std::string::npos)
        << log;
}

// The lock button asks the server for the other state: nothing changes before the answer, the
// spinner comes and goes once, and the answer's owned row, the icon and the fading text follow.
// A card the server does not know the player owns is refused: the message says why and the
// icon stays. The new player's demo cards are owned on the server; the store holds their rows
// as the sync would.
TEST_F(CollectableCardScreenTest, LockingAndUnlockingGoThroughTheServer)
{
    putCard("DemoAK47Common");
    putOwned("DemoAK47Common", "3", "0");
    CollectableCardScreen* card = open("DemoAK47Common");
    ASSERT_EQ(sprite(card, "LockButton_Icon"), "unlocked");
    struct Step {
        bool locked;
        const char* icon;
        const char* fading;
    };
    // The steps build on each other: the second unlocks the card that the first has locked, on the
    // same open screen.
    for (const Step& step : {Step{true, "locked", "Card is Locked. It cannot be traded"},
                             Step{false, "unlocked", "Card is unlocked and can now be traded"}}) {
        SCOPED_TRACE(step.icon);
        // Spinners and sent requests are counted from a baseline, since the second step finds the
        // request of the first still in the list.
        const int spinners = spinnerCount();
        const std::size_t before = sent("SetCollectableCardFlags").size();
        EXPECT_TRUE(activity(card, "lockButtonTapped"));
        EXPECT_EQ(spinnerCount(), spinners + 1);
        // These two checks run between the tap and the wait for the server, the only time at which
        // a change made too early would show.
        EXPECT_EQ(card->locked, !step.locked) << "nothing changes before the answer";
        EXPECT_EQ(sprite(card, "LockButton_Icon"), step.locked ? "unlocked" : "locked");
        ASSERT_TRUE(waitUntilIdle());
        frames(2);
        EXPECT_EQ(spinnerCount(), spinners);
        const std::vector<json> requests = sent("SetCollectableCardFlags");
        ASSERT_EQ(requests.size(), before + 1);
        // The request names the state that is wanted as a boolean rather than asking for a toggle,
        // while the table row holds it as "1" or "0".
        EXPECT_EQ(requests.back()["locked"], step.locked);
        EXPECT_EQ(requests.back()["card"], "DemoAK47Common");
        EXPECT_EQ(row("KaloOwnedCollectableCards", "DemoAK47Common")["locked"], step.locked ? "1" : "0");
        EXPECT_EQ(card->locked, step.locked);
        EXPECT_EQ(sprite(card, "LockButton_Icon"), step.icon);
        ASSERT_TRUE(ZPFadingTextPopup::node);
        EXPECT_EQ(ZPFadingTextPopup::node->getText(), step.fading);
    }
    close(card);

    putCard("DemoKar98kMythical");
    // The local row says the card is owned, which is what makes the lock button appear; the
    // refusal can then come only from the server.
    putOwned("DemoKar98kMythical", "1", "0");
    card = open("DemoKar98kMythical");
    const int spinners = spinnerCount();
    // Earlier messages are dropped so that the refusal must be the single one shown.
    services.messageBox->shown.clear();
    EXPECT_TRUE(activity(card, "lockButtonTapped"));
    ASSERT_TRUE(waitUntilIdle());
    frames(2);
    EXPECT_EQ(spinnerCount(), spinners);
    ASSERT_EQ(services.messageBox->shown.size(), 1u);
    EXPECT_EQ(services.messageBox->shown[0].title.value_or(""), "Error");
    EXPECT_NE(services.messageBox->shown[0].message.value_or("").find("Card not owned"), std::string::npos)
        << services.messageBox->shown[0].message.value_or("");
    // The flag, the icon and the stored row are all checked, since a refusal must leave each of
    // them as it was before the tap.
    EXPECT_FALSE(card->locked);
    EXPECT_EQ(sprite(card, "LockButton_Icon"), "unlocked");
    EXPECT_EQ(row("KaloOwnedCollectableCards", "DemoKar98kMythical")["locked"], "0");
}

// Whole seconds of the device's local time, with the full month name and a two-digit day.
TEST(CollectableCardDateTest, DatesAreWrittenInLocalTime)
{
    struct Case {
        const char* zone;
        double milliseconds;
        const char* text;
    };
    // The second time is the last millisecond of March 5 in UTC, so rounding up would give March
    // 06. In these zone strings the sign counts westward: EST5 is five hours behind, 19:00 on
    // March 4, and UTC-9 is nine hours ahead, 09:00 on March 5. The negative time falls just
    // before the epoch and must land on the last day of 1969.
    for (const Case& c : {Case{"UTC", 1614902400000.0, "March 05, 2021"}, Case{"UTC", 1614988799999.0, "March 05, 2021"},
                          Case{"EST5", 1614902400000.0, "March 04, 2021"},
                          Case{"UTC-9", 1614902400000.0, "March 05, 2021"}, Case{"UTC", 1500.0, "January 01, 1970"},
                          Case{"UTC", -1500.0, "December 31, 1969"}}) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.milliseconds));
        // The zone is replaced for the whole process, so each case sets its own and calls tzset
        // before formatting.
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(CollectableCardScreen::formatCardDate(c.milliseconds), c.text);
    }
}

}  // namespace collectable_card_screen_test
