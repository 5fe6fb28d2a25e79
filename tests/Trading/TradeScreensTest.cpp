// The partner picker's rows and the confirmation's card places over their bundled layouts: what
// fills each node, the owners list the picker keeps, and the card taps that open the legend.

#include "TradeScreensKit.h"

#include "Cards/CardLegendScreen.h"
#include "Foundation/ZPMath.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeWebImage.h"

namespace trade_screens_test {

using trade_screens_kit::json;

// Drives the partner picker and the trade confirmation, each a shared screen reached through its
// static accessor, and reads back the nodes they filled. For the picker, a hand-written owners
// reply goes into takeOwners, which drops the player's own entry and then either runs the ready
// callback or raises a popup. For the confirmation, showScreenForTrade groups two card lists into
// places, and taps are then sent as node activities. The base scene's start-up must have loaded
// the global card counts, because the confirmation prints them. Nodes are read after settle, once
// the transitions have run.
class TradeScreensTest : public trade_screens_kit::TradeScreensScene {
protected:
    // The synched clock gives seconds while an owner's dateModified is in milliseconds, hence the
    // factor of 1000. Ages built from this value are relative to the server's time, not to the
    // clock of the machine running the test.
    static double serverMs() { return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0; }
    // Shows the picker over an owners reply without the server, as the flow's ready does.
    void showOwners(const json& reply)
    {
        // The callback has to be in place before takeOwners, which is what sets it off when
        // somebody is left in the list. With nobody left it does not run and the picker stays
        // hidden.
        picker()->ready = [] { picker()->showWithTransition(ZPTransitionType::LayDown); };
        picker()->takeOwners(reply);
        settle();
    }
    // The sprites of the five stars of a row's prefix ("FStar", "PStar").
    static std::vector<std::string> stars(const NodeVector& row, size_t first)
    {
        std::vector<std::string> sprites;
        for (size_t k = first; k < first + 5 && k < row.size(); ++k)
            sprites.push_back(row[k] ? row[k]->getSprite() : "<none>");
        return sprites;
    }
    // The row the viewer shows for the owner: the cell's nodes in the delegate's name order.
    NodeVector shownRow(int index)
    {
        // Rows are found by the owner's name and not by their position in the node tree, so the
        // names in a test's reply must differ from each other. The index counts in the picker's
        // kept owners, after the player's first entry has been removed. Without a viewer or a
        // matching label the result is empty, which the callers catch with a size check.
        auto viewer = picker()->typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "test", true);
        NodeVector row;
        if (!viewer)
            return row;
        std::vector<std::shared_ptr<NodeBase>> names = viewer->getAllDescendantsMatching("", "", "", "UsernameLabel", "", "");
        for (const auto& label : names) {
            auto text = std::dynamic_pointer_cast<NodeTextLabel>(label);
            const std::string wanted = picker()->owners[static_cast<size_t>(index)].value("name", "");
            if (!text || text->getText() != wanted)
                continue;
            // The label's parent is the cell, and the other nodes are searched below it, so values
            // of neighbouring rows cannot mix in. The result holds the cell at 0 and the sixteen
            // named nodes after it: 3 is the card count, 4 the trades, 5 the activity, 6 the
            // points, 7 to 11 and 12 to 16 the stars.
            std::shared_ptr<NodeBase> cell = label->getParent().lock();
            row.push_back(cell);
            for (const char* name : {"UsernameLabel", "Avatar", "CardCountLabel", "TradesNumber", "IdleLabel",
                                     "CPLabel", "FStar1", "FStar2", "FStar3", "FStar4", "FStar5", "PStar1",
                                     "PStar2", "PStar3", "PStar4", "PStar5"})
                row.push_back(cell ? cell->getFirstDescendantMatching("", "", "", name, "", "") : nullptr);
            return row;
        }
        return row;
    }
    static std::string text(const std::shared_ptr<NodeBase>& node)
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(node);
        return label ? label->getText() : "<none>";
    }
};

