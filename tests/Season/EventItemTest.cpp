// Event store items built from "KaloEventStoreItem" rows over the real object store holding
// the demo card catalogue: what each reward classifies as, the alerts of the rewards the store
// cannot show, a crate's card list, and which kinds count as owned.
#include "../Cards/CardCatalogueKit.h"

#include "Crates/KaloRewardDefinition.h"
#include "Season/EventItem.h"

namespace event_item_test {

using nlohmann::json;

// Rows built in memory by storeRow go straight into the EventItem constructor, which reads the
// reward JSON and cost and sets type, keys and cost. What a reward refers to, such as cards,
// attachments or owned records, has to be in the object store beforehand, so the tests put those
// rows first and construct the items afterwards. A reward that cannot be shown does not throw: the
// item keeps the type None and an alert is printed, which the tests read from captured standard
// output.
class EventItemTest : public card_catalogue_kit::CardCatalogueTest {
protected:
    // The row is handed to the caller and not put in the store. Every column is text, cost
    // included, so a test can pass values such as "12.5" or an empty string that an integer
    // parameter would rule out.
    static ZPRow storeRow(const std::string& key, const std::string& reward, const std::string& cost = "100")
    {
        return ZPRow("KaloEventStoreItem", {{"key", key},
                                            {"name", key + " Name"},
                                            {"isActive", "1"},
                                            {"productTarget", "128"},
                                            {"cost", cost},
                                            {"reward", reward},
                                            {"event", "Winter"}});
    }
    // The key doubles as the name. unlocksWithCard is the column the tests vary: "1" lets a card
    // unlock the attachment quietly, "0" brings an alert.
    static void putAttachment(const std::string& key, const std::string& unlocksWithCard)
    {
        put("KaloAttachment", {{"key", key}, {"name", key}, {"isActive", "1"}, {"productTarget", "128"},
                               {"rarity", "2"}, {"unlocksWithCard", unlocksWithCard}});
    }
};

TEST_F(EventItemTest, EachRewardTheStoreCanShowHasItsKind)
{
    // The charm case needs this row: a card whose attachment is absent ends as None, as the
    // FrontierGripCard case in the next test shows.
    putAttachment("RedDot", "1");
    struct Case {
        const char* name;
        const char* reward;
        EventItemType type;
        const char* itemKey;
        const char* cardKey;
    };
    // A card that unlocks an attachment becomes a Charm: itemKey is then the attachment's key and
    // cardKey keeps the card's. For a plain card, itemKey is the card itself and cardKey stays
    // empty.
    for (const Case& c : {
             Case{"banner", R"({"ItemList": ["KaloProfileBanner+Frost"]})", EventItemType::Banner, "Frost", ""},
             Case{"title", R"({"ItemList": ["KaloProfileTitle+Champion"]})", EventItemType::PlayerTitle, "Champion", ""},
             Case{"card", R"({"Cards": {"Count": 2, "CardList": ["DemoMP5Rare"]}})", EventItemType::Card, "DemoMP5Rare", ""},
             Case{"charm", R"({"Cards": {"Count": 2, "CardList": ["DemoRedDotCard"]}})", EventItemType::Charm, "RedDot",
                  "DemoRedDotCard"},
         }) {
        SCOPED_TRACE(c.name);
        const EventItem item(storeRow("Row" + std::string(c.name), c.reward, "250"));
        EXPECT_EQ(item.type, c.type);
        EXPECT_EQ(item.itemKey, c.itemKey);  // the reward's key, not the row's
        EXPECT_EQ(item.cardKey, c.cardKey);
        EXPECT_EQ(item.cost, 250);
        EXPECT_EQ(item.primaryKey, "Row" + std::string(c.name));
        EXPECT_EQ(item.name, "Row" + std::string(c.name) + " Name");
        ASSERT_NE(item.reward, nullptr);
    }
    EXPECT_EQ(eventItemTypeName(EventItemType::CrateOneUp), "CrateOneUp");
    EXPECT_EQ(eventItemTypeName(EventItemType::None), "");
}

TEST_F(EventItemTest, RewardsTheStoreCannotShowStayNoneWithTheirAlert)
{
    // The attachment exists but has the flag "0", so its case gets past the missing attachment
    // check and reaches the flag's alert.
    putAttachment("Suppressor", "0");
    struct Case {
        const char* name;
        const char* reward;
        const char* cost;
        const char* alert;
        EventItemType type;
    };
    // Each row breaks one thing. A banner with rubies fails because there are two rewards, though
    // the banner alone would classify; the crate has three random cards but no chances to draw
    // them from.
    for (const Case& c : {
             Case{"banner and rubies", R"({"ItemList": ["KaloProfileBanner+Frost"], "Rubies": 20})", "10",
                  "Rewards only support 1 guarenteed reward currently for display purposes. Hiding", EventItemType::None},
             Case{"rubies alone", R"({"Rubies": 20})", "10", "You have a single reward item that is not currently supported",
                  EventItemType::None},
             Case{"unknown card", R"({"Cards": {"Count": 2, "CardList": ["NoSuchCard"]}})", "10",
                  "Bad card in reward. Ignoring", EventItemType::None},
             Case{"card of a missing attachment", R"({"Cards": {"Count": 2, "CardList": ["FrontierGripCard"]}})", "10",
                  "Attachment did not exist that was specified by a card", EventItemType::None},
             Case{"crate without chances", R"({"Cards": {"Count": 3, "CardList": []}})", "10",
                  "No reward found for item so it is being skipped for key broken", EventItemType::None},
             Case{"reward not JSON", R"({"Cards": )", "10", "Error parsing event store item reward", EventItemType::None},
             Case{"cost not an integer", R"({"ItemList": ["KaloProfileBanner+Frost"]})", "12.5", "cost is not an integer",
                  EventItemType::None},
             Case{"empty cost", R"({"ItemList": ["KaloProfileBanner+Frost"]})", "", "cost is not an integer",
                  EventItemType::None},
             // Still listed: only the alert tells of the attachment's flag.
             Case{"attachment not unlocked by cards", R"({"Cards": {"Count": 2, "CardList": ["DemoSuppressorCard"]}})",
                  "10", "Card tried to unlock attachment that was not marked unlocksWithCard", EventItemType::Charm},
         }) {
        SCOPED_TRACE(c.name);
        // Currency is a kind no case expects, so a type that was never assigned cannot pass for
        // the None most cases want.
        EventItemType type = EventItemType::Currency;
        // The item is constructed inside the capture because the constructor itself prints the
        // alert; only the type outlives the lambda.
        const std::string printed = zptest::capturedStdout([&] { type = EventItem(storeRow("broken", c.reward, c.cost)).type; });
        EXPECT_EQ(type, c.type);
        EXPECT_NE(printed.find(c.alert), std::string::npos) << printed;
    }
}

TEST_F(EventItemTest, ACrateListsItsLockedCardsThenTheActiveCardsOfItsSets)
{
    // Count 3 with one listed card leaves two random cards, which makes this a crate. Gold appears
    // twice among the chances, and Locked stands for the single card that VariantChanceCardLock
    // names.
    const EventItem crate(storeRow("crate", R"({"ImageKey": "EventCrate", "Cards": {"Count": 3, "CardList": ["DemoAK47Common"],
        "Group": "Dawn Patrol", "VariantChance": [{"Gold": 5}, {"Locked": 10}, {"Gold": 2}],
        "VariantChanceCardLock": {"Locked": "DemoMP5Rare"}}})"));
    ASSERT_EQ(crate.type, EventItemType::CrateOneUp);
    EXPECT_EQ(crate.crateImageKey, "EventCrate");
    // Stops the test on an empty list, where front() and begin() + 1 below would be undefined.
    ASSERT_FALSE(crate.cardKeys.empty());
    // The locked card comes first although its chance is second in VariantChance.
    EXPECT_EQ(crate.cardKeys.front(), "DemoMP5Rare");
    std::vector<std::string> setCards(crate.cardKeys.begin() + 1, crate.cardKeys.end());
    // Sorted because the order within the sets is not part of the check.
    std::sort(setCards.begin(), setCards.end());
    // The repeated Gold chance adds each card just once, and the guaranteed DemoAK47Common is not
    // listed.
    EXPECT_EQ(setCards, (std::vector<std::string>{"GoldAK47Card", "GoldCamoCard", "GoldGlock17Card", "GoldM1911Card"}));

