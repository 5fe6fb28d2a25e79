// The trade flow over the real screens and the loopback game server: from a card to a new trade
// with the demo trader, the counter-offer's order, the fairness rules at confirmation, the
// message question (muted players, blocked words), and backing out or cancelling.

#include "TradeScreensKit.h"

#include <fstream>

#include "Screens/ZPOverlayScreen.h"
#include "Widgets/NodeTextEdit.h"

namespace trade_flow_test {

using trade_screens_kit::json;

// Each test starts a trade through flow(), moves on by tapping the real screens, then checks both
// ends: the commands the server got, read with sent(), and the two callbacks, counted in dones and
// cancels. Calls to answered() follow the steps that wait for the server, such as loading a
// partner's cards or sending an offer; checking before them would look at a screen that is not
// there yet.
class TradeFlowTest : public trade_screens_kit::TradeScreensScene {
protected:
    // A card trade up to the confirmation: the trader picked, the wanted cards taken as
    // preselected, the given cards tapped in the player's grid.
    void throughToConfirmation(const std::string& card, const std::vector<std::string>& giving)
    {
        flow()->startTradeForCard(card, [this] { ++dones; }, [this] { ++cancels; });
        answered();
        // The ASSERT_ macros leave the function with a plain return, so this helper has to stay
        // void.
        ASSERT_TRUE(shown("TradeSelectPartnerScreen"));
        picker()->itemWasTapped(0, 0, 0, nullptr);
        answered();
        ASSERT_TRUE(shown("SelectCardsScreen"));
        // Nothing is picked before this tap: the start card is already selected, so the first step
        // is accepted as it stands and the picks below land in the player's own cards.
        tap(selection(), "nextButtonTapped");
        for (const std::string& mine : giving)
            pick(mine);
        tap(selection(), "nextButtonTapped");
        ASSERT_TRUE(shown("ConfirmTradeScreen"));
    }
    std::string firstBlockedWord()
    {
        std::ifstream list(bundleDir + "/ProfanityWordList_EN.txt");
        std::string word;
        // The empty body skips blank lines and stops at the first line with text. A missing or
        // blank file ends the loop with an empty word, which the caller has to check for.
        while (std::getline(list, word) && word.empty()) {
        }
        return word;
    }

    // Counters instead of flags, so a callback that runs twice shows as 2. Each test gets a new
    // fixture and starts from zero.
    int dones = 0;
    int cancels = 0;
};

// Follows one trade from the start card to the server's stored row, checking at each screen what
// the flow has filled in by then: the partner after the picker, their tradeable copies at the
// first selection, the player's locked cards at the second.
TEST_F(TradeFlowTest, ACardTradeFindsTheTraderAndSendsTheChosenCardsAsANewWaitingTrade)
{
    flow()->startTradeForCard("DemoMP5Rare", [this] { ++dones; }, [this] { ++cancels; });
    answered();
    ASSERT_TRUE(shown("TradeSelectPartnerScreen"));
    ASSERT_EQ(picker()->owners.size(), 1u) << picker()->owners.dump() << " (the player owns no copy)";
    EXPECT_EQ(picker()->owners[0]["userID"], "DemoTrader");

    picker()->itemWasTapped(0, 0, 0, nullptr);
    answered();
    EXPECT_EQ(flow()->partner.userID, "DemoTrader");
    EXPECT_EQ(flow()->partner.points, 2100);
    ASSERT_TRUE(shown("SelectCardsScreen"));
    EXPECT_EQ(selection()->instructionText, "What Cards Do You Want");
    EXPECT_EQ(selection()->selectedCards, std::vector<std::string>{"DemoMP5Rare"}) << "the start card is wanted";
    EXPECT_FALSE(selection()->ownCards);
    EXPECT_EQ(flow()->partnersTradeableCards["DemoMP5Rare"], 2) << "the trader's copies";
    EXPECT_EQ(selection()->maxCards, 6);

    tap(selection(), "nextButtonTapped");
    // The same selection screen serves both steps; the instruction text and ownCards tell which
    // one it is at.
    EXPECT_EQ(selection()->instructionText, "What are you trading away");
    EXPECT_TRUE(selection()->ownCards);
    EXPECT_EQ(selection()->nextText, "Trade");
    EXPECT_EQ(selection()->lockedCards.count("DemoTigerStripeCard"), 1u) << "the starting collection's lock";
    // A card of the same rarity: a fair swap.
    pick("DemoRedDotCard");
    tap(selection(), "nextButtonTapped");
    ASSERT_TRUE(shown("ConfirmTradeScreen"));
    EXPECT_EQ(textOf(confirmation(), "ReceivingText"), "You Are Receiving 1 Cards");
    EXPECT_EQ(textOf(confirmation(), "GivingText"), "You Are Giving 1 Cards");

    tap(confirmation(), "confirmButtonTapped");
    EXPECT_EQ(zptest::easyPopupTitle(), "ADD MESSAGE?");
    pressPopupButton(0);  // "NO"
    answered();

    const std::vector<json> offers = sent("MakeAnOffer");
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0]["user"], "DemoTrader");
    EXPECT_EQ(offers[0]["message"], "");
    // In a new trade the player is the first side, so the given cards come first and the wanted
    // ones second, the reverse of the order in which they were chosen.
    EXPECT_EQ(offers[0]["offer"], json::parse(R"([["DemoRedDotCard"], ["DemoMP5Rare"]])"));
    EXPECT_EQ(dones, 1);
    EXPECT_EQ(cancels, 0);
    for (const char* screen : {"TradeSelectPartnerScreen", "SelectCardsScreen", "ConfirmTradeScreen"})
        EXPECT_FALSE(shown(screen)) << screen << " is taken out with the others";
    const json trades = serverTrades();
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0]["partner_id"], "DemoTrader");
    // The stored offer is JSON text inside a column, so it is parsed before comparing and its
    // spacing does not matter.
    EXPECT_EQ(json::parse(trades[0]["offer_json"].get<std::string>()),
              json::parse(R"([["DemoRedDotCard"], ["DemoMP5Rare"]])"));
}

