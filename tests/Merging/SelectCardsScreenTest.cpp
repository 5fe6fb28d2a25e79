// The card selection over its bundled layout on the headless surface, with the real screen
// manager, the real collection viewer and its transitions on the virtual clock, the real popups
// and the game's command queue against the loopback game server the fixture starts. Card and
// owned rows are written into the real store as the server's sync would.

#include "../Cards/CardScreensKit.h"

#include <map>
#include <string>
#include <vector>

#include "AppShell/ZPProductUserManager.h"
#include "Cards/CardCollectionScreen.h"
#include "Merging/SelectCardsCounts.h"
#include "Merging/SelectCardsScreen.h"
#include "Merging/SelectCardsSetup.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "TextCount.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

namespace select_cards_screen_test {

using Keys = std::vector<std::string>;
using Counts = std::unordered_map<std::string, int>;
using Sort = CardCollectionScreenSortType;

class SelectCardsScreenTest : public card_screens_kit::CardScreensScene {
protected:
    void TearDown() override
    {
        CardCollectionScreen::links() = CardCollectionLinks();
        if (screens)
            zptest::capturedStdout([&] { screens->reset(); });
        CardScreensScene::TearDown();
    }

    SelectCardsScreen* open(SelectCardsRequest request)
    {
        request.onFinished = [this](CardCollectionScreenButton button, std::vector<std::string> cards) {
            finished.emplace_back(button, std::move(cards));
        };
        log += zptest::capturedStdout([&] {
            SelectCardsScreen::showScreenForSelection(request);
            settle();
            rebuild();
        });
        return SelectCardsScreen::screen();
    }

    // Frames until the viewer's transition has ended.
    void rebuild()
    {
        SelectCardsScreen* s = SelectCardsScreen::screen();
        ASSERT_NE(s->collectionViewer, nullptr);
        for (int i = 0; i < 90 && s->collectionViewer->transitionActive; ++i)
            frame();
        frame();
    }

    // Taps the card's cell as the viewer reports it; the fading text it shows, if any.
    std::string tap(const std::string& card)
    {
        SelectCardsScreen* s = SelectCardsScreen::screen();
        const auto at = std::find(s->displayedState.cardKeys.begin(), s->displayedState.cardKeys.end(), card);
        EXPECT_NE(at, s->displayedState.cardKeys.end()) << card << " is not listed";
        if (at == s->displayedState.cardKeys.end())
            return "<not listed>";
        ZPFadingTextPopup::node.reset();
        log += zptest::capturedStdout([&] {
            s->itemWasTapped(static_cast<int>(at - s->displayedState.cardKeys.begin()), 0, 0, s->collectionViewer.get());
            frame();
        });
        return ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : "";
    }

    // The cell of a card the viewer shows.
    NodeVector cellOf(const std::string& card)
    {
        SelectCardsScreen* s = SelectCardsScreen::screen();
        for (const auto& [index, placed] : s->collectionViewer->activeCells)
            if (index >= 0 && static_cast<size_t>(index) < s->displayedState.cardKeys.size() &&
                s->displayedState.cardKeys[static_cast<size_t>(index)] == card && placed.nodes.size() > 3 &&
                placed.nodes[1] && placed.nodes[1]->getName() == "CardWebImage")
                return placed.nodes;
        ADD_FAILURE() << "no cell shows " << card;
        return {};
    }
    float pictureAlpha(const std::string& card)
    {
        const NodeVector cell = cellOf(card);
        return cell.size() > 1 ? cell[1]->getColor().w : -1.0f;
    }
    std::string cellCount(const std::string& card)
    {
        const NodeVector cell = cellOf(card);
        if (cell.size() < 4 || !cell[3]->getRenderEnabled())
            return "<hidden>";
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(cell[2]);
        return label ? label->getText() : "<none>";
    }

