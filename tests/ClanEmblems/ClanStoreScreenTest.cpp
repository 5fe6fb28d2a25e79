// The clan store over its bundled layout: its lists built from an ownership list, fixture emblem
// component and weekly store rows in the real object store and the loaded configuration, the
// cells the collection viewer fills, the countdown on the virtual clock, and opening and buying
// through the loopback game server.

#include "../Clans/ClanScreensKit.h"

#include "Product/ZPProductConfigManager.h"
#include "ButtonIconPlace.h"
#include "ClanEmblems/ClanStoreItem.h"
#include "ClanEmblems/ClanStoreScreen.h"
#include "ClanEmblems/EmblemUpgradeBuyScreen.h"
#include "ClanEmblems/NodeEmblem.h"
#include "Clans/MyClanScreen.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "GameConfiguration.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

namespace clan_store_screen_test {

using namespace zptest::clans;

// Rarity 1 sells for rubies, rarity 0 for clan coins only; rarity 2 has no price configured.
const char* const kPurchaseCost = R"([{"ClanCoins": 300}, {"Rubies": 50, "ClanCoins": 300}, {}, {"Rubies": 400},
                                      {"Rubies": 500}, {"Rubies": 600}])";

class ClanStoreScreenFixture : public ClanScreensFixture {
protected:
    void SetUp() override
    {
        ClanScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        loadPurchaseCost(json::parse(kPurchaseCost));
    }

    static ClanStoreScreen* store() { return ClanStoreScreen::screen(); }

    static void loadPurchaseCost(const json& purchaseCost)
    {
        json document = json::parse(zptest::gameConfigurationDocument());
        document["ClanConfig"]["Emblems"] = json::object();
        if (!purchaseCost.is_null())
            document["ClanConfig"]["Emblems"]["PurchaseCost"] = purchaseCost;
        ASSERT_TRUE(zptest::loadGameConfiguration(document.dump()));
    }

    static void putLayer(const std::string& key, const std::string& layer, const std::string& rarity,
                         const std::string& isFree = "0", const std::string& isActive = "1")
    {
        ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
            ZPRow("KaloEmblemLayer", {{"key", key}, {"name", key + " name"}, {"layer", layer}, {"rarity", rarity},
                                      {"isFree", isFree}, {"isActive", isActive}, {"productTarget", "255"}})));
    }

    static int64_t week()
    {
        return static_cast<int64_t>(ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() / 604800.0);
    }

    static void putWeek(const std::string& rowKey, int64_t period, const json& list)
    {
        ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
            ZPRow("KaloClanEmblemLayerStore", {{"key", rowKey},
                                               {"period", std::to_string(period)},
                                               {"store", list.is_string() ? list.get<std::string>() : list.dump()},
                                               {"isActive", "1"},
                                               {"productTarget", "255"}})));
    }

    // The player's clan, with an emblem and coins, as the chat service last described it.
    void enterClan(const json& emblem, int64_t coins = 1250)
    {
        json clan = json::parse(R"({"ID": "nowl-0001", "name": "Night Owls", "tag": "NOWL"})");
        clan["emblem"] = emblem;
        clan["coins"] = coins;
        manager()->setClan(clan);
    }

    void openStore(const json& ownership)
    {
        store()->ownershipList = ownership;
        store()->show();
        settle();
        frames(2);
        ASSERT_TRUE(shown("ClanStoreScreen"));
    }

    static std::vector<std::string> keysOf(const std::vector<ClanStoreItem>& items)
    {
        std::vector<std::string> keys;
        for (const ClanStoreItem& item : items)
            keys.push_back(item.key);
        return keys;
    }

    NodeCollectionViewer* viewer()
    {
        return dynamic_cast<NodeCollectionViewer*>(store()->nodeNamed("CollectionViewer", true, nullptr).get());
    }

    // Node i (0 is the cell's root) of the cell the viewer placed for a flat item index.
    std::shared_ptr<NodeBase> cellNode(int flatIndex, size_t i)
    {
        NodeCollectionViewer* collection = viewer();
        if (!collection)
            return nullptr;
        const auto cell = collection->activeCells.find(flatIndex);
        if (cell == collection->activeCells.end() || i >= cell->second.nodes.size())
            return nullptr;
        return cell->second.nodes[i];
    }

    void frames(double gap, int count)
    {
        for (int i = 0; i < count; ++i)
            frame(gap);
    }
    using ClanScreensFixture::frames;

    // A finger on the centre of a node, as the player taps it.
    void tapNode(const std::shared_ptr<NodeBase>& node)
    {
        const zcore::Rect rect = node->getRenderBoundingRect();
        float x = rect.origin.x + rect.size.width / 2;
        float y = rect.origin.y + rect.size.height / 2;
        store()->cameraTransform->inverseTransformTouchPoints(x, y);
        for (auto event : {ZPTouchEvent::Began, ZPTouchEvent::Ended}) {
            ZPMultiTouchManager::sharedManager()->addTouchEventToCache(event, {{1, zcore::Vec2(x, y)}});
            frame();
        }
    }

    // The server forgets the player's clan (a row with an empty clan is one who left).
    void leaveClanOnServer()
    {
        zpgameserver::GameServerLogic& logic = server->logic();
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        logic.withStore([&](zpgameserver::PlayerStore& store) {
            zpgameserver::clan_directory::ensureMembers(store, logic.content(), player, now);
            zpgameserver::clan_directory::setMembership(store, player, {"", 0}, now);
        });
    }

    std::string labelText(const std::string& name)
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(store()->nodeNamed(name, true, nullptr));
        return label ? label->getText() : "<no label>";
    }
};

}  // namespace clan_store_screen_test

