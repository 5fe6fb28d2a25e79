/*
 * Builds a content folder for event store tests: it takes the copy from
 * contentWithoutWelcomeReward, strips the event data out of its JSON files and adds one file with
 * its own events, banners, title, owned item and store rows. The added rows refer to one another
 * by key: a store row names its event, and an item reward names a banner or title as table+key.
 * Renaming a key therefore means changing each place that uses it.
 */
#include "EventStoreContent.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "LoopbackGameServer.h"
#include "TestFiles.h"

namespace zptest {

// The stripping must finish before eventbuytest.json is written. Were that file there during the
// loop, it would lose its starting balance and four of its tables, and just the KaloOwnedItems row
// would remain.
std::string eventStoreContentFolder(const std::string& name)
{
    namespace fs = std::filesystem;
    const std::string folder = contentWithoutWelcomeReward(name);
    // The shipped events would overlap the test's, and two running events make none.
    for (const auto& file : fs::directory_iterator(folder)) {
        // Parsing throws on malformed JSON, so one bad file ends the whole call instead of being
        // skipped.
        nlohmann::json document = nlohmann::json::parse(readFile(file.path().string()));
        if (!document.contains("tables"))
            continue;
        // The shipped event's balance, banners and title would clash with the test's own.
        if (document.contains("startingCurrencies"))
            document["startingCurrencies"].erase("EventCurrency");
        // Erasing a key that a file lacks does nothing, so files holding just some of these tables
        // are fine. KaloOwnedItems is not listed, so rows already there stay.
        for (const char* table : {"KaloEvent", "KaloEventStoreItem", "KaloProfileBanner", "KaloProfileTitle"})
            document["tables"].erase(table);
        writeFile(file.path().string(), document.dump(2));
    }
    // Each reward is JSON inside a JSON string, hence the escaped quotes. The literal ends at the
    // first closing parenthesis followed by a quote, so no text in it may contain that pair. The
    // balance of 300 does not cover everything: banner, title and card cost 120 + 80 + 60 = 260
    // and leave 40, too little for the crate at 200. SpringOldBanner rewards the banner already
    // listed under KaloOwnedItems.
    writeFile(folder + "/eventbuytest.json", R"({
  "startingCurrencies": {"EventCurrency": 300},
  "tables": {
    "KaloEvent": [
      {"key": "DemoEvent", "name": "Spring Fling", "currencyName": "Tokens", "startDate": "1000",
       "endDate": "99999999999999", "games": "{}", "isActive": "1", "productTarget": "128", "dateModified": 1},
      {"key": "Winter", "name": "Winter Games", "currencyName": "Snowflakes", "startDate": "1000",
       "endDate": "2000", "games": "{}", "isActive": "1", "productTarget": "128", "dateModified": 1}
    ],
    "KaloProfileBanner": [
      {"key": "NeonBanner", "name": "Neon", "rarity": "7", "isFree": "0", "isActive": "1", "productTarget": "128", "dateModified": 1},
      {"key": "FrostBanner", "name": "Frost", "rarity": "1", "isFree": "0", "isActive": "1", "productTarget": "128", "dateModified": 1},
      {"key": "OldBanner", "name": "Old", "rarity": "0", "isFree": "0", "isActive": "1", "productTarget": "128", "dateModified": 1}
    ],
    "KaloProfileTitle": [
      {"key": "Ace", "name": "Ace Pilot", "rarity": "3", "isFree": "0", "isActive": "1", "productTarget": "128", "dateModified": 1}
    ],
    "KaloOwnedItems": [
      {"key": "KaloProfileBanner+OldBanner", "name": "Old", "dateModified": 2, "isActive": "1", "productTarget": "128",
       "itemType": "KaloProfileBanner", "itemKey": "OldBanner", "isFree": "0", "rarity": "0"}
    ],
    "KaloEventStoreItem": [
      {"key": "SpringBanner", "name": "Neon Banner", "cost": "120", "event": "DemoEvent", "description": "Glows at night.",
       "reward": "{\"ItemList\": [\"KaloProfileBanner+NeonBanner\"]}", "isActive": "1", "productTarget": "128", "dateModified": 1},
      {"key": "SpringOldBanner", "name": "Old Banner", "cost": "5", "event": "DemoEvent", "description": "",
       "reward": "{\"ItemList\": [\"KaloProfileBanner+OldBanner\"]}", "isActive": "1", "productTarget": "128", "dateModified": 1},
      {"key": "SpringTitle", "name": "Ace Title", "cost": "80", "event": "DemoEvent", "description": "For the best.",
       "reward": "{\"ItemList\": [\"KaloProfileTitle+Ace\"]}", "isActive": "1", "productTarget": "128", "dateModified": 1},
      {"key": "SpringCard", "name": "MP5 Card", "cost": "60", "event": "DemoEvent", "description": "A rare one.",
       "reward": "{\"Cards\": {\"Count\": 1, \"CardList\": [\"DemoMP5Rare\"], \"VariantChance\": [{\"Standard\": 1}]}}", "isActive": "1", "productTarget": "128", "dateModified": 1},
      {"key": "SpringCrate", "name": "Spring Crate", "cost": "200", "event": "DemoEvent", "description": "Three cards.",
       "reward": "{\"ImageKey\": \"DailyCrate\", \"Cards\": {\"Count\": 3, \"Set\": \"DemoSet\", \"Group\": \"Dawn Patrol\", \"BaseVariantPercent\": {\"Standard\": 100}, \"VariantChance\": [{\"Standard\": 1}]}}",
       "isActive": "1", "productTarget": "128", "dateModified": 1},
      {"key": "WinterBanner", "name": "Frost Banner", "cost": "10", "event": "Winter", "description": "",
       "reward": "{\"ItemList\": [\"KaloProfileBanner+FrostBanner\"]}", "isActive": "1", "productTarget": "128", "dateModified": 1},
      {"key": "SpringBroken", "name": "Broken", "cost": "cheap", "event": "DemoEvent", "description": "",
       "reward": "{\"ItemList\": [\"KaloProfileTitle+Ace\"]}", "isActive": "1", "productTarget": "128", "dateModified": 1}
    ]
  }
})");
    return folder;
}

}  // namespace zptest
