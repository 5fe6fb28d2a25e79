// The card lock screen over its bundled layout: picking cards by their backings, the one batch
// of lock commands the done button hands to the queue (its shape through the recording queue),
// the completion exactly once with or without a request, the real server's answer for a lock
// it stores and for one it refuses, and the eight places the screen has.

#include "CardScreensKit.h"

#include "Cards/GroupCardLockScreen.h"
#include "FakeCommandQueue.h"
#include "TestFiles.h"
#include "Widgets/NodeWebImage.h"

namespace group_card_lock_test {

using card_screens_kit::json;

class GroupCardLockScreenTest : public card_screens_kit::CardScreensScene {
protected:
    static GroupCardLockScreen* lockScreen() { return GroupCardLockScreen::screen(); }
    void show(const std::vector<std::string>& cards)
    {
        GroupCardLockScreen::showScreenForCards(cards, [this] { ++doneCalls; });
        EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::LayDown);
        settle();
        ASSERT_TRUE(shown("GroupCardLockScreen"));
    }
    static std::shared_ptr<NodeBase> node(const std::string& name)
    {
        return lockScreen()->nodeNamed(name, false, nullptr);
    }
    // A tap on the touch area of place k, as the layout sends it.
    static bool tapCard(int k) { return lockScreen()->handleNodeActivity("cardTapped", touchOf(k), NodeActivityData()); }
    static std::shared_ptr<NodeBase> touchOf(int k) { return node("CardTouch" + std::to_string(k)); }
    static bool lockShown(int k)
    {
        const auto backing = node("CardBacking" + std::to_string(k));
        const auto lock = backing ? backing->getFirstDescendantMatching("", "", "", "Lock", "", "") : nullptr;
        return lock && lock->getRenderEnabled();
    }
    static std::vector<bool> choices(std::size_t count)
    {
        const auto& all = lockScreen()->lockChoices;
        return std::vector<bool>(all.begin(), all.begin() + static_cast<long>(count));
    }

    // Pixels of the padlock's gold on the drawn frame.
    int padlockPixels()
    {
        frames(2);
        const std::vector<uint8_t> pixels = gl->readPixels();
        int count = 0;
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
            if (pixels[i] > 200 && pixels[i + 1] > 160 && pixels[i + 1] < 235 && pixels[i + 2] < 120)
                ++count;
        return count;
    }

    int doneCalls = 0;
};

// Cards 1 and 3 of four: one batch with two lock commands, card 1 first carrying the results;
// the completion once, on the frame after the reply.
TEST_F(GroupCardLockScreenTest, PickedCardsGoInOneBatchAndTheCompletionFollowsTheReply)
{
    zptest::FakeCommandQueue queue;
    for (const char* card : {"LockA", "LockB", "LockC", "LockD"})
        putCard(card);
    show({"LockA", "LockB", "LockC", "LockD"});
    for (int k = 1; k <= 4; ++k) {
        const auto card = std::dynamic_pointer_cast<NodeWebImage>(node("Card" + std::to_string(k)));
        ASSERT_TRUE(card);
        EXPECT_TRUE(card->getRenderEnabled());
        EXPECT_NE(card->getImageURL().find("KaloCollectableCards+Lock"), std::string::npos) << card->getImageURL();
    }
    EXPECT_FALSE(node("Card5")->getRenderEnabled()) << "a place without a card keeps the layout's state";

    EXPECT_TRUE(tapCard(1));
    EXPECT_TRUE(tapCard(3));
    EXPECT_EQ(choices(4), (std::vector<bool>{true, false, true, false}));
    EXPECT_TRUE(lockShown(1));
    EXPECT_FALSE(lockShown(2));
    EXPECT_TRUE(lockShown(3));

    EXPECT_TRUE(activity(lockScreen(), "doneButtonTapped"));
    ASSERT_EQ(queue.batches.size(), 1u);
    EXPECT_TRUE(queue.commands.empty());
    const ZPServerCommandBatch& batch = *queue.batches[0];
    EXPECT_EQ(batch.cacheRetriesLeft, 3);
    ASSERT_EQ(batch.commands.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(batch.commands[i]->command, "SetCollectableCardFlags");
        EXPECT_EQ(batch.commands[i]->parameters["locked"], json(true));
    }
    EXPECT_EQ(batch.commands[0]->parameters["card"], "LockA");
    EXPECT_EQ(batch.commands[1]->parameters["card"], "LockC");
    EXPECT_EQ(spinnerCount(), 1);
    EXPECT_EQ(doneCalls, 0) << "the completion waits for the reply";

    // The second command's results do nothing; the first one's close the screen.
    batch.commands[1]->onSuccess(json::object());
    frames(2);
    EXPECT_EQ(doneCalls, 0);
    batch.commands[0]->onSuccess(json::object());
    EXPECT_EQ(doneCalls, 0) << "on a later frame";
    frames(2);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(spinnerCount(), 0);
    settle();
    EXPECT_FALSE(shown("GroupCardLockScreen"));
}

