// The event item purchase popup over its bundled layout on the headless surface, against the
// loopback game server serving an event store: owned banners and titles refused before it
// opens, each kind's content, the crate's card boxes, the price with the event's currency icon
// beside it at a size that reads, the balance check (equal is enough), the purchase that closes
// the popup before the answer, the info taps, and the charm hung in its own tree and swung on
// the virtual clock.

#include "../Cards/CardScreensKit.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Product/ZPProductUserManager.h"
#include "ButtonIconPlace.h"
#include "Cards/CardLegendScreen.h"
#include "Common/KaloConstants.h"
#include "Crates/KaloRewardDefinition.h"
#include "EventStoreContent.h"
#include "MainThreadPump.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Season/EventBuyItemScreen.h"
#include "Season/EventSetup.h"
#include "ShownTexts.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

namespace event_buy_screen_test {

using card_screens_kit::Columns;
using json = nlohmann::json;

class EventBuyItemScreenTest : public card_screens_kit::CardScreensScene {
protected:
    EventBuyItemScreenTest() : CardScreensScene(zptest::eventStoreContentFolder("event-buy-screen")) {}

    void SetUp() override
    {
        CardScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        // The rows the start-up sync brings from the test's content.
        put("KaloEvent", {{"key", "DemoEvent"}, {"name", "Spring Fling"}, {"currencyName", "Tokens"},
                          {"startDate", "1000"}, {"endDate", "99999999999999"}, {"games", "{}"}});
        put("KaloProfileBanner", {{"key", "NeonBanner"}, {"name", "Neon"}, {"rarity", "7"}, {"isFree", "0"}});
        put("KaloProfileBanner", {{"key", "OldBanner"}, {"name", "Old"}, {"rarity", "0"}, {"isFree", "0"}});
        put("KaloProfileTitle", {{"key", "Ace"}, {"name", "Ace Pilot"}, {"rarity", "3"}, {"isFree", "0"}});
        put("KaloOwnedItems", {{"key", "KaloProfileBanner+OldBanner"}, {"itemType", "KaloProfileBanner"},
                               {"itemKey", "OldBanner"}});
        putCard("DemoMP5Rare", {{"name", "MP5 Night Raid"}, {"rarity", "2"}});
        putCard("DemoCharmCard", {{"name", "Lucky Dice Card"}, {"rarity", "5"}, {"itemType", "KaloAttachment"},
                                  {"itemKey", "DemoCharm"}});
        for (const char* variant : {"Standard", "Gold", "DemoAward"})
            put("KaloCollectableSetVariant", {{"key", variant}, {"setKey", "DemoSet"},
                                              {"rarity", variant == std::string("Standard") ? "0"
                                                         : variant == std::string("Gold")   ? "3"
                                                                                            : "4"}});
        putStoreItem("SpringBanner", "120", R"({"ItemList": ["KaloProfileBanner+NeonBanner"]})", "Glows at night.");
        putStoreItem("SpringOldBanner", "5", R"({"ItemList": ["KaloProfileBanner+OldBanner"]})", "");
        putStoreItem("SpringTitle", "80", R"({"ItemList": ["KaloProfileTitle+Ace"]})", "For the best.");
        putStoreItem("SpringCard", "60", R"({"Cards": {"Count": 1, "CardList": ["DemoMP5Rare"], "VariantChance": [{"Standard": 1}]}})",
                     "A rare one.");
        putStoreItem("SpringCrate", "200",
                     R"({"ImageKey": "DailyCrate", "Cards": {"Count": 3, "Set": "DemoSet", "Group": "Dawn Patrol",
                         "BaseVariantPercent": {"Standard": 100}, "VariantChance": [{"Standard": 1}]}})",
                     "Three cards.");
        putStoreItem("SpringCharm", "40",
                     R"({"Cards": {"Count": 1, "CardList": ["DemoCharmCard"], "VariantChance": [{"Standard": 1}]}})",
                     "It swings.");
        user()->eventCurrency = 300;
    }
    void TearDown() override
    {
        EventBuyItemScreen::links() = EventBuyItemLinks();
        CardScreensScene::TearDown();
    }

    static void putStoreItem(const std::string& key, const std::string& cost, const std::string& reward,
                             const std::string& description)
    {
        put("KaloEventStoreItem", {{"key", key}, {"name", key + " Name"}, {"cost", cost}, {"event", "DemoEvent"},
                                   {"reward", reward}, {"description", description}});
    }
    // The store's item of that row, as the event store hands it over.
    static EventItem storeItem(const std::string& key)
    {
        return EventItem(row("KaloEventStoreItem", key));
    }
    static ZPProductUserManager* user() { return ZPProductUserManager::sharedManager(); }
    static EventBuyItemScreen* popup() { return EventBuyItemScreen::screen(); }
    static std::shared_ptr<NodeBase> node(const std::string& name)
    {
        return popup()->nodeNamed(name, false, nullptr);
    }
    static std::string text(const std::string& name)
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(node(name));
        return label ? label->getText() : "<none>";
    }
    static std::string sprite(const std::string& name)
    {
        const std::shared_ptr<NodeBase> found = node(name);
        return found ? found->getSprite() : "<none>";
    }
    void open(EventItem item)
    {
        EventBuyItemScreen::startWithItem(item);
        settle();
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& shown : services.messageBox->shown)
            texts.push_back(shown.title.value_or("") + ": " + shown.message.value_or(""));
        return texts;
    }
};