    static std::string textOf(ZPScreen& screen, const std::string& nodeName)
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(screen.nodeNamed(nodeName, false, nullptr));
        return label ? label->getText() : "<missing " + nodeName + ">";
    }
    static bool renders(ZPScreen& screen, const std::string& nodeName)
    {
        std::shared_ptr<NodeBase> node = screen.nodeNamed(nodeName, false, nullptr);
        return node && node->getRenderEnabled();
    }
    static std::vector<std::string> sectionTitles(const CardCollectionState& state)
    {
        std::vector<std::string> titles;
        for (const NodeCollectionSection& section : state.sections)
            titles.push_back(section.title + " " + std::to_string(section.itemCount));
        return titles;
    }
    std::string popupTitle()
    {
        return shown("ZPEasyPopupScreen") ? textOf(*ZPEasyPopupScreen::screen(), "TitleLabel") : "";
    }
    // Presses the popup's button of that index once it takes input, and lets it leave.
    void answerPopup(int index)
    {
        ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
        log += zptest::capturedStdout([&] {
            for (int i = 0; i < 120 && !popup->readyForInput; ++i)
                frame();
            ASSERT_TRUE(popup->readyForInput);
            std::shared_ptr<NodeBase> button = popup->nodeNamed("PopupButton" + std::to_string(index), false, nullptr);
            ASSERT_NE(button, nullptr);
            popup->handleNodeActivity("ButtonPressed", button, NodeActivityData());
            for (int i = 0; i < 120 && shown("ZPEasyPopupScreen"); ++i)
                frame();
        });
    }

    // The merge's two groups: two cards of one rarity for the first, one card for the second.
    // A1 is listed by both groups and counts to the first.
    static SelectCardsRequest mergeRequest()
    {
        SelectCardsRequest request;
        request.groupOwnedCardCount = std::vector<GroupOwnedCardCount>{
            GroupOwnedCardCount{2, {{"A1", 2}, {"A2", 1}, {"A3", 1}}}, GroupOwnedCardCount{1, {{"B1", 1}, {"A1", 5}}}};
        request.groupMatch = std::vector<std::string>{"rarity", ""};
        request.showCheckmark = true;
        request.sortType = Sort::OwnedCount;
        request.instructionText = "Pick two cards of one rarity and a common";
        request.backText = "BACK";
        request.nextText = "MERGE";
        request.minCards = 0;
        request.maxCards = 0;
        request.skipRewardLockCheck = true;
        return request;
    }
    void putMergeCards()
    {
        putCard("A1", {{"rarity", "2"}});
        putCard("A2", {{"rarity", "2"}});
        putCard("A3", {{"rarity", "3"}});
        putCard("B1", {{"rarity", "0"}});
        putCard("Z9", {{"rarity", "0"}});
    }

    std::vector<std::pair<CardCollectionScreenButton, std::vector<std::string>>> finished;
    std::string log;
};

} // namespace select_cards_screen_test

using namespace select_cards_screen_test;