// The partner is already known, so the flow skips the picker and opens at the partner's cards. The
// start call takes the player's side, then the wanted cards, then the given ones, and both lists
// must come up preselected in their own step.
TEST_F(TradeFlowTest, ACounterOfferStartsPreselectedAndPutsThePartnersCardsFirstForSideTwo)
{
    flow()->startTradeCounter(KaloOtherUser("DemoTrader", "DemoTrader", "Hydra", 2100), 2, {"DemoMP5Rare"},
                              {"DemoRedDotCard"}, [this] { ++dones; }, [this] { ++cancels; });
    answered();
    ASSERT_TRUE(shown("SelectCardsScreen"));
    EXPECT_FALSE(shown("TradeSelectPartnerScreen"));
    EXPECT_EQ(selection()->selectedCards, std::vector<std::string>{"DemoMP5Rare"});
    tap(selection(), "nextButtonTapped");
    EXPECT_EQ(selection()->selectedCards, std::vector<std::string>{"DemoRedDotCard"});
    // "Back" returns to the partner's cards with the earlier choice.
    tap(selection(), "backButtonTapped");
    EXPECT_EQ(selection()->instructionText, "What Cards Do You Want");
    EXPECT_EQ(selection()->selectedCards, std::vector<std::string>{"DemoMP5Rare"});
    // Two taps pass both steps without a pick, so the offer sent below also proves that going back
    // lost neither choice.
    tap(selection(), "nextButtonTapped");
    tap(selection(), "nextButtonTapped");
    tap(confirmation(), "confirmButtonTapped");
    pressPopupButton(0);
    answered();

    const std::vector<json> replies = sent("ReplyToOffer");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(sent("MakeAnOffer").empty());
    // An offer lists side one's cards first. The player is side 2 here, so the partner's card
    // leads, and myIndex is the side counted from zero: 2 becomes 1.
    EXPECT_EQ(replies[0]["offer"], json::parse(R"([["DemoMP5Rare"], ["DemoRedDotCard"]])"));
    EXPECT_EQ(replies[0]["myIndex"], 1);
    // With both accept and reject false, the reply is neither answer but a new offer within the
    // same trade.
    EXPECT_EQ(replies[0]["accept"], false);
    EXPECT_EQ(replies[0]["reject"], false);
    EXPECT_EQ(replies[0]["rejectReason"], 0);
    EXPECT_EQ(flow()->theirCards, std::vector<std::string>{"DemoMP5Rare"}) << "readable after done";
    EXPECT_EQ(flow()->myCards, std::vector<std::string>{"DemoRedDotCard"});
}

