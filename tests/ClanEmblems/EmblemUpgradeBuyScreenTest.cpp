// The emblem buy and upgrade screen over its bundled layout, with the loopback game server's
// emblem content, the real clan manager, the configuration manager and the server's commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ButtonIconPlace.h"
#include "ClanEmblems/ClanEmblemsSetup.h"
#include "EmblemScreensKit.h"
#include "GameConfiguration.h"
#include "Networking/ZPServerCommand.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Store/CollectableStoreScreen.h"
#include "Store/StoreScreensSetup.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"

namespace emblem_upgrade_buy_screen_test {

using json = nlohmann::json;

// The demo content's prices (tools/game_server/content/content.json).
const char* const kEmblems = R"({"PurchaseCost": [{"Rubies": 0, "ClanCoins": 40}, {"Rubies": 60, "ClanCoins": 0},
    {"Rubies": 120, "ClanCoins": 0}, {"Rubies": 240, "ClanCoins": 0}, {"Rubies": 480, "ClanCoins": 0},
    {"Rubies": 960, "ClanCoins": 0}], "UpgradeCost": {"XP": [100, 250, 500, 1000, 2000],
    "ClanCoins": [20, 40, 80, 160, 320], "Rubies": [50, 100, 200, 400, 800]}, "RubiesPerXP": 0.5})";

class EmblemUpgradeBuyScreenTest : public zptest::emblems::EmblemScreensFixture {
protected:
    void SetUp() override
    {
        EmblemScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        configure(json::parse(kEmblems));
    }

    void configure(const json& emblems)
    {
        json document = json::parse(zptest::gameConfigurationDocument());
        document["ClanConfig"]["Emblems"] = emblems;
        ASSERT_TRUE(zptest::loadGameConfiguration(document.dump()));
    }

    // The player in the Night Owls at the role given; the leader's clan names the player leader.
    void inClan(int role)
    {
        json update = nightOwls(role);
        update["Clan"]["coins"] = 340;
        update["Clan"]["emblem"] = {"Backing_Shield_2", "Border_Ring_1", "Icon_Owl_3"};
        if (role == 3)
            update["Clan"]["leader"] = player;
        joinClan(role, update);
    }

    EmblemUpgradeBuyScreen* screen() { return EmblemUpgradeBuyScreen::screen(); }

    void openUpgrade(const std::string& key, const json& ownership)
    {
        EmblemUpgradeBuyScreen::showForUpgrade(key, ownership, [this] { ++done; });
        settle();
    }
    void openPurchase(const ClanStoreItem& item)
    {
        EmblemUpgradeBuyScreen::showForPurchase(item, fetchOwnership(), [this] { ++done; });
        settle();
    }
    void tap(const std::string& activity) { screen()->handleNodeActivity(activity, nullptr, NodeActivityData()); }
    std::string label(const std::string& name)
    {
        auto node = screen()->typedNodeNamed<NodeTextLabel>(name, "test");
        return node ? node->getText() : "<none>";
    }
    std::string buttonText(const std::string& name)
    {
        // The label the player sees (a button made without text has none to show it).
        auto node = screen()->typedNodeNamed<NodeButton>(name, "test");
        if (!node)
            return "<none>";
        return node->getTextNode() ? node->getTextNode()->getText() : "<no label>";
    }
    bool rendered(const std::string& name)
    {
        auto node = screen()->nodeNamed(name, false, nullptr);
        return node && node->getRenderEnabled();
    }
    std::vector<std::string> alertMessages() const
    {
        std::vector<std::string> messages;
        for (const auto& box : services.messageBox->shown)
            messages.push_back(box.message.value_or(""));
        return messages;
    }

    int done = 0;
};

