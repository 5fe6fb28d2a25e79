// The merge group screen over a group package of the test's own on the headless surface, with
// the real screen manager, installer, popups, reward manager and command queue against the
// loopback game server the fixture starts, and merge rows and cards in the real object store.

#include "../Cards/CardScreensKit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "App/KaloLifecycleSetup.h"
#include "Common/KaloStyleHelper.h"
#include "Crates/KaloReward.h"
#include "Crates/KaloRewardManager.h"
#include "Crates/RewardsReceivedScreen.h"
#include "Merging/ConfirmMergeScreen.h"
#include "Merging/MergeGroupScreen.h"
#include "Merging/SelectCardsFilterPopup.h"
#include "Merging/SelectCardsScreen.h"
#include "Networking/ZPServerCommandBatch.h"
#include "Platform/ZPProductCommandQueueBase.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "TestFiles.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

namespace merge_group_screen_test {

using card_screens_kit::Columns;
using card_screens_kit::json;

// Fixture with two kinds of data. TestGroup works on rows and cards that putRows() writes, with
// counts chosen by the test; TestFrontier works on the server's demo rows, which putDemoContent()
// loads. Both layouts are written as packages up front by addPackages(), so a test has to fill the
// store before open() for the screen to have something to count.
class MergeGroupScreenTest : public card_screens_kit::CardScreensScene {
protected:
    // Two groups, each merge row with its label, buttons and badge: three rows of the test's
    // own, and two rows of the demo content.
    void addPackages(const std::string& packages) override
    {
        // These keys are the ones putRows() writes merge rows for. The second group's keys belong
        // to the demo content's merge rows.
        writeGroup(packages, "TestGroup", {"Pair", "Triple", "Empty"});
        writeGroup(packages, "TestFrontier", {"FrontierPairs", "DemoQuiet"});
    }
    // Writes the two files of one package: Data with the node layout and Package with the row.
    // Node names and activities are formed from the merge key, for example QuantityLabel_Pair_0,
    // MergeButton_Pair and the activity MergeBulk_Pair, because the tests look nodes up and send
    // activities by those names.
    static void writeGroup(const std::string& packages, const std::string& group, const std::vector<std::string>& keys)
    {
        std::string nodes;
        std::string merges;
        int y = 400;
        for (const std::string& k : keys) {
            // Builds the inside of a JSON list, with a comma before each key but the first:
            // "Pair", "Triple", "Empty".
            merges += (merges.empty() ? "\"" : ", \"") + k + "\"";
            // Just the label for source entry 0 is laid out, so the tests read the count of a
            // row's first entry.
            nodes += "      - {Name: QuantityLabel_" + k + "_0, Type: TextLabel, Text: \"\", FontSize: 40, Position: {X: -400, Y: " +
                     std::to_string(y) + ", Z: 1}}\n";
            for (const std::string& button : {std::string("Merge"), std::string("MergeBulk")})
                nodes += "      - {Name: " + (button == "Merge" ? std::string("MergeButton_") : std::string("MergeBulkButton_")) +
                         k + ", Type: Button, Text: \"" + button + "\", FontSize: 40, NineSprites: [button_TL, button_TC, "
                         "button_TR, button_CL, button_CC, button_CR, button_BL, button_BC, button_BR], NineSpriteWidth: 300, "
                         "NineSpriteHeight: 100, GenerateActivity: " + button + "_" + k + ", Position: {X: " +
                         (button == "Merge" ? "0" : "400") + ", Y: " + std::to_string(y) + ", Z: 1}}\n";
            // The badge sits at X 0. The tests rely on this: an offset of 0 means in view, and
            // 10000 means the screen has moved it away.
            nodes += "      - Name: MergeBadge_" + k + "\n        Type: Base\n        Position: {X: 0, Y: " +
                     std::to_string(y + 60) + ", Z: 2}\n        Children:\n          - {Name: MergeBadgeText_" + k +
                     ", Type: TextLabel, Text: \"\", FontSize: 30}\n";
            // Rows go downwards, at Y 400, 150 and -100 for three keys.
            y -= 250;
        }
        zptest::writeFile(packages + "/KaloMergeGroup+" + group + "+Data.yaml",
                          "StartupCluster: Main\nClusters:\n  Main:\n    Nodes:\n" + nodes);
        // The merges list stands in single quotes so that YAML reads it as a string holding JSON,
        // the form the column has in the server's content, and not as a YAML list.
        zptest::writeFile(packages + "/KaloMergeGroup+" + group + "+Package.yaml",
                          "Version: 1\nPixelsPerMillimeter: 1\nRow:\n  name: " + group +
                              "\n  isActive: yes\n  productTarget: 255\n  merges: '[" + merges + "]'\n");
    }

