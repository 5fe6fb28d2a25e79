// The card pack popup over its bundled layout: its cells by the item's packs, the stock labels
// and buy buttons, the crates and reward boxes, the odds flags, and buying through the loopback
// game server (the local sold count rises before the request; only the exact sold-out reply
// sets it to the stock; any other failure puts it back).

#include "StoreScreensKit.h"

#include <algorithm>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "ButtonIconPlace.h"
#include "Crates/KaloRewardDefinition.h"
#include "Screens/ZPOverlayScreen.h"

namespace store_item_screen_test {

using store_screens_kit::json;

class StoreItemScreenTest : public store_screens_kit::StoreScreensScene {
protected:
    void SetUp() override
    {
        StoreScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        putStore(shippedTestStore());
    }
    // The test server's own store configuration, so purchases resolve there.
    json shippedTestStore()
    {
        const json content = json::parse(zptest::readFile(serverContent + "/store.json"));
        return content["tables"]["KaloCollectableCardStore"][0]["store"];
    }
    // Claims the free coins through the store's free stuff action and waits for the reply.
    void claimFreeCoins()
    {
        CollectableStoreScreen::screen()->freeStuffTapped(0);
        ASSERT_TRUE(waitUntilIdle());
        frames(2);
    }
    std::shared_ptr<NodeCollectionViewer> viewer(CollectableStoreItemScreen* popup) { return popup->collectionViewer; }
    std::string bought(const std::string& column) { return row("KaloCollectableSets", "DemoSet")[column]; }
};

TEST_F(StoreItemScreenTest, ATapOnBuyRaisesTheSoldCountBeforeTheRequestAndTheReplyRefillsTheStock)
{
    claimFreeCoins();
    ASSERT_GE(ZPProductUserManager::sharedManager()->goldCoins, 25);
    CollectableStoreItemScreen* popup = openItem(0, 0);
    NodeVector coinPack = cellAt(viewer(popup), 1);
    ASSERT_EQ(coinPack.size(), 24u);
    EXPECT_EQ(textOf(coinPack, 7), "ONLY 10 OF 10 LEFT");
    EXPECT_EQ(textOf(coinPack, 3), "25");
    // The local row says three are sold (the server's stock says none).
    ZPRow set = row("KaloCollectableSets", "DemoSet");
    set["bought1"] = "3";
    ASSERT_TRUE(store()->setRowValue(set));
    EXPECT_TRUE(activity(popup, "buyButtonTapped", json::parse(R"({"Pack": 0})")));
    EXPECT_EQ(bought("bought1"), "4") << "raised before the reply";
    ASSERT_TRUE(waitUntilIdle());
    frames(3);
    ASSERT_EQ(sent("BuyCollectableCardPack").size(), 1u);
    EXPECT_EQ(sent("BuyCollectableCardPack")[0].value("packName", ""), "Coin Pack");
    // The server's own count (one sold) came back with the answer; the cells were filled again.
    EXPECT_EQ(bought("bought1"), "1");
    coinPack = cellAt(viewer(popup), 1);
    EXPECT_EQ(textOf(coinPack, 7), "ONLY 9 OF 10 LEFT");
}

TEST_F(StoreItemScreenTest, TheBuyButtonSendsItsPurchase)
{
    claimFreeCoins();
    CollectableStoreItemScreen* popup = openItem(0, 0);
    const NodeVector coinPack = cellAt(viewer(popup), 1);
    ASSERT_EQ(coinPack.size(), 24u);
    tapNode(popup, coinPack[3]);
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(sent("BuyCollectableCardPack").size(), 1u);
    EXPECT_EQ(sent("BuyCollectableCardPack")[0].value("packIndex", -1), 0);

}

TEST_F(StoreItemScreenTest, OnlyTheExactSoldOutReplySetsTheCountToTheStock)
{
    // The server has sold all ten; the local row still says eight.
    server->logic().withStore([](zpgameserver::PlayerStore& players) {
        players.execute("INSERT INTO store_pack_stock (set_key, pack_position, bought) VALUES ('DemoSet', 1, 10)");
    });
    claimFreeCoins();
    CollectableStoreItemScreen* popup = openItem(0, 0);
    ZPRow set = row("KaloCollectableSets", "DemoSet");
    set["bought1"] = "8";
    ASSERT_TRUE(store()->setRowValue(set));

    // Five would pass the stock: refused here, nothing sent, nothing counted.
    popup->buyButtonTapped(0, 5);
    EXPECT_EQ(bought("bought1"), "8");
    popup->buyButtonTapped(0, 1);
    EXPECT_EQ(bought("bought1"), "9");
    ASSERT_TRUE(waitUntilIdle());
    frames(3);
    ASSERT_EQ(sent("BuyCollectableCardPack").size(), 1u);
    EXPECT_EQ(bought("bought1"), "10");
    EXPECT_EQ(textOf(cellAt(viewer(popup), 1), 7), "SOLD OUT");
}

TEST_F(StoreItemScreenTest, AnyOtherFailurePutsTheRaisedCountBack)
{
    // The player believes in coins the server never gave: the server refuses for the coins.
    ZPProductUserManager::sharedManager()->goldCoins = 1000;
    // One round trip first, so the server's table rows are in before the local count is set.
    KaloServerCommand::claimCollectableCardReward([](const json&) {}, [](const json&, const std::string&) {});
    ASSERT_TRUE(waitUntilIdle());
    CollectableStoreItemScreen* popup = openItem(0, 0);
    put("KaloCollectableSets", {{"key", "DemoSet"}, {"name", "Demo Set"}, {"bought1", "3"}});
    popup->buyButtonTapped(0, 1);
    EXPECT_EQ(bought("bought1"), "4");
    ASSERT_TRUE(waitUntilIdle());
    frames(3);
    ASSERT_EQ(sent("BuyCollectableCardPack").size(), 1u);
    EXPECT_EQ(bought("bought1"), "3");
    EXPECT_EQ(serverBalance("goldCoins"), 0);
}

// Stock labels and buy buttons of packs in the popup's own catalogue (nothing is bought).
class StoreItemCellsTest : public store_screens_kit::StoreScreensScene {};

TEST_F(StoreItemCellsTest, StockLabelsAndTheFiveAtOnceButtonFollowThePackAndTheBalance)
{
    putStore(oneItemStore(json::parse(R"([
        {"Name": "Coins", "Cost": {"GoldCoins": 1000}},
        {"Name": "Limited", "Cost": {"Rubies": 50}, "Quantity": 10},
        {"Name": "Money", "Cost": {"iAP": "rubies80"}, "Quantity": 10, "PersonalQuantity": 1}])")));
    put("KaloCollectableSets", {{"key", "Frontier"}, {"name", "Frontier"}, {"bought2", "7"}});
    put("KaloPersonalPurchases", {{"key", "cardpack_Frontier_G1_Money"}, {"quantity", "1"}});
    struct Case {
        const char* name;
        int coins;
        int soldOfLimited;
        bool fiveShown;
        const char* limitedStock;
    };
    for (const Case& c : {Case{"4,999 coins", 4999, 7, false, "ONLY 3 OF 10 LEFT"},
                          Case{"5,000 coins", 5000, 10, true, "SOLD OUT"}}) {
        SCOPED_TRACE(c.name);
        ZPProductUserManager::sharedManager()->goldCoins = c.coins;
        ZPRow set = row("KaloCollectableSets", "Frontier");
        set["bought2"] = std::to_string(c.soldOfLimited);
        ASSERT_TRUE(store()->setRowValue(set));
        CollectableStoreItemScreen* popup = openItem(0, 0);
        const auto viewer = popup->collectionViewer;
        const NodeVector coins = cellAt(viewer, 1);
        const NodeVector limited = cellAt(viewer, 2);
        const NodeVector money = cellAt(viewer, 3);
        ASSERT_EQ(coins.size(), 24u);
        ASSERT_EQ(money.size(), 24u);
        EXPECT_EQ(viewer->sections.at(1).cellType, "ThreeBuyOptions");
        EXPECT_EQ(coins[4]->getTransformation().offset.x, c.fiveShown ? 0.0f : 10000.0f);
        EXPECT_FALSE(renders(coins, 7)) << "no stock to show";
        EXPECT_EQ(textOf(limited, 7), c.limitedStock);
        // A real-money pack never offers five; its price comes from the store.
        EXPECT_EQ(money[4]->getTransformation().offset.x, 10000.0f);
        EXPECT_EQ(textOf(money, 7), "SOLD OUT");
        // The coin stands beside the price, not over its digits.
        const auto buy = std::dynamic_pointer_cast<NodeButton>(coins[3]);
        ASSERT_TRUE(buy && buy->getIconNode() && buy->getTextNode());
        frame();
        EXPECT_EQ(zptest::iconBesideTextFault(*buy, *buy->getIconNode()), "");
        popup->hide();
        settle();
    }
    // The player's own limit is reached: refused here, with the fading text, nothing sent.
    CollectableStoreItemScreen* popup = openItem(0, 0);
    popup->buyButtonTapped(2, 1);
    ASSERT_TRUE(ZPFadingTextPopup::node);
    EXPECT_EQ(ZPFadingTextPopup::node->getText(), "This Pack is Sold Out");
    // The stock check for everyone had raised the sold count; nothing was bought, so it is back.
    EXPECT_EQ(row("KaloCollectableSets", "Frontier")["bought3"], "0");
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(sent("SetiAPCollectableCardPack").empty());
    EXPECT_EQ(spinnerCount(), 0);
}

TEST_F(StoreItemCellsTest, TheOddsPopupIsAskedWithTheFlagsOfThePlayerAndThePack)
{
    putStore(oneItemStore(json::parse(R"([
        {"Name": "Small", "Cost": {"Rubies": 100}, "Reward": {"Cards": {"Count": 1}}},
        {"Name": "Large", "Cost": {"Rubies": 500}, "Reward": {"Cards": {"Count": 1}}},
        {"Name": "Coins", "Cost": {"GoldCoins": 100}, "Reward": {"Cards": {"Count": 1}}}])")));
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    user->userValue = 0.2;
    user->points = ZPProductConfigManager::sharedManager()->getLegendaryMinCP() - 1;
    std::vector<std::string> asked;
    CollectableStoreScreen::links().showProbabilitiesPopup =
        [&](const std::shared_ptr<KaloRewardDefinition>& definition, bool low, bool protection, int index,
            const std::string& eventKey) {
            asked.push_back(std::to_string(index) + (definition ? " defined" : " none") + (low ? " low" : "") +
                            (protection ? " protected" : "") + (eventKey.empty() ? "" : " event"));
        };
    CollectableStoreItemScreen* popup = openItem(0, 0);
    for (int pack : {0, 1, 2, 3})
        EXPECT_TRUE(activity(popup, "probabilitiesInfoTapped", json{{"Pack", pack}}));
    EXPECT_EQ(asked, (std::vector<std::string>{"0 defined low protected", "1 defined protected", "2 defined low"}));
    EXPECT_FALSE(activity(popup, "infoButtonTapped"));
}

}  // namespace store_item_screen_test

namespace store_item_rewards_test {

using store_screens_kit::json;

const char* const kThreeEntryPack = R"([{"Name": "Mixed", "Cost": {"GoldCoins": 10},
    "Reward": {"Rubies": 20, "Cards": {"Count": 4, "VariantChance": [{"Gold": 1}]}}}])";

