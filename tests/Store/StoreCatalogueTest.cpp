// The card-pack store catalogue over the real object store on the virtual clock: which
// configuration row is read, which items are listed and with which index, the pack records,
// what an unusable configuration leaves in place, the expiry window and the preview cards.
#include "../Cards/CardCatalogueKit.h"

#include <algorithm>
#include <map>

#include "Cards/KaloCollectableCardRewardDefinition.h"
#include "Crates/KaloRewardDefinition.h"
#include "GameConfiguration.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Product/ZPProductUserManager.h"
#include "Cards/CardStoreSchedule.h"
#include "Store/KaloCollectableStoreManager.h"

namespace store_catalogue_test {

using card_catalogue_kit::kDayMs;
using card_catalogue_kit::kNowMs;
using card_catalogue_kit::kNowSeconds;
using nlohmann::json;

// Each test writes store configurations as JSON text into database rows, has the manager read them
// and compares the resulting sections, packs and messages. The manager loads on its first use, so
// a test puts its first row before touching manager() and calls reload() after changing a row
// later. Error messages gather in the fixture's message box, which lets a test tell a refused
// configuration from one that merely lists nothing. The later tests leave the loading aside and
// check the expiry window, the preview cards and the default crates.
class StoreCatalogueTest : public card_catalogue_kit::CardCatalogueTest {
protected:
    // Putting the same key again replaces the row, which is how the tests swap one configuration
    // for the next. The key also serves as the name.
    static void putStore(const std::string& key, const std::string& text)
    {
        put("KaloCollectableCardStore", {{"key", key}, {"name", key}, {"isActive", "1"}, {"store", text}});
    }
    static KaloCollectableStoreManager* manager() { return KaloCollectableStoreManager::sharedManager(); }
    // Copies the messages titled "Error" and leaves out other boxes. One without a text becomes an
    // empty string, so it still counts. The list grows over the whole test unless the box is
    // cleared.
    std::vector<std::string> errorMessages() const
    {
        std::vector<std::string> messages;
        for (const auto& shown : services.messageBox->shown)
            if (shown.title == std::string("Error"))
                messages.push_back(shown.message.value_or(""));
        return messages;
    }
    // Joins name and index so that one comparison covers both, along with the order: "B@1" is item
    // B, written second in the configuration.
    static std::vector<std::string> listed(const KaloCollectableStoreSection& section)
    {
        std::vector<std::string> names;
        for (const auto& item : section.items)
            names.push_back(item->name + "@" + std::to_string(item->index));
        return names;
    }
    // A configuration of the given sections, as the "store" text.
    static std::string configuration(const std::string& sections, const std::string& extra = "")
    {
        // The day limit is included because a configuration without it is refused. The extra text
        // follows the sections directly, so it has to begin with its own comma.
        return R"({"ExpireDayLimit": 5, "Sections": )" + sections + extra + "}";
    }
};

// Prints whole digits for use inside JSON text: 86400000.0 becomes "86400000", where
// std::to_string would add six decimals.
std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

TEST_F(StoreCatalogueTest, WithoutAnyConfigurationRowTheCatalogueIsEmptyAndSaysSo)
{
    // This first use of the manager triggers the load and its message. The calls that follow must
    // not load again, or the count of one message below would fail.
    EXPECT_EQ(manager()->getSectionCount(), 0);
    EXPECT_TRUE(manager()->getSpecials().empty());
    // With no configuration to read, the limit has the value 24.
    EXPECT_EQ(manager()->expireDayLimit, 24);
    // An index outside the sections gives null, not an exception, for a negative one as well.
    EXPECT_EQ(manager()->getSection(0), nullptr);
    EXPECT_EQ(manager()->getSection(-1), nullptr);
    ASSERT_EQ(errorMessages().size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the beginning of the
    // message and leaves its remainder free.
    EXPECT_EQ(errorMessages()[0].rfind("Collectible store data and defaults do not exist for this mode. ", 0), 0u);
    EXPECT_NE(errorMessages()[0].find("support@kalovex.example"), std::string::npos);
    // The fixed tables go together by position.
    EXPECT_EQ(manager()->rubiesProducts,
              (std::vector<std::string>{"rubies80", "rubies500", "rubies1200", "rubies2500", "rubies6500", "rubies14000"}));
    // rubies500 and the bonus 100 both stand at position 1, for example. A product added to one of
    // the lists needs its entry at the same position in the others.
    EXPECT_EQ(manager()->rubiesBonusAmounts, (std::vector<int>{0, 100, 400, 900, 2500, 6000}));
    EXPECT_EQ(manager()->rubiesPileImages.size(), 6u);
    EXPECT_FLOAT_EQ(manager()->guaranteedColor.r, 0.8314f);
}

TEST_F(StoreCatalogueTest, ItemsAreListedByTheirDatesAndKeepTheirConfigurationIndex)
{
    const std::string past = number(kNowMs - kDayMs);
    const std::string future = number(kNowMs + kDayMs);
    const std::string now = number(kNowMs);
    // The list starts ten days back with one entry a day, so (now - start) / separation = 10 and
    // the entry in force today is the eleventh, at position 10. The text stops inside the open
    // array; each case adds its entries and the closing brackets.
    const std::string cards = R"("Reward": {"Cards": {"Count": 1, "DateStart": )" + number(kNowMs - 10 * kDayMs) +
                              R"(, "DateSeparation": 86400000, "DateCardList": [)";
    struct Case {
        const char* name;
        bool timed;
        std::string items;
        std::vector<std::string> listed;
    };
    // An item needs an end date later than now, so one ending exactly now is out. Its StartDate
    // holds it back only when StartDateGoldPass is present and also in the future. In a timed
    // section the first pack must also have a card entry for today: A has one entry and fails at
    // position 10, while B has ten fillers followed by DemoAK47Common and is listed. B keeps index
    // 1 although A is dropped.
    const std::vector<Case> cases = {
        {"an ended item still counts", false,
         "[{\"Name\": \"A\", \"StartDate\": 0, \"EndDate\": " + past + "}, {\"Name\": \"B\", \"StartDate\": " + past +
             ", \"EndDate\": " + future + "}]",
         {"B@1"}},
        {"no end date is never listed", false, "[{\"Name\": \"A\", \"StartDate\": " + past + "}]", {}},
        {"without a gold pass start an item runs from the start", false,
         "[{\"Name\": \"A\", \"StartDate\": " + future + ", \"EndDate\": " + future + "}]", {"A@0"}},
        {"a gold pass start in the future and a later start", false,
         "[{\"Name\": \"A\", \"StartDate\": " + future + ", \"StartDateGoldPass\": " + future + ", \"EndDate\": " +
             future + "}]",
         {}},
        {"the early start lists it", false,
         "[{\"Name\": \"A\", \"StartDate\": " + future + ", \"StartDateGoldPass\": " + past + ", \"EndDate\": " +
             future + "}]",
         {"A@0"}},
        {"ending exactly now is over", false, "[{\"Name\": \"A\", \"EndDate\": " + now + "}]", {}},
        {"timed: a card list entry for today", true,
         "[{\"Name\": \"A\", \"StartDate\": " + past + ", \"EndDate\": " + future + ", \"Packs\": [{" + cards +
             "]}}}]}]",
         {}},
        {"timed: the entry in force", true,
         "[{\"Name\": \"A\", \"StartDate\": " + past + ", \"EndDate\": " + future + ", \"Packs\": [{" + cards +
             R"({"C": "DemoAK47Common"}]}}}]}, {"Name": "B", "StartDate": )" + past + ", \"EndDate\": " + future +
             ", \"Packs\": [{" + cards +
             R"({"C": "x"}, {"C": "x"}, {"C": "x"}, {"C": "x"}, {"C": "x"}, {"C": "x"}, {"C": "x"}, {"C": "x"}, {"C": "x"}, {"C": "x"}, {"C": "DemoAK47Common"}]}}}]}])",
         {"B@1"}},
        {"timed: a first pack without a reward", true,
         "[{\"Name\": \"A\", \"StartDate\": " + past + ", \"EndDate\": " + future + ", \"Packs\": [{}]}]", {}},
        {"timed: a reward without cards", true,
         "[{\"Name\": \"A\", \"StartDate\": " + past + ", \"EndDate\": " + future +
             ", \"Packs\": [{\"Reward\": {\"GoldCoins\": 5}}]}]",
         {}},
        {"timed: starting exactly now", true,
         "[{\"Name\": \"A\", \"StartDate\": " + now + ", \"EndDate\": " + future + ", \"Packs\": [{" + cards +
             R"({"C": "DemoAK47Common"}]}}}]}])",
         {}},
    };
    putStore("default", configuration("[]"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putStore("default", configuration(std::string("[{\"SectionName\": \"S\", \"TimedSection\": ") +
                                          (c.timed ? "true" : "false") + ", \"Items\": " + c.items + "}]"));
        manager()->reload();
        // The section stays even when none of its items qualifies, so section 0 can be read in
        // each case.
        ASSERT_EQ(manager()->getSectionCount(), 1);
        EXPECT_EQ(listed(*manager()->getSection(0)), c.listed);
    }
    // Leaving out an item by its dates or its cards is normal and shows no message.
    EXPECT_TRUE(errorMessages().empty());
}

// The store's catalogue and the schedule the home screen reads take the same row: the split
// test's while it is there, else "default".
TEST_F(StoreCatalogueTest, TheCatalogueAndTheScheduleReadTheSplitTestsRowElseTheDefault)
{
    ZPEnvironmentManager::sharedManager()->setData(std::string("B"), ZPProductUserManager::kSplitTestKey,
                                                   ZPEnvironmentManagerDataLevel::Persistent);
    put("KaloConfig", {{"key", "B"}, {"configData", "{}"}});
    ASSERT_TRUE(zptest::loadGameConfiguration(zptest::gameConfigurationDocument()));
    // Without this the test could not tell a reader that ignores the split test from a split test
    // that never took effect.
    ASSERT_EQ(ZPProductConfigManager::sharedManager()->getSplitTestName(), "B");
    // The item runs from yesterday to tomorrow, so both readers list it and only the choice of row
    // decides which name appears.
    const auto storeOf = [](const std::string& name) {
        return configuration(R"([{"SectionName": "S", "Items": [{"Name": ")" + name + R"(", "StartDate": )" +
                             number(kNowMs - kDayMs) + R"(, "EndDate": )" + number(kNowMs + kDayMs) + "}]}]");
    };
    // Puts the catalogue's names first, with their index, and then the schedule's without one:
    // "Split@0 Split " means that both read row B. Only the manager needs a reload; the schedule
    // is simply asked again.
    const auto readBoth = [] {
        manager()->reload();
        std::string names;
        if (manager()->getSectionCount() == 1)
            for (const std::string& name : listed(*manager()->getSection(0)))
                names += name + " ";
        for (const CardStoreItem& item : getActiveStoreItems())
            names += item.name + " ";
        return names;
    };
    putStore("default", storeOf("Default"));
    putStore("B", storeOf("Split"));
    EXPECT_EQ(readBoth(), "Split@0 Split ");
    // With row B gone the split test is still in force, so this checks the fall back to "default"
    // and not a change of test.
    ASSERT_TRUE(zptest::ObjectStoreFixture::store()->deleteRow("KaloCollectableCardStore", "B"));
    EXPECT_EQ(readBoth(), "Default@0 Default ");
    EXPECT_TRUE(errorMessages().empty());

    // The stored name is persistent and the configuration manager is shared, so both are put back;
    // otherwise later tests in this process could go on reading row B.
    ZPEnvironmentManager::sharedManager()->removeAllDataForKey(ZPProductUserManager::kSplitTestKey);
    ZPProductConfigManager::sharedManager()->reset();
}

TEST_F(StoreCatalogueTest, EverySectionIsKeptInItsPlaceAndPacksReadTheirPrices)
{
    // The end date 4e12 is needed because an item without one is never listed. It also shows that
    // a number in exponent form is accepted as a date.
    putStore("default", R"({"ExpireDayLimit": 3, "Sections": [
        {"SectionName": "Empty"},
        {"SectionName": "Packs", "Items": [{"Name": "I", "Set": "DemoSet", "Group": "Dawn Patrol", "EndDate": 4e12,
            "VariantsToShow": ["Standard"], "Packs": [
            {"Name": "Both", "Cost": {"GoldCoins": 500, "Rubies": 50}, "Quantity": 10.9, "PersonalQuantity": 2},
            {"Name": "Rubies", "Cost": {"Rubies": 50}, "Crate": "Big"},
            {"Name": "Money", "Cost": {"iAP": "starterpack"}, "Reward": {"Cards": {"Count": 3}}},
            {"Name": "Empty cost", "Cost": {}},
            {"Name": "Text cost", "Cost": "500"},
            {"Name": "No cost"}]}]}]})");
    ASSERT_EQ(manager()->getSectionCount(), 2);
    // A section without Items is kept as an empty one, which leaves "Packs" at position 1.
    EXPECT_TRUE(manager()->getSection(0)->items.empty());
    ASSERT_EQ(manager()->getSection(1)->items.size(), 1u);
    const KaloCollectableStoreItem& item = *manager()->getSection(1)->items[0];
    EXPECT_EQ(item.setKey, "DemoSet");
    EXPECT_EQ(item.variantsToShow, std::vector<std::string>{"Standard"});
    struct Case {
        KaloCollectableStoreCurrency currency;
        int cost;
        std::string product;
    };
    using C = KaloCollectableStoreCurrency;
    // The rows follow the order of the packs. A cost in both currencies is taken in coins, 500 and
    // not 50. A product cost keeps the number 0 and fills the product name instead. An empty,
    // textual or missing cost gives no currency and does not make the configuration unusable.
    const std::vector<Case> cases = {{C::GoldCoins, 500, ""}, {C::Rubies, 50, ""}, {C::iAP, 0, "starterpack"},
                                     {C::None, 0, ""},        {C::None, 0, ""},    {C::None, 0, ""}};
    ASSERT_EQ(item.packs.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(item.packs[i]->name);
        EXPECT_EQ(item.packs[i]->currency, cases[i].currency);
        EXPECT_EQ(item.packs[i]->cost, cases[i].cost);
        EXPECT_EQ(item.packs[i]->iAPProduct, cases[i].product);
    }
    // A fractional quantity is cut, not rounded: 10.9 gives 10.
    EXPECT_EQ(item.packs[0]->quantity, 10);
    EXPECT_EQ(item.packs[0]->personalQuantity, 2);
    EXPECT_EQ(item.packs[1]->crate, "Big");
    ASSERT_NE(item.packs[2]->reward, nullptr);
    EXPECT_EQ(item.packs[2]->reward->cards->count, 3);
    // A pack without a Reward member has a null reward, so code that uses it has to check first.
    EXPECT_EQ(item.packs[0]->reward, nullptr);
    EXPECT_EQ(manager()->expireDayLimit, 3);
}

TEST_F(StoreCatalogueTest, AReloadWithoutSpecialsKeepsThemAndSectionsNotAnArrayKeepTheSections)
{
    putStore("default", configuration(R"([{"SectionName": "First"}])",
                                      R"(, "Specials": {"Starter": {"Name": "S", "Cost": {"iAP": "starterpack"}}})"));
    ASSERT_EQ(manager()->getSectionCount(), 1);
    // Holds the pack itself, so that the comparison after the reload is one of identity: the old
    // record must survive, not an equal one built again.
    const std::shared_ptr<KaloCollectableStorePack> starter = manager()->getSpecials().at("Starter");

    putStore("default", configuration(R"([{"SectionName": "A"}, {"SectionName": "B"}])"));
    manager()->reload();
    EXPECT_EQ(manager()->getSectionCount(), 2);
    EXPECT_EQ(manager()->getSpecials().at("Starter"), starter);

    // The specials and the day limit of this configuration are taken; the sections stay.
    putStore("default", R"({"ExpireDayLimit": 9, "Sections": {"SectionName": "C"},
                           "Specials": {"Other": {"Name": "O", "Cost": {"GoldCoins": 1}}}})");
    manager()->reload();
    EXPECT_EQ(manager()->getSectionCount(), 2);
    // Sections of the wrong kind do not stop the rest of the configuration from being read: the
    // limit moves from 5 to 9 while the two earlier sections remain.
    EXPECT_EQ(manager()->expireDayLimit, 9);
    // The specials are replaced as a whole, not merged, so Starter disappears once a configuration
    // brings its own set.
    EXPECT_EQ(manager()->getSpecials().count("Starter"), 0u);
    EXPECT_EQ(manager()->getSpecials().count("Other"), 1u);
    // The one message belongs to this last load. The two before it were usable, and leaving out
    // the specials is not an error.
    EXPECT_EQ(errorMessages().size(), 1u);
    ASSERT_FALSE(errorMessages().empty());
    EXPECT_EQ(errorMessages()[0].rfind("Collectible store data is not formatted correctly. ", 0), 0u);
}