    // The demo content's catalogue and merge rows as the sync brings them, and the new player's cards.
    void putDemoContent()
    {
        for (const char* file : {"cards.json", "merging.json"}) {
            const json content = json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/" + file));
            for (const auto& [table, rows] : content["tables"].items()) {
                // The group rows are left out because this fixture's groups come from its own
                // packages, whose layouts the tests know.
                if (table == "KaloMergeGroup")
                    continue;
                for (const json& row : rows) {
                    ASSERT_TRUE(store()->setRowValue(row, table)) << table;
                }
            }
        }
        // The start-up batch brings the new player's starting collection.
        ZPProductCommandQueueBase::sharedManager()->addCommandBatch(
            std::make_shared<ZPServerCommandBatch>(KaloLifecycleSetup::startupCommands(), 3));
        // The starting cards arrive with the server's reply, so counts read before the queue is
        // idle would miss them.
        ASSERT_TRUE(waitUntilIdle());
        // The bulk test depends on this number: ten merges of two cards use 20 copies and the 21st
        // is the last copy that has to stay.
        ASSERT_EQ(owned("FrontierAK471"), 21);
    }
    // Gives -1 when there is no owned row, which keeps "no row" apart from a row whose count is 0.
    static int owned(const std::string& card)
    {
        const ZPRow found = row("KaloOwnedCollectableCards", card);
        return found.exists ? std::stoi(found["count"]) : -1;
    }

    // Sets up one merge for each situation. Pair depends on the caller's number of copies. Triple
    // holds 4 + 3 = 7 copies, of which 3 + 2 = 5 are spare, enough for one merge of three. Empty
    // has a card in the catalogue, G1, but no owned row for it, so nothing is held.
    void putRows(int pairCopies)
    {
        putMerge("Pair", R"([{"Set": "Alpha", "Quantity": 2}])");
        putMerge("Triple", R"([{"Set": "Beta", "Quantity": 3}])");
        putMerge("Empty", R"([{"Set": "Gamma", "Quantity": 1}])");
        putCard("A1", {{"setKey", "Alpha"}});
        putCard("B1", {{"setKey", "Beta"}});
        putCard("B2", {{"setKey", "Beta"}});
        putCard("G1", {{"setKey", "Gamma"}});
        putOwned("A1", std::to_string(pairCopies));
        putOwned("B1", "4");
        putOwned("B2", "3");
    }
    static void putMerge(const std::string& key, const std::string& source)
    {
        // The source is stored as JSON text, and the prompt carries the key so that rows can be
        // told apart.
        put("KaloMerge", {{"key", key}, {"source", source}, {"showNotifications", "1"}, {"prompt", "Pick " + key}});
    }

    // Shows the group and runs the scene until it settles, adding the output to `log`. The check
    // is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value; a
    // caller therefore goes on even after a failure here.
    MergeGroupScreen* open(const std::string& group = "TestGroup")
    {
        log += zptest::capturedStdout([&] {
            MergeGroupScreen::downloadAndShow(group, false);
            settle();
        });
        EXPECT_TRUE(shown("MergeGroupScreen")) << log;
        return MergeGroupScreen::screen();
    }