// Four entries go in and three remain: Half at 0, the second entry of the player at 1 and Odd at
// 2. Half holds values just beside the limits, while Odd holds wrong types and the two ends of the
// score range.
TEST_F(TradeScreensTest, TheOwnersLeaveOutThePlayersFirstEntryAndARowShowsTheOwnersRecord)
{
    const std::string me = ZPIdentityManager::sharedManager()->currentUser->UserID;
    // Taken once, so that both ages are measured from the same moment. Eleven hours must still
    // read as active and thirteen must not, which puts the limit between them with an hour of
    // slack on either side for the time the test takes.
    const double now = serverMs();
    json reply = json::array();
    reply.push_back({{"userID", me}, {"name", "Me"}});
    reply.push_back({{"userID", "t1"}, {"name", "Half"}, {"avatar", "Hydra"}, {"points", 123456}, {"count", 3},
                     {"tradeCount", 42}, {"dateModified", now - 11 * 3600000.0}, {"tradeFairScore", 3.5},
                     {"tradePoliteScore", 3.49}});
    reply.push_back({{"userID", me}, {"name", "Me again"}});
    reply.push_back({{"userID", "t2"}, {"name", "Odd"}, {"points", "lots"}, {"count", 1}, {"tradeCount", "many"},
                     {"dateModified", now - 13 * 3600000.0}, {"tradeFairScore", 10}, {"tradePoliteScore", 0}});
    // The capture starts before the owners are handed over and lasts through the extra frames, so
    // it holds what is logged both on taking the list and on filling the rows. It is ended before
    // the first ASSERT, because a fatal failure would otherwise leave the test with the capture
    // still running.
    testing::internal::CaptureStdout();
    showOwners(reply);
    frames(3);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(shown("TradeSelectPartnerScreen"));
    ASSERT_EQ(picker()->owners.size(), 3u);
    EXPECT_EQ(picker()->owners[1]["name"], "Me again") << "only the first of the player's entries goes";

    const NodeVector half = shownRow(0);
    ASSERT_EQ(half.size(), 17u);
    EXPECT_EQ(text(half[1]), "Half");
    EXPECT_EQ(text(half[3]), "3");
    EXPECT_EQ(text(half[4]), "42");
    EXPECT_EQ(text(half[5]), "Active");
    // The game's one readable green of an active player, as on the profile and the friends list.
    const zcore::Vec4 green = half[5]->getColor();
    EXPECT_NEAR(green.x, 120 / 255.0, 1e-4);
    EXPECT_NEAR(green.y, 230 / 255.0, 1e-4);
    EXPECT_NEAR(green.z, 120 / 255.0, 1e-4);
    EXPECT_EQ(text(half[6]), ZPMath::numberTo5Digits(123456));
    // A score of 0 to 10 is spread over five stars, two points to a star. 3.5 rounds to 4, which
    // is two full stars; 3.49 rounds to 3, which is one full star and one half.
    EXPECT_EQ(stars(half, 7), (std::vector<std::string>{"star", "star", "starOutline", "starOutline", "starOutline"}))
        << "3.5 rounds to four half stars";
    EXPECT_EQ(stars(half, 12), (std::vector<std::string>{"star", "starHalf", "starOutline", "starOutline", "starOutline"}))
        << "3.49 rounds to three";

    const NodeVector odd = shownRow(2);
    ASSERT_EQ(odd.size(), 17u);
    EXPECT_EQ(text(odd[4]), "0") << "a field of another type reads as 0";
    EXPECT_EQ(text(odd[6]), ZPMath::numberTo5Digits(0));
    EXPECT_NE(text(odd[5]), "Active");
    EXPECT_NEAR(odd[5]->getColor().x, 0.6, 1e-4);
    // The ends of the range: 10 fills all five stars and 0 leaves all five as outlines, with no
    // half star in either row.
    EXPECT_EQ(stars(odd, 7), std::vector<std::string>(5, "star"));
    EXPECT_EQ(stars(odd, 12), std::vector<std::string>(5, "starOutline"));
    // One line for the entry, naming both of its wrong fields.
    EXPECT_NE(log.find("fields of the wrong type (points, tradeCount)"), std::string::npos) << log;

    KaloOtherUser chosen;
    picker()->chosen = [&chosen](KaloOtherUser user) { chosen = std::move(user); };
    // The tap is given index 0 of the kept list, which is Half and not the player who stood first
    // in the reply. The callback gets a user object built from that record, with the points as a
    // number.
    picker()->itemWasTapped(0, 0, 0, nullptr);
    EXPECT_EQ(chosen.userID, "t1");
    EXPECT_EQ(chosen.avatar, "Hydra");
    EXPECT_EQ(chosen.points, 123456);
    EXPECT_TRUE(shown("TradeSelectPartnerScreen")) << "the picker stays under the next screen";
}

