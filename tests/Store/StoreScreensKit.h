#pragma once

// The store screen and the card pack popup over their bundled layouts on the headless surface,
// with the card screens' scene (real screen manager, the game's command queue against the
// loopback game server with a new player registered there, the recording host services, the
// virtual clock). The catalogue row is written into the real store as the server's sync would,
// from the server's own content.

#include "../Screens/BundledScreensKit.h"

#include <string>
#include <vector>

#include <memory>

#include <nlohmann/json.hpp>

#include "Product/ZPProductCommandQueue.h"
#include "Product/ZPProductUserManager.h"
#include "FakeServices.h"
#include "Foundation/HostRunLoop.h"
#include "Foundation/ZPMessages.h"
#include "GameConfiguration.h"
#include "GameQueueWaits.h"
#include "GameServerLogic.h"
#include "LoopbackGameServer.h"
#include "Networking/ZPLocalGameServer.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "PlayerStore.h"
#include "SceneGraph/NodeActivityData.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Store/CollectableStoreItemScreen.h"
#include "Store/CollectableStoreScreen.h"
#include "Store/KaloCollectableStoreManager.h"
#include "TestFiles.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

namespace store_screens_kit {

using json = nlohmann::json;
using Columns = std::unordered_map<std::string, std::string>;

// A copy of the shipped server content whose new players get no welcome reward and whose coin
// pack (the first pack of the first item) has a stock of ten.
inline std::string storeTestContent()
{
    const std::string folder = zptest::contentWithoutWelcomeReward("store-screens-content");
    json content = json::parse(zptest::readFile(folder + "/store.json"));
    content["tables"]["KaloCollectableCardStore"][0]["store"]["Sections"][0]["Items"][0]["Packs"][0]["Quantity"] = 10;
    zptest::writeFile(folder + "/store.json", content.dump(1));
    return folder;
}

class StoreScreensScene : public zptest::screens::BundledScreensFixture {
protected:
    void SetUp() override
    {
        services = zptest::FakeServices::install();
        BundledScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        serverContent = storeTestContent();
        addServerContent(serverContent);
        server = std::make_unique<zptest::InProcessGameServer>(serverContent);
        std::string error;
        ASSERT_TRUE(ZPLocalGameServer::useDescriptorFile(server->descriptorPath(), error)) << error;
        // The game's queue, made before anything sends a command.
        ZPProductCommandQueue::sharedManager();
        ASSERT_TRUE(zptest::loadGameConfiguration(configuration()));
        ASSERT_EQ(zptest::registerNewAccount(), "");
        player = ZPProductUserManager::sharedManager()->getUserID();
        ZPScreen::hideAll();
        frames(2);
    }
    void TearDown() override
    {
        CollectableStoreScreen::links() = CollectableStoreLinks();
        ZPZephrinObjectConfig::setCommandEndpointOverride("");
        BundledScreensFixture::TearDown();
    }

    // A test may add content files to the server's copy before it starts.
    virtual void addServerContent(const std::string&) {}

    // The remote configuration a test starts with; members of the economy and daily reward
    // sections may be added.
    virtual std::string configuration() { return configurationWith("", ""); }
    static std::string configurationWith(const std::string& economy, const std::string& dailyReward)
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
        insert("DailyRewardConfig", dailyReward);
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
    static bool activity(ZPScreen* screen, const std::string& name, const json& parameters = json())
    {
        return screen->handleNodeActivity(name, nullptr, NodeActivityData::ofJSON(parameters));
    }
    static int spinnerCount() { return ZPQuickSpinnerScreen::screen()->requestCount; }
    bool waitUntilIdle() { return zptest::waitUntilQueueIdle(); }
    std::vector<json> sent(const std::string& name) { return server->commandsSent(name); }
    // The player's balance on the server.
    std::int64_t serverBalance(const std::string& currency)
    {
        std::int64_t balance = 0;
        server->logic().withStore([&](zpgameserver::PlayerStore& players) {
            balance = zpgameserver::PlayerState(players, player).balance(currency);
        });
        return balance;
    }
    void creditOnServer(const std::string& currency, std::int64_t amount)
    {
        server->logic().withStore([&](zpgameserver::PlayerStore& players) {
            zpgameserver::PlayerState(players, player).credit({{currency, amount}});
        });
    }