using namespace clan_store_screen_test;

// The whole reading at once: ownership entries win over free rows, only a component's first free
// row counts, entries of other types are ignored, the upgrades split by the clan's emblem, and the
// week's list offers only usable, priced components the clan owns in no rarity.
TEST_F(ClanStoreScreenFixture, ListsFollowOwnershipFreeRowsAndTheWeeksStore)
{
    // Free rows of rarity 0 and then 2: the clan owns rarity 0.
    putLayer("Eagle_0", "Icon", "0", "1");
    putLayer("Eagle_1", "Icon", "1");
    putLayer("Eagle_2", "Icon", "2", "1");
    putLayer("Eagle_3", "Icon", "3");
    // Owned up to 1 by the list; the later free row of rarity 3 changes nothing.
    for (int r = 0; r <= 4; ++r)
        putLayer("Wolf_" + std::to_string(r), "Border", std::to_string(r), r == 3 ? "1" : "0");
    // Owned at its highest rarity: no upgrade.
    for (int r = 0; r <= 2; ++r)
        putLayer("Shield_" + std::to_string(r), "Border", std::to_string(r));
    // Owned at 0 with no row for rarity 1: no line (the developer alert).
    putLayer("Crown_0", "Badge", "0");
    putLayer("Crown_2", "Badge", "2");
    putLayer("Star_0", "Icon", "0");
    putLayer("Star_1", "Icon", "1");
    putLayer("Glow_0", "Effect", "0");
    putLayer("Moon_0", "Backing", "0");
    putLayer("Gem_1", "Backing", "1", "0", "0");  // not usable
    putWeek("w-this", week(), json::parse(R"(["Star_1", "Eagle_1", "Wolf_0", 42, null, ["Star_0"], "Missing_0",
                                              "Gem_1", "Glow_0", {"ID": "Moon_0"}])"));
    putWeek("w-next", week() + 1, json::parse(R"(["Star_0"])"));
    enterClan(json::parse(R"(["Eagle_0", "Shield_2"])"));
    user()->rubies = 1234567;

    openStore(json::parse(R"([{"type": "KaloEmblemLayer", "item": "Wolf", "maxRarity": 1},
                              {"type": "KaloEmblemLayer", "item": "Shield", "maxRarity": 0},
                              {"type": "KaloEmblemLayer", "item": "Shield", "maxRarity": 2},
                              {"type": "KaloEmblemLayer", "item": "Crown", "maxRarity": 0},
                              {"type": "KaloProfileTitle", "item": "Star", "maxRarity": 3}])"));

    const std::map<std::string, int32_t> owned{{"Crown", 0}, {"Eagle", 0}, {"Shield", 2}, {"Wolf", 1}};
    EXPECT_EQ(store()->ownedRarities, owned);
    EXPECT_EQ(store()->highestRarities.at("Eagle"), 3);
    EXPECT_EQ(store()->highestRarities.count("Gem"), 0u) << "an inactive row counts for nothing";
    EXPECT_EQ(keysOf(store()->storeItems), (std::vector<std::string>{"Star_1", "Glow_0", "Moon_0"}));
    EXPECT_EQ(keysOf(store()->equippedUpgrades), (std::vector<std::string>{"Eagle_1"}));
    EXPECT_EQ(keysOf(store()->otherUpgrades), (std::vector<std::string>{"Wolf_2"}));
    const ClanStoreItem& star = store()->storeItems[0];
    EXPECT_EQ(star.name, "Star_1 name");
    EXPECT_EQ(star.layer, "Icon");
    EXPECT_EQ(star.rarity, 1);
    EXPECT_EQ(star.rubyPrice, 50);
    EXPECT_EQ(star.clanCoinPrice, 300);

    // The balances and the sections as the viewer shows them.
    EXPECT_EQ(labelText("ClanCoinValue"), "1,250");
    EXPECT_EQ(labelText("RubyValue"), "1,234,567");
    ASSERT_TRUE(viewer()->activeTitles.count(0));
    const NodeVector& title = viewer()->activeTitles.at(0).nodes;
    ASSERT_GE(title.size(), 2u);
    ASSERT_NE(std::dynamic_pointer_cast<NodeTextLabel>(title[1]), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(title[1])->getText(), "PURCHASE NEW EMBLEMS");
    std::vector<NodeCollectionSection> sections;
    NodeNameLists cells, titles;
    store()->getCollectionDetails(sections, cells, titles, viewer());
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].title, "PURCHASE NEW EMBLEMS");
    EXPECT_EQ(sections[0].itemCount, 3);
    EXPECT_EQ(sections[1].title, "UPGRADE EQUIPPED EMBLEMS");
    EXPECT_EQ(sections[2].title, "OTHER UPGRADES");
    EXPECT_EQ(cells.at("UpgradeCell").back(), "UpgradeToHighlight");
}