// Covers the three ways to end up without a partner: a list emptied by removing the player, a
// reply of the wrong shape, and a search that fails. The first two end in the easy popup, the last
// in the message box, and the picker is not shown.
TEST_F(TradeScreensTest, OnlyThePlayerAmongTheOwnersIsTradePartnerNotFoundWithoutACallback)
{
    int readies = 0;
    picker()->ready = [&readies] { ++readies; };
    const std::string me = ZPIdentityManager::sharedManager()->currentUser->UserID;
    picker()->takeOwners(json::array({{{"userID", me}, {"name", "Me"}}}));
    settle();
    EXPECT_EQ(readies, 0);
    EXPECT_EQ(zptest::easyPopupTitle(), "TRADE PARTNER NOT FOUND");
    EXPECT_NE(popupTexts().find("No user has collected this card and has it unlocked to trade."), std::string::npos);
    EXPECT_FALSE(shown("TradeSelectPartnerScreen"));
    // The popup has to be closed before the next reply, or the later press could act on this one
    // instead of on a new popup.
    pressPopupButton(0);
    EXPECT_TRUE(zptest::easyPopupTitle().empty());

    // A reply that is not a list lists nobody, with the same popup.
    picker()->takeOwners(json::object());
    settle();
    EXPECT_EQ(readies, 0);
    EXPECT_TRUE(picker()->owners.empty());
    pressPopupButton(0);

    // A failed search shows the error and runs none of the three callbacks.
    int calls = 0;
    // All three callbacks raise the same counter, so a single check for 0 proves that none of them
    // ran. This search goes through the command queue, which is why the test waits for idle before
    // it looks at the message box.
    TradeSelectPartnerScreen::showScreenForCard(
        "", [&calls](KaloOtherUser) { ++calls; }, [&calls] { ++calls; }, [&calls] { ++calls; });
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(zptest::messageBoxTitles(*services.messageBox), std::vector<std::string>{"Error"});
    // The failing path has to take down the waiting spinner as well, or the player would be left
    // behind it after closing the error.
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_FALSE(shown("TradeSelectPartnerScreen"));
}