// The owned rarity: the ownership entry wins; without one, the first usable row of suffixes
// 0 to 4 decides, owned only when it is free.
TEST_F(EmblemUpgradeBuyScreenTest, TheOwnedRarityComesFromTheListElseTheFreeSearchOverFiveSuffixes)
{
    inClan(0);
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    // Effect_Frost: 0 to 4 unusable, only 5 free.
    for (int r = 0; r <= 5; ++r) {
        ZPRow row = store->getPackageForType("KaloEmblemLayer", "Effect_Frost_" + std::to_string(r));
        ASSERT_TRUE(row.exists);
        row["isActive"] = r < 5 ? "0" : "1";
        row["isFree"] = r < 5 ? "0" : "1";
        ASSERT_TRUE(store->setRowValue(row));
    }
    struct Case {
        const char* key;
        json ownership;
        int owned;
    };
    const json chevronAt2 = json::array({{{"typeAndItem", "KaloEmblemLayer+Badge_Chevron"}, {"maxRarity", 2}, {"xp", 0}}});
    const std::vector<Case> cases = {
        {"Badge_Chevron_1", json::array(), 0},           // free at 0
        {"Badge_Chevron_3", chevronAt2, 2},              // the list wins over the free row
        {"Icon_Star_1", json::array(), -1},              // the first usable row is not free
        {"Effect_Frost_5", json::array(), -1},           // suffix 5 is never searched
        {"Icon_Star_1", chevronAt2, -1},                 // another component's entry
    };
    for (const Case& c : cases) {
        EmblemUpgradeBuyScreen::showForPurchase(ClanStoreItem{c.key, "", "", 0, 60, 0}, c.ownership, [] {});
        settle();
        EXPECT_EQ(screen()->ownedMaxRarity, c.owned) << c.key << " " << c.ownership;
        screen()->hide();
        settle();
    }
    // Tabs above the owned rarity are dimmed.
    EmblemUpgradeBuyScreen::showForPurchase(ClanStoreItem{"Badge_Chevron_3", "", "", 0, 60, 0}, chevronAt2, [] {});
    settle();
    EXPECT_EQ(screen()->variantKeys.size(), 6u);
    // As the viewer hands a cell over: its root, then the named nodes in their order.
    NodeVector cell = {std::make_shared<NodeBase>(json::object(), "Cell", nullptr, "", ""),
                       std::make_shared<NodeBase>(json::object(), "EmblemContent", nullptr, "", ""),
                       std::make_shared<NodeBase>(json::object(), "RarityIcon", nullptr, "", ""),
                       std::make_shared<NodeBase>(json::object(), "Tab", nullptr, "", "")};
    screen()->populateCellWithItem(3, 0, 3, "CollectionSmall", cell, nullptr);
    EXPECT_FLOAT_EQ(cell[3]->getColor().x, 0.5f);
    EXPECT_FLOAT_EQ(cell[2]->getColor().w, 0.4f);
    screen()->populateCellWithItem(2, 0, 2, "CollectionSmall", cell, nullptr);
    EXPECT_FLOAT_EQ(cell[3]->getColor().x, 1.0f);
    EXPECT_EQ(cell[2]->getSprite(), "rare_card");
    EXPECT_EQ(cell[1]->getSprite(), "") << "the picture is not given a badge";

    // The tabs the viewer built: each badge on the gun card's sheet, none drawn from the
    // screen's own package (which has no sheet).
    const std::string log = zptest::capturedStdout([&] { frames(3); });
    EXPECT_EQ(log.find("does not exist"), std::string::npos) << log;
    int badges = 0;
    screen()->nodeController->getRootNode()->runBlockOnTree([&](NodeBase& node) {
        if (node.getName() != "RarityIcon")
            return;
        ++badges;
        EXPECT_EQ(node.getSprite().find("_card"), node.getSprite().size() - 5) << node.getSprite();
    });
    EXPECT_EQ(badges, 6);
}

TEST_F(EmblemUpgradeBuyScreenTest, AnUpgradeNotToTheNextRarityMovesThereOrSaysItCannot)
{
    inClan(0);
    const json owlAt3 = json::array({{{"typeAndItem", "KaloEmblemLayer+Icon_Owl"}, {"maxRarity", 3}, {"xp", 1200}}});
    for (const char* key : {"Icon_Owl_5", "Icon_Owl_3", "Icon_Owl_1"}) {
        openUpgrade(key, owlAt3);
        EXPECT_EQ(screen()->emblemKey, "Icon_Owl_4") << key;
        EXPECT_EQ(fadingText(), "Upgrade to Legendary first") << key;
        EXPECT_EQ(label("Headline"), "UPGRADE TO LEGENDARY") << key;
        screen()->hide();
        settle();
    }
    const json owlAt5 = json::array({{{"typeAndItem", "KaloEmblemLayer+Icon_Owl"}, {"maxRarity", 5}, {"xp", 0}}});
    openUpgrade("Icon_Owl_5", owlAt5);
    EXPECT_EQ(screen()->emblemKey, "Icon_Owl_5");
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"Correct rarity not found"});
}

