// The odds popup: its chance lines with and without draw protection (the bad-luck counters of
// the store and of an event, the guaranteed draws, the rarities left out), its base variant
// lines and sections, and the popup itself on the headless surface: what its rows show, the
// guaranteed line drawn in the store's highlight colour, and the close button.

#include "CrateOddsKit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Cards/KaloCollectableCardRewardDefinition.h"
#include "Common/KaloRarityHelpers.h"
#include "Crates/CollectableProbabilitiesPopupScreen.h"
#include "Crates/KaloRewardDefinition.h"
#include "LoggedLines.h"
#include "SceneGraph/NodeActivityData.h"
#include "Season/EventBuyItemScreen.h"
#include "Season/EventSetup.h"
#include "Season/PassCrateInfo.h"
#include "Season/SeasonPassSetup.h"
#include "Store/CollectableStoreScreen.h"
#include "Store/StoreScreensSetup.h"
#include "TestFiles.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

// Readable failures of the line tables.
void PrintTo(const ProbabilityLine& line, std::ostream* out)
{
    *out << "{" << line.rarity << ", \"" << line.label << "\", \"" << line.value << "\"}";
}

namespace probabilities_popup_test {

using nlohmann::json;
using Lines = std::vector<ProbabilityLine>;
using zptest::rewards::loggedLines;

class ProbabilitiesPopupTest : public crate_odds_kit::CrateOddsScene {
protected:
    // Stores the sets and variants the definitions below name. A variant's last number is its
    // rarity, which decides whether it gets draw protection and whether the exclusion drops it.
    // "Missing" is left out on purpose for a test.
    void SetUp() override
    {
        CrateOddsScene::SetUp();
        if (HasFatalFailure())
            return;
        put("KaloCollectableSets", {{"key", "Frontier"}, {"name", "Frontier"}});
        put("KaloCollectableSets", {{"key", "Basic"}, {"name", "Basic"}});
        putVariant("Gold", "Gold", 3);
        putVariant("Blue", "Blue", 2);
        putVariant("Flame", "Flame", 4);
        putVariant("Void", "Void", 5);
        putVariant("Plain", "Plain", 0);
        putVariant("Green", "Green", 1);
    }

    // One shared screen serves all calls, so options set on it stay until they are set again or a
    // showing replaces them.
    static CollectableProbabilitiesPopupScreen* popup() { return CollectableProbabilitiesPopupScreen::screen(); }
    static bool activity(ZPScreen* screen, const std::string& name)
    {
        return screen->handleNodeActivity(name, nullptr, NodeActivityData());
    }

    // A definition of the Frontier set over the Basic base set with the given extra draws.
    static std::shared_ptr<KaloRewardDefinition> definition(const std::string& variantChance)
    {
        // The base percentages are weights, not hundredths: 3 and 1 add up to 4, which gives Plain
        // 75.00% and Green 25.00%.
        return std::make_shared<KaloRewardDefinition>(json::parse(
            R"({"Cards": {"Count": 3, "Set": "Frontier", "BaseSet": "Basic", "BaseVariantPercent": {"Plain": 3, "Green": 1},
                "VariantChance": )" +
            variantChance + "}}"));
    }

    // The popup's lines for the options, as a showing builds them.
    static Lines chanceLinesFor(const std::shared_ptr<KaloRewardDefinition>& reward, bool excludeAboveEpic,
                                bool showDrawProtection, int storeIndex, const std::string& eventKey)
    {
        // Sets each option before rebuilding, because the screen still holds those of the case
        // before. The popup need not be shown: rebuildLines() works from these fields and the
        // stored counters alone.
        CollectableProbabilitiesPopupScreen* screen = popup();
        screen->rewardDefinition = reward;
        screen->excludeAboveEpic = excludeAboveEpic;
        screen->showDrawProtection = showDrawProtection;
        screen->storeIndex = storeIndex;
        screen->eventKey = eventKey;
        screen->rebuildLines();
        return screen->chanceLines;
    }