    static std::string text(ZPScreen* screen, const std::string& name)
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(screen->nodeNamed(name, false, nullptr));
        return label ? label->getText() : "<none>";
    }
    // Whether the button has the inactive look.
    static bool greyed(ZPScreen* screen, const std::string& name)
    {
        auto button = std::dynamic_pointer_cast<NodeButton>(screen->nodeNamed(name, false, nullptr));
        // A missing button reads as not greyed, and so does one without a text below. A true
        // result is therefore the one that also shows the button exists.
        if (!button)
            return false;
        // The look is judged by the colour of the first text label found under the button.
        const auto texts = button->getAllDescendantsMatching("NodeTextLabel", "", "", "", "", "");
        return !texts.empty() && texts.front()->getColor() == KaloStyleHelper::ButtonDisabledColor;
    }
    // A missing node gives -1, which equals neither of the two offsets the tests expect, 0 and
    // 10000.
    static float offsetX(ZPScreen* screen, const std::string& name)
    {
        std::shared_ptr<NodeBase> node = screen->nodeNamed(name, false, nullptr);
        return node ? node->getTransformation().offset.x : -1.0f;
    }
    static std::string popupTitle()
    {
        return text(ZPEasyPopupScreen::screen(), "TitleLabel");
    }

    // Output collected over a test. Most captures append to it, so that a later search also finds
    // lines written while the screen opened.
    std::string log;
};

// Ties the three displays of a row together: the label shows all held copies against the quantity,
// while the badge counts merges from spare copies.
TEST_F(MergeGroupScreenTest, RowsShowHeldAgainstNeededAndBadgesCountTheBulkMerges)
{
    // With 21 copies Pair has 20 spare, which makes 20 / 2 = 10 merges, the number its badge must
    // show.
    putRows(21);
    MergeGroupScreen* group = open();
    EXPECT_EQ(group->groupKey, "TestGroup");
    struct Row {
        const char* key;
        const char* quantity;
        bool manualGreyed;
        bool bulkGreyed;
        const char* badge;  // "" when moved out of view
    };
    // Triple shows the difference between the two counts: 7 held copies would make 7 / 3 = 2
    // merges, but the 5 spare ones make 1, so the badge says 1. That one merge is too few for a
    // bulk merge, which is why the bulk button is greyed while the manual one is not.
    for (const Row& r : {Row{"Pair", "21/2", false, false, "10"}, Row{"Triple", "7/3", false, true, "1"},
                         Row{"Empty", "0/1", true, true, ""}}) {
        SCOPED_TRACE(r.key);
        const std::string k = r.key;
        EXPECT_EQ(text(group, "QuantityLabel_" + k + "_0"), r.quantity);
        EXPECT_EQ(greyed(group, "MergeButton_" + k), r.manualGreyed);
        EXPECT_EQ(greyed(group, "MergeBulkButton_" + k), r.bulkGreyed);
        if (*r.badge) {
            EXPECT_EQ(offsetX(group, "MergeBadge_" + k), 0.0f);
            EXPECT_EQ(text(group, "MergeBadgeText_" + k), r.badge);
        } else {
            // A row with nothing to merge keeps its badge node in the scene; it is moved far to
            // the side instead of being removed.
            EXPECT_EQ(offsetX(group, "MergeBadge_" + k), 10000.0f);
        }
    }
    // The layout written above has no back button node, so the activity is given to the screen by
    // its name.
    EXPECT_TRUE(activity(group, "backButtonTapped"));
    settle();
    EXPECT_FALSE(shown("MergeGroupScreen"));
}

TEST_F(MergeGroupScreenTest, AMergeThatCannotBeMadeSaysWhyAndOpensNothing)
{
    struct Case {
        const char* name;
        int pairCopies;
        const char* activity;
        const char* title;
    };
    // The last case is the edge just below a full bulk merge: 20 copies leave 19 spare, and 19 / 2
    // = 9 merges, one short of the ten that 21 copies allow. The first case names a merge that has
    // neither a row nor a button, and still has to end in a popup.
    for (const Case& c : {Case{"no merge row", 21, "Merge_Missing", "NOT ENOUGH CARD"},
                          Case{"nothing owned", 21, "Merge_Empty", "NOT ENOUGH CARD"},
                          Case{"one bulk merge", 21, "MergeBulk_Triple", "NOT ENOUGH DUPLICATES"},
                          Case{"twenty copies of a pair", 20, "MergeBulk_Pair", "NOT ENOUGH DUPLICATES"}}) {
        SCOPED_TRACE(c.name);
        putRows(c.pairCopies);
        MergeGroupScreen* group = open();
        // The screen must report the activity as handled even though the merge is refused.
        EXPECT_TRUE(activity(group, c.activity));
        settle();
        ASSERT_TRUE(shown("ZPEasyPopupScreen"));
        EXPECT_EQ(popupTitle(), c.title);
        // A refusal has to stop before both ways forward, the card selection of a manual merge and
        // the question of a bulk one.
        EXPECT_FALSE(shown("SelectCardsScreen"));
        EXPECT_FALSE(shown("ZPDoNotAskAgainPopupScreen"));
        EXPECT_TRUE(sent("MergeCards").empty());
        // The cases share one scene. Without this the popup of one case would still be shown in
        // the next and satisfy its check.
        ZPScreen::hideAll();
        settle();
    }
}