TEST_F(StoreCatalogueTest, AnUnusableConfigurationIsRefusedWithOneMessageAndChangesNothing)
{
    // Something has to be loaded first, since "changes nothing" can be seen only against earlier
    // content.
    putStore("default", configuration(R"([{"SectionName": "Kept"}])",
                                      R"(, "Specials": {"Starter": {"Name": "S", "Cost": {"iAP": "starterpack"}}})"));
    ASSERT_EQ(manager()->getSectionCount(), 1);
    // Beyond text that is not a JSON object, each entry breaks one member: a missing day limit, a
    // number given as text, or a wrong type further down, as deep as a pack's reward. One bad
    // value refuses the whole configuration, so a loader has to check everything before it stores
    // anything. Sections given as an object is not among them, because that configuration is taken
    // in part.
    const std::vector<std::string> cases = {
        "",
        "not json",
        "[1, 2]",
        R"({"Sections": []})",
        R"({"ExpireDayLimit": "5", "Sections": []})",
        R"({"ExpireDayLimit": 5, "Sections": [], "Specials": []})",
        R"({"ExpireDayLimit": 5, "Sections": [], "Specials": {"S": {"Name": 5}}})",
        R"({"ExpireDayLimit": 5, "Sections": [7]})",
        R"({"ExpireDayLimit": 5, "Sections": [{"TimedSection": "yes"}]})",
        R"({"ExpireDayLimit": 5, "Sections": [{"Items": {}}]})",
        R"({"ExpireDayLimit": 5, "Sections": [{"Items": [{"EndDate": "soon"}]}]})",
        R"({"ExpireDayLimit": 5, "Sections": [{"Items": [{"VariantsToShow": [1]}]}]})",
        R"({"ExpireDayLimit": 5, "Sections": [{"Items": [{"Packs": [{"Quantity": "10"}]}]}]})",
        R"({"ExpireDayLimit": 5, "Sections": [{"Items": [{"Packs": [{"Reward": 3}]}]}]})",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // Clears the previous case's message, so the count of one below belongs to this text
        // alone.
        services.messageBox->shown.clear();
        putStore("default", text);
        manager()->reload();
        ASSERT_EQ(errorMessages().size(), 1u);
        EXPECT_EQ(errorMessages()[0].rfind("Collectible store data is not formatted correctly.", 0), 0u);
        ASSERT_EQ(manager()->getSectionCount(), 1);
        EXPECT_EQ(manager()->getSection(0)->sectionName, "Kept");
        EXPECT_EQ(manager()->getSpecials().count("Starter"), 1u);
        EXPECT_EQ(manager()->expireDayLimit, 5);
    }
}