    void showAndSettle(const std::shared_ptr<KaloRewardDefinition>& reward, bool showDrawProtection, int storeIndex)
    {
        // Leaves the exclusion off and the event key empty, so counters are read from the store's
        // keys. The ASSERT ends only this helper, so callers check their cells for null before
        // using them.
        CollectableProbabilitiesPopupScreen::showPopupForDefinition(reward, false, showDrawProtection, storeIndex, "");
        settle();
        frames(2);
        ASSERT_TRUE(shown("CollectableProbabilitiesPopupScreen"));
    }

    static std::shared_ptr<NodeCollectionViewer> viewer()
    {
        return popup()->typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "test");
    }

    // The (label, value) cell of the flat item, or null when it is not in view.
    static const NodeVector* cell(int flatIndex)
    {
        const auto shownViewer = viewer();
        if (!shownViewer)
            return nullptr;
        // The pointer leads into the viewer's own cell map. It must be fetched again after the
        // popup is closed and shown anew.
        const auto found = shownViewer->activeCells.find(flatIndex);
        return found == shownViewer->activeCells.end() ? nullptr : &found->second.nodes;
    }

    static std::shared_ptr<NodeTextLabel> labelAt(const NodeVector& nodes, std::size_t index)
    {
        // Gives null both for an index past the end and for a node that is no label. Callers use
        // the result at once, so the index must be that of a label: 1 for the name, 2 for the
        // value.
        return index < nodes.size() ? std::dynamic_pointer_cast<NodeTextLabel>(nodes[index]) : nullptr;
    }

    static bool near(const zcore::Vec4& a, const zcore::Vec4& b)
    {
        // The tolerance is needed because the expected colours are written with four decimals: 212
        // / 255 is 0.83137, written as 0.8314.
        return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.z - b.z) < 1e-3f &&
               std::fabs(a.w - b.w) < 1e-3f;
    }

    // Pixels of the hue of the store's highlight colour (212, 175, 55) as the small glyphs
    // blend it into the dark row: red over green over blue, green near red, blue well below. No
    // rarity colour of the popup (purple, blue, green, grey) nor white passes.
    int highlightPixels() const
    {
        const std::vector<uint8_t> pixels = gl->readPixels();
        int count = 0;
        // Four bytes make a pixel and the fourth is not looked at. The bound i + 3 keeps a cut-off
        // last pixel from being read past the end.
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
            const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
            // Tests the ratios between the channels rather than fixed values, since blending
            // darkens them together. The full colour passes with 1750 > 1484 and 5500 < 11375; at
            // half strength, (106, 87, 27) still passes with 870 > 742 and 2700 < 5655. White
            // fails because red is not above green.
            if (r > 90 && r > g && g > b && g * 10 > r * 7 && b * 100 < g * 65)
                ++count;
        }
        return count;
    }
};