TEST_F(MergeGroupScreenTest, ABulkMergeAsksOnceSendsTenMergesInOneBatchAndRevealsOneReward)
{
    // Has to come before open(), as the label and badge read next are computed from these rows and
    // cards.
    putDemoContent();
    MergeGroupScreen* group = open("TestFrontier");
    EXPECT_EQ(text(group, "QuantityLabel_FrontierPairs_0"), "21/2");
    EXPECT_EQ(text(group, "MergeBadgeText_FrontierPairs"), "10");
    // As once the start-up has finished: rewards are queued and shown.
    KaloRewardManager* rewards = KaloRewardManager::sharedManager();
    rewards->completeWithoutErrors();
    // Remembered because the test judges the counter by its change, not by an absolute value.
    const int blockBefore = rewards->blockRewardHandling;

    EXPECT_TRUE(activity(group, "MergeBulk_FrontierPairs"));
    settle();
    ASSERT_TRUE(shown("ZPDoNotAskAgainPopupScreen"));
    ZPDoNotAskAgainPopupScreen* ask = ZPDoNotAskAgainPopupScreen::screen();
    // Counts cards, not merges: ten merges of two cards each.
    EXPECT_EQ(ask->title, "MERGE 20 CARDS?");
    EXPECT_EQ(ask->message, "Are you sure you want to merge 20 cards? This merge will use whichever cards have the "
                            "highest quantity and will avoid using your final copy of any card.");
    // The key contains the merge's own key, so an answer kept under it belongs to this merge and
    // not to bulk merges in general.
    EXPECT_EQ(ask->askKey, "FrontierPairsMergePrompt");
    // Cancelling first proves that the question alone sends nothing and that the same button can
    // ask again afterwards.
    activity(ask, "cancelButtonTapped");
    settle();
    EXPECT_TRUE(sent("MergeCards").empty()) << "cancel sends nothing";

    EXPECT_TRUE(activity(group, "MergeBulk_FrontierPairs"));
    settle();
    ASSERT_TRUE(shown("ZPDoNotAskAgainPopupScreen"));
    // Taken after the start-up traffic, so that the difference at the end counts the request of
    // the merges alone.
    const size_t requestsBefore = server.logic().requestBodies().size();
    int blockWhileSent = 0;
    int spinnersWhileSent = 0;
    bool idle = false;
    log += zptest::capturedStdout([&] {
        activity(ask, "continueButtonTapped");
        // Both values are read right after the tap and before waiting for the queue, since the
        // reply changes them.
        blockWhileSent = rewards->blockRewardHandling;
        spinnersWhileSent = spinnerCount();
        idle = waitUntilIdle();
        settle();
    });
    ASSERT_TRUE(idle);
    EXPECT_EQ(blockWhileSent, blockBefore + 1) << "held from the moment the batch is queued";
    EXPECT_EQ(spinnersWhileSent, 1);
    const std::vector<json> merges = sent("MergeCards");
    // Nothing had been sent up to the cancel, so these ten commands all come from the confirmed
    // question.
    ASSERT_EQ(merges.size(), 10u);
    for (const json& merge : merges) {
        EXPECT_EQ(merge["combineType"], "FrontierPairs");
        EXPECT_EQ(merge["cards"], json::parse(R"(["FrontierAK471", "FrontierAK471"])"));
    }
    // Ten commands but one more request body, which shows that they were batched.
    EXPECT_EQ(server.logic().requestBodies().size(), requestsBefore + 1) << "all merges travel in one request";
    EXPECT_EQ(owned("FrontierAK471"), 1) << "the last copy stays";
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_EQ(rewards->blockRewardHandling, blockBefore + 1) << "the merges' block gone, the reveal's own held";
    EXPECT_EQ(text(group, "QuantityLabel_FrontierPairs_0"), "1/2") << "the rows count again";
    // One copy left means no spare copy, hence no merge to count and a badge out of view.
    EXPECT_EQ(offsetX(group, "MergeBadge_FrontierPairs"), 10000.0f);
    EXPECT_NE(log.find("KaloRewardSeams: no hook is registered for the season pass; no merge task advances"),
              std::string::npos);
    // The ten rewards were folded into one before the block went: one reveal of ten cards.
    ASSERT_TRUE(shown("RewardsReceivedScreen"));
    ASSERT_TRUE(RewardsReceivedScreen::screen()->reward);
    // One card from each of the ten merges, gathered in a single reward; the empty queue checked
    // next shows that no second reveal is waiting.
    EXPECT_EQ(RewardsReceivedScreen::screen()->reward->collectableCards.size(), 10u);
    EXPECT_TRUE(rewards->rewardQueue.empty());
}