TEST_F(StoreCatalogueTest, ARepeatedMemberCountsByItsLastValueAndUnknownMembersAreIgnored)
{
    // The repeated Count tests the rule inside a reward as well. 18446744073709551615 is the
    // largest unsigned 64-bit value, which neither a signed integer nor a double can hold exactly.
    // The second entry of VariantChance is an array and not an object, and it is left out of the
    // built list.
    const std::string reward = R"({"Cards": {"Count": 2, "Count": 3, "Set": "S", "VariantChance": [{"Gold": 4}, [1, -2]],
                                   "BaseVariantPercent": {"Standard": 1.5}}, "Rubies": 18446744073709551615,
                                   "ItemList": [], "Other": {"Deep": [[{}], null, true]}})";
    // Several members appear first with a type that would refuse the configuration and then with a
    // usable one, so a reader must not judge a value before the object ends. Members called Items
    // and Cost also sit inside unknown members, where a reader that matches names without regard
    // to depth would pick them up by mistake.
    putStore("default", R"({"ExpireDayLimit": "soon", "Unknown": [{"Sections": 1}], "ExpireDayLimit": 4,
        "Specials": {"B": {"Name": "first B"}, "A": {"Name": "A"}, "B": {"Name": "B", "Cost": {"GoldCoins": 7}}},
        "Sections": 5, "Sections": [
        {"SectionName": "first", "Items": {"Name": "not read"}, "SectionName": "Only",
         "Extra": {"Items": [{"Name": "not an item"}]},
         "Items": [{"Name": 1, "Name": "I", "EndDate": 4e12, "VariantsToShow": [2], "VariantsToShow": ["V"],
                    "Packs": [{"Name": "gone"}], "Description": "D",
                    "Packs": [{"Name": "P", "Cost": {"Rubies": "9", "GoldCoins": {"x": 1}, "Rubies": 9},
                               "Unknown": {"Cost": {"GoldCoins": 1}}, "Reward": 3, "Reward": )" +
                                  reward + R"(}]}]}]})");
    ASSERT_EQ(manager()->getSectionCount(), 1);
    EXPECT_EQ(manager()->expireDayLimit, 4);
    // B appears twice but counts once, and its second definition replaces the first entirely.
    EXPECT_EQ(manager()->getSpecials().size(), 2u);
    EXPECT_EQ(manager()->getSpecials().at("B")->name, "B");
    EXPECT_EQ(manager()->getSpecials().at("B")->cost, 7);
    const KaloCollectableStoreSection& section = *manager()->getSection(0);
    EXPECT_EQ(section.sectionName, "Only");
    ASSERT_EQ(listed(section), std::vector<std::string>{"I@0"});
    const KaloCollectableStoreItem& item = *section.items[0];
    EXPECT_EQ(item.description, "D");
    EXPECT_EQ(item.variantsToShow, std::vector<std::string>{"V"});
    // A repeated Packs array replaces the earlier one and is not added to it, so the pack "gone"
    // must not appear.
    ASSERT_EQ(item.packs.size(), 1u);
    const KaloCollectableStorePack& pack = *item.packs[0];
    EXPECT_EQ(pack.name, "P");
    // Coins normally win over rubies, but here GoldCoins is an object and not a number, so the
    // choice falls to Rubies with its last value, 9.
    EXPECT_EQ(pack.currency, KaloCollectableStoreCurrency::Rubies);
    EXPECT_EQ(pack.cost, 9);
    ASSERT_NE(pack.reward, nullptr);
    // The reward keeps its definition exactly as parsed, number types and all.
    EXPECT_EQ(pack.reward->definition, json::parse(reward));
    // The equality above is not enough, because nlohmann compares numbers by value across their
    // types: a double rounded from this value would still compare equal. The type has to be
    // checked on its own.
    EXPECT_EQ(pack.reward->definition["Rubies"].type(), json::value_t::number_unsigned);
    EXPECT_EQ(pack.reward->cards->count, 3);
    // Only the object {"Gold": 4} is kept of the two entries.
    EXPECT_EQ(pack.reward->cards->variantChance.size(), 1u);

    // The builders of parsed values make the same records.
    const std::shared_ptr<KaloCollectableStorePack> built = KaloCollectableStoreManager::buildPack(json::parse(
        R"({"Name": "P", "Cost": {"Rubies": 9}, "Quantity": 2.5, "Reward": )" + reward + "}"));
    EXPECT_EQ(built->cost, 9);
    EXPECT_EQ(built->quantity, 2);
    // There are two ways to a pack, from the row's text and from a parsed value. Comparing their
    // definitions keeps both in step when one of them is changed.
    EXPECT_EQ(built->reward->definition, pack.reward->definition);
}

TEST_F(StoreCatalogueTest, TheLastOfARepeatedMemberDecidesWhetherTheConfigurationIsUsable)
{
    struct Case {
        std::string text;
        bool usable;
    };
    // Builds 300 arrays nested in one another. The brackets balance, so the text is valid JSON,
    // and only its depth can make it fail.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    // A bad value followed by a good one is usable, and a good one followed by a bad one is not,
    // from the day limit at the top down to a pack's reward. The last two rows are about the text
    // as a whole: too deep a nesting is refused even inside an unknown member, and so is anything
    // after the closing brace.
    const std::vector<Case> cases = {
        {R"({"ExpireDayLimit": 5, "ExpireDayLimit": "5", "Sections": []})", false},
        {R"({"ExpireDayLimit": 5, "Specials": [], "Specials": {}, "Sections": []})", true},
        {R"({"ExpireDayLimit": 5, "Specials": {"S": {"Name": 5}, "S": {"Name": "S"}}, "Sections": []})", true},
        {R"({"ExpireDayLimit": 5, "Specials": {"S": {"Name": "S"}, "S": 1}, "Sections": []})", false},
        {R"({"ExpireDayLimit": 5, "Sections": [{"Items": [{"Packs": [{"Reward": {}, "Reward": []}]}]}]})", false},
        {R"({"ExpireDayLimit": 5, "Sections": [{"Items": [{"Packs": 1, "Packs": [{"Quantity": 1}]}]}]})", true},
        {R"({"ExpireDayLimit": 5, "Sections": [{"Items": [{"VariantsToShow": ["V"], "VariantsToShow": [[]]}]}]})",
         false},
        {R"({"ExpireDayLimit": 5, "Sections": [{"Unknown": )" + deep + "}]}", false},
        {R"({"ExpireDayLimit": 5, "Sections": [{"SectionName": "A"}]} trailing)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        // Restores the same starting point for each case. Its two sections and its limit of 1
        // differ from what any case holds, at most one section and a limit of 5, so the checks
        // below can tell which configuration is in force.
        putStore("default", R"({"ExpireDayLimit": 1, "Sections": [{"SectionName": "Kept"}, {}]})");
        manager()->reload();
        // Cleared after the starting load and before the case, so that only the case's own message
        // is seen.
        services.messageBox->shown.clear();
        putStore("default", c.text);
        manager()->reload();
        EXPECT_EQ(errorMessages().empty(), c.usable);
        // The two sections of the earlier load stay only when the configuration is refused.
        EXPECT_EQ(manager()->getSectionCount() == 2, !c.usable);
        EXPECT_EQ(manager()->expireDayLimit, c.usable ? 5 : 1);
    }
}

TEST_F(StoreCatalogueTest, AnItemIsExpiringSoonOnlyStrictlyInsideTheDayLimit)
{
    putStore("default", configuration("[]"));
    // The table below is built around this limit, which comes from configuration().
    ASSERT_EQ(manager()->expireDayLimit, 5);
    // Both ends are excluded: an item ending now or in exactly five days is not expiring soon,
    // while 0.001 days, about 86 seconds, is enough to count.
    const std::map<double, bool> cases = {{-1.0, false}, {0.0, false}, {0.001, true},
                                          {4.999, true}, {5.0, false}, {6.0, false}};
    for (const auto& [days, soon] : cases) {
        SCOPED_TRACE(days);
        // The end is passed in seconds, unlike the dates in the configuration, which are
        // milliseconds; hence 86400 for a day.
        EXPECT_EQ(manager()->isExpiringSoon(kNowSeconds + days * 86400.0), soon);
    }
}

TEST_F(StoreCatalogueTest, PreviewCardsComeSevenPerVariantInterleaved)
{
    // Ten cards are more than the seven a variant may show, so the limit takes effect.
    for (int i = 0; i < 10; ++i)
        putCard("Ten" + std::to_string(i), {{"variantKey", "TenVariant"}});
    putCard("TenInactive", {{"variantKey", "TenVariant"}, {"isActive", "0"}});
    for (int i = 0; i < 3; ++i)
        putCard("Three" + std::to_string(i), {{"variantKey", "ThreeVariant"}});
    // Shares the variant of the three cards above but not their group, so only the group given to
    // the call can keep it out.
    putCard("ThreeOtherGroup", {{"variantKey", "ThreeVariant"}, {"groupKey", "OtherGroup"}});
    putCard("One", {{"variantKey", "OneVariant"}});

    const std::vector<std::string> ten = manager()->getActiveVariantsForSets({"TenVariant"}, "");
    EXPECT_EQ(ten.size(), 7u);
    // Only the start of each key is checked, because which seven of the ten are chosen is left
    // open.
    for (const std::string& card : ten)
        EXPECT_EQ(card.rfind("KaloCollectableCards+Ten", 0), 0u) << card;
    // This card's key also starts with "Ten" and would pass the loop above, so it is looked for by
    // its full name.
    EXPECT_EQ(std::count(ten.begin(), ten.end(), "KaloCollectableCards+TenInactive"), 0);

    const std::vector<std::string> mixed = manager()->getActiveVariantsForSets({"ThreeVariant", "OneVariant"}, "TestGroup");
    ASSERT_EQ(mixed.size(), 4u);
    // The variants take turns: Three, One, and then Three twice more because OneVariant has run
    // out. An exhausted variant is skipped and leaves no gap, which gives 3 + 1 = 4 cards.
    const std::vector<std::string> prefixes = {"KaloCollectableCards+Three", "KaloCollectableCards+One",
                                               "KaloCollectableCards+Three", "KaloCollectableCards+Three"};
    for (std::size_t i = 0; i < mixed.size(); ++i)
        EXPECT_EQ(mixed[i].rfind(prefixes[i], 0), 0u) << mixed[i];
    EXPECT_EQ(std::count(mixed.begin(), mixed.end(), "KaloCollectableCards+ThreeOtherGroup"), 0);
    // An empty variant key finds nothing, whereas the empty group in the first call did not keep
    // the ten cards out.
    EXPECT_TRUE(manager()->getActiveVariantsForSets({""}, "").empty());
}

TEST_F(StoreCatalogueTest, APackWithoutACrateShowsTheDefaultCrateShiftedForTwoPacksNotInCoins)
{
    struct Case {
        const char* name;
        std::vector<KaloCollectableStoreCurrency> packs;
        std::vector<std::string> crates;
    };
    using C = KaloCollectableStoreCurrency;
    // A pack takes the default crate at its own position, moved on by one when there are exactly
    // two packs and the first is not priced in coins. Two ruby packs therefore use positions 1 and
    // 2, StoreCrateB and StoreCrate3, while three ruby packs start at StoreCrateA. In the row of
    // nine, packs 7 and 8 lie beyond the seven default names and still get StoreCrate3.
    const std::vector<Case> cases = {
        {"two, rubies first", {C::Rubies, C::Rubies}, {"StoreCrateB", "StoreCrate3"}},
        {"two, coins first", {C::GoldCoins, C::Rubies}, {"StoreCrateA", "StoreCrateB"}},
        {"three, rubies first", {C::Rubies, C::Rubies, C::Rubies}, {"StoreCrateA", "StoreCrateB", "StoreCrate3"}},
        {"nine", std::vector<C>(9, C::GoldCoins),
         {"StoreCrateA", "StoreCrateB", "StoreCrate3", "StoreCrate3", "StoreCrate3", "StoreCrate3", "StoreCrate3",
          "StoreCrate3", "StoreCrate3"}},
    };
    EXPECT_EQ(KaloCollectableStoreManager::defaultCrateNames().size(), 7u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaloCollectableStoreItem item;
        for (C currency : c.packs) {
            // The crate is left unset, which is what makes the default apply.
            auto pack = std::make_shared<KaloCollectableStorePack>();
            pack->currency = currency;
            item.packs.push_back(pack);
        }
        for (std::size_t i = 0; i < c.crates.size(); ++i)
            EXPECT_EQ(KaloCollectableStoreManager::crateForPack(item, static_cast<int>(i)), c.crates[i]) << i;
        // A crate named by the pack itself wins over the default, in the shifted case too.
        item.packs[0]->crate = "Own";
        EXPECT_EQ(KaloCollectableStoreManager::crateForPack(item, 0), "Own");
    }
}

}  // namespace store_catalogue_test