// A line sold for 0 rubies shows its clan-coin price with the clan coin; one with a ruby price
// shows rubies. Upgrade cells dim the rarities that have no usable row and ring the one bought.
TEST_F(ClanStoreScreenFixture, CellsShowPricesAndTheRarityAnUpgradeBuys)
{
    putLayer("Star_0", "Icon", "0");
    putLayer("Star_1", "Icon", "1");
    putLayer("Glow_0", "Effect", "0");
    putLayer("Wolf_0", "Border", "0", "1");
    putLayer("Wolf_1", "Border", "1");
    putLayer("Wolf_3", "Border", "3");
    putWeek("w-this", week(), json::parse(R"(["Star_1", "Glow_0"])"));
    enterClan(json::parse(R"(["Wolf_0"])"));
    openStore(json::array());

    struct Case {
        int flatIndex;
        std::string text, sprite;
    } cases[] = {{0, "50", "ruby"}, {1, "300", "clanCoin"}};
    for (const Case& c : cases) {
        auto button = std::dynamic_pointer_cast<NodeButton>(cellNode(c.flatIndex, 4));
        ASSERT_NE(button, nullptr) << "line " << c.flatIndex;
        EXPECT_EQ(button->getText(), c.text) << "line " << c.flatIndex;
        // What the player sees: the button's label (a button made without text has none).
        ASSERT_NE(button->getTextNode(), nullptr) << "line " << c.flatIndex;
        EXPECT_EQ(button->getTextNode()->getText(), c.text) << "line " << c.flatIndex;
        EXPECT_EQ(button->getButtonSprite(), c.sprite) << "line " << c.flatIndex;
        // The currency beside the price, not a speck over its digits.
        frame();
        ASSERT_NE(button->getIconNode(), nullptr) << "line " << c.flatIndex;
        EXPECT_EQ(zptest::iconBesideTextFault(*button, *button->getIconNode()), "") << "line " << c.flatIndex;
    }
    auto name = std::dynamic_pointer_cast<NodeTextLabel>(cellNode(1, 3));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getText(), "Glow_0 name");

    // The gold clan coin by the balance is drawn.
    frame();
    int coinPixels = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto p = gl->pixel(x, y);
            coinPixels += std::abs(p[0] - 245) < 20 && std::abs(p[1] - 200) < 20 && std::abs(p[2] - 60) < 20;
        }
    EXPECT_GT(coinPixels, 4) << "no clan coin drawn";
    EXPECT_LT(coinPixels, 2000) << "the coin is a small icon";

    // A component shows alone; an effect on the clan's emblem.
    auto starImage = std::dynamic_pointer_cast<NodeEmblem>(cellNode(0, 1));
    auto glowImage = std::dynamic_pointer_cast<NodeEmblem>(cellNode(1, 1));
    ASSERT_NE(starImage, nullptr);
    ASSERT_NE(glowImage, nullptr);
    EXPECT_EQ(starImage->getLayerKeys(), (std::vector<std::string>{"Star_1"}));
    EXPECT_EQ(glowImage->getLayerKeys(), (std::vector<std::string>{"Glow_0", "Wolf_0"}));

    // Wolf: owned at 0 (free), rows 0, 1 and 3: rarity 1 is bought.
    ASSERT_EQ(keysOf(store()->equippedUpgrades), (std::vector<std::string>{"Wolf_1"}));
    const int upgrade = 2;
    const float alphas[] = {1.0f, 1.0f, 0.1f, 1.0f, 0.1f, 0.1f};
    for (size_t i = 0; i < 6; ++i) {
        const std::shared_ptr<NodeBase> icon = cellNode(upgrade, 3 + i);
        ASSERT_NE(icon, nullptr) << "icon " << i;
        EXPECT_FLOAT_EQ(icon->getColor().w, alphas[i]) << "icon " << i;
    }
    const std::shared_ptr<NodeBase> ring = cellNode(upgrade, 9);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->getTransformation().position.x, cellNode(upgrade, 4)->getTransformation().position.x);
}