TEST_F(ProbabilitiesPopupTest, ChanceLinesFollowTheOddsAndTheCountersOfTheDrawProtection)
{
    // A counter's key is "Store-", the store index and the variant, or "Event-", the event key,
    // the index and the variant. Each case has its own index, so no counter set here reaches
    // another case.
    putCounter("Store-1-Gold", 7);
    putCounter("Store-2-Gold", 19);
    putCounter("Store-3-Gold", 20);
    putCounter("Store-4-Gold", 35);
    // Index 5 has a store and an event counter with different counts, so the result tells which
    // was read: 20 - 15 = 5 for the event, where the store's 7 would give 13.
    putCounter("Store-5-Gold", 7);
    putCounter("Event-Winter-5-Gold", 15);
    putCounter("Store-6-Gold", 7);
    // With protection on this count would show "Guaranteed in 17", so the plain "1:20" proves that
    // the switch is obeyed.
    putCounter("Store-7-Gold", 3);
    const auto reward = definition(R"([{"Gold": 20}, {"Blue": 20}, {"Flame": 40}])");
    struct Case {
        const char* name;
        int storeIndex;
        const char* eventKey;
        bool protection;
        const char* gold;
        const char* flame;
    };
    // What is left is n minus the count: 20 - 7 = 13. With one draw left or fewer, as for 19, 20
    // and 35, the odds give way to "1x GUARANTEED". Flame has no counter in any case and stays at
    // its full 40.
    for (const Case& c : {
             Case{"seven counted", 1, "", true, "1:20 (Guaranteed in 13)", "1:40 (Guaranteed in 40)"},
             Case{"one draw left", 2, "", true, "1x GUARANTEED", "1:40 (Guaranteed in 40)"},
             Case{"the count reaches n", 3, "", true, "1x GUARANTEED", "1:40 (Guaranteed in 40)"},
             Case{"the count passes n", 4, "", true, "1x GUARANTEED", "1:40 (Guaranteed in 40)"},
             Case{"no counter", 9, "", true, "1:20 (Guaranteed in 20)", "1:40 (Guaranteed in 40)"},
             Case{"the event's own counter", 5, "Winter", true, "1:20 (Guaranteed in 5)", "1:40 (Guaranteed in 40)"},
             Case{"an event reads no store counter", 6, "Winter", true, "1:20 (Guaranteed in 20)",
                  "1:40 (Guaranteed in 40)"},
             Case{"protection off", 7, "", false, "1:20", "1:40"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chanceLinesFor(reward, false, c.protection, c.storeIndex, c.eventKey),
                  (Lines{{3, "Gold", c.gold}, {2, "Blue", "1:20"}, {4, "Flame", c.flame}}))
            << "a Rare variant keeps its plain odds";
    }
}

TEST_F(ProbabilitiesPopupTest, GuaranteedDrawsAreOneLineAndTheExclusionDropsTheRarestVariants)
{
    putCounter("Store-0-Gold", 7);
    // This count must not show: Flame's chance is 1, so its draws are guaranteed and nothing is
    // counted down.
    putCounter("Store-0-Flame", 3);
    // The two Flame entries become one "2x" line at the place of the first, and the other lines
    // keep the order of the list.
    const auto reward =
        definition(R"([{"Flame": 1}, {"Gold": 20}, {"Flame": 1}, {"Void": 100}, {"Missing": 5}, {"Blue": 1}])");
    EXPECT_EQ(chanceLinesFor(reward, false, true, 0, ""),
              (Lines{{4, "Flame", "2x GUARANTEED"},
                     {3, "Gold", "1:20 (Guaranteed in 13)"},
                     {5, "Void", "1:100 (Guaranteed in 100)"},
                     {2, "Blue", "1x GUARANTEED"}}))
        << "the second guaranteed Flame is its placeholder, skipped; a guaranteed count has no n; the missing "
           "variant is left out";
    // Rarities 4 and 5 go, so Flame is left out even though its draws are guaranteed. The
    // exclusion applies to the lines shown, not to the odds of the lines that stay.
    EXPECT_EQ(chanceLinesFor(reward, true, true, 0, ""),
              (Lines{{3, "Gold", "1:20 (Guaranteed in 13)"}, {2, "Blue", "1x GUARANTEED"}}))
        << "Legendary and Mythical left out";

    // These come from the rebuild just above, with the exclusion on; rarities 1 and 0 are not
    // touched by it.
    EXPECT_EQ(popup()->baseVariantLines, (Lines{{1, "Green", "25.00%"}, {0, "Plain", "75.00%"}}))
        << "in the store's order";
    EXPECT_EQ(popup()->chanceSectionTitle, "Frontier Odds");
    EXPECT_EQ(popup()->baseVariantSectionTitle, "Basic Odds");
}

TEST_F(ProbabilitiesPopupTest, DrawsUntilGuaranteedCountFromTheStoreOrTheEventCounter)
{
    putCounter("Store-3-Gold", 4);
    putCounter("Event-Winter-3-Gold", 9);
    // A stored count of 0 and no counter give the same answer, the full 20.
    putCounter("Store-4-Gold", 0);
    // A count that is no number is read as nothing counted, so index 5 also gives 20.
    put("KaloBadLuckTracking", {{"key", "Store-5-Gold"}, {"count", "many"}});
    CollectableProbabilitiesPopupScreen* screen = popup();
    struct Case {
        const char* eventKey;
        int storeIndex;
        int expected;
    };
    // Index 3 gives 20 - 4 = 16 for the store and 20 - 9 = 11 for Winter. Summer has no counter
    // and gives 20, which shows that neither the store's count nor the other event's is used in
    // its place.
    for (const Case& c : {Case{"", 3, 16}, Case{"Winter", 3, 11}, Case{"", 4, 20}, Case{"Summer", 3, 20},
                          Case{"", 8, 20}, Case{"", 5, 20}}) {
        SCOPED_TRACE(std::string(c.eventKey) + " " + std::to_string(c.storeIndex));
        // The event key is read from the screen while the store index is an argument, so it has to
        // be set before the call.
        screen->eventKey = c.eventKey;
        EXPECT_EQ(screen->getDrawsUntilGuaranteed("Gold", 20, c.storeIndex), c.expected);
    }
}

// A guaranteed draw's text is "1x " and the card part's word, so that word stands in for odds
// text that does not parse.
TEST_F(ProbabilitiesPopupTest, OddsThatDoNotParseAreShownAsTheyStandWithTheAlert)
{
    const auto reward = definition(R"([{"Gold": 1}])");
    popup()->rewardDefinition = reward;
    // Protection has to be on, since these texts would otherwise not be read for a number to count
    // down from.
    popup()->showDrawProtection = true;
    struct Case {
        const char* word;
        bool alert;
    };
    // The text with one colon splits in two, as "1x x" and "GUARANTEED", and raises the alert when
    // no number comes of it. With no colon or with two, the text is passed on without an alert.
    for (const Case& c : {Case{"x:GUARANTEED", true}, Case{"GUARANTEED:", true}, Case{"a:b:c", false},
                          Case{"GUARANTEED", false}}) {
        SCOPED_TRACE(c.word);
        // The popup holds this same definition, so changing its card part is enough for the next
        // rebuild to use the new word.
        reward->cards->guaranteedText = c.word;
        const std::vector<std::string> log = loggedLines([&] { popup()->rebuildLines(); });
        EXPECT_EQ(popup()->chanceLines, (Lines{{3, "Gold", std::string("1x ") + c.word}}))
            << "no draw protection without a number";
        EXPECT_EQ(std::count(log.begin(), log.end(), "Failure to parse odds"), c.alert ? 1 : 0);
    }
}

TEST_F(ProbabilitiesPopupTest, TheSectionsAreTheTwoListsAndTheDrawProtectionNotice)
{
    CollectableProbabilitiesPopupScreen* screen = popup();
    screen->rewardDefinition = definition(R"([{"Gold": 20}])");
    for (bool protection : {false, true}) {
        SCOPED_TRACE(protection);
        screen->showDrawProtection = protection;
        // The sections take their item counts from the lines, so these must be rebuilt before the
        // details are asked for.
        screen->rebuildLines();
        std::vector<NodeCollectionSection> sections;
        NodeNameLists cellNames;
        NodeNameLists titleNames;
        screen->getCollectionDetails(sections, cellNames, titleNames, nullptr);
        // The notice is a third section after the two lists, there only with protection on, and
        // uses its own cell type.
        ASSERT_EQ(sections.size(), protection ? 3u : 2u);
        EXPECT_EQ(sections[0].title, "Frontier Odds");
        EXPECT_EQ(sections[0].itemCount, 1);
        EXPECT_EQ(sections[1].title, "Basic Odds");
        EXPECT_EQ(sections[1].itemCount, 2);
        if (protection) {
            EXPECT_EQ(sections[2].cellType, "DisclosureItem");
            EXPECT_EQ(sections[2].title, "Draw Protection");
            EXPECT_EQ(sections[2].itemCount, 1);
        }
        // The subscript adds an empty list for an unknown cell type, so a missing entry fails the
        // comparison and does not crash.
        EXPECT_EQ(cellNames["ProbabilityItem"], (std::vector<std::string>{"RarityLabel", "RarityValue", "RarityIcon"}));
        EXPECT_TRUE(titleNames.empty());
    }
    // A reward without cards must empty both lists; the lines of the definition before would
    // otherwise stay on the popup.
    screen->rewardDefinition = std::make_shared<KaloRewardDefinition>(json::parse(R"({"Rubies": 5})"));
    screen->rebuildLines();
    EXPECT_TRUE(screen->chanceLines.empty());
    EXPECT_TRUE(screen->baseVariantLines.empty()) << "no card part";
}

// The rows as drawn: the variant's name in its rarity colour, the odds, the rarity badge, and
// the value in the highlight colour exactly when it holds "GUARANTEED"; those glyphs are on screen.
TEST_F(ProbabilitiesPopupTest, TheShownRowsDrawAGuaranteedValueInTheHighlightColour)
{
    // The highlight is the store's colour, linked by the store's set-up.
    StoreScreensSetup::install();
    // The same variant gets two counts under two store indexes: 13 draws left at index 2 and one
    // at index 3. The two showings can then use the same definition.
    putCounter("Store-2-Gold", 7);
    putCounter("Store-3-Gold", 19);
    const auto reward = definition(R"([{"Gold": 20}, {"Blue": 20}])");
    const zcore::Vec4 highlight(0.8314f, 0.6863f, 0.2157f, 1.0f);
    const zcore::Vec4 white(1.0f, 1.0f, 1.0f, 1.0f);

    showAndSettle(reward, true, 2);
    // The index runs on through the sections: 0 is Gold and 1 is Blue, then the base list follows
    // with 2 for Green and 3 for Plain.
    const NodeVector* gold = cell(0);
    const NodeVector* blue = cell(1);
    const NodeVector* plain = cell(3);
    ASSERT_TRUE(gold && blue && plain);
    // Checked before the fixed positions below are used: 1 is the name, 2 the value and 3 the
    // badge.
    ASSERT_EQ(gold->size(), 4u);
    EXPECT_EQ(labelAt(*gold, 1)->getText(), "Gold");
    EXPECT_TRUE(near(labelAt(*gold, 1)->getColor(), getRarityColor(3)));
    EXPECT_EQ(labelAt(*gold, 2)->getText(), "1:20 (Guaranteed in 13)");
    EXPECT_TRUE(near(labelAt(*gold, 2)->getColor(), white));
    EXPECT_EQ((*gold)[3]->getSprite(), "epic_card");
    EXPECT_EQ(labelAt(*blue, 2)->getText(), "1:20");
    EXPECT_EQ((*blue)[3]->getSprite(), "rare_card");
    EXPECT_EQ(labelAt(*plain, 1)->getText(), "Plain");
    EXPECT_EQ(labelAt(*plain, 2)->getText(), "75.00%");
    EXPECT_EQ((*plain)[3]->getSprite(), "common_card");
    // Counted first on a showing without a guarantee. Only because this is 0 does a count above 0
    // later prove that the guaranteed glyphs were drawn.
    const int withoutGuarantee = highlightPixels();
    EXPECT_EQ(withoutGuarantee, 0) << "nothing else on the popup is of that colour";

    EXPECT_TRUE(activity(popup(), "backButtonTapped"));
    settle();
    EXPECT_FALSE(shown("CollectableProbabilitiesPopupScreen"));

    showAndSettle(reward, true, 3);
    // Fetched again because the earlier pointer belongs to the cells of the first showing.
    gold = cell(0);
    ASSERT_TRUE(gold);
    EXPECT_EQ(labelAt(*gold, 2)->getText(), "1x GUARANTEED") << "the counters are read again at each showing";
    EXPECT_TRUE(near(labelAt(*gold, 2)->getColor(), highlight));
    EXPECT_GT(highlightPixels(), 0) << "the guaranteed line is drawn in the highlight colour";
    // A name the screen does not know is reported as not handled, unlike the close button above.
    EXPECT_FALSE(activity(popup(), "somethingElse"));
}

// Before the store links its colour, a guaranteed value stays white and says why.
TEST_F(ProbabilitiesPopupTest, WithoutTheStoresColourAGuaranteedValueStaysWhiteWithALine)
{
    // The links are shared by all tests in the process, so a colour installed by an earlier one is
    // cleared here instead of relying on the order of the tests.
    CollectableProbabilitiesPopupScreen::links() = ProbabilitiesPopupLinks();
    putCounter("Store-3-Gold", 19);
    const auto reward = definition(R"([{"Gold": 20}])");
    // The whole showing is captured, as the line is printed while the row is being filled and not
    // when the popup is set up.
    const std::string printed = zptest::capturedStdout([&] { showAndSettle(reward, true, 3); });
    const NodeVector* gold = cell(0);
    ASSERT_TRUE(gold);
    EXPECT_EQ(labelAt(*gold, 2)->getText(), "1x GUARANTEED");
    EXPECT_TRUE(near(labelAt(*gold, 2)->getColor(), zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f)));
    EXPECT_NE(printed.find("CollectableProbabilitiesPopupScreen: no link is installed for the guaranteed colour; the "
                           "line stays white."),
              std::string::npos)
        << printed;
}

