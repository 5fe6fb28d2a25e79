/*
 * Builds a store scene whose server and player start from the same JSON rows, with helpers to add
 * offers, list the active ones and open an offer's popup. The rows are parsed twice:
 * addServerContent adds the server's columns and writes the result to a file, while SetUp copies
 * the rows as they stand into the player's store. SetUp's order matters: the base scene, the rows,
 * the development store, the app-ready notice, then a few run loop passes. A test can then put
 * further offers and call openOffer, which returns the screen after its opening frames have run.
 */
#pragma once

// The store's scene with offers shown in the store, a development store whose offer products
// "salebundle5" is bought and "salebundle20" declined, and nine cards and two reticles. The
// server serves the same cards and reticles and two offers it knows, "ShopBundle" (two cards, a
// reticle and 100 rubies, "salebundle5") and "ShopDeclined" ("salebundle20"); the player's
// store gets the same rows, as the server's sync would write them.

#include "StoreScreensKit.h"

#include "Foundation/HostRunLoop.h"
#include "Platform/Host/HostStore.h"
#include "Platform/ZPPlatform.h"
#include "Store/KaloSpecialOfferManager.h"
#include "Store/SpecialOfferScreen.h"
#include "Widgets/NodeWebImage.h"

namespace special_offer_kit {

using store_screens_kit::Columns;
using store_screens_kit::json;

// Every value here must be a text, numbers included, because SetUp reads each column with
// get<std::string>(), which throws on any other JSON type. The cards and reticles columns are JSON
// lists held inside a text, so their quotes carry a backslash that the outer parse takes off.
inline const char* const kSharedRows = R"({"tables": {
  "KaloCollectableCards": [
    {"key": "OfferCard1", "name": "Offer Card 1", "groupKey": "OfferGroup", "setKey": "OfferSet", "variantKey": "Base", "rarity": "0"},
    {"key": "OfferCard2", "name": "Offer Card 2", "groupKey": "OfferGroup", "setKey": "OfferSet", "variantKey": "Base", "rarity": "1"},
    {"key": "OfferCard3", "name": "Offer Card 3", "groupKey": "OfferGroup", "setKey": "OfferSet", "variantKey": "Base", "rarity": "2"},
    {"key": "OfferCard4", "name": "Offer Card 4", "groupKey": "OfferGroup", "setKey": "OfferSet", "variantKey": "Base", "rarity": "3"},
    {"key": "OfferCard5", "name": "Offer Card 5", "groupKey": "OfferGroup", "setKey": "OfferSet", "variantKey": "Base", "rarity": "4"},
    {"key": "OfferCard6", "name": "Offer Card 6", "groupKey": "OfferGroup", "setKey": "OfferSet", "variantKey": "Base", "rarity": "5"},
    {"key": "OfferCard7", "name": "Offer Card 7", "groupKey": "OtherGroup", "setKey": "OfferSet", "variantKey": "Base", "rarity": "0"},
    {"key": "OfferCard8", "name": "Offer Card 8", "groupKey": "OtherGroup", "setKey": "OfferSet", "variantKey": "Base", "rarity": "1"},
    {"key": "OfferCard9", "name": "Offer Card 9", "groupKey": "OtherGroup", "setKey": "OfferSet", "variantKey": "Base", "rarity": "2"}
  ],
  "KaloReticle": [
    {"key": "OfferScope", "name": "Red Dot"},
    {"key": "OfferRing", "name": "Halo Ring"}
  ],
  "KaloSpecialOffer": [
    {"key": "ShopBundle", "name": "Shop bundle", "trigger": "startup", "hoursInStore": "48", "expiration": "0",
     "cards": "[\"OfferCard1\", \"OfferCard2\"]", "reticles": "[\"OfferScope\"]", "rubies": "100", "hasGoldPass": "0",
     "iAP": "salebundle5", "title": "SHOP BUNDLE", "description": "Two cards, a reticle and rubies",
     "valueText1": "50%", "valueText2": "MORE", "crate": "DailyCrate"},
    {"key": "ShopDeclined", "name": "Shop declined", "trigger": "startup", "hoursInStore": "48", "expiration": "0",
     "cards": "[\"OfferCard1\", \"OfferCard2\"]", "reticles": "[]", "rubies": "100", "hasGoldPass": "0",
     "iAP": "salebundle20", "title": "DECLINED", "description": "Declined at the store",
     "valueText1": "2X", "valueText2": "VALUE", "crate": "DailyCrate"}
  ]}})";

