#pragma once

// The gun card screen's scene: the bundled layouts and the demo pistol installed by the
// start-up scan, the real screen manager and transitions on a 256 x 192 headless surface, the
// virtual clock, the app's store configuration and the recording host services (journal,
// message box). Catalogue rows are written into the real store as the server's sync would.

#include "../Screens/BundledScreensKit.h"

#include <string>
#include <unordered_map>

#include "FakeServices.h"
#include "GameConfiguration.h"
#include "SignedRows.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace gun_card_screen_kit {

class GunCardScreenScene : public zptest::screens::BundledScreensFixture {
protected:
    void SetUp() override
    {
        services = zptest::FakeServices::install();
        BundledScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(zptest::loadGameConfiguration(zptest::gameConfigurationDocument("6")));
        ZPScreen::hideAll();
        frames(2);
    }
    // The cards' preview types ship loose in the bundle.
    void addPackages(const std::string&) override
    {
        zptest::resourcepackage::copyFromBuiltBundle(bundleDir, "ZephrinPreviewConfig.yaml");
    }
    void TearDown() override
    {
        ZPPlatform::setCanCreateStickersForTesting(-1);
        BundledScreensFixture::TearDown();
    }

    static ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }
    static void put(const std::string& table, std::unordered_map<std::string, std::string> columns)
    {
        ASSERT_TRUE(store()->setRowValue(ZPRow(table, std::move(columns)))) << table;
    }
    static ZPRow row(const std::string& table, const std::string& key)
    {
        return store()->getPackageForType(table, key);
    }

    // A catalogue gun as the server sends it: usable, with the signature of its signed columns
    // (computed over the row as the store reads it back).
    static void putSignedGun(const std::string& key, std::unordered_map<std::string, std::string> columns = {})
    {
        columns["key"] = key;
        columns.emplace("name", key);
        columns.emplace("isActive", "1");
        columns.emplace("productTarget", "128");
        columns.emplace("dateModified", "1");
        put("KaloGun", columns);
        signGun(key);
    }
    // Signs the stored catalogue row of a gun (one the start-up scan installed, for instance).
    static void signGun(const std::string& key) { ASSERT_TRUE(zptest::signStoredRow("KaloGun", key)) << key; }
    static void putOwned(const std::string& gun)
    {
        put("KaloOwnedItems", {{"key", "KaloGun+" + gun}, {"itemType", "KaloGun"}, {"itemKey", gun},
                               {"isActive", "1"}, {"productTarget", "128"}, {"dateModified", "1"}});
    }
    static void putOwnedCard(const std::string& gun)
    {
        put("KaloOwnedCards", {{"key", gun}, {"card", gun}, {"dateModified", "1"}, {"loadoutSlots", "6"},
                               {"xLocation", "0"}, {"yLocation", "0"}, {"activeLoadout", "0"}, {"medal", "0"},
                               {"needsSynced", "0"}, {"syncRetriesRemaining", "2"}});
    }

    zptest::FakeServices services;
};

} // namespace gun_card_screen_kit
