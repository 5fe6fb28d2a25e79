#pragma once

// The trade screens over their bundled layouts on the headless surface, with the real screen
// manager, card selection and popups, and the game's command queue against the loopback game
// server with its shipped content (the demo trader and his cards). The start-up's card prices
// bring the catalogue, the global counts and the new player's starting collection from the
// server.

#include "../Cards/CardScreensKit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Product/ZPProductCommandQueue.h"
#include "Product/ZPProductUserManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Merging/SelectCardsScreen.h"
#include "Networking/ZPServerCommandObject.h"
#include "PlayerStore.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "ShownTexts.h"
#include "Trading/ConfirmTradeScreen.h"
#include "Trading/KaloTradingScreensManager.h"
#include "Trading/TradeSelectPartnerScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace trade_screens_kit {

using card_screens_kit::Columns;
using card_screens_kit::json;

class TradeScreensScene : public card_screens_kit::CardScreensScene {
protected:
    void SetUp() override
    {
        CardScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        bool answered = false;
        ZPProductCommandQueue::sharedManager()->addCommand(ZPServerCommandObject::createServerCommand(
            "GetGlobalCardCountAndPrice", json::object(),
            [&answered](const json& reply) {
                KaloCollectableCardManager::setGlobalCardCounts(reply);
                answered = true;
            },
            [](const json&, const std::string&) {}));
        ASSERT_TRUE(waitUntilIdle());
        ASSERT_TRUE(answered);
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        user->points = 0;
        user->tradeFairScore = 10;
        user->muteUntilDate = 0;
    }
    void addPackages(const std::string&) override
    {
        for (const char* list : {"ProfanityWordList_EN.txt", "ProfanityScanList_EN.txt", "ProfanityWhiteList_EN.txt"})
            zptest::resourcepackage::copyFromBuiltBundle(bundleDir, list);
    }

    static KaloTradingScreensManager* flow() { return KaloTradingScreensManager::sharedManager(); }
    static TradeSelectPartnerScreen* picker() { return TradeSelectPartnerScreen::screen(); }
    static SelectCardsScreen* selection() { return SelectCardsScreen::screen(); }
    static ConfirmTradeScreen* confirmation() { return ConfirmTradeScreen::screen(); }

    // Waits for the server's answers and the transitions they start.
    void answered()
    {
        ASSERT_TRUE(waitUntilIdle());
        settle();
    }
    // Taps the card in the selection's grid as the player does.
    void pick(const std::string& card)
    {
        SelectCardsScreen* s = selection();
        const auto& keys = s->displayedState.cardKeys;
        const auto at = std::find(keys.begin(), keys.end(), card);
        ASSERT_NE(at, keys.end()) << card << " is not in the grid";
        const int index = static_cast<int>(at - keys.begin());
        s->itemWasTapped(index, 0, index, nullptr);
    }
    void tap(ZPScreen* screen, const std::string& activity)
    {
        EXPECT_TRUE(screen->handleNodeActivity(activity, nullptr, NodeActivityData())) << activity;
        settle();
    }
    // Presses button i of the easy popup once it takes input, as its button does.
    void pressPopupButton(int i)
    {
        ASSERT_TRUE(zptest::pressEasyPopupButton(i, [this] { frame(); })) << "button " << i;
        settle();
    }
    // The title and message of the easy popup on screen, joined.
    static std::string popupTexts()
    {
        ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
        const std::string title = zptest::easyPopupTitle();
        if (title.empty())
            return title;
        auto message = std::dynamic_pointer_cast<NodeTextMultiLine>(
            popup->currentWindow->getFirstDescendantMatching("", "", "", "ContentText", "", ""));
        return title + "|" + (message ? message->getText() : std::string());
    }
    static std::string textOf(ZPScreen* screen, const std::string& name)
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(screen->nodeNamed(name, false, nullptr));
        return label ? label->getText() : "<none>";
    }
    // The trades the server keeps of the player, oldest first.
    json serverTrades()
    {
        json rows;
        server.logic().withStore([&rows](zpgameserver::PlayerStore& store) {
            rows = store.query("SELECT player_id, partner_id, state, offer_json FROM trades WHERE state = 'WAITING2' "
                               "AND player_id <> 'DemoTrader' ORDER BY trade_id");
        });
        return rows;
    }
};

}  // namespace trade_screens_kit