// Each row gives the same common card and varies the wanted card, the points and the fairness
// score. Reaching the message question means that the offer passed the rules; the other title
// means it was blocked.
TEST_F(TradeFlowTest, ConfirmingAppliesTheReputationAndAskRulesOnScoresWithoutGlobalCounts)
{
    struct Case {
        const char* name;
        int points;
        double fairScore;
        const char* wanted;
        const char* title;
        const char* textPart;
    };
    // The first two rows differ only in points: the same ask is blocked at 0 and passes at 15000.
    // The third shows that 20000 points do not lift the block for a low reputation, and the fourth
    // that such a player may still ask for an equal card.
    const Case cases[] = {
        {"a big ask below the point limit", 0, 10, "DemoKar98kMythical", "UNFAIR TRADE", "You are offering an unfair trade"},
        {"the same ask at the point limit", 15000, 10, "DemoKar98kMythical", "ADD MESSAGE?", "Offensive material"},
        {"a low reputation asking for more", 20000, -1, "DemoMP5Rare", "UNFAIR TRADE", "Due to your low reputation"},
        {"a low reputation asking for the same", 0, -1, "DemoTigerStripeCard", "ADD MESSAGE?", "Offensive material"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The user manager is shared, so values from one row would carry into the next; each row
        // sets both before the trade starts.
        ZPProductUserManager::sharedManager()->points = c.points;
        ZPProductUserManager::sharedManager()->tradeFairScore = c.fairScore;
        flow()->startTradeWithUser(KaloOtherUser("DemoTrader", "DemoTrader", "Hydra", 2100), [] {}, [] {});
        answered();
        pick(c.wanted);
        tap(selection(), "nextButtonTapped");
        pick("DemoAK47Common");
        tap(selection(), "nextButtonTapped");
        ASSERT_TRUE(shown("ConfirmTradeScreen"));
        // The my-cards step may have laid an informing warning over the confirmation.
        if (!zptest::easyPopupTitle().empty())
            pressPopupButton(0);
        tap(confirmation(), "confirmButtonTapped");
        EXPECT_EQ(zptest::easyPopupTitle(), c.title);
        EXPECT_NE(popupTexts().find(c.textPart), std::string::npos) << popupTexts();
        EXPECT_TRUE(shown("ConfirmTradeScreen")) << "a blocked offer keeps the confirmation open";
        // Button 0 fits both outcomes: it closes a blocking popup, or answers the question and so
        // sends the offer.
        pressPopupButton(0);  // "OK" of a blocking popup, "NO" to the message
        answered();
        // A blocked row leaves its confirmation open, which must go before the next row starts its
        // own trade.
        ZPScreen::hideAll();
        settle();
    }
    EXPECT_EQ(sent("MakeAnOffer").size(), 2u) << "the two offers that pass";
}

TEST_F(TradeFlowTest, TheMyCardsWarningsUseGlobalCountsAndOnlyInform)
{
    // Giving the mythical for a common is a bad deal for the player.
    flow()->startTradeWithUser(KaloOtherUser("DemoTrader", "DemoTrader", "Hydra", 2100), [] {}, [] {});
    answered();
    pick("DemoAK47Common");
    tap(selection(), "nextButtonTapped");
    // The red dot card must be on offer in the player's grid, or the picks below would not build
    // the deal this test needs.
    ASSERT_TRUE(selection()->availableCounts.count("DemoRedDotCard"));
    pick("DemoRedDotCard");
    pick("DemoAK47Common");
    pick("DemoAK47Common");
    // The scores are computed from the card data instead of written as numbers. If that data
    // changes so far that the deal is no longer bad, the assert below stops the test there, before
    // the missing popup can mislead. With a receive score of 10, for example, the give score has
    // to be above 47.
    const int give = KaloCollectableCardManager::getScoreForCards({"DemoRedDotCard", "DemoAK47Common", "DemoAK47Common"}, true);
    const int receive = KaloCollectableCardManager::getScoreForCards({"DemoAK47Common"}, true);
    ASSERT_GT(give, 4.7 * receive) << "the case needs a bad deal";
    tap(selection(), "nextButtonTapped");
    EXPECT_TRUE(shown("ConfirmTradeScreen"));
    EXPECT_EQ(zptest::easyPopupTitle(), "UNFAIR FOR YOU");
    pressPopupButton(0);
    EXPECT_TRUE(shown("ConfirmTradeScreen")) << "the warning only informs";
    // The warning came from leaving the card selection; this tap runs the separate check at
    // confirmation, which lets a player give more than they get.
    tap(confirmation(), "confirmButtonTapped");
    EXPECT_EQ(zptest::easyPopupTitle(), "ADD MESSAGE?") << "giving more is never blocked";
}

TEST_F(TradeFlowTest, AMutedPlayerIsNotAskedForAMessageAndSendsAnEmptyOne)
{
    // The date is in milliseconds and lies far ahead, so the mute is in force when the offer is
    // confirmed.
    ZPProductUserManager::sharedManager()->muteUntilDate = 4102444800000.0;  // 2100
    throughToConfirmation("DemoMP5Rare", {"DemoRedDotCard"});
    tap(confirmation(), "confirmButtonTapped");
    // No popup button is pressed before this: for a muted player the confirming tap alone sends
    // the offer, and the message box only tells them why no question came.
    answered();
    EXPECT_NE(zptest::easyPopupTitle(), "ADD MESSAGE?");
    const std::vector<json> offers = sent("MakeAnOffer");
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0]["message"], "");
    EXPECT_EQ(zptest::messageBoxTitles(*services.messageBox), std::vector<std::string>{"YOU WERE MUTED BY STAFF"});
    EXPECT_EQ(dones, 1);
}