    zptest::FakeServices services;
    std::string serverContent;
    std::unique_ptr<zptest::InProcessGameServer> server;
    std::string player;

    // Server time in milliseconds, days from now.
    static double inDays(double days)
    {
        return (ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() + days * 86400.0) * 1000.0;
    }

    // The catalogue row "default" with this store configuration, loaded into the catalogue.
    static void putStore(const json& store)
    {
        put("KaloCollectableCardStore", {{"key", "default"}, {"name", "Card pack store"}, {"store", store.dump()}});
        KaloCollectableStoreManager::sharedManager()->reload();
    }
    // The shipped content's store configuration.
    static json shippedStore()
    {
        const json content = json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/store.json"));
        return content["tables"]["KaloCollectableCardStore"][0]["store"];
    }
    // An untimed section of one item (set "Frontier") whose packs are given, open since
    // yesterday and for ten more days.
    static json oneItemStore(const json& packs, double endDays = 10.0)
    {
        json item = {{"Name", "Frontier Packs"}, {"Description", "Cards of the Frontier set"}, {"Set", "Frontier"},
                     {"Group", "G1"}, {"StartDate", inDays(-1)}, {"EndDate", inDays(endDays)}, {"Packs", packs}};
        return json{{"ExpireDayLimit", 3},
                    {"Sections", json::array({json{{"SectionName", "Packs"}, {"TimedSection", false},
                                                   {"Items", json::array({item})}}})}};
    }

    // Brings the store in and lets it load and settle.
    CollectableStoreScreen* openStore()
    {
        CollectableStoreScreen* store = CollectableStoreScreen::screen();
        store->showWithTransition(ZPTransitionType::LayDown);
        settle();
        frames(2);
        return store;
    }
    CollectableStoreItemScreen* openItem(int section, int item)
    {
        const auto record = KaloCollectableStoreManager::sharedManager()->getSection(section)->items.at(item);
        CollectableStoreItemScreen* popup = CollectableStoreItemScreen::showScreenForItem(section, item, record);
        settle();
        frames(2);
        return popup;
    }

    // The node list of the viewer's cell at a flat index; empty when that cell is not in view.
    static NodeVector cellAt(const std::shared_ptr<NodeCollectionViewer>& viewer, int flatIndex)
    {
        if (!viewer)
            return {};
        const auto found = viewer->activeCells.find(flatIndex);
        return found == viewer->activeCells.end() ? NodeVector() : found->second.nodes;
    }
    static std::string textOf(const NodeVector& nodes, std::size_t i)
    {
        if (i >= nodes.size())
            return "<none>";
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[i]))
            return label->getText();
        if (auto button = std::dynamic_pointer_cast<NodeButton>(nodes[i]))
            return button->getText();
        return "<not text>";
    }
    // The text of the named label or button; "<none>" or "<not text>" otherwise.
    std::string textNamed(ZPScreen* screen, const std::string& name)
    {
        const std::shared_ptr<NodeBase> node = screen->nodeNamed(name, false, nullptr);
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(node))
            return label->getText();
        if (auto button = std::dynamic_pointer_cast<NodeButton>(node))
            return button->getText();
        return node ? "<not text>" : "<none>";
    }
    // Frames and the store's run loop until the spinner is gone or a few seconds passed.
    void untilSpinnerGone()
    {
        for (int i = 0; i < 240 && spinnerCount() != 0; ++i) {
            frame();
            zhost::HostRunLoop::main().runOnce();
        }
    }
    static bool renders(const NodeVector& nodes, std::size_t i)
    {
        return i < nodes.size() && nodes[i] && nodes[i]->getRenderEnabled();
    }

    // A touch down and up in the middle of the node, on the screen's camera.
    void tapNode(ZPScreen* screen, const std::shared_ptr<NodeBase>& node)
    {
        ASSERT_TRUE(node);
        const zcore::Rect rect = node->getRenderBoundingRect();
        float x = rect.origin.x + rect.size.width / 2;
        float y = rect.origin.y + rect.size.height / 2;
        screen->cameraTransform->inverseTransformTouchPoints(x, y);
        for (auto event : {ZPTouchEvent::Began, ZPTouchEvent::Ended}) {
            ZPMultiTouchManager::sharedManager()->addTouchEventToCache(event, {{1, zcore::Vec2(x, y)}});
            frame();
        }
    }
};

}  // namespace store_screens_kit