// Two rows for this week: the first in the store's order is sold; a week without a row sells
// nothing; a row whose list is no JSON offers nothing and leaves the upgrades alone.
TEST_F(ClanStoreScreenFixture, TheWeeksFirstStoreRowIsSold)
{
    putLayer("Star_0", "Icon", "0");
    putLayer("Moon_0", "Backing", "0");
    putLayer("Wolf_0", "Border", "0", "1");
    putLayer("Wolf_1", "Border", "1");
    putWeek("a-first", week(), json::parse(R"(["Star_0"])"));
    putWeek("b-second", week(), json::parse(R"(["Moon_0"])"));
    openStore(json::array());
    EXPECT_EQ(keysOf(store()->storeItems), (std::vector<std::string>{"Star_0"}));
    EXPECT_DOUBLE_EQ(store()->periodEnd, static_cast<double>(week() + 1) * 604800.0);

    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->deleteRow("KaloClanEmblemLayerStore", "a-first"));
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->deleteRow("KaloClanEmblemLayerStore", "b-second"));
    putWeek("c-last-week", week() - 1, json::parse(R"(["Star_0"])"));
    store()->reload();
    frames(2);
    EXPECT_TRUE(store()->storeItems.empty());

    putWeek("d-broken", week(), "[\"Star_0\", ");
    store()->reload();
    frames(2);
    EXPECT_TRUE(store()->storeItems.empty());
    EXPECT_EQ(keysOf(store()->otherUpgrades), (std::vector<std::string>{"Wolf_1"}));
}