// A guaranteed rare (the gold variant), three more cards and rubies: three entries.
class StoreItemRewardsTest : public store_screens_kit::StoreScreensScene {
protected:
    void SetUp() override
    {
        StoreScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        put("KaloCollectableSetVariant", {{"key", "Gold"}, {"name", "Gold"}, {"setKey", "Frontier"}, {"rarity", "2"}});
    }
};

TEST_F(StoreItemRewardsTest, GuaranteedEntriesTakeTheirBoxesAtTheTemplatesPlacesAndTheRestStayOutOfView)
{
    putStore(oneItemStore(json::parse(kThreeEntryPack)));
    CollectableStoreItemScreen* popup = openItem(0, 0);
    const auto pack = KaloCollectableStoreManager::sharedManager()->getSection(0)->items[0]->packs[0];
    const std::vector<GuaranteedRewardEntry> entries = pack->reward->makeGuaranteedList();
    const NodeVector cell = cellAt(popup->collectionViewer, 1);
    ASSERT_EQ(cell.size(), 24u);
    std::vector<std::size_t> placed;
    for (std::size_t i = 8; i < 24; i += 2)
        if (cell[i]->getTransformation().offset.y == 0.0f)
            placed.push_back(i);
    std::vector<std::size_t> expected;
    for (const GuaranteedRewardEntry& entry : entries) {
        if (entry.type >= 0 && entry.type <= 5)
            expected.push_back(8 + 2 * static_cast<std::size_t>(entry.type));
        else if (entry.type == 8)
            expected.push_back(22);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, (std::vector<std::size_t>{8, 14, 22})) << "base cards, a rare, rubies";
    EXPECT_EQ(placed, expected);
    EXPECT_EQ(textOf(cell, 9), "x3");
    EXPECT_EQ(textOf(cell, 15), "x1");
    EXPECT_EQ(textOf(cell, 23), "x20");
    // The template's third element, left to right in the list's order (by type).
    EXPECT_LT(cell[8]->getTransformation().position.x, cell[14]->getTransformation().position.x);
    EXPECT_LT(cell[14]->getTransformation().position.x, cell[22]->getTransformation().position.x);
}