// The event's crate: three cards for 200 of the event currency.
EventItem springCrate()
{
    EventItem crate;
    crate.type = EventItemType::CrateOneUp;
    crate.primaryKey = "SpringCrate";
    crate.cost = 200;
    crate.reward = std::make_shared<KaloRewardDefinition>(json::parse(R"({"Cards": {"Count": 3}})"));
    return crate;
}

}  // namespace event_buy_screen_test

using namespace event_buy_screen_test;

// Banners and titles are bought once: an owned one shows the easy popup and never opens the
// purchase; a card the player holds opens as any other item.
TEST_F(EventBuyItemScreenTest, AnOwnedBannerOrTitleIsRefusedBeforeThePopupOpens)
{
    putOwned("DemoMP5Rare", "2");
    put("KaloOwnedItems", {{"key", "KaloProfileTitle+Ace"}, {"itemType", "KaloProfileTitle"}, {"itemKey", "Ace"}});
    struct Case {
        const char* item;
        bool opens;
    };
    for (const Case& c : {Case{"SpringOldBanner", false}, Case{"SpringTitle", false}, Case{"SpringBanner", true},
                          Case{"SpringCard", true}}) {
        SCOPED_TRACE(c.item);
        open(storeItem(c.item));
        EXPECT_EQ(shown("EventBuyItemScreen"), c.opens);
        EXPECT_EQ(zptest::easyPopupTitle(), c.opens ? "" : "ALREADY OWNED");
        if (!c.opens) {
            auto message = std::dynamic_pointer_cast<NodeTextMultiLine>(
                ZPEasyPopupScreen::screen()->currentWindow->getFirstDescendantMatching("", "", "", "ContentText", "", ""));
            ASSERT_TRUE(message);
            EXPECT_EQ(message->getText(), "You already own this item. Because it is not tradable, you can only buy one.");
            ZPEasyPopupScreen::screen()->removeCurrentPopup();
        }
        ZPScreen::hideAll();
        settle();
    }
}