TEST_F(TradeFlowTest, ABlockedWordKeepsTheMessageOpenAndTellsThePlayerWhy)
{
    const std::string word = firstBlockedWord();
    // Without a word the text typed below would hold nothing to block, and the test would fail
    // later for an unclear reason.
    ASSERT_FALSE(word.empty());
    throughToConfirmation("DemoMP5Rare", {"DemoRedDotCard"});
    tap(confirmation(), "confirmButtonTapped");
    pressPopupButton(1);  // "YES"
    ASSERT_TRUE(shown("ZPInputScreen"));
    ZPInputScreen* form = ZPInputScreen::screen();
    EXPECT_EQ(form->title, "Enter Message");
    EXPECT_EQ(form->buttonTexts, (std::vector<std::string>{"CANCEL", "SEND"}));
    EXPECT_EQ(form->lengthLimit, 100);
    // The one field is kept for both attempts, which works because the refused message leaves the
    // same form open.
    auto field = std::dynamic_pointer_cast<NodeTextEdit>(form->nodeNamed("Field1of1", false, nullptr));
    ASSERT_NE(field, nullptr);

    field->setText("you are a " + word);
    // "button2" is the second of the form's buttons, "SEND".
    form->handleNodeActivity("button2", nullptr, NodeActivityData());
    settle();
    EXPECT_TRUE(shown("ZPInputScreen")) << "the input stays open";
    ASSERT_TRUE(ZPFadingTextPopup::node);
    EXPECT_EQ(ZPFadingTextPopup::node->getText(),
              "Profanity found. Attemting to send offensive messages can result in a permanent ban. Please revise "
              "your message.");
    // Checked before the second attempt, so that the single offer found at the end can only come
    // from the revised text.
    EXPECT_TRUE(sent("MakeAnOffer").empty());

    field->setText("Fair swap?");
    form->handleNodeActivity("button2", nullptr, NodeActivityData());
    answered();
    const std::vector<json> offers = sent("MakeAnOffer");
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0]["message"], "Fair swap?");
    EXPECT_EQ(flow()->message, "Fair swap?");
}