TEST_F(TradeScreensTest, TheConfirmationGroupsCopiesAndFillsOnlyThePlacesThatHaveACard)
{
    // The Desert Camo's group ended its print period; the demo group's runs on.
    ASSERT_TRUE(KaloCollectableCardManager::isCardOutOfPrint("OldDesertCamoCard"));
    ConfirmTradeScreen::showScreenForTrade({"DemoMP5Rare", "DemoMP5Rare", "DemoMP5Rare", "OldDesertCamoCard"},
                                           {"DemoAK47Common"}, false, [](bool) {});
    settle();
    ConfirmTradeScreen* screen = confirmation();
    // The titles count cards and not places: three copies and one single make 4, though only two
    // places are filled. The word "Cards" stays in the plural for 1 as well.
    EXPECT_EQ(textOf(screen, "ReceivingText"), "You Are Receiving 4 Cards");
    EXPECT_EQ(textOf(screen, "GivingText"), "You Are Giving 1 Cards");
    const auto node = [screen](const std::string& name) { return screen->nodeNamed(name, false, nullptr); };
    ASSERT_TRUE(node("Card1_A") && node("Card2_A") && node("Card3_A") && node("Card1_B"));
    EXPECT_TRUE(node("Card1_A")->getRenderEnabled());
    EXPECT_TRUE(node("Card2_A")->getRenderEnabled());
    EXPECT_FALSE(node("Card3_A")->getRenderEnabled()) << "left as the layout has it";
    EXPECT_EQ(textOf(screen, "Card1QuantityText_A"), "3x");
    // The circle is hidden by moving it 10000 to the side and not by its render flag, so the
    // offset is what tells its state. It stays at 0 only for a group of more than one card, here
    // the three copies in the first place.
    EXPECT_EQ(node("QuantityCircle1_A")->getTransformation().offset.x, 0.0f);
    EXPECT_EQ(node("QuantityCircle2_A")->getTransformation().offset.x, 10000.0f) << "a single copy";
    EXPECT_EQ(node("QuantityCircle3_A")->getTransformation().offset.x, 10000.0f) << "an empty place";
    EXPECT_EQ(node("QuantityCircle1_B")->getTransformation().offset.x, 10000.0f);
    EXPECT_EQ(node("RarityIconGetting1")->getSprite(), KaloCollectableCardManager::getRaritySpriteForCard("DemoMP5Rare"));
    EXPECT_TRUE(node("RarityIconGetting2")->getRenderEnabled());
    EXPECT_FALSE(node("RarityIconGetting3")->getRenderEnabled());
    EXPECT_FALSE(node("AwardRarityGetting1")->getRenderEnabled());
    EXPECT_FALSE(node("RarityIconGiving2")->getRenderEnabled());
    EXPECT_EQ(node("OutOfPrintFlagGetting1")->getRenderEnabled(), KaloCollectableCardManager::isCardOutOfPrint("DemoMP5Rare"));
    EXPECT_TRUE(node("OutOfPrintFlagGetting2")->getRenderEnabled());
    EXPECT_FALSE(node("OutOfPrintFlagGetting3")->getRenderEnabled()) << "an empty place";
    // Global counts per place, inside each box; the boxes of empty places are gone.
    const auto place = [screen](const char* box, int i) {
        // The CardBacking names occur in both boxes, so the search has to start at the box; a
        // search over the whole screen could return the place of the other side. The inner nodes
        // are called "Getting" in the give box too.
        return screen->nodeNamed(box, false, nullptr)
            ->getFirstDescendantMatching("", "", "", "CardBacking" + std::to_string(i), "", "");
    };
    const auto count = std::dynamic_pointer_cast<NodeTextLabel>(
        place("ReceiveBox", 2)->getFirstDescendantMatching("", "", "", "GlobalCountGetting", "", ""));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->getText(), ZPMath::numberTo5Digits(KaloCollectableCardManager::getGlobalCardCount("OldDesertCamoCard")));
    // Guards the comparison above, which would also hold if the counts had not been loaded and
    // both sides were 0.
    EXPECT_NE(KaloCollectableCardManager::getGlobalCardCount("OldDesertCamoCard"), 0) << "the server's counts";
    EXPECT_TRUE(place("ReceiveBox", 2)->getFirstDescendantMatching("", "", "", "GlobalBoxGetting", "", ""));
    // The place itself must still exist, since the search starts from it; only the count box
    // inside it is gone.
    EXPECT_FALSE(place("ReceiveBox", 3)->getFirstDescendantMatching("", "", "", "GlobalBoxGetting", "", ""));
    EXPECT_TRUE(place("GiveBox", 1)->getFirstDescendantMatching("", "", "", "GlobalBoxGetting", "", ""));
    EXPECT_FALSE(place("GiveBox", 2)->getFirstDescendantMatching("", "", "", "GlobalBoxGetting", "", ""));
    // The warning is off: the bar stays out of view.
    EXPECT_NE(node("ItemLabel")->getTransformation().offset.y, 0.0f);
    EXPECT_FALSE(node("CanBeRejectedLabel")->getRenderEnabled());
}