// A price that is not configured never becomes a price of 0: the line is left out and said so;
// lines with a price stay. Without "PurchaseCost" nothing is for sale. A price of the wrong
// type ends the walk, keeping the lines read before it.
TEST_F(ClanStoreScreenFixture, ALineWithoutAReadablePriceIsLeftOut)
{
    putLayer("Star_1", "Icon", "1");
    putLayer("Moon_2", "Backing", "2");  // rarity 2 has an empty price entry
    putLayer("Sun_6", "Icon", "6");      // no rarity 6
    putLayer("Glow_0", "Effect", "0");
    putWeek("w-this", week(), json::parse(R"(["Star_1", "Moon_2", "Sun_6", "Glow_0"])"));

    testing::internal::CaptureStdout();
    openStore(json::array());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(keysOf(store()->storeItems), (std::vector<std::string>{"Star_1", "Glow_0"}));
    EXPECT_NE(log.find("PurchaseCost has no price for rarity 2"), std::string::npos) << log;
    for (const ClanStoreItem& line : store()->storeItems)
        EXPECT_GT(line.rubyPrice + line.clanCoinPrice, 0) << line.key;

    loadPurchaseCost(nullptr);
    testing::internal::CaptureStdout();
    store()->reload();
    frames(2);
    log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(store()->storeItems.empty());
    EXPECT_NE(log.find("has no PurchaseCost"), std::string::npos) << log;

    loadPurchaseCost(json::parse(R"([{"ClanCoins": 300}, {"Rubies": "fifty"}])"));
    putWeek("w-this", week(), json::parse(R"(["Glow_0", "Star_1", "Glow_0"])"));
    store()->reload();
    frames(2);
    EXPECT_EQ(keysOf(store()->storeItems), (std::vector<std::string>{"Glow_0"}));
}

// The countdown to the week's end, redrawn each time more than a second of frames has passed.
TEST_F(ClanStoreScreenFixture, TheCountdownTicksOnceASecond)
{
    const double end = static_cast<double>(week() + 1) * 604800.0;
    ZPSynchedTimeManager* time = ZPSynchedTimeManager::sharedManager();
    time->updateDeltaWithServerTime(end - 65.0);
    openStore(json::array());
    const auto fresh = [] { return ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(store()->periodEnd); };
    EXPECT_EQ(labelText("TimeText").substr(0, 6), "00:01:");

    // Frames of 0.1 s until a tick redraws the text: the second has just begun.
    const std::string start = labelText("TimeText");
    for (int i = 0; i < 30 && labelText("TimeText") == start; ++i)
        frame(0.1);
    ASSERT_NE(labelText("TimeText"), start);
    EXPECT_EQ(labelText("TimeText"), fresh());

    // The server clock jumps; the text follows only after more than a second of frames.
    time->updateDeltaWithServerTime(end - 30.0);
    const std::string shownBefore = labelText("TimeText");
    // (Frames above 0.4 s count as one step, as after a stall.)
    frames(0.3, 3);
    EXPECT_EQ(labelText("TimeText"), shownBefore);
    EXPECT_NE(fresh(), shownBefore);
    frame(0.2);
    EXPECT_EQ(labelText("TimeText"), fresh());
    EXPECT_EQ(labelText("TimeText").substr(0, 7), "00:00:2");

    time->updateDeltaWithServerTime(end + 5.0);
    frames(0.3, 8);
    EXPECT_EQ(labelText("TimeText"), "0m 0sec") << "the week has ended";
}

// The balance boxes explain themselves; other activities are not the store's.
TEST_F(ClanStoreScreenFixture, TheBalanceBoxesExplainThemselves)
{
    openStore(json::array());
    EXPECT_TRUE(store()->handleNodeActivity("coinBoxTouched", nullptr, NodeActivityData()));
    settle();
    EXPECT_EQ(popupTitle(), "CLAN COINS");
    pressPopupButton(0);
    settle();
    EXPECT_TRUE(store()->handleNodeActivity("rubyBoxTouched", nullptr, NodeActivityData()));
    settle();
    EXPECT_EQ(popupTitle(), "RUBIES");
    EXPECT_FALSE(store()->handleNodeActivity("itemTapped_Star_1", nullptr, NodeActivityData()));
}