// A merge's selection: minimum and maximum are the quantities' sum; the first pick of a group
// with a match rule fixes the value, so another rarity is refused and dimmed until the group's
// last pick goes, when its visible cells are drawn selectable again; a full group and a full
// selection refuse; the picks reach the opener grouped group by group.
TEST_F(SelectCardsScreenTest, GroupModeKeepsQuotasAndTheMatchRuleAndFinishesGroupByGroup)
{
    putMergeCards();
    SelectCardsScreen* s = open(mergeRequest());
    ASSERT_TRUE(shown("SelectCardsScreen"));
    EXPECT_TRUE(s->groupMode);
    EXPECT_EQ(s->minCards, 3);
    EXPECT_EQ(s->maxCards, 3);
    EXPECT_EQ(s->availableCounts, (Counts{{"A1", 2}, {"A2", 1}, {"A3", 1}, {"B1", 1}})) << "the first group's count";
    EXPECT_EQ(sectionTitles(s->displayedState), (Keys{"EPIC 1", "RARE 2", "COMMON 1"})) << "Z9 is no merge card";
    EXPECT_EQ(textOf(*s, "BottomBarLabel"), "Pick two cards of one rarity and a common");
    EXPECT_FALSE(s->nodeNamed("CancelButton", false, nullptr)) << "an empty text removes its button";
    EXPECT_TRUE(renders(*s, "Card3Container"));
    EXPECT_FALSE(renders(*s, "Card4Container")) << "slots beyond the maximum are hidden";

    EXPECT_EQ(tap("B1"), "");
    EXPECT_EQ(tap("A1"), "");
    EXPECT_EQ(s->groupMatchValues, (Keys{"2", ""}));
    rebuild();
    EXPECT_FLOAT_EQ(pictureAlpha("A3"), 0.8f) << "another rarity is dimmed";
    EXPECT_EQ(cellCount("A3"), "1") << "blocked by its group, the count stays";
    EXPECT_EQ(tap("A3"), "Your cards must match for this merge type. See description");
    EXPECT_EQ(tap("B1"), "You have no more of these cards");
    EXPECT_EQ(tap("A1"), "");
    EXPECT_EQ(tap("A2"), "You already have 3 cards selected. Tap them to remove one");
    EXPECT_EQ(s->selectedCards, (Keys{"B1", "A1", "A1"}));
    EXPECT_EQ(s->selectedSlots, (std::vector<std::pair<std::string, int>>{{"B1", 1}, {"A1", 2}}));
    EXPECT_EQ(textOf(*s, "Card2QuantityText"), "2x");
    EXPECT_FLOAT_EQ(s->nodeNamed("QuantityCircle2", false, nullptr)->getTransformation().offset.x, 0.0f);

    EXPECT_TRUE(activity(s, "nextButtonTapped"));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].first, CardCollectionScreenButton::Next);
    EXPECT_EQ(finished[0].second, (Keys{"A1", "A1", "B1"})) << "ordered group by group";

    // Two copies in slot 2: one goes back and the badge leaves; the second empties the group.
    s->handleNodeActivity("CardTouch", nullptr, NodeActivityData::ofJSON(nlohmann::json(2)));
    EXPECT_EQ(s->selectedSlots, (std::vector<std::pair<std::string, int>>{{"B1", 1}, {"A1", 1}}));
    EXPECT_FLOAT_EQ(s->nodeNamed("QuantityCircle2", false, nullptr)->getTransformation().offset.x, -10000.0f);
    s->handleNodeActivity("CardTouch", nullptr, NodeActivityData::ofJSON(nlohmann::json(2)));
    EXPECT_EQ(s->groupMatchValues, (Keys{"", ""})) << "the group's last pick clears the value";
    EXPECT_EQ(s->availableCounts.at("A1"), 2);
    rebuild();
    EXPECT_FLOAT_EQ(pictureAlpha("A3"), 1.0f) << "the group's cells are selectable again";
    EXPECT_EQ(tap("A3"), "");
    EXPECT_EQ(tap("A1"), "Your cards must match for this merge type. See description");
    s->handleNodeActivity("CardTouch", nullptr, NodeActivityData::ofJSON(nlohmann::json(6)));
    EXPECT_EQ(s->selectedCards, (Keys{"B1", "A3"})) << "a slot beyond the last pick does nothing";
    s->handleNodeActivity("CardTouch", nullptr, NodeActivityData::ofJSON(nlohmann::json(2)));
    EXPECT_EQ(tap("A2"), "");
    EXPECT_EQ(s->availableCounts.at("A2"), 0);
    rebuild();
    EXPECT_FLOAT_EQ(pictureAlpha("A2"), 0.8f);
    EXPECT_EQ(cellCount("A2"), "<hidden>") << "no copy left: no count";
    ZPFadingTextPopup::node.reset();
    EXPECT_TRUE(activity(s, "nextButtonTapped"));
    ASSERT_TRUE(ZPFadingTextPopup::node);
    EXPECT_EQ(ZPFadingTextPopup::node->getText(), "You have not selected enough cards");
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_TRUE(activity(s, "backButtonTapped"));
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[1].first, CardCollectionScreenButton::Back);
    EXPECT_TRUE(finished[1].second.empty());
    EXPECT_TRUE(shown("SelectCardsScreen")) << "the opener hides it";
}