// Picking a card twice leaves it unpicked: nothing is sent and the completion runs at once.
// Backings numbered 0, past the cards, or without a number change nothing.
TEST_F(GroupCardLockScreenTest, NothingPickedSendsNothingAndCompletesAtOnce)
{
    zptest::FakeCommandQueue queue;
    show({"LockA", "LockB", "LockC", "LockD"});
    EXPECT_EQ(padlockPixels(), 0);
    EXPECT_TRUE(tapCard(2));
    EXPECT_TRUE(lockShown(2));
    EXPECT_GT(padlockPixels(), 20) << "the padlock is drawn on the picked card";
    EXPECT_TRUE(tapCard(2));
    EXPECT_FALSE(lockShown(2));
    EXPECT_EQ(padlockPixels(), 0);
    EXPECT_TRUE(tapCard(5)) << "place 5 has no card";
    EXPECT_FALSE(lockShown(5));

    const auto backing = node("CardBacking6");
    backing->setName("CardBacking0");
    EXPECT_TRUE(tapCard(6));
    backing->setName("CardBackingSix");
    bool handled = true;
    const std::string log = zptest::capturedStdout([&] { handled = tapCard(6); });
    EXPECT_FALSE(handled);
    EXPECT_NE(log.find("Exception when parsing parent"), std::string::npos) << log;
    EXPECT_TRUE(lockScreen()->handleNodeActivity("cardTapped", nullptr, NodeActivityData())) << "no sender's parent";
    EXPECT_EQ(choices(4), (std::vector<bool>{false, false, false, false}));

    EXPECT_FALSE(activity(lockScreen(), "backButtonTapped")) << "there is no other way out";
    EXPECT_TRUE(activity(lockScreen(), "doneButtonTapped"));
    EXPECT_TRUE(queue.batches.empty());
    EXPECT_TRUE(queue.commands.empty());
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(spinnerCount(), 0);
    settle();
    EXPECT_FALSE(shown("GroupCardLockScreen"));

    // The next showing, for other cards, starts with nothing picked.
    show({"LockE", "LockF"});
    EXPECT_EQ(lockScreen()->cardKeys, (std::vector<std::string>{"LockE", "LockF"}));
    EXPECT_EQ(choices(8), std::vector<bool>(8, false));
    EXPECT_FALSE(lockShown(2));
    EXPECT_FALSE(node("Card3")->getRenderEnabled());
}

// Through the game's queue and the loopback server: stored locks come back as the owned rows;
// a refused lock shows the server's text under "ERROR" and still completes once.
TEST_F(GroupCardLockScreenTest, TheServerStoresTheLocksOrRefusesThemWithItsText)
{
    show({"DemoAK47Common", "GoldAK47Card", "DemoRedDotCard"});
    tapCard(1);
    tapCard(3);
    activity(lockScreen(), "doneButtonTapped");
    ASSERT_TRUE(waitUntilIdle());
    frames(2);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(spinnerCount(), 0);
    const std::vector<json> sentLocks = sent("SetCollectableCardFlags");
    ASSERT_EQ(sentLocks.size(), 2u);
    EXPECT_EQ(sentLocks[0]["card"], "DemoAK47Common");
    EXPECT_EQ(sentLocks[1]["card"], "DemoRedDotCard");
    EXPECT_EQ(row("KaloOwnedCollectableCards", "DemoAK47Common")["locked"], "1");
    EXPECT_EQ(row("KaloOwnedCollectableCards", "DemoRedDotCard")["locked"], "1");
    EXPECT_NE(row("KaloOwnedCollectableCards", "GoldAK47Card")["locked"], "1") << "not picked: left as it was";
    settle();
    EXPECT_FALSE(shown("GroupCardLockScreen"));

    show({"NotMine", "DemoAK47Common"});
    tapCard(1);
    activity(lockScreen(), "doneButtonTapped");
    ASSERT_TRUE(waitUntilIdle());
    frames(2);
    EXPECT_EQ(doneCalls, 2);
    EXPECT_EQ(spinnerCount(), 0);
    ASSERT_FALSE(services.messageBox->shown.empty());
    EXPECT_EQ(services.messageBox->shown.back().title.value_or(""), "ERROR");
    EXPECT_EQ(services.messageBox->shown.back().message.value_or(""), "Error: Card not owned");
    settle();
    EXPECT_FALSE(shown("GroupCardLockScreen"));
}

// Eight places: a longer list keeps its first eight cards, with a report.
TEST_F(GroupCardLockScreenTest, MoreThanEightCardsKeepTheFirstEight)
{
    zptest::FakeCommandQueue queue;
    std::vector<std::string> cards;
    for (int i = 1; i <= 10; ++i)
        cards.push_back("Many" + std::to_string(i));
    std::string log = zptest::capturedStdout([&] { show(cards); });
    EXPECT_NE(log.find("GroupCardLockScreen showScreenForCards: only 8 cards fit; 2 left out"), std::string::npos)
        << log;
    ASSERT_EQ(lockScreen()->cardKeys.size(), 8u);
    EXPECT_EQ(lockScreen()->cardKeys.back(), "Many8");
    for (int k = 1; k <= 8; ++k)
        EXPECT_TRUE(node("Card" + std::to_string(k))->getRenderEnabled()) << k;
    tapCard(8);
    activity(lockScreen(), "doneButtonTapped");
    ASSERT_EQ(queue.batches.size(), 1u);
    ASSERT_EQ(queue.batches[0]->commands.size(), 1u);
    EXPECT_EQ(queue.batches[0]->commands[0]->parameters["card"], "Many8");
}

}  // namespace group_card_lock_test