// A line for sale opens the buy screen with a copy of the line, an upgrade line the upgrade
// screen for exactly its key; an index past the list does nothing. The buy screen's completion
// asks the server for the ownership again; a refusal is shown and the store stays as it was.
TEST_F(ClanStoreScreenFixture, TappingALineOpensTheBuyScreenForIt)
{
    putLayer("Star_1", "Icon", "1");
    for (int r = 0; r <= 3; ++r)
        putLayer("Wolf_" + std::to_string(r), "Border", std::to_string(r));
    putWeek("w-this", week(), json::parse(R"(["Star_1"])"));
    const json ownership = json::parse(R"([{"type": "KaloEmblemLayer", "item": "Wolf", "maxRarity": 1,
                                           "typeAndItem": "KaloEmblemLayer+Wolf", "xp": 10}])");
    openStore(ownership);
    EmblemUpgradeBuyScreen* buy = EmblemUpgradeBuyScreen::screen();

    // A tap on the price itself opens the line.
    buy->emblemKey = "untouched";
    const std::shared_ptr<NodeBase> price = cellNode(0, 4);
    ASSERT_NE(price, nullptr);
    tapNode(price);
    EXPECT_EQ(buy->emblemKey, "Star_1");
    settle();
    if (buy->isScreenActive()) {
        buy->hide();
        settle();
    }

    struct Case {
        int section, index;
        bool opens, purchase;
        std::string key;
        int64_t rubies;
    } cases[] = {
        {0, 0, true, true, "Star_1", 50},
        {2, 0, true, false, "Wolf_2", 0},
        {0, 1, false, false, "", 0},
        {1, 0, false, false, "", 0},
        {3, 0, false, false, "", 0},
    };
    for (const Case& c : cases) {
        buy->emblemKey = "untouched";
        buy->purchaseRubyPrice = -7;
        buy->onDone = nullptr;
        store()->itemWasTapped(0, c.section, c.index, viewer());
        if (!c.opens) {
            EXPECT_EQ(buy->emblemKey, "untouched") << c.section << "/" << c.index;
            continue;
        }
        EXPECT_EQ(buy->emblemKey, c.key);
        EXPECT_EQ(buy->isPurchase, c.purchase) << c.key;
        if (c.purchase) {
            EXPECT_EQ(buy->purchaseRubyPrice, c.rubies);
            EXPECT_EQ(buy->purchaseClanCoinPrice, 300);
        }
        EXPECT_EQ(buy->ownershipList, ownership) << c.key;
        EXPECT_TRUE(static_cast<bool>(buy->onDone)) << c.key;
        settle();
        if (buy->isScreenActive()) {
            buy->hide();
            settle();
        }
    }

    // The completion fetches the clan's ownership (the player is in the demo clan) and reloads.
    store()->itemWasTapped(0, 0, 0, viewer());
    settle();
    buy->onDone();
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_TRUE(store()->ownershipList.is_array());
    EXPECT_FALSE(store()->ownershipList.empty()) << "the demo clan's components";
    EXPECT_TRUE(store()->ownedRarities.count("Icon_Owl")) << "rebuilt from the new list";
    if (buy->isScreenActive()) {
        buy->hide();
        settle();
    }

    // The player is in no clan on the server: the fetch is refused.
    leaveClanOnServer();
    const json before = store()->ownershipList;
    const size_t asked = commandsNamed("GetClanOwnershipTable").size();
    store()->itemWasTapped(0, 0, 0, viewer());
    settle();
    buy->onDone();
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_EQ(commandsNamed("GetClanOwnershipTable").size(), asked + 1);
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0) << "the spinner is gone";
    ASSERT_FALSE(messageBoxTitles().empty());
    EXPECT_EQ(messageBoxTitles().back(), "ERROR");
    EXPECT_EQ(store()->ownershipList, before) << "nothing was reloaded";
}

// Opening from the clan page: a refused fetch shows the failure and opens nothing.
TEST_F(ClanStoreScreenFixture, ARefusedOwnershipFetchOpensNothing)
{
    leaveClanOnServer();
    ClanStoreScreen::showClanStore();
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 1);
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    ASSERT_FALSE(messageBoxTitles().empty());
    EXPECT_EQ(messageBoxTitles().back(), "ERROR");
    EXPECT_FALSE(shown("ClanStoreScreen"));
}