// Groups without a match list of the same length are refused at opening: the alert, nothing
// shown.
TEST_F(SelectCardsScreenTest, GroupsWithoutAMatchOfTheirLengthAreNotShown)
{
    putMergeCards();
    for (const std::optional<std::vector<std::string>>& match :
         {std::optional<std::vector<std::string>>(), std::optional<std::vector<std::string>>(Keys{""})}) {
        SelectCardsRequest request = mergeRequest();
        request.groupMatch = match;
        services.messageBox->shown.clear();
        log += zptest::capturedStdout([&] {
            SelectCardsScreen::showScreenForSelection(request);
            settle();
        });
        EXPECT_FALSE(shown("SelectCardsScreen"));
        EXPECT_EQ(zptest::countOf(log, "You must provide a group match if you provide groupOwnedCardCount"),
                  match ? 2u : 1u);
    }
}

// A trade of the player's own cards: up to the maximum of picks with six kinds at most; a
// carried-over pick of a card no longer available is dropped at load; a locked card asks to be
// unlocked (through the server); the only copy of a card under a reward time lock warns and is
// not picked, two copies are picked; in a merge the warning never shows.
TEST_F(SelectCardsScreenTest, OwnCardsKeepSixKindsLocksAndTheRewardTimeLock)
{
    const double nowMs = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
    Counts owned;
    for (int i = 1; i <= 7; ++i) {
        const std::string key = "C" + std::to_string(i);
        putCard(key);
        putOwned(key, "2");
        owned[key] = 2;
    }
    putCard("DemoAK47Common");
    putOwned("DemoAK47Common", "1", "1");
    owned["DemoAK47Common"] = 1;
    putCard("Claimed1");
    put("KaloOwnedCollectableCards", {{"key", "Claimed1"}, {"card", "Claimed1"}, {"count", "1"}, {"locked", "0"},
                                      {"lockTime", std::to_string(static_cast<long long>(nowMs + 3 * 86400000.0))}});
    owned["Claimed1"] = 1;
    putCard("Claimed2");
    put("KaloOwnedCollectableCards", {{"key", "Claimed2"}, {"card", "Claimed2"}, {"count", "2"}, {"locked", "0"},
                                      {"lockTime", std::to_string(static_cast<long long>(nowMs + 3 * 86400000.0))}});
    owned["Claimed2"] = 2;

    SelectCardsRequest request;
    request.availableCounts = owned;
    request.lockedCards = lockedCardsFromRows(store()->getPackagesForType("KaloOwnedCollectableCards"));
    request.otherCounts = Counts{{"C1", 1}};
    request.preselected = Keys{"C1", "Gone"};
    request.instructionText = "What are you trading away";
    request.cancelText = "Cancel";
    request.backText = "Back";
    request.nextText = "Trade";
    request.minCards = 1;
    request.maxCards = 10;
    SelectCardsScreen* s = open(request);
    EXPECT_EQ(s->selectedCards, (Keys{"C1"}));
    EXPECT_EQ(zptest::countOf(log, "Tried to queue an unowned Card"), 1u) << log;
    EXPECT_EQ(s->availableCounts.at("C1"), 1);
    EXPECT_TRUE(s->ownCards);
    EXPECT_EQ(s->lockedCards, (std::unordered_set<std::string>{"DemoAK47Common"}));
    EXPECT_EQ(textOf(*s, "UsernameLabel"), ZPProductUserManager::sharedManager()->name);
    rebuild();
    EXPECT_TRUE(cellOf("C2").at(5)->getRenderEnabled()) << "the partner lacks C2: they need it";
    EXPECT_FALSE(cellOf("C1").at(5)->getRenderEnabled());

    for (const char* card : {"C2", "C3", "C4", "C5", "C6"})
        EXPECT_EQ(tap(card), "") << card;
    EXPECT_EQ(tap("C7"), "You can select 10 cards, but only 6 unique card types can be chosen");
    EXPECT_EQ(tap("C2"), "") << "more copies of a chosen kind stay possible";

    EXPECT_EQ(tap("Claimed1"), "");
    EXPECT_EQ(popupTitle(), "LOCKED FROM CLAIMING REWARD");
    auto message = std::dynamic_pointer_cast<NodeTextMultiLine>(
        ZPEasyPopupScreen::screen()->nodeNamed("ContentText", false, nullptr));
    ASSERT_NE(message, nullptr);
    EXPECT_NE(message->getText().find("This will be about 3 days"), std::string::npos) << message->getText();
    answerPopup(0);
    EXPECT_FALSE(shown("ZPEasyPopupScreen"));
    EXPECT_EQ(std::count(s->selectedCards.begin(), s->selectedCards.end(), "Claimed1"), 0);
    s->handleNodeActivity("CardTouch", nullptr, NodeActivityData::ofJSON(nlohmann::json(6)));
    EXPECT_EQ(tap("Claimed2"), "");
    EXPECT_FALSE(shown("ZPEasyPopupScreen")) << "two copies: no warning";
    EXPECT_EQ(std::count(s->selectedCards.begin(), s->selectedCards.end(), "Claimed2"), 1);

    s->handleNodeActivity("CardTouch", nullptr, NodeActivityData::ofJSON(nlohmann::json(1)));
    const std::size_t before = sent("SetCollectableCardFlags").size();
    EXPECT_EQ(tap("DemoAK47Common"), "");
    EXPECT_EQ(popupTitle(), "CARD LOCKED");
    answerPopup(1);
    ASSERT_TRUE(waitUntilIdle());
    frames(2);
    const std::vector<nlohmann::json> requests = sent("SetCollectableCardFlags");
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back()["card"], "DemoAK47Common");
    EXPECT_EQ(requests.back()["locked"], false);
    ASSERT_TRUE(ZPFadingTextPopup::node);
    EXPECT_EQ(ZPFadingTextPopup::node->getText(), "Card is unlocked and can now be traded");
    EXPECT_EQ(std::count(s->selectedCards.begin(), s->selectedCards.end(), "DemoAK47Common"), 0);
    EXPECT_EQ(tap("DemoAK47Common"), "") << "the row is read afresh: unlocked, picked";
    EXPECT_EQ(std::count(s->selectedCards.begin(), s->selectedCards.end(), "DemoAK47Common"), 1);

    // The same time-locked card in a merge: never warned.
    SelectCardsRequest merge;
    merge.groupOwnedCardCount = std::vector<GroupOwnedCardCount>{GroupOwnedCardCount{1, {{"Claimed1", 1}}}};
    merge.groupMatch = Keys{""};
    merge.instructionText = "Merge";
    merge.nextText = "MERGE";
    merge.skipRewardLockCheck = true;
    open(merge);
    EXPECT_EQ(tap("Claimed1"), "");
    EXPECT_FALSE(shown("ZPEasyPopupScreen"));
    EXPECT_EQ(SelectCardsScreen::screen()->selectedCards, (Keys{"Claimed1"}));
}

