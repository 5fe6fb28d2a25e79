#pragma once

// The card screens over their bundled layouts on the headless surface, with the real screen
// manager and transitions, the game's own command queue against the loopback game server the
// fixture starts (a new player registered there), the recording host services (journal and
// message box) and the virtual clock. Catalogue rows are written into the real store as the
// server's sync would.

#include "../Screens/BundledScreensKit.h"

#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductCommandQueue.h"
#include "FakeServices.h"
#include "GameConfiguration.h"
#include "GameQueueWaits.h"
#include "LoopbackGameServer.h"
#include "Networking/ZPLocalGameServer.h"
#include "Networking/ZPServerCommandObject.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "SceneGraph/NodeActivityData.h"
#include "Screens/ZPQuickSpinnerScreen.h"

namespace card_screens_kit {

using json = nlohmann::json;
using Columns = std::unordered_map<std::string, std::string>;

class CardScreensScene : public zptest::screens::BundledScreensFixture {
protected:
    CardScreensScene() = default;
    // The server serving another content folder than the shipped one.
    explicit CardScreensScene(const std::string& contentFolder) : server(contentFolder) {}

    void SetUp() override
    {
        services = zptest::FakeServices::install();
        BundledScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(ZPLocalGameServer::useDescriptorFile(server.descriptorPath(), error)) << error;
        // The game's queue, made before anything sends a command.
        ZPProductCommandQueue::sharedManager();
        ASSERT_TRUE(zptest::loadGameConfiguration(configuration()));
        ASSERT_EQ(zptest::registerNewAccount(), "");
        ZPScreen::hideAll();
        frames(2);
    }
    void TearDown() override
    {
        ZPZephrinObjectConfig::setCommandEndpointOverride("");
        BundledScreensFixture::TearDown();
    }

    // The remote configuration a test starts with; economy and training members may be added.
    virtual std::string configuration() { return configurationWith("", ""); }
    static std::string configurationWith(const std::string& economy, const std::string& training)
    {
        std::string document = zptest::gameConfigurationDocument();
        const auto insert = [&document](const std::string& section, const std::string& members) {
            if (members.empty())
                return;
            const std::size_t at = document.find("\"" + section + "\": {");
            const std::size_t open = document.find('{', at);
            const bool empty = document[open + 1] == '}';
            document.insert(open + 1, members + (empty ? "" : ", "));
        };
        insert("EconomyConfig", economy);
        insert("TrainingConfig", training);
        return document;
    }

    static ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }
    static void put(const std::string& table, Columns columns)
    {
        columns.emplace("isActive", "1");
        columns.emplace("productTarget", "128");
        columns.emplace("dateModified", "1");
        ASSERT_TRUE(store()->setRowValue(ZPRow(table, std::move(columns)))) << table;
    }
    static ZPRow row(const std::string& table, const std::string& key) { return store()->getPackageForType(table, key); }

    // A card of set "Frontier", group "G1", variant "Base" with its set and variant rows.
    static void putCard(const std::string& key, Columns columns = {})
    {
        columns["key"] = key;
        columns.emplace("name", key + " Name");
        columns.emplace("rarity", "2");
        columns.emplace("points", "40");
        columns.emplace("setKey", "Frontier");
        columns.emplace("groupKey", "G1");
        columns.emplace("variantKey", "Base");
        columns.emplace("itemType", "KaloGun");
        columns.emplace("itemKey", "AK-47");
        put("KaloCollectableCards", std::move(columns));
        if (!row("KaloCollectableSets", "Frontier").exists)
            put("KaloCollectableSets", {{"key", "Frontier"},
                                        {"name", "Frontier Set"},
                                        {"groupStartPrint", R"({"G1": 1614902400000})"},
                                        {"groupEndPrint", R"({"G1": 1646438400000})"}});
        if (!row("KaloCollectableSetVariant", "Base").exists)
            put("KaloCollectableSetVariant", {{"key", "Base"}, {"name", "Base Variant"}, {"setKey", "Frontier"}});
    }
    static void putOwned(const std::string& card, const std::string& count, const std::string& locked = "0")
    {
        put("KaloOwnedCollectableCards", {{"key", card}, {"card", card}, {"count", count}, {"locked", locked}});
    }
    static void putGun(const std::string& key, Columns columns = {})
    {
        columns["key"] = key;
        columns.emplace("name", key);
        put("KaloGun", std::move(columns));
    }

    static bool activity(ZPScreen* screen, const std::string& name)
    {
        return screen->handleNodeActivity(name, nullptr, NodeActivityData());
    }
    static int spinnerCount() { return ZPQuickSpinnerScreen::screen()->requestCount; }
    bool waitUntilIdle() { return zptest::waitUntilQueueIdle(); }

    std::vector<json> sent(const std::string& name) { return server.commandsSent(name); }

    zptest::FakeServices services;
    zptest::InProcessGameServer server;
};

}  // namespace card_screens_kit