TEST_F(TradeScreensTest, TheUnfairWarningShowsTheReasonTheEvaluationFinds)
{
    struct Case {
        const char* name;
        std::vector<std::string> receiving;
        std::vector<std::string> giving;
        TradeRejectionReason reason;
        const char* text;
    };
    // A null text means that no warning may appear. The evaluation answers Unfair even for the
    // fair swap, so the screen must not treat that reason as one to warn about. This case comes
    // first, so its bar and label are read before the other two have changed them.
    const Case cases[] = {
        {"a fair swap", {"DemoAK47Common"}, {"DemoTigerStripeCard"}, TradeRejectionReason::Unfair, nullptr},
        {"a higher rarity asked", {"DemoKar98kMythical"}, {"DemoAK47Common"}, TradeRejectionReason::Rarity,
         "WARNING: You could be flagged as unfair for requesting a higher rarity card or extra cards"},
        {"more cards asked", {"DemoAK47Common", "DemoTigerStripeCard"}, {"DemoAK47Common"},
         TradeRejectionReason::CardCountOffered,
         "WARNING: You could be flagged as unfair for requesting more cards than you are giving"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The evaluation takes the given cards first and the received ones second, the reverse of
        // showScreenForTrade on the next line. Swapped lists would turn the case of more cards
        // asked into one of more cards offered.
        EXPECT_EQ(KaloCollectableCardManager::sharedManager()->getTradeRejectionReason(c.giving, c.receiving), c.reason);
        ConfirmTradeScreen::showScreenForTrade(c.receiving, c.giving, true, [](bool) {});
        settle();
        ConfirmTradeScreen* screen = confirmation();
        auto bar = screen->nodeNamed("ItemLabel", false, nullptr);
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(screen->nodeNamed("CanBeRejectedLabel", false, nullptr));
        ASSERT_TRUE(bar && label);
        if (!c.text) {
            EXPECT_NE(bar->getTransformation().offset.y, 0.0f) << "left in place";
            EXPECT_FALSE(label->getRenderEnabled()) << "left as the layout has it";
        } else {
            EXPECT_EQ(bar->getTransformation().offset.y, 0.0f);
            EXPECT_TRUE(label->getRenderEnabled());
            EXPECT_EQ(label->getText(), c.text);
        }
        screen->hide();
        settle();
    }
}

TEST_F(TradeScreensTest, ACardTapOpensTheLegendOfItsGroupAndABadPlaceNameOpensNothing)
{
    ConfirmTradeScreen::showScreenForTrade({"DemoMP5Rare", "DemoM1911Epic"}, {"DemoAK47Common"}, false, [](bool) {});
    settle();
    ConfirmTradeScreen* screen = confirmation();
    const auto touchIn = [screen](const char* box, int i) {
        return screen->nodeNamed(box, false, nullptr)
            ->getFirstDescendantMatching("", "", "", "CardTouch" + std::to_string(i), "", "");
    };
    ASSERT_TRUE(touchIn("ReceiveBox", 2));
    // Two groups are received and one is given, so place 3 of the first box and place 2 of the
    // second have no card. The activity still counts as handled, which is why the result is true
    // although no legend opens.
    EXPECT_TRUE(screen->handleNodeActivity("cardTappedGet", touchIn("ReceiveBox", 3), NodeActivityData()));
    settle();
    EXPECT_FALSE(shown("CardLegendScreen")) << "a place beyond the groups";
    EXPECT_TRUE(screen->handleNodeActivity("cardTappedGive", touchIn("GiveBox", 2), NodeActivityData()));
    settle();
    EXPECT_FALSE(shown("CardLegendScreen"));

    struct Case {
        const char* parentName;
        const char* logged;
    };
    // The place is taken from the name of the touch's parent, which must be CardBacking followed
    // by a number. The first two names have another prefix; the rest have the prefix with an index
    // that is too high, too low or not a number.
    for (const Case& c : {Case{"CardPlace2", "Invalid touch found"}, Case{"BackingBacking1", "Invalid touch found"},
                          Case{"CardBacking7", "Invalid index in node name"},
                          Case{"CardBacking0", "Invalid index in node name"},
                          Case{"CardBackingx", "Invalid index in node name"}}) {
        SCOPED_TRACE(c.parentName);
        // The local variable keeps the parent alive until the activity has run, because the child
        // reaches its parent through a weak pointer.
        auto parent = ZPNodeFactory::createAndLoad<NodeBase>(c.parentName, std::weak_ptr<NodeBase>(), json::object());
        auto touch = ZPNodeFactory::createAndLoad<NodeBase>("Touch", parent, json::object());
        ASSERT_TRUE(parent && touch);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(screen->handleNodeActivity("cardTappedGet", touch, NodeActivityData()));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        settle();
        EXPECT_FALSE(shown("CardLegendScreen"));
    }
    EXPECT_TRUE(screen->handleNodeActivity("cardTappedGet", nullptr, NodeActivityData())) << "no node, no place";

    // The valid tap comes last, since a legend left open would break the checks above that none is
    // shown. Place 2 counts from one and stands for the second received group, hence the M1911
    // card.
    EXPECT_TRUE(screen->handleNodeActivity("cardTappedGet", touchIn("ReceiveBox", 2), NodeActivityData()));
    settle();
    EXPECT_TRUE(shown("CardLegendScreen"));
    EXPECT_EQ(CardLegendScreen::screen()->cardKey, "DemoM1911Epic");
}

TEST_F(TradeScreensTest, ConfirmAndBackAnswerTheCallbackAndTheScreenStays)
{
    std::vector<bool> answers;
    ConfirmTradeScreen::showScreenForTrade({"DemoMP5Rare"}, {"DemoAK47Common"}, false,
                                           [&answers](bool confirmed) { answers.push_back(confirmed); });
    settle();
    // Both taps reach the same callback, the first with true and the second with false. The second
    // answer also shows that the callback survives the first one and that hiding the screen is
    // left to whoever opened it.
    tap(confirmation(), "confirmButtonTapped");
    tap(confirmation(), "backButtonTapped");
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_TRUE(shown("ConfirmTradeScreen"));
}

}  // namespace trade_screens_test