// Each kind runs its content action and fills its nodes; a rarity outside the table (7) shows
// the common badge. The price sits on the buy button with the event's currency icon in place
// of the button's own.
TEST_F(EventBuyItemScreenTest, EachKindShowsItsContentAndThePriceInTheEventsCurrency)
{
    struct Case {
        const char* item;
        const char* label;
        const char* descriptionNode;
        const char* description;
        const char* rarityNode;
        const char* rarity;
        const char* price;
        const char* absent;  // a node of another kind's content
    };
    const auto itemFor = [](const std::string& key) {
        if (key != "SpringCrate")
            return storeItem(key);
        // Classifying a crate reads the card store's catalogue, which this content lacks.
        EventItem crate;
        crate.type = EventItemType::CrateOneUp;
        crate.primaryKey = key;
        crate.cost = 200;
        crate.crateImageKey = "DailyCrate";
        crate.reward = std::make_shared<KaloRewardDefinition>(json::parse(R"({"Cards": {"Count": 3}})"));
        return crate;
    };
    for (const Case& c : {
             Case{"SpringBanner", "BUY NEON BANNER", "BannerDescriptionText", "Glows at night.", "BannerRarityCard",
                  "common_card", "120", "TitlePreview"},
             Case{"SpringCard", "BUY MP5 NIGHT RAID CARD", "CardDescriptionText", "A rare one.", "RarityCard",
                  "rare_card", "60", "BannerPreview"},
             Case{"SpringCrate", "BUY SPRINGCRATE NAME", "CrateDescriptionText", "Three cards.", nullptr, nullptr,
                  "200", "CardPreview"},
         }) {
        SCOPED_TRACE(c.item);
        services.messageBox->shown.clear();
        open(itemFor(c.item));
        ASSERT_TRUE(shown("EventBuyItemScreen"));
        EXPECT_EQ(text("ItemLabel"), c.label);
        EXPECT_EQ(text(c.descriptionNode), c.description);
        if (c.rarityNode) {
            EXPECT_EQ(sprite(c.rarityNode), c.rarity);
            // The content cluster's nodes keep their places (not all piled up in the middle).
            EXPECT_GT(node(c.rarityNode)->getTransformation().position.y, 100.0f);
        }
        EXPECT_FALSE(node(c.absent));
        auto button = std::dynamic_pointer_cast<NodeButton>(node("BuyButton"));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->getText(), c.price);
        const std::shared_ptr<NodeBase>& icon = button->getIconNode();
        ASSERT_TRUE(icon);
        EXPECT_FALSE(icon->getRenderEnabled()) << "the button's own icon is replaced";
        const auto currency = icon->getFirstDescendantMatching("", "", "", "RubyIcon", "", "");
        ASSERT_TRUE(currency);
        EXPECT_EQ(currency->getSprite(), "FullMap");
        EXPECT_NE(currency->getSpriteMapResourceID().find("KaloEvent+DemoEvent"), std::string::npos)
            << "the running event's own sheet: " << currency->getSpriteMapResourceID();
        // As drawn: the icon is a readable part of the button, inside it and beside the price.
        frame();
        EXPECT_EQ(zptest::iconBesideTextFault(*button, *currency), "");
        EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());
        ZPScreen::hideAll();
        settle();
    }

    open(storeItem("SpringTitle"));
    EXPECT_EQ(text("ItemLabel"), "BUY PLAYER TITLE");
    EXPECT_EQ(text("TitlePreview"), "\"Ace Pilot\"");
    EXPECT_EQ(text("TitleDescriptionText"), "For the best.");
    EXPECT_EQ(sprite("TitleRarityCard"), "epic_card");
    EventItem crate = itemFor("SpringCrate");
    ZPScreen::hideAll();
    settle();
    crate.cardKeys = {"DemoAK47Common", "DemoM4Uncommon"};
    open(crate);
    auto featured = std::dynamic_pointer_cast<NodeWebImage>(node("CardFeaturePreview"));
    ASSERT_TRUE(featured);
    EXPECT_EQ(featured->getImageIDs(),
              (std::vector<std::string>{"KaloCollectableCards+DemoAK47Common", "KaloCollectableCards+DemoM4Uncommon"}));
}

// A row the kind needs that is missing: the message, and the popup stays with what was filled.
TEST_F(EventBuyItemScreenTest, AMissingRowSaysSoAndThePopupStays)
{
    struct Case {
        const char* name;
        EventItemType type;
        const char* primaryKey;
        const char* itemKey;
        const char* label;  // what was filled before the check
    };
    for (const Case& c : {Case{"no store row", EventItemType::PlayerTitle, "Gone", "Ace", "BUY PLAYER TITLE"},
                          Case{"no title row", EventItemType::PlayerTitle, "SpringTitle", "NoTitle", "BUY PLAYER TITLE"},
                          Case{"no banner row", EventItemType::Banner, "SpringBanner", "NoBanner", ""},
                          Case{"no card row", EventItemType::Card, "SpringCard", "NoCard", ""},
                          Case{"no crate store row", EventItemType::CrateOneUp, "Gone", "", ""}}) {
        SCOPED_TRACE(c.name);
        services.messageBox->shown.clear();
        EventItem item;
        item.type = c.type;
        item.primaryKey = c.primaryKey;
        item.itemKey = c.itemKey;
        item.cost = 5;
        open(item);
        EXPECT_TRUE(shown("EventBuyItemScreen")) << zptest::easyPopupTitle() << testing::PrintToString(stackNames());
        EXPECT_EQ(messages(), std::vector<std::string>{
                                  "ERROR: There was an error finding your offer. Please reopen the window."});
        EXPECT_EQ(text("ItemLabel"), c.label);
        ZPScreen::hideAll();
        settle();
    }
}