TEST_F(MergeGroupScreenTest, AManualMergePicksInTheSelectionConfirmsAndSendsOneMerge)
{
    putDemoContent();
    MergeGroupScreen* group = open("TestFrontier");
    // Leaves the filter in another mode on purpose. Otherwise the mode check below would pass even
    // if opening the selection did not reset it.
    SelectCardsFilterPopup::screen()->resetFilter(CardFilterMode::Giving);
    log += zptest::capturedStdout([&] {
        activity(group, "Merge_DemoQuiet");
        settle();
        frames(60);
    });
    ASSERT_TRUE(shown("SelectCardsScreen"));
    EXPECT_EQ(SelectCardsFilterPopup::screen()->mode, CardFilterMode::Collection) << "reset for the player's own cards";
    SelectCardsScreen* select = SelectCardsScreen::screen();
    EXPECT_EQ(select->instructionText, "Pick 2 Demo cards to merge");
    EXPECT_EQ(select->cancelText, "");
    // Taps the same card twice, because a merge may take several copies of one card. The card's
    // position is looked up again for each tap, by its key in the list currently displayed.
    for (int i = 0; i < 2; ++i)
        log += zptest::capturedStdout([&] {
            select->itemWasTapped(static_cast<int>(std::find(select->displayedState.cardKeys.begin(),
                                                             select->displayedState.cardKeys.end(), "DemoAK47Common") -
                                                   select->displayedState.cardKeys.begin()),
                                  0, 0, select->collectionViewer.get());
            frame();
        });
    // A second tap adds another copy and does not deselect the first, so the list holds the key
    // once per copy.
    EXPECT_EQ(select->selectedCards, (std::vector<std::string>{"DemoAK47Common", "DemoAK47Common"}));

    // Next, then back on the confirmation: the selection stays for another choice.
    EXPECT_TRUE(activity(select, "nextButtonTapped"));
    settle();
    ASSERT_TRUE(shown("ConfirmMergeScreen"));
    // The confirmation groups equal cards into pairs of key and count, so two entries of the
    // selection become one pair with 2.
    EXPECT_EQ(ConfirmMergeScreen::screen()->groupedCards,
              (std::vector<std::pair<std::string, int>>{{"DemoAK47Common", 2}}));
    EXPECT_TRUE(activity(ConfirmMergeScreen::screen(), "backButtonTapped"));
    settle();
    EXPECT_FALSE(shown("ConfirmMergeScreen"));
    EXPECT_TRUE(shown("SelectCardsScreen"));

    // No card is tapped again here; going on from the selection works because its two cards
    // survived the way back.
    EXPECT_TRUE(activity(select, "nextButtonTapped"));
    settle();
    bool leftBeforeReply = false;
    bool idle = false;
    log += zptest::capturedStdout([&] {
        activity(ConfirmMergeScreen::screen(), "confirmButtonTapped");
        settle();
        // Sampled before waiting for the queue, so it tells whether the screens close on the tap
        // itself and not on the server's answer.
        leftBeforeReply = !shown("ConfirmMergeScreen") && !shown("SelectCardsScreen");
        idle = waitUntilIdle();
        settle();
    });
    ASSERT_TRUE(idle);
    EXPECT_TRUE(leftBeforeReply) << "both leave in one transition";
    const std::vector<json> merges = sent("MergeCards");
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0]["combineType"], "DemoQuiet");
    // The command lists one key per copy, not the grouped form the confirmation shows.
    EXPECT_EQ(merges[0]["cards"], json::parse(R"(["DemoAK47Common", "DemoAK47Common"])"));
    EXPECT_EQ(owned("DemoAK47Common"), 1);
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_TRUE(shown("MergeGroupScreen"));
}

