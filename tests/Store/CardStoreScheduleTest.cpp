// The card store schedule read on its own over the real object store on the virtual clock:
// the strict running test, the two records of the first active item, the group taken from the
// variants' cards, the three preview cards, and what an absent, broken or malformed
// configuration gives.
#include "../Cards/CardCatalogueKit.h"

#include <cstdio>

#include "Cards/NewCardPackPopup.h"
#include "Home/HomeLinksSetup.h"
#include "Home/HomeScreenV2.h"
#include "Cards/CardStoreSchedule.h"
#include "Store/StorePopupsSetup.h"

namespace card_store_schedule_test {

using card_catalogue_kit::kDayMs;
using card_catalogue_kit::kNowMs;
using nlohmann::json;

// Each test writes rows into the object store through these helpers, then calls the schedule
// functions, which take no configuration argument and so read back what was stored. Dates are
// built from kNowMs, so an item's place before, at or after the present is exact and does not
// depend on when the test runs.
class CardStoreScheduleTest : public card_catalogue_kit::CardCatalogueTest {
protected:
    // Takes raw text, not JSON, so that a test can store a configuration that does not parse. The
    // row key is fixed: tests that loop over cases rely on each call taking the place of the
    // configuration written before it.
    static void putStoreText(const std::string& text)
    {
        put("KaloCollectableCardStore", {{"key", "default"}, {"name", "default"}, {"isActive", "1"}, {"store", text}});
    }
    // One section per list of items.
    static void putSections(const std::vector<json>& sections)
    {
        // Sections starts as an explicit array, so an empty list of sections is stored as [] and
        // not as null or a missing key.
        json configuration = {{"Sections", json::array()}};
        for (const json& items : sections)
            configuration["Sections"].push_back({{"SectionName", "S"}, {"Items", items}});
        putStoreText(configuration.dump());
    }
    // An item named name running from start to end (days from now); nullopt leaves a date out.
    static json item(const std::string& name, std::optional<double> startDays, std::optional<double> endDays)
    {
        // Set and Group are derived from the name, so item("Full", ...) carries SetFull and
        // GroupFull and a test can tell which item a record came from.
        json made = {{"Name", name}, {"Set", "Set" + name}, {"Group", "Group" + name}};
        if (startDays)
            made["StartDate"] = *startDays == 0.0 ? 0.0 : kNowMs + *startDays * kDayMs;
        // Zero is stored as the plain number 0 and does not mean today, while -2 becomes kNowMs -
        // 2 * kDayMs. An item dated exactly now therefore cannot be made here; a test has to
        // overwrite the date afterwards.
        if (endDays)
            made["EndDate"] = *endDays == 0.0 ? 0.0 : kNowMs + *endDays * kDayMs;
        return made;
    }
    static std::string names(const std::vector<CardStoreItem>& items)
    {
        std::string text;
        for (const CardStoreItem& record : items)
            text += (text.empty() ? "" : " ") + record.name + "@" + std::to_string(record.sectionIndex) + "." +
                    std::to_string(record.itemIndex);
        return text;
    }
    // The columns are passed as text, rarity included. imageCardKeys is itself JSON text that maps
    // a group key to a card key, and a test may pass text that does not parse.
    static void putVariant(const std::string& key, int rarity, const std::string& imageCardKeys,
                           const std::string& active = "1")
    {
        put("KaloCollectableSetVariant", {{"key", key},
                                          {"name", key},
                                          {"isActive", active},
                                          {"productTarget", "128"},
                                          {"rarity", std::to_string(rarity)},
                                          {"imageCardKeys", imageCardKeys}});
    }
    // Fills in just the group and the variants. The preview lookup is tested apart from the
    // schedule, so the dates stay unset, and the default group G matches the key used in the
    // variants' card maps.
    static CardStoreItem previewItem(std::vector<std::string> variants, const std::string& group = "G")
    {
        CardStoreItem made;
        made.groupKey = group;
        made.variantsToShow = std::move(variants);
        return made;
    }
};

TEST_F(CardStoreScheduleTest, AnItemRunsOnlyStrictlyBetweenItsTwoSetDates)
{
    // The exact millisecond of the virtual clock: an item starting then has not started yet.
    const double now = kNowMs;
    json exactStart = item("ExactStart", -1, 1);
    // Replaces the start of an otherwise running item, so the boundary alone decides the result.
    // The end date gets the same treatment below.
    exactStart["StartDate"] = now;
    json exactEnd = item("ExactEnd", -1, 1);
    exactEnd["EndDate"] = now;
    putSections({json::array({item("Before", -2, 1), exactStart, exactEnd, item("NoEnd", -1, std::nullopt),
                              item("ZeroStart", 0, 1), item("NoStart", std::nullopt, 1), 7, "text",
                              item("Ended", -3, -1), item("Future", 1, 3)}),
                 json::array({item("Second", -1, 2)}), json::array()});
    // Of the ten entries in section 0 only the first runs; a missing or zero date rules an item
    // out, and the number and the string are passed over without spoiling the rest. Second is
    // reported as 1.0 because the item index starts again in each section.
    EXPECT_EQ(names(getActiveStoreItems()), "Before@0.0 Second@1.0");
}

TEST_F(CardStoreScheduleTest, TheRecordsKeepEveryFieldOfTheItem)
{
    json full = item("Full", -1, 1);
    full["VariantsToShow"] = {"NoSuchVariantA", "NoSuchVariantB"};
    full["Extra"] = 5;
    // The ended item comes first on purpose: the running one must still report itemIndex 1, its
    // place in the configured list, not its place among the running items.
    putSections({json::array({item("Ended", -2, -1), full})});
    const std::vector<CardStoreItem> running = getActiveStoreItems();
    ASSERT_EQ(running.size(), 1u);
    const CardStoreItem& record = running[0];
    EXPECT_EQ(record.setKey, "SetFull");
    EXPECT_EQ(record.groupKey, "GroupFull") << "no variant has a card: the configured group stays";
    EXPECT_EQ(record.name, "Full");
    EXPECT_DOUBLE_EQ(record.startDate, kNowMs - kDayMs);
    EXPECT_DOUBLE_EQ(record.endDate, kNowMs + kDayMs);
    EXPECT_EQ(record.sectionIndex, 0);
    EXPECT_EQ(record.itemIndex, 1);
    EXPECT_EQ(record.variantsToShow, (std::vector<std::string>{"NoSuchVariantA", "NoSuchVariantB"}));
    // The whole source object is kept, so a key without a field of its own, such as Extra, can
    // still be read from the record.
    EXPECT_EQ(record.itemData, full);
}

TEST_F(CardStoreScheduleTest, TheFirstActiveItemTestsOneDateForEachRecord)
{
    struct Case {
        const char* name;
        std::vector<json> items;
        const char* endsSoonest;
        const char* newest;
    };
    // The search starts at the first running item. From there the soonest-ending record needs an
    // end still ahead, and the newest needs a start already past. Beside A (-2 to 5), B (-1 to
    // -0.5) wins newest because -1 is later than -2, but its past end keeps it from ending
    // soonest. B (1 to 2) wins soonest because 2 is before 5, but its future start keeps it from
    // being newest.
    const std::vector<Case> cases = {
        {"one running item is both", {item("A", -2, 5)}, "A", "A"},
        {"equal end dates: the earlier item stays first", {item("A", -2, 5), item("B", -3, 5)}, "A", "A"},
        {"a later start makes the newest", {item("A", -2, 5), item("B", -1, 9)}, "A", "B"},
        {"an item that already ended can still be the newest", {item("A", -2, 5), item("B", -1, -0.5)}, "A", "B"},
        {"an item not started yet can still end soonest", {item("A", -2, 5), item("B", 1, 2)}, "B", "A"},
        {"items before the first running one are never chosen",
         {item("Early", -1, -0.5), item("Soon", 1, 2), item("A", -2, 5)}, "A", "A"},
        {"nothing runs", {item("Ended", -2, -1), item("Future", 1, 2)}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putSections({json(c.items)});
        const auto [first, second] = getFirstActiveStoreItem();
        EXPECT_EQ(first.name, c.endsSoonest);
        EXPECT_EQ(second.name, c.newest);
        // With no running item both records stay default-made. A null itemData is what tells them
        // apart from a real record, since section index 0 is also a valid place.
        if (std::string(c.endsSoonest).empty()) {
            EXPECT_TRUE(first.itemData.is_null());
            EXPECT_TRUE(second.itemData.is_null());
            EXPECT_EQ(first.sectionIndex, 0);
        }
    }
}

TEST_F(CardStoreScheduleTest, TheGroupIsThatOfTheNewestActiveCardOfTheFirstVariantThatHasOne)
{
    putCard("SchedOld", {{"variantKey", "SchedB"}, {"groupKey", "Old Guard"}, {"dateModified", "100"}});
    putCard("SchedNew", {{"variantKey", "SchedB"}, {"groupKey", "NewGroup"}, {"dateModified", "200"}});
    putCard("SchedRetired", {{"variantKey", "SchedA"}, {"groupKey", "RetiredGroup"}, {"isActive", "0"}});
    putCard("SchedQuoted", {{"variantKey", "O'Brien"}, {"groupKey", "QuotedGroup"}, {"dateModified", "1"}});
    putCard("SchedEOld", {{"variantKey", "SchedE"}, {"groupKey", "OlderGroup"}, {"dateModified", "300"}});
    // The newest card of SchedE has an empty group. The expected result moves on to the next
    // variant, SchedB, and does not fall back to OlderGroup on the older card of SchedE.
    putCard("SchedENew", {{"variantKey", "SchedE"}, {"groupKey", ""}, {"dateModified", "400"}});
    // Dates compare as numbers: 1000 is newer than 999 (as text "999" > "1000.000000").
    putCard("SchedFOld", {{"variantKey", "SchedF"}, {"groupKey", "NinesGroup"}, {"dateModified", "999"}});
    putCard("SchedFNew", {{"variantKey", "SchedF"}, {"groupKey", "ThousandGroup"}, {"dateModified", "1000.000000"}});
    struct Case {
        const char* name;
        std::vector<std::string> variants;
        const char* group;
    };
    const std::vector<Case> cases = {
        {"the first variant has only an inactive card", {"SchedA", "SchedB"}, "NewGroup"},
        {"no variant has an active card", {"SchedA", "SchedNone"}, "Configured"},
        {"no variants", {}, "Configured"},
        {"the newest card of the first variant has no group", {"SchedE", "SchedB"}, "NewGroup"},
        {"a quote in a variant key is a plain character", {"O'Brien"}, "QuotedGroup"},
        {"the newest by number, not by text", {"SchedF"}, "ThousandGroup"},
        {"a variant key cannot widen the query", {"x' OR '1'='1"}, "Configured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardStoreItem record;
        // A recognisable starting value: the function changes the record in place, so finding it
        // unchanged shows that no variant supplied a group.
        record.groupKey = "Configured";
        record.variantsToShow = c.variants;
        resolveStoreItemGroup(record);
        EXPECT_EQ(record.groupKey, c.group);
    }
}

TEST_F(CardStoreScheduleTest, PreviewsAreThreeCardsOfTheRarestVariants)
{
    putVariant("PA", 5, R"({"G": "cardA", "H": "otherA"})");
    putVariant("PB", 3, R"({"G": "cardB"})");
    putVariant("PC", 4, R"({"G": "cardC"})");
    putVariant("PD", 1, R"({"G": "cardD"})");
    putVariant("PE", 2, R"({"G": "cardE"})");
    // Rarity 9 puts this variant ahead of the others, yet it has no card for group G, so it adds
    // nothing to the preview. POff has the same rarity and does have a card for G, so it would
    // lead the list if inactive rows counted.
    putVariant("PNoGroup", 9, R"({"H": "otherN"})");
    putVariant("POff", 9, R"({"G": "cardOff"})", "0");
    struct Case {
        const char* name;
        std::vector<std::string> variants;
        std::vector<std::string> cards;
    };
    // Variants are ranked by rarity, not by their order in the item, and a short list is filled by
    // repeating its last card. For PD, PB, PE, PA, PC the rarities are 1, 3, 2, 5, 4, so the three
    // kept are PA, PC and PB. For PB and PA the order is 5 then 3, giving cardA, cardB and cardB
    // again.
    const std::vector<Case> cases = {
        {"one variant: its card three times", {"PA"}, {"cardA", "cardA", "cardA"}},
        {"two variants: the rarer first, the second repeated", {"PB", "PA"}, {"cardA", "cardB", "cardB"}},
        {"five variants: the three rarest, rarest first", {"PD", "PB", "PE", "PA", "PC"}, {"cardA", "cardC", "cardB"}},
        {"no variant has a card for the group", {"PNoGroup"}, {}},
        {"a rarer variant without the group's card leaves two cards", {"PNoGroup", "PA", "PB"},
         {"cardA", "cardB", "cardB"}},
        {"an inactive or missing variant is left out", {"POff", "PNone", "PB"}, {"cardB", "cardB", "cardB"}},
        {"no variants", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(getPreviewCardsForStoreItem(previewItem(c.variants)), c.cards);
    }
    const std::string printed = zptest::capturedStdout([&] { getPreviewCardsForStoreItem(previewItem({"PNone"})); });
    EXPECT_NE(printed.find("Failed to find variant PNone"), std::string::npos) << printed;
}

TEST_F(CardStoreScheduleTest, ABrokenVariantRowEndsThePreviewWithTheCardsGatheredSoFar)
{
    putVariant("GoodHigh", 5, R"({"G": "cardHigh"})");
    // The lowest rarity makes this row come last, after cardHigh has been gathered. The failure
    // then shows that the cards so far are returned without the usual filling up to three.
    putVariant("BrokenLow", 1, "{not json");
    put("KaloCollectableSetVariant",
        {{"key", "BadRarity"}, {"isActive", "1"}, {"productTarget", "128"}, {"rarity", "many"}, {"imageCardKeys", "{}"}});
    std::vector<std::string> cards;
    const std::string printed =
        zptest::capturedStdout([&] { cards = getPreviewCardsForStoreItem(previewItem({"GoodHigh", "BrokenLow"})); });
    EXPECT_EQ(cards, std::vector<std::string>{"cardHigh"}) << "not completed to three";
    EXPECT_NE(printed.find("Exception parsing cards"), std::string::npos) << printed;
    // Here the rarity itself is not a number, so the failure comes before any card is gathered and
    // even the good variant yields nothing.
    EXPECT_TRUE(getPreviewCardsForStoreItem(previewItem({"BadRarity", "GoodHigh"})).empty());
}

TEST_F(CardStoreScheduleTest, WithoutAUsableConfigurationNothingIsScheduled)
{
    // A valid running item, so in the case that uses it the comment in the text is the sole reason
    // for the empty result.
    const std::string running = item("A", -1, 1).dump();
    struct Case {
        const char* name;
        std::optional<std::string> store;  // nullopt: no row at all
        const char* printed;               // "" for nothing reported
    };
    // Two kinds of failure are told apart by the printed text: text that does not parse, and JSON
    // that parses but holds a wrong type. The wrong name and variants sit in items dated one
    // millisecond either side of now, so those items count as running and their dates cannot be
    // the cause.
    const std::vector<Case> cases = {
        {"no configuration row", std::nullopt, ""},
        {"text that is not JSON", std::string("{\"Sections\": ["), "Failed to parse store"},
        {"a comment is not allowed", "{/* c */ \"Sections\": [{\"Items\": [" + running + "]}]}", "Failed to parse store"},
        {"a date that is not a number", R"({"Sections": [{"Items": [{"Name": "A", "StartDate": "1", "EndDate": 2}]}]})",
         "malformed"},
        {"a name that is not a string",
         "{\"Sections\": [{\"Items\": [" + json{{"Name", 5}, {"StartDate", kNowMs - 1}, {"EndDate", kNowMs + 1}}.dump() +
             "]}]}",
         "malformed"},
        {"variants that are not strings",
         "{\"Sections\": [{\"Items\": [" +
             json{{"VariantsToShow", {1}}, {"StartDate", kNowMs - 1}, {"EndDate", kNowMs + 1}}.dump() + "]}]}",
         "malformed"},
        {"sections that are not an array", R"({"Sections": {"A": 1}})", "malformed"},
        {"items that are not an array", R"({"Sections": [{"Items": 3}]})", "malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.store)
            putStoreText(*c.store);
        else
            store()->deleteRow("KaloCollectableCardStore", "default");
        std::vector<CardStoreItem> active;
        std::pair<CardStoreItem, CardStoreItem> first;
        // Both calls run inside one capture, which is why two reports are expected below: each
        // call reads the configuration afresh and reports for itself.
        const std::string printed = zptest::capturedStdout([&] {
            active = getActiveStoreItems();
            first = getFirstActiveStoreItem();
        });
        EXPECT_TRUE(active.empty());
        EXPECT_TRUE(first.first.isEmpty());
        EXPECT_TRUE(first.second.isEmpty());
        if (std::string(c.printed).empty()) {
            // An absent row is a normal state, not an error: the loader gives null and nothing
            // about the store is printed.
            EXPECT_TRUE(loadCardStoreConfiguration().is_null());
            EXPECT_EQ(printed.find("store"), std::string::npos) << printed;
        } else {
            // One report for each of the two calls.
            std::size_t count = 0;
            for (std::size_t at = printed.find(c.printed); at != std::string::npos; at = printed.find(c.printed, at + 1))
                ++count;
            EXPECT_EQ(count, 2u) << printed;
        }
    }
}

TEST_F(CardStoreScheduleTest, TheHomeShowcaseAndTheNewPackPopupReadTheSchedule)
{
    // The two install calls come before any use of the links, which are checked for being set
    // before they are called.
    StorePopupsSetup::install();
    HomeLinksSetup::install();
    putCard("SchedShown", {{"variantKey", "SchedV"}, {"groupKey", "Resolved"}});
    // The variant has a card for both groups, so the previews show which group was used: cardR
    // appears only if the group was resolved from the card of SchedV, while cardC would mean the
    // configured group was kept.
    putVariant("SchedV", 2, R"({"Resolved": "cardR", "Configured": "cardC"})");
    json running = item("Running", -1, 3);
    running["VariantsToShow"] = {"SchedV"};
    running["Group"] = "Configured";
    putSections({json::array({item("Ended", -3, -1), running})});

    const HomeLinks& home = HomeScreenV2::links();
    ASSERT_TRUE(home.activeStoreItems && home.previewCardsForStoreItem && home.storeSections);
    const json items = home.activeStoreItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["Name"], "Running");
    EXPECT_EQ(items[0]["Group"], "Resolved") << "the resolved group rides along";
    // The item goes back in as the JSON that activeStoreItems returned, so the resolved group has
    // to survive the trip for cardR to be found.
    EXPECT_EQ(home.previewCardsForStoreItem(items[0]), (std::vector<std::string>{"cardR", "cardR", "cardR"}));
    const std::vector<json> sections = home.storeSections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].size(), 2u) << "every item of the section, running or not";

    const NewCardPackLinks& popup = NewCardPackPopup::links();
    ASSERT_TRUE(popup.firstActiveStoreItems && popup.previewCardsForStoreItem);
    const std::optional<ActiveCardStoreItems> active = popup.firstActiveStoreItems();
    ASSERT_TRUE(active);
    // The single running item fills both records, so the soonest-ending one and the newest are the
    // same here.
    EXPECT_EQ(active->endingSoonest.name, "Running");
    EXPECT_EQ(active->newest.groupKey, "Resolved");
    EXPECT_EQ(popup.previewCardsForStoreItem(active->newest), (std::vector<std::string>{"cardR", "cardR", "cardR"}));

    // Leaves only an ended item in the store. The links obtained earlier must reflect this on
    // their next call, so they may not hold on to the earlier schedule.
    putSections({json::array({item("Ended", -3, -1)})});
    EXPECT_FALSE(popup.firstActiveStoreItems()) << "nothing runs: nothing to announce";
    EXPECT_TRUE(home.activeStoreItems().empty());
}

}  // namespace card_store_schedule_test