// A partner's cards: their name and avatar in the header, no lock of the player's applies, and
// the need flag marks what the player lacks.
TEST_F(SelectCardsScreenTest, APartnersCardsShowTheirHeaderAndNoLocks)
{
    putCard("DemoAK47Common");
    putOwned("DemoAK47Common", "1", "1");
    putCard("P2");
    SelectCardsRequest request;
    request.availableCounts = Counts{{"DemoAK47Common", 1}, {"P2", 3}};
    request.otherCounts = Counts{{"DemoAK47Common", 1}};
    request.otherUser = SelectCardsOtherUser{"Rival", "AvatarFox"};
    request.instructionText = "What Cards Do You Want";
    request.cancelText = "Cancel";
    request.backText = "Back";
    request.nextText = "Next";
    request.minCards = 1;
    request.maxCards = 6;
    SelectCardsScreen* s = open(request);
    EXPECT_FALSE(s->ownCards);
    EXPECT_EQ(textOf(*s, "UsernameLabel"), "Rival");
    EXPECT_EQ(s->otherUserAvatar, "AvatarFox");
    EXPECT_EQ(tap("DemoAK47Common"), "");
    EXPECT_FALSE(shown("ZPEasyPopupScreen")) << "the player's lock is not the partner's";
    EXPECT_EQ(s->selectedCards, (Keys{"DemoAK47Common"}));
    rebuild();
    EXPECT_TRUE(cellOf("P2").at(4)->getRenderEnabled()) << "NeedFlag: the player has none";
    EXPECT_FALSE(cellOf("P2").at(5)->getRenderEnabled());
    EXPECT_TRUE(activity(s, "nextButtonTapped"));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].second, (Keys{"DemoAK47Common"}));
}