// The popup's layout with a reward template of two places only.
class ShortRewardTemplateTest : public StoreItemRewardsTest {
protected:
    void addPackages(const std::string& packages) override
    {
        const std::string path = packages + "/KaloMenu+StorePopupCardPack+Data.yaml";
        std::string layout = zptest::readFile(path);
        const std::size_t from = layout.find("    - [[25, 66]");
        const std::size_t to = layout.find("\nNodes:");
        ASSERT_NE(from, std::string::npos);
        layout.erase(from, to - from);
        zptest::writeFile(path, layout);
    }
};

TEST_F(ShortRewardTemplateTest, ThreeEntriesWithTwoPlacesAlertAndLeaveEveryBoxOutOfView)
{
    putStore(oneItemStore(json::parse(kThreeEntryPack)));
    ASSERT_EQ(KaloCollectableStoreManager::sharedManager()->getSection(0)->items[0]->packs[0]->reward->makeGuaranteedList().size(),
              3u);
    std::string log;
    CollectableStoreItemScreen* popup = nullptr;
    log = zptest::capturedStdout([&] { popup = openItem(0, 0); });
    EXPECT_NE(log.find("No position template for the active reward count"), std::string::npos) << log;
    const NodeVector cell = cellAt(popup->collectionViewer, 1);
    ASSERT_EQ(cell.size(), 24u);
    for (std::size_t i = 8; i < 24; ++i)
        EXPECT_EQ(cell[i]->getTransformation().offset.y, 3000.0f) << i;
}

}  // namespace store_item_rewards_test