// The back button slides the store down and the clan page back in.
TEST_F(ClanStoreScreenFixture, BackSlidesDownToTheClanPage)
{
    openStore(json::array());
    EXPECT_TRUE(store()->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::SlideDownReplace);
    settle();
    EXPECT_FALSE(shown("ClanStoreScreen"));
    EXPECT_FALSE(store()->isScreenLoaded()) << "the store unloads when it leaves";
    EXPECT_TRUE(shown("MyClanScreen"));
}

// From the clan page to a component bought with rubies: the store slides up over the page with
// the server's ownership, a member confirms that the clan owns what is bought, the server takes
// the configured price, and the store reloads without the component on sale.
TEST_F(ClanStoreScreenFixture, AComponentIsBoughtWithRubiesThroughTheBuyScreen)
{
    // The configuration and rows the server sells by.
    const json content = json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/content.json"));
    loadPurchaseCost(content["tables"]["KaloConfig"][0]["configData"]["ClanConfig"]["Emblems"]["PurchaseCost"]);
    putLayer("Icon_Star_0", "Icon", "0");
    putLayer("Icon_Star_1", "Icon", "1");
    putLayer("Icon_Star_2", "Icon", "2");
    putWeek("w-this", week(), json::parse(R"(["Icon_Star_1"])"));
    json clan = json::parse(R"({"ID": "nowl-0001", "name": "Night Owls", "tag": "NOWL", "leader": "DemoLeader"})");
    clan["emblem"] = json::parse(R"(["Icon_Owl_3"])");
    manager()->setClan(clan);
    // The device's record of the player's rubies: the server's starting balance.
    const int rubies = content["startingCurrencies"]["Rubies"].get<int>();
    ASSERT_GE(rubies, 60);
    user()->rubies = rubies;

    MyClanScreen::screen()->show();
    settle();
    ClanStoreScreen::showClanStore();
    ASSERT_TRUE(waitForServer());
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::SlideUpReplace);
    settle();
    ASSERT_TRUE(shown("ClanStoreScreen"));
    EXPECT_FALSE(shown("MyClanScreen")) << "the store takes the page's place";
    ASSERT_EQ(keysOf(store()->storeItems), (std::vector<std::string>{"Icon_Star_1"}));
    EXPECT_EQ(store()->storeItems[0].rubyPrice, 60);

    store()->itemWasTapped(0, 0, 0, viewer());
    settle();
    EmblemUpgradeBuyScreen* buy = EmblemUpgradeBuyScreen::screen();
    ASSERT_TRUE(buy->isScreenActive());
    buy->handleNodeActivity("buyButtonTapped", nullptr, NodeActivityData());
    settle();
    ZPDoNotAskAgainPopupScreen* ask = ZPDoNotAskAgainPopupScreen::screen();
    ASSERT_TRUE(shown("ZPDoNotAskAgainPopupScreen"));
    EXPECT_EQ(ask->title, "CLANS OWN CONTENT");
    ask->handleNodeActivity("continueButtonTapped", nullptr, NodeActivityData());
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_TRUE(waitForServer());
    settle();

    ASSERT_EQ(commandsNamed("BuyEmblem").size(), 1u);
    EXPECT_EQ(commandsNamed("BuyEmblem")[0]["cost"], json::parse(R"({"Rubies": 60})"));
    EXPECT_EQ(user()->rubies, rubies - 60);
    EXPECT_EQ(store()->ownedRarities.at("Icon_Star"), 1) << "the server's new ownership";
    EXPECT_TRUE(store()->storeItems.empty()) << "an owned component is not for sale";
    const std::vector<std::string> upgrades = keysOf(store()->otherUpgrades);
    EXPECT_NE(std::find(upgrades.begin(), upgrades.end(), "Icon_Star_2"), upgrades.end()) << "its next rarity";
    EXPECT_FALSE(buy->isScreenActive());
    EXPECT_TRUE(shown("ClanStoreScreen"));
}