// Costs from the configuration: the rarity's price plus rubies for the XP still missing, cut
// toward zero; a divisor of 0 fills the bar; a price that cannot be read is never 0.
TEST_F(EmblemUpgradeBuyScreenTest, UpgradeCostsReadTheConfigurationAndAreNeverMadeUp)
{
    inClan(0);
    const json owned = json::array({{{"typeAndItem", "KaloEmblemLayer+Icon_Owl"}, {"maxRarity", 3}, {"xp", 1200}},
                                    {{"typeAndItem", "KaloEmblemLayer+Backing_Shield"}, {"maxRarity", 2}, {"xp", 300}}});
    openUpgrade("Icon_Owl_4", owned);
    EXPECT_EQ(screen()->upgradeRubyCost, 400);
    EXPECT_EQ(screen()->upgradeClanCoinCost, 160);
    EXPECT_FALSE(screen()->needsMoreXP);
    EXPECT_EQ(buttonText("Button1"), "160");
    EXPECT_EQ(buttonText("Button2"), "400");
    // Each price with its currency beside it.
    frame();
    for (const char* name : {"Button1", "Button2"}) {
        auto button = screen()->typedNodeNamed<NodeButton>(name, "test");
        ASSERT_TRUE(button && button->getIconNode()) << name;
        EXPECT_EQ(zptest::iconBesideTextFault(*button, *button->getIconNode()), "") << name;
    }
    EXPECT_EQ(label("MyPointsProgress"), "1,200/1,000");
    EXPECT_FALSE(rendered("PurchaseInfoLabel1"));
    EXPECT_FALSE(rendered("PurchaseInfoLabel2"));
    EXPECT_EQ(screen()->nodeNamed("PurchaseContainer", false, nullptr), nullptr) << "upgrade mode";
    screen()->hide();
    settle();

    openUpgrade("Backing_Shield_3", owned);
    EXPECT_EQ(screen()->upgradeRubyCost, 200 + 100);
    EXPECT_TRUE(screen()->needsMoreXP);
    EXPECT_EQ(label("PurchaseInfoLabel2"), "200 Rubies + 100 for remaining xp");
    EXPECT_EQ(label("MyPointsProgress"), "300/500");
    auto bar = screen()->typedNodeNamed<NodeProgressIndicator>("MyPointsBar", "test");
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getProgressPercent(), 0.6f);
    tap("upgradeCoinsButtonTapped");
    EXPECT_EQ(fadingText(), "You need more XP to buy with Clan Coins");
    screen()->hide();
    settle();

    // 0.079 rubies an XP for 100 missing XP is 7.9: 7 rubies. An XP need of 0 fills the bar.
    json emblems = json::parse(kEmblems);
    emblems["RubiesPerXP"] = 0.079;
    emblems["UpgradeCost"]["XP"] = {100, 250, 0, 1000, 2000};
    configure(emblems);
    const json chevron = json::array({{{"typeAndItem", "KaloEmblemLayer+Badge_Chevron"}, {"maxRarity", 0}, {"xp", 0}},
                                      {{"typeAndItem", "KaloEmblemLayer+Badge_Cross"}, {"maxRarity", 2}, {"xp", 0}}});
    openUpgrade("Badge_Chevron_1", chevron);
    EXPECT_EQ(screen()->upgradeRubyCost, 50 + 7);
    screen()->hide();
    settle();
    openUpgrade("Badge_Cross_3", chevron);
    bar = screen()->typedNodeNamed<NodeProgressIndicator>("MyPointsBar", "test");
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getProgressPercent(), 1.0f) << "need 0";
    EXPECT_FALSE(screen()->needsMoreXP);
    screen()->hide();
    settle();

    // Without the upgrade prices the screen says so and sends nothing.
    emblems.erase("UpgradeCost");
    configure(emblems);
    testing::internal::CaptureStdout();
    openUpgrade("Icon_Owl_4", owned);
    EXPECT_TRUE(screen()->upgradePriceUnreadable);
    EXPECT_EQ(buttonText("Button2"), "-");
    tap("upgradeCoinsButtonTapped");
    ASSERT_TRUE(waitForServer());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("no readable UpgradeCost XP for rarity 4"), std::string::npos) << log;
    EXPECT_TRUE(commandsNamed("UpgradeEmblem").empty());
    EXPECT_EQ(alertMessages().back(), "The price of this emblem could not be read. Please try again later.");
}