// The guaranteed list in order fills at most three boxes: kind 0 as "Base", kinds 1-6 by the
// rarity's name, colour and badge; other kinds take none, and the boxes left over are removed.
TEST_F(EventBuyItemScreenTest, ACratesGuaranteedCardsFillAtMostThreeBoxes)
{
    struct Box {
        const char* name;
        const char* quantity;
        const char* icon;
    };
    struct Case {
        const char* label;
        const char* reward;
        std::vector<Box> boxes;
    };
    const std::vector<Case> cases = {
        {"four card entries", R"({"Cards": {"Count": 6, "VariantChance": [{"Standard": 1}, {"Gold": 1}, {"DemoAward": 1}]}})",
         {{"Base", "x3", "general_card"}, {"Common", "x1", "common_card"}, {"Epic", "x1", "epic_card"}}},
        {"one entry", R"({"Cards": {"Count": 2}})", {{"Base", "x2", "general_card"}}},
        {"rubies and cards", R"({"Rubies": 50, "Cards": {"Count": 3, "VariantChance": [{"Gold": 1}]}})",
         {{"Base", "x2", "general_card"}, {"Epic", "x1", "epic_card"}}},
        {"no card entry", R"({"Rubies": 50, "ItemList": ["KaloProfileBanner+NeonBanner"]})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EventItem item;
        item.type = EventItemType::CrateOneUp;
        item.primaryKey = "SpringCrate";
        item.crateImageKey = "DailyCrate";
        item.cost = 200;
        item.reward = std::make_shared<KaloRewardDefinition>(json::parse(c.reward));
        open(item);
        ASSERT_TRUE(shown("EventBuyItemScreen"));
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i + 1);
            SCOPED_TRACE("box " + n);
            if (i >= c.boxes.size()) {
                EXPECT_FALSE(node("CardBox" + n)) << "removed";
                continue;
            }
            ASSERT_TRUE(node("CardBox" + n));
            EXPECT_EQ(text("CardName" + n), c.boxes[i].name);
            EXPECT_EQ(text("CardQuantity" + n), c.boxes[i].quantity);
            EXPECT_EQ(sprite("CardIcon" + n), c.boxes[i].icon);
        }
        if (c.boxes.size() == 3) {
            auto name = std::dynamic_pointer_cast<NodeTextLabel>(node("CardName3"));
            ASSERT_TRUE(name);
            EXPECT_EQ(name->getColor().x, KaloRarity::RarityColors[3].x);
            EXPECT_EQ(name->getColor().y, KaloRarity::RarityColors[3].y);
        }
        ZPScreen::hideAll();
        settle();
    }
}

// Short by one: the fading text and nothing sent. Exactly the price: the popup closes at once,
// the spinner waits for the server, which takes its own price and sends the card.
TEST_F(EventBuyItemScreenTest, ABalanceEqualToThePriceBuysAndTheServerCharges)
{
    user()->eventCurrency = 59;
    open(storeItem("SpringCard"));
    ASSERT_TRUE(shown("EventBuyItemScreen"));
    EXPECT_TRUE(activity(popup(), "buyButtonTapped"));
    ASSERT_TRUE(ZPFadingTextPopup::node);
    EXPECT_EQ(ZPFadingTextPopup::node->getText(), "You do not have enough Tokens");
    EXPECT_TRUE(shown("EventBuyItemScreen"));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(sent("BuyEventItem").empty());

    // The server's own balance is 300; the client's record says 60.
    user()->eventCurrency = 60;
    const int spinners = spinnerCount();
    EXPECT_TRUE(activity(popup(), "buyButtonTapped"));
    EXPECT_EQ(spinnerCount(), spinners + 1);
    settle();
    EXPECT_FALSE(shown("EventBuyItemScreen")) << "closed before the answer";
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_EQ(spinnerCount(), spinners);
    ASSERT_EQ(sent("BuyEventItem").size(), 1u);
    EXPECT_EQ(sent("BuyEventItem")[0]["itemKey"], "SpringCard");
    EXPECT_EQ(sent("BuyEventItem")[0]["cost"], 60);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(user()->eventCurrency, 240);
    EXPECT_TRUE(row("KaloOwnedCollectableCards", "DemoMP5Rare").exists);
}

