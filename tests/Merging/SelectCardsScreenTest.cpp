// The card selection's picking: group quotas and match rules, the pick limits, locks and the
// reward time lock, and what the opener receives.

#include "SelectCardsKit.h"

using namespace select_cards_kit;

// A merge's selection: minimum and maximum are the quantities' sum; the first pick of a group
// with a match rule fixes the value, so another rarity is refused and dimmed until the group's
// last pick goes, when its visible cells are drawn selectable again; a full group refuses before
// the match rule, a full selection before everything; the picks reach the opener grouped group by
// group, and a pick the search hides still gives back its copy and its quota.
TEST_F(SelectCardsScreenTest, GroupModeKeepsQuotasAndTheMatchRuleAndFinishesGroupByGroup)
{
    putMergeCards();
    SelectCardsScreen* s = open(mergeRequest());
    ASSERT_TRUE(shown("SelectCardsScreen"));
    EXPECT_TRUE(s->groupMode);
    EXPECT_EQ(s->minCards, 4);
    EXPECT_EQ(s->maxCards, 4);
    EXPECT_EQ(s->availableCounts, (Counts{{"A1", 2}, {"A2", 1}, {"A3", 1}, {"B1", 1}, {"B2", 1}}))
        << "a card of two groups keeps the first group's count";
    EXPECT_EQ(sectionTitles(s->displayedState), (Keys{"EPIC 1", "RARE 2", "COMMON 2"})) << "Z9 is no merge card";
    EXPECT_EQ(textOf(*s, "BottomBarLabel"), "Pick two cards of one rarity and two commons");
    EXPECT_FALSE(s->nodeNamed("CancelButton", false, nullptr)) << "an empty text removes its button";
    EXPECT_TRUE(renders(*s, "Card4Container"));
    EXPECT_FALSE(renders(*s, "Card5Container")) << "slots beyond the maximum are hidden";

    EXPECT_EQ(tap("B1"), "");
    EXPECT_EQ(tap("A1"), "");
    EXPECT_EQ(s->groupMatchValues, (Keys{"2", ""}));
    rebuild();
    EXPECT_FLOAT_EQ(pictureAlpha("A3"), 0.8f) << "another rarity is dimmed";
    EXPECT_EQ(cellCount("A3"), "1") << "blocked by its group, the count stays";
    EXPECT_EQ(tap("A3"), "Your cards must match for this merge type. See description");
    EXPECT_EQ(tap("B1"), "You have no more of these cards");
    EXPECT_EQ(tap("A1"), "");
    EXPECT_EQ(tap("A2"), "You already have selected all the cards needed for this type");
    EXPECT_EQ(tap("A3"), "You already have selected all the cards needed for this type") << "room before match";
    EXPECT_EQ(tap("B2"), "");
    EXPECT_EQ(tap("A2"), "You already have 4 cards selected. Tap them to remove one");
    EXPECT_EQ(s->selectedCards, (Keys{"B1", "A1", "A1", "B2"}));
    EXPECT_EQ(s->selectedSlots, (std::vector<std::pair<std::string, int>>{{"B1", 1}, {"A1", 2}, {"B2", 1}}));
    EXPECT_EQ(textOf(*s, "Card2QuantityText"), "2x");
    EXPECT_FLOAT_EQ(s->nodeNamed("QuantityCircle2", false, nullptr)->getTransformation().offset.x, 0.0f);

    EXPECT_TRUE(activity(s, "nextButtonTapped"));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].first, CardCollectionScreenButton::Next);
    EXPECT_EQ(finished[0].second, (Keys{"A1", "A1", "B1", "B2"})) << "ordered group by group";

    // Two copies in slot 2: one goes back and the badge leaves; the second empties the group.
    s->handleNodeActivity("CardTouch", nullptr, NodeActivityData::ofJSON(nlohmann::json(2)));
    EXPECT_EQ(s->selectedSlots, (std::vector<std::pair<std::string, int>>{{"B1", 1}, {"A1", 1}, {"B2", 1}}));
    EXPECT_FLOAT_EQ(s->nodeNamed("QuantityCircle2", false, nullptr)->getTransformation().offset.x, -10000.0f);
    s->handleNodeActivity("CardTouch", nullptr, NodeActivityData::ofJSON(nlohmann::json(2)));
    EXPECT_EQ(s->groupMatchValues, (Keys{"", ""})) << "the group's last pick clears the value";
    EXPECT_EQ(s->availableCounts.at("A1"), 2);
    rebuild();
    EXPECT_FLOAT_EQ(pictureAlpha("A3"), 1.0f) << "the group's cells are selectable again";
    EXPECT_EQ(tap("A3"), "");
    EXPECT_EQ(tap("A1"), "Your cards must match for this merge type. See description");
    s->handleNodeActivity("CardTouch", nullptr, NodeActivityData::ofJSON(nlohmann::json(6)));
    EXPECT_EQ(s->selectedCards, (Keys{"B1", "B2", "A3"})) << "a slot beyond the last pick does nothing";
    s->handleNodeActivity("CardTouch", nullptr, NodeActivityData::ofJSON(nlohmann::json(3)));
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

    s->searchFor("b1");
    rebuild();
    EXPECT_EQ(s->displayedState.cardKeys, (Keys{"B1"}));
    s->handleNodeActivity("CardTouch", nullptr, NodeActivityData::ofJSON(nlohmann::json(3)));
    EXPECT_EQ(s->selectedCards, (Keys{"B1", "B2"}));
    EXPECT_EQ(s->selectedPerGroup, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(s->availableCounts.at("A2"), 1);
    EXPECT_EQ(s->groupMatchValues, (Keys{"", ""}));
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
    put("KaloOwnedCollectableCards", {{"key", "Claimed1"},
                                      {"card", "Claimed1"},
                                      {"count", "1"},
                                      {"locked", "0"},
                                      {"lockTime", std::to_string(static_cast<long long>(nowMs + 3 * 86400000.0))}});
    owned["Claimed1"] = 1;
    putCard("Claimed2");
    put("KaloOwnedCollectableCards", {{"key", "Claimed2"},
                                      {"card", "Claimed2"},
                                      {"count", "2"},
                                      {"locked", "0"},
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

// Without an instruction the screen is a plain card browser: no slots are set up, a tap opens
// the card's screen and Next finishes at once; without a callback Back hides the screen.
TEST_F(SelectCardsScreenTest, WithoutAnInstructionItBrowsesAndWithoutACallbackBackHides)
{
    putCard("DemoAK47Common");
    SelectCardsRequest request;
    request.availableCounts = Counts{{"DemoAK47Common", 1}};
    request.minCards = 2;
    SelectCardsScreen* s = open(request);
    EXPECT_EQ(textOf(*s, "BottomBarLabel"), "");
    EXPECT_EQ(tap("DemoAK47Common"), "");
    settle();
    EXPECT_TRUE(shown("CollectableCardScreen"));
    EXPECT_TRUE(s->selectedCards.empty());
    EXPECT_TRUE(activity(s, "nextButtonTapped"));
    ASSERT_EQ(finished.size(), 1u) << "no minimum without selection rules";
    EXPECT_EQ(finished[0].first, CardCollectionScreenButton::Next);

    request.onFinished = nullptr;
    log += zptest::capturedStdout([&] {
        SelectCardsScreen::showScreenForSelection(request);
        settle();
    });
    ASSERT_TRUE(shown("SelectCardsScreen"));
    EXPECT_TRUE(activity(s, "cancelButtonTapped"));
    settle();
    EXPECT_FALSE(shown("SelectCardsScreen"));
}