    // One random card is not a crate: the single listed card makes a Card item.
    const EventItem single(storeRow("single", R"({"Cards": {"Count": 2, "CardList": ["DemoAK47Common"],
        "VariantChance": [{"Gold": 5}]}})"));
    EXPECT_NE(single.type, EventItemType::CrateOneUp);
}

TEST_F(EventItemTest, OnlyBannersAndTitlesCountAsOwned)
{
    // Both tables hold the same two keys, and only "Owned" gets a KaloOwnedItems row. That row's
    // key starts with the table, as in "KaloProfileBanner+Owned", which keeps the banner and the
    // title apart.
    for (const char* table : {"KaloProfileBanner", "KaloProfileTitle"}) {
        put(table, {{"key", "Owned"}, {"name", "Owned"}, {"isActive", "1"}, {"productTarget", "128"}, {"rarity", "1"}});
        put(table, {{"key", "Free"}, {"name", "Free"}, {"isActive", "1"}, {"productTarget", "128"}, {"rarity", "1"}});
        put("KaloOwnedItems", {{"key", std::string(table) + "+Owned"}, {"itemType", table}, {"itemKey", "Owned"}});
    }
    // With this card recorded as owned, the false at the end comes from the item's kind and not
    // from a missing record.
    putOwned("DemoMP5Rare", "3");
    EXPECT_TRUE(isEventItemOwned(EventItem(storeRow("b", R"({"ItemList": ["KaloProfileBanner+Owned"]})"))));
    EXPECT_FALSE(isEventItemOwned(EventItem(storeRow("b2", R"({"ItemList": ["KaloProfileBanner+Free"]})"))));
    EXPECT_TRUE(isEventItemOwned(EventItem(storeRow("t", R"({"ItemList": ["KaloProfileTitle+Owned"]})"))));
    const EventItem card(storeRow("c", R"({"Cards": {"Count": 2, "CardList": ["DemoMP5Rare"]}})"));
    // Checked first, since an item that failed to classify could also give false below.
    ASSERT_EQ(card.type, EventItemType::Card);
    EXPECT_FALSE(isEventItemOwned(card));
}

}  // namespace event_item_test