// A refused purchase: the popup is gone already, the server's text is all the player sees.
TEST_F(EventBuyItemScreenTest, AFailedPurchaseShowsOnlyTheServersText)
{
    EventItem item = storeItem("SpringCard");
    item.cost = 30;  // not the server's price
    open(item);
    EXPECT_TRUE(activity(popup(), "buyButtonTapped"));
    settle();
    EXPECT_FALSE(shown("EventBuyItemScreen"));
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_EQ(messages(), std::vector<std::string>{"ERROR: Error: The price has changed"});
    EXPECT_FALSE(shown("EventBuyItemScreen"));
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_EQ(user()->eventCurrency, 300);
}

// The info tap: a crate's odds on a copy of its reward with the draw protection counted under
// the store item, a card's legend; other kinds and empty links open nothing.
TEST_F(EventBuyItemScreenTest, TheInfoTapOpensTheOddsOrTheLegend)
{
    open(springCrate());
    EXPECT_TRUE(activity(popup(), "buyInfoTapped")) << "an empty link (no set-up here) logs and does nothing";

    std::vector<std::string> opened;
    std::shared_ptr<KaloRewardDefinition> odds;
    EventBuyItemScreen::links().showOddsForDefinition = [&](std::shared_ptr<KaloRewardDefinition> definition, int a,
                                                            int b, int c, const std::string& key) {
        odds = definition;
        opened.push_back("odds " + std::to_string(a) + std::to_string(b) + std::to_string(c) + " " + key);
    };
    EventBuyItemScreen::links().showCardLegend = [&](const std::string& card) { opened.push_back("legend " + card); };
    EXPECT_TRUE(activity(popup(), "buyInfoTapped"));
    ASSERT_TRUE(odds);
    EXPECT_NE(odds, popup()->item.reward) << "a copy";
    EXPECT_EQ(odds->definition, popup()->item.reward->definition);
    ZPScreen::hideAll();
    settle();
    open(storeItem("SpringCard"));
    EXPECT_TRUE(activity(popup(), "buyInfoTapped"));
    ZPScreen::hideAll();
    settle();
    open(storeItem("SpringBanner"));
    EXPECT_TRUE(activity(popup(), "buyInfoTapped"));
    EXPECT_EQ(opened, (std::vector<std::string>{"odds 010 SpringCrate", "legend DemoMP5Rare"}));
    EXPECT_TRUE(activity(popup(), "backButtonTapped"));
    settle();
    EXPECT_FALSE(shown("EventBuyItemScreen"));
    EXPECT_FALSE(activity(popup(), "somethingElse"));
}

// With the event set-up the info tap reaches the game's screens: a crate's odds popup
// and a card's legend.
TEST_F(EventBuyItemScreenTest, TheAreasSetUpLinksTheInfoTapToTheOddsPopupAndTheCardLegend)
{
    EventSetup::install();
    open(springCrate());
    EXPECT_TRUE(activity(popup(), "buyInfoTapped"));
    settle();
    EXPECT_TRUE(shown("CollectableProbabilitiesPopupScreen"));
    ZPScreen::hideAll();
    settle();
    open(storeItem("SpringCard"));
    EXPECT_TRUE(activity(popup(), "buyInfoTapped"));
    settle();
    ASSERT_TRUE(shown("CardLegendScreen"));
    EXPECT_EQ(CardLegendScreen::screen()->cardKey, "DemoMP5Rare");
}