// The store's pack odds, the event item's crate odds and the pass rewards' crate info open
// this popup once the launch has installed them (each area's set-up links its own), with
// the options each passes.
TEST_F(ProbabilitiesPopupTest, TheStoreTheEventItemAndThePassOpenThePopup)
{
    // The three areas link their own way to the popup, so all three must be installed before the
    // calls below go through those links.
    StoreScreensSetup::install();
    EventSetup::install();
    SeasonPassSetup::install();
    const auto reward = definition(R"([{"Gold": 20}])");
    CollectableStoreScreen::links().showProbabilitiesPopup(reward, true, true, 4, "");
    settle();
    EXPECT_TRUE(shown("CollectableProbabilitiesPopupScreen"));
    EXPECT_TRUE(popup()->excludeAboveEpic);
    EXPECT_TRUE(popup()->showDrawProtection);
    EXPECT_EQ(popup()->storeIndex, 4);
    EXPECT_EQ(popup()->rewardDefinition, reward);
    // Closed between the openings, so that each check for a shown popup proves the call just
    // before it.
    popup()->hideWithTransition(ZPTransitionType::PickUp);
    settle();

    EventBuyItemScreen::links().showOddsForDefinition(reward, 0, 1, 0, "WinterItem");
    settle();
    EXPECT_TRUE(shown("CollectableProbabilitiesPopupScreen"));
    EXPECT_FALSE(popup()->excludeAboveEpic);
    EXPECT_TRUE(popup()->showDrawProtection);
    // With an event key set, the draw protection counts from the event's own counters and not from
    // the store's.
    EXPECT_EQ(popup()->eventKey, "WinterItem");
    popup()->hideWithTransition(ZPTransitionType::PickUp);
    settle();

    PassCrateInfoCalls::showPopupForDefinition(reward);
    settle();
    EXPECT_TRUE(shown("CollectableProbabilitiesPopupScreen"));
    EXPECT_FALSE(popup()->showDrawProtection);
    // The earlier openings left index 4 and the key "WinterItem" on the shared screen. Finding 0
    // and an empty key shows that a showing replaces the options of the one before.
    EXPECT_EQ(popup()->eventKey, "");
    EXPECT_EQ(popup()->storeIndex, 0);

    // Takes the three ways in out again, because the links outlive the test and would stay
    // installed for those that run after it.
    CollectableStoreScreen::links().showProbabilitiesPopup = nullptr;
    EventBuyItemScreen::links().showOddsForDefinition = nullptr;
    PassCrateInfo::registerHook(nullptr);
}

}  // namespace probabilities_popup_test