// Asks the planning method directly, without opening a group or sending anything. A plan holds one
// card list per merge, and an empty plan means the whole request was refused, not that part of it
// was met.
TEST_F(MergeGroupScreenTest, ABulkPlanKeepsEveryLastCopyAndTakesAFullMatchMergeFromOneValue)
{
    putCard("A1", {{"setKey", "Alpha"}, {"itemKey", "AK-47"}});
    putCard("A2", {{"setKey", "Alpha"}, {"itemKey", "AK-47"}});
    putCard("M1", {{"setKey", "Alpha"}, {"itemKey", "M4"}});
    // Keeping one copy of each leaves 4 spare of A1, 5 of A2 and 1 of M1.
    putOwned("A1", "5");
    putOwned("A2", "6");
    putOwned("M1", "2");
    using Plan = std::vector<std::vector<std::string>>;
    struct Case {
        const char* name;
        const char* source;
        int merges;
        Plan plan;
    };
    // First case: A2 has the most copies and gives three, then A1 gives three. A third merge would
    // find 2, 1 and 1 spare copies, so the second case gets no plan at all. In the third case the
    // copies start at A2 6 and A1 5; each pick takes the higher count, with A2 on a tie: A2, A2,
    // A1, A2, then A1, A2, A1, A2, leaving one A2 and two A1. In the fourth, M1 has one spare copy
    // for two entries.
    for (const Case& c : {
             Case{"one value per merge", R"([{"Match": "ID", "ForceFullMatch": true, "Set": "Alpha", "Quantity": 3}])", 2,
                  {{"A2", "A2", "A2"}, {"A1", "A1", "A1"}}},
             Case{"no value has three spare", R"([{"Match": "ID", "ForceFullMatch": true, "Set": "Alpha", "Quantity": 3}])",
                  3, {}},
             // The AK-47 cards only: M1's M4 value never joins them.
             Case{"the card's item as the value", R"([{"Match": "KaloCollectableCards.itemKey", "ForceFullMatch": true,
                  "Set": "Alpha", "Quantity": 4}])", 2, {{"A2", "A2", "A1", "A2"}, {"A1", "A2", "A1", "A2"}}},
             // Both entries admit M1; by each entry's own pool it would give both copies.
             Case{"two entries share M1's count", R"([{"Set": "Alpha", "Quantity": 1, "Limit": ["KaloCollectableCards.key", "=", "M1"]},
                  {"Set": "Alpha", "Quantity": 1, "Limit": ["KaloCollectableCards.key", "=", "M1"]}])", 1, {}},
         }) {
        SCOPED_TRACE(c.name);
        // Overwrites the same merge row in each round, so the key passed to the planner stays the
        // same.
        putMerge("Planned", c.source);
        Plan plan;
        log = zptest::capturedStdout([&] {
            plan = MergeGroupScreen::screen()->getBulkMergeCardsForRow("Planned", c.merges);
            settle();
        });
        EXPECT_EQ(plan, c.plan);
        EXPECT_EQ(shown("ZPEasyPopupScreen"), c.plan.empty()) << "NOT ENOUGH DUPLICATES";
        if (shown("ZPEasyPopupScreen")) {
            EXPECT_EQ(popupTitle(), "NOT ENOUGH DUPLICATES");
        }
        // Removes a refusal's popup, as the next round reads its absence as success.
        ZPScreen::hideAll();
        settle();
    }
}

}  // namespace merge_group_screen_test