// One test walks through four ways out, and cancels adds up over them: going back to the picker
// leaves it at 0, then cancelling, leaving the picker and a failed load each add one. Moving a
// block means changing the numbers after it.
TEST_F(TradeFlowTest, BackingOutAndCancellingLeaveTheRightScreensAndCallbacks)
{
    // "Back" at the partner's cards of a card trade: the picker again, only the start card wanted.
    flow()->startTradeForCard("DemoMP5Rare", [this] { ++dones; }, [this] { ++cancels; });
    answered();
    picker()->itemWasTapped(0, 0, 0, nullptr);
    answered();
    // This extra pick is what the check on theirCards below needs: going back must drop it and
    // keep only the start card.
    pick("DemoAK47Common");
    tap(selection(), "backButtonTapped");
    EXPECT_FALSE(shown("SelectCardsScreen"));
    EXPECT_TRUE(shown("TradeSelectPartnerScreen"));
    EXPECT_EQ(flow()->theirCards, std::vector<std::string>{"DemoMP5Rare"});
    EXPECT_EQ(cancels, 0);

    // "Cancel" at the player's cards: picker and selection leave in one transition.
    picker()->itemWasTapped(0, 0, 0, nullptr);
    answered();
    tap(selection(), "nextButtonTapped");
    // The transition type is read before settle(), while the change of screens has been asked for
    // but not yet played out.
    EXPECT_TRUE(selection()->handleNodeActivity("cancelButtonTapped", nullptr, NodeActivityData()));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp);
    settle();
    EXPECT_FALSE(shown("SelectCardsScreen"));
    EXPECT_FALSE(shown("TradeSelectPartnerScreen"));
    EXPECT_EQ(cancels, 1);

    // The picker's own back button.
    flow()->startTradeForCard("DemoMP5Rare", [this] { ++dones; }, [this] { ++cancels; });
    answered();
    tap(picker(), "backButtonTapped");
    EXPECT_FALSE(shown("TradeSelectPartnerScreen"));
    EXPECT_EQ(cancels, 2);

    // A partner whose cards cannot be loaded: cancel, then the error.
    flow()->startTradeWithUser(KaloOtherUser("Nobody", "Nobody", "", 0), [this] { ++dones; }, [this] { ++cancels; });
    answered();
    // The failed load counts as one cancel, and the error box comes on top of it; the card
    // selection is not left on screen.
    EXPECT_EQ(cancels, 3);
    EXPECT_EQ(zptest::messageBoxTitles(*services.messageBox), std::vector<std::string>{"Error"});
    EXPECT_FALSE(shown("SelectCardsScreen"));
    EXPECT_EQ(dones, 0);
}

TEST_F(TradeFlowTest, AFailedSendKeepsTheConfirmationAndSendsAgainOnTheNextConfirm)
{
    throughToConfirmation("DemoMP5Rare", {"DemoRedDotCard"});
    // The trader blocks the player meanwhile.
    server.logic().withStore([](zpgameserver::PlayerStore& store) {
        // Selecting from accounts adds a block by the trader for each account on the server, so
        // the test does not need the player's generated id.
        store.execute("INSERT INTO trading_blocks (player_id, target_id, date_modified) "
                      "SELECT 'DemoTrader', player_id, 0 FROM accounts");
    });
    tap(confirmation(), "confirmButtonTapped");
    pressPopupButton(0);
    answered();
    EXPECT_EQ(zptest::messageBoxTitles(*services.messageBox), std::vector<std::string>{"Error"});
    EXPECT_TRUE(shown("ConfirmTradeScreen"));
    // A refused send is no end of the trade: neither the screen nor the done callback may move on,
    // so the chosen cards stay ready for another try.
    EXPECT_EQ(dones, 0);
    server.logic().withStore([](zpgameserver::PlayerStore& store) { store.execute("DELETE FROM trading_blocks"); });
    tap(confirmation(), "confirmButtonTapped");
    EXPECT_EQ(zptest::easyPopupTitle(), "ADD MESSAGE?") << "the checks and the question again";
    pressPopupButton(0);
    answered();
    // Two commands for one finished trade: the refused offer and the one that got through, with
    // done called just for the second.
    EXPECT_EQ(sent("MakeAnOffer").size(), 2u);
    EXPECT_EQ(dones, 1);
    EXPECT_FALSE(shown("ConfirmTradeScreen"));
}

}  // namespace trade_flow_test