// Clan coins buy only for the leader; members paying rubies are warned first unless they chose
// not to be asked again; the leader is never warned.
TEST_F(EmblemUpgradeBuyScreenTest, ClanCoinsAreTheLeadersAndMembersPayingRubiesAreWarned)
{
    inClan(0);
    openPurchase(ClanStoreItem{"Backing_Round_0", "Round", "Backing", 0, 0, 40});
    auto buy = screen()->typedNodeNamed<NodeButton>("BuyButton", "test");
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->getText(), "40");
    EXPECT_EQ(buttonText("BuyButton"), "40");
    EXPECT_EQ(label("BuyText"), "BUY COMMON");
    frame();
    ASSERT_TRUE(buy->getIconNode());
    EXPECT_EQ(zptest::iconBesideTextFault(*buy, *buy->getIconNode()), "");
    tap("buyButtonTapped");
    frames(3);
    EXPECT_EQ(popupTitle(), "ONLY LEADERS CAN USE CLAN COINS");
    ASSERT_TRUE(waitForServer());
    EXPECT_TRUE(commandsNamed("BuyEmblem").empty());
    screen()->hide();
    settle();

    openPurchase(ClanStoreItem{"Icon_Star_1", "Star", "Icon", 1, 60, 0});
    tap("buyButtonTapped");
    frames(3);
    EXPECT_TRUE(shown("ZPDoNotAskAgainPopupScreen")) << "CLANS OWN CONTENT";
    EXPECT_EQ(ZPDoNotAskAgainPopupScreen::screen()->title, "CLANS OWN CONTENT");
    EXPECT_TRUE(commandsNamed("BuyEmblem").empty()) << "nothing before the answer";
    ZPDoNotAskAgainPopupScreen::screen()->answerCallback(false);
    ASSERT_TRUE(waitForServer());
    EXPECT_TRUE(commandsNamed("BuyEmblem").empty()) << "cancel buys nothing";
    ZPDoNotAskAgainPopupScreen::screen()->hide();
    settle();

    ZPDoNotAskAgainPopupScreen::setShouldNotAskAgain("LeaderOwns");
    // Too few rubies: the store is offered and "OPEN RUBIES" slides the game's store in.
    StoreScreensSetup::install();
    ClanEmblemsSetup::install();
    user()->rubies = 59;
    tap("buyButtonTapped");
    frames(3);
    EXPECT_EQ(popupTitle(), "NOT ENOUGH RUBIES");
    pressPopupButton(1);
    frames(5);
    settle();
    EXPECT_TRUE(shown("CollectableStoreScreen"));
    EXPECT_FALSE(shown("EmblemUpgradeBuyScreen"));
    CollectableStoreScreen::screen()->hide();
    settle();
    openPurchase(ClanStoreItem{"Icon_Star_1", "Star", "Icon", 1, 60, 0});

    // The record's rubies are the server's (the content's starting 500 and the welcome
    // reward's 10).
    bool fetched = false;
    ZPServerCommand::getUserDataWithSuccess([&](const json&) { fetched = true; }, [](const json&, const std::string&) {});
    ASSERT_TRUE(waitForServer());
    ASSERT_TRUE(fetched);
    EXPECT_EQ(user()->rubies, 510);
    tap("buyButtonTapped");
    ASSERT_TRUE(waitForServer());
    ASSERT_EQ(commandsNamed("BuyEmblem").size(), 1u) << "not asked again";
    EXPECT_EQ(commandsNamed("BuyEmblem")[0]["cost"], (json{{"Rubies", 60}}));
    EXPECT_EQ(commandsNamed("BuyEmblem")[0]["emblem"], "Icon_Star");
    EXPECT_EQ(commandsNamed("BuyEmblem")[0]["rarity"], 1);
    EXPECT_EQ(user()->rubies, 450) << "the server's new balance reached the record";
}

TEST_F(EmblemUpgradeBuyScreenTest, TheLeaderBuysWithClanCoinsAndSuccessHidesThenCallsBackThenSaysSo)
{
    inClan(3);
    openPurchase(ClanStoreItem{"Backing_Round_0", "Round", "Backing", 0, 0, 40});
    std::vector<std::string> order;
    screen()->onDone = [&] {
        order.push_back(std::string("done, screen ") + (shown("EmblemUpgradeBuyScreen") &&
                                                                screens->getTransitionType() == ZPTransitionType::None
                                                            ? "still up"
                                                            : "leaving") +
                        ", text \"" + fadingText() + "\"");
    };
    tap("buyButtonTapped");
    EXPECT_FALSE(shown("ZPDoNotAskAgainPopupScreen")) << "the leader is not warned";
    ASSERT_TRUE(waitForServer());
    ASSERT_EQ(commandsNamed("BuyEmblem").size(), 1u);
    EXPECT_EQ(commandsNamed("BuyEmblem")[0]["cost"], (json{{"ClanCoins", 40}}));
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], "done, screen leaving, text \"\"");
    EXPECT_EQ(fadingText(), "Emblem is now unlocked");
    settle();
    EXPECT_FALSE(shown("EmblemUpgradeBuyScreen"));
    // The server owns it now; a second purchase is refused and the screen stays open with the error.
    const json ownership = fetchOwnership();
    bool owned = false;
    for (const json& entry : ownership)
        owned = owned || entry.value("item", "") == "Backing_Round";
    EXPECT_TRUE(owned) << ownership;
    openPurchase(ClanStoreItem{"Backing_Round_0", "Round", "Backing", 0, 0, 40});
    tap("buyButtonTapped");
    ASSERT_TRUE(waitForServer());
    EXPECT_TRUE(shown("EmblemUpgradeBuyScreen"));
    EXPECT_EQ(messageBoxTitles().back(), "ERROR");
    EXPECT_EQ(order.size(), 1u);
}

}  // namespace emblem_upgrade_buy_screen_test