// The bundled demo charm: its card's texts, the charm under the mount of the second tree drawn
// through the 410-unit camera; the first swing 0.75 s after the preview starts advancing, then
// every 3.5 s and at a tap; hiding drops the tree, the timer and camera stay.
TEST_F(EventBuyItemScreenTest, TheCharmSwingsInItsOwnTreeOnTimeAndAtATap)
{
    EventItem charm = storeItem("SpringCharm");
    ASSERT_EQ(charm.type, EventItemType::Charm);
    EventBuyItemScreen* screen = popup();
    EXPECT_FLOAT_EQ(screen->pokeTimer, 2.75f);
    const std::shared_ptr<ZPOpenGLTransformation> camera = screen->previewCamera;
    const int spinners = spinnerCount();
    open(charm);
    ASSERT_TRUE(shown("EventBuyItemScreen"));
    EXPECT_EQ(spinnerCount(), spinners);
    EXPECT_EQ(text("ItemLabel"), "BUY LUCKY DICE CARD");
    EXPECT_EQ(text("CharmDescriptionText"), "It swings.");
    EXPECT_EQ(sprite("CharmRarityCard"), "mythical_card");
    ASSERT_TRUE(screen->previewController);
    const auto root = screen->previewController->getRootNode();
    const auto mount = root->getFirstDescendantMatching("", "", "", "MountPoint", "", "");
    ASSERT_TRUE(mount);
    const auto swing = mount->getFirstDescendantMatching("", "", "", "CharmSwing", "", "");
    ASSERT_TRUE(swing) << "the charm hangs under the mount";

    std::vector<float> swingsAt;
    float advanced = 0.0f;
    float last = screen->pokeTimer;
    bool swung = false;
    for (int i = 0; i < 60 * 5; ++i) {
        frame();
        advanced += 1.0f / 60.0f;
        if (screen->pokeTimer < last)
            swingsAt.push_back(advanced);
        last = screen->pokeTimer;
        swung = swung || swing->getTransformation().rotation.z != 0.0f;
    }
    ASSERT_EQ(swingsAt.size(), 2u);
    EXPECT_LE(swingsAt[0], 0.75f + 2.0f / 60.0f);
    EXPECT_NEAR(swingsAt[1] - swingsAt[0], 3.5f, 1.5f / 60.0f);
    EXPECT_TRUE(swung) << "the swing reached the charm's reactor";

    frames(30);
    EXPECT_TRUE(activity(screen, "charmTapped"));
    EXPECT_FLOAT_EQ(screen->pokeTimer, 0.0f);
    frames(6);
    EXPECT_TRUE(activity(screen, "backButtonTapped"));
    settle();
    EXPECT_FALSE(shown("EventBuyItemScreen"));
    EXPECT_FALSE(screen->previewController) << "released when hidden";
    const float hiddenAt = screen->pokeTimer;
    frames(60);
    EXPECT_FLOAT_EQ(screen->pokeTimer, hiddenAt) << "no time passes while hidden";

    // A card after the charm: no tree, and a tap swings nothing.
    open(storeItem("SpringCard"));
    EXPECT_FALSE(screen->previewController);
    EXPECT_TRUE(activity(screen, "charmTapped"));
    EXPECT_FLOAT_EQ(screen->pokeTimer, hiddenAt);
    EXPECT_EQ(screen->previewCamera, camera);
}

// A charm whose packages cannot be installed: the installer's text, and the popup stays closed.
TEST_F(EventBuyItemScreenTest, ACharmThatCannotBeInstalledNeverOpens)
{
    // A charm of the catalogue whose package the content server does not have.
    put("KaloAttachment", {{"key", "GhostCharm"}, {"name", "Ghost"}, {"versionAvailable", "2"},
                           {"pixelsPerMillimeter", "4"}, {"widthInMM", "20"}, {"heightInMM", "40"}});
    EventItem charm = storeItem("SpringCharm");
    charm.itemKey = "GhostCharm";
    const int spinners = spinnerCount();
    EventBuyItemScreen::startWithItem(charm);
    // The fetch runs on the network thread; its answer comes back through the main thread's queue.
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return spinnerCount() == spinners; }, std::chrono::milliseconds(20000)));
    settle();
    EXPECT_EQ(spinnerCount(), spinners);
    EXPECT_FALSE(shown("EventBuyItemScreen"));
    ASSERT_EQ(zptest::messageBoxTitles(*services.messageBox), std::vector<std::string>{"ERROR"});
    EXPECT_EQ(services.messageBox->shown[0].message.value_or(""), "Failed to download file");
}