class SpecialOfferScene : public store_screens_kit::StoreScreensScene {
protected:
    std::string configuration() override { return configurationWith(R"("ShowOffersInStore": true)", ""); }
    void addServerContent(const std::string& folder) override
    {
        // A parse of its own, so the columns added below stay out of the rows SetUp puts in the
        // player's store.
        json rows = json::parse(kSharedRows);
        for (auto& [table, list] : rows["tables"].items())
            for (json& row : list) {
                // A number among texts: it can stand here because these rows go straight to the
                // file and are not read back as strings.
                row["dateModified"] = 5;
                row["isActive"] = "1";
                row["productTarget"] = "128";
            }
        zptest::writeFile(folder + "/offer-screens.json", rows.dump(1));
    }
    void SetUp() override
    {
        StoreScreensScene::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // lines below would run on a half-built scene.
        if (HasFatalFailure())
            return;
        const json shared = json::parse(kSharedRows);
        for (const auto& [table, list] : shared["tables"].items())
            for (const json& row : list) {
                // One column map per row, so a column missing from one row cannot carry over from
                // the row before it.
                Columns columns;
                for (const auto& [column, value] : row.items())
                    columns[column] = value.get<std::string>();
                put(table, columns);
            }
        json products = json::parse(R"({"products": {
            "salebundle5": {"price": "4.99", "currency": "USD"}, "salebundle20": {"price": "19.99", "currency": "USD"}},
            "results": {"salebundle5": "purchased", "salebundle20": "cancelled"}, "latencyFrames": 0})");
        // The store has to be in place before the app-ready notice below, since that notice sets
        // off the request for product details.
        zhost::installForTest({.store = std::make_shared<zhost::HostStore>(products, "offer test store")});
        // The product details, asked for once the app is ready.
        ZPPlatform::OSNotifyAppReady();
        // Turns the main loop by hand, so that work queued by the notice can run before the test
        // body starts.
        for (int i = 0; i < 4; ++i)
            zhost::HostRunLoop::main().runOnce();
    }

    static KaloSpecialOfferManager* offers() { return KaloSpecialOfferManager::sharedManager(); }
    // An offer row of the player's store: a 48-hour startup offer with the given columns.
    static void putOffer(const std::string& key, Columns columns)
    {
        // The key is assigned and so replaces a "key" column passed in, while emplace leaves a
        // column that is already there. With {"hoursInStore", "10"} passed in, the offer keeps 10
        // hours and the 48 below is dropped.
        columns["key"] = key;
        columns.emplace("name", key);
        columns.emplace("trigger", "startup");
        columns.emplace("hoursInStore", "48");
        columns.emplace("expiration", "0");
        columns.emplace("iAP", "salebundle5");
        columns.emplace("title", "TITLE " + key);
        put("KaloSpecialOffer", std::move(columns));
    }
    // Counts from 1, so cardKeys(2) gives OfferCard1 and OfferCard2; the shared rows hold cards up
    // to 9.
    static std::vector<std::string> cardKeys(int count)
    {
        std::vector<std::string> keys;
        for (int i = 1; i <= count; ++i)
            keys.push_back("OfferCard" + std::to_string(i));
        return keys;
    }
    static std::vector<std::string> activeKeys()
    {
        std::vector<std::string> keys;
        for (const ActiveSpecialOffer& offer : offers()->getActiveOffers())
            keys.push_back(offer.key);
        return keys;
    }

    // Opens the popup and lets it come in.
    SpecialOfferScreen* openOffer(const std::string& key, std::vector<std::string> cards = {},
                                  std::vector<std::string> reticles = {})
    {
        // The call hands nothing back, so the screen is fetched through screen() after the frames
        // have run.
        SpecialOfferScreen::showScreenForOffer(key, std::move(cards), std::move(reticles), "", "", "");
        settle();
        frames(2);
        return SpecialOfferScreen::screen();
    }
    // The names of a node's children, in order.
    static std::vector<std::string> childNames(const std::shared_ptr<NodeBase>& node)
    {
        // A null node gives an empty list, the same answer as a node without children.
        std::vector<std::string> names;
        if (node)
            for (const auto& child : node->getChildren())
                names.push_back(child->getName());
        return names;
    }
};

}  // namespace special_offer_kit
