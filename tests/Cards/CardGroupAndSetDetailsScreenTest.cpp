// The set and group details screen over its bundled layout with the real screen manager, the
// viewer's transitions on the virtual clock and the catalogue written into the real store: the
// list of each level with its counts and order, the breadcrumb trail and its steps back, the
// cells, the reward badges, the reward panel, and claims against the loopback game server.

#include "CardScreensKit.h"

#include <algorithm>
#include <set>

#include "Cards/CardGroupAndSetDetailsScreen.h"
#include "Cards/CollectableCardScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "SceneGraph/NodeTouch.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "TestFiles.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

namespace set_details_test {

using card_screens_kit::Columns;
using card_screens_kit::json;

// A chart board standing in for the leaderboards, which are built later.
class RecordingTopTimes : public KaloTopTimesHook {
public:
    void loadAndShow(const std::string& chart, const std::string& title) override
    {
        shown.push_back(chart + " / " + title);
    }
    std::vector<std::string> shown;
};

class CardGroupAndSetDetailsScreenTest : public card_screens_kit::CardScreensScene {
protected:
    void TearDown() override
    {
        KaloTopTimesHook::registerHook(nullptr);
        CardScreensScene::TearDown();
    }
    void addPackages(const std::string&) override
    {
        zptest::resourcepackage::copyFromBuiltBundle(bundleDir, "ZephrinPreviewConfig.yaml");
    }

    static CardGroupAndSetDetailsScreen* details() { return CardGroupAndSetDetailsScreen::screen(); }

    void putSet(const std::string& key, const std::string& name, const std::string& image = "")
    {
        ownSets.insert(key);
        put("KaloCollectableSets", {{"key", key}, {"name", name}, {"imageCardKey", image}});
    }
    static void putVariant(const std::string& key, const std::string& name, const std::string& set,
                           Columns columns = {})
    {
        columns["key"] = key;
        columns["name"] = name;
        columns["setKey"] = set;
        columns.emplace("rarity", "1");
        columns.emplace("isAward", "0");
        columns.emplace("rewards", "{}");
        put("KaloCollectableSetVariant", std::move(columns));
    }
    static void putSetCard(const std::string& key, const std::string& set, const std::string& group,
                           const std::string& variant, const std::string& owned = "", Columns columns = {})
    {
        columns["key"] = key;
        columns["setKey"] = set;
        columns["groupKey"] = group;
        columns["variantKey"] = variant;
        columns.emplace("name", key);
        columns.emplace("rarity", "1");
        put("KaloCollectableCards", std::move(columns));
        if (!owned.empty())
            putOwned(key, owned);
    }

    // Opens the screen for the keys and waits until the viewer has placed its cells.
    void open(const std::string& set = "", const std::string& group = "", const std::string& variant = "")
    {
        CardGroupAndSetDetailsScreen::showScreenForKeys(set, group, variant, nullptr);
        settle();
        ASSERT_TRUE(shown("CardGroupAndSetDetailsScreen"));
        frames(2);
    }
    std::shared_ptr<NodeCollectionViewer> viewer()
    {
        return std::dynamic_pointer_cast<NodeCollectionViewer>(details()->nodeNamed("CollectionViewer", false, nullptr));
    }
    // Taps the listed item and runs the viewer's transition past its midpoint and end.
    void tap(int item)
    {
        details()->itemWasTapped(item, 0, item, viewer().get());
        runTransition();
    }
    bool back(const std::string& crumb)
    {
        const bool handled = activity(details(), crumb);
        runTransition();
        return handled;
    }
    void runTransition()
    {
        for (int i = 0; i < 60; ++i)
            frame();
    }
    // The column of the listed rows; at the all-sets level only the sets of the test's own
    // catalogue (the new player's content cards are in the store too).
    std::vector<std::string> listed(const char* column)
    {
        std::vector<std::string> texts;
        for (const ZPRow& row : details()->listRows)
            if (!details()->listedSetKey.empty() || ownSets.count(row["setKey"]))
                texts.push_back(row[column]);
        return texts;
    }
    // The index of the listed row whose column holds the text.
    int itemOf(const char* column, const std::string& value)
    {
        const std::vector<ZPRow>& rows = details()->listRows;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i][column] == value)
                return static_cast<int>(i);
        ADD_FAILURE() << "no listed row with " << column << " " << value;
        return 0;
    }
    static std::vector<std::string> trail()
    {
        std::vector<std::string> texts;
        for (const auto& node : details()->breadcrumbNodes)
            texts.push_back(node->getName() + ":" + node->getText());
        return texts;
    }
    static std::vector<std::string> touchAreas()
    {
        std::vector<std::string> names;
        for (const auto& area : details()->breadcrumbTouchAreas)
            names.push_back(area->getName());
        return names;
    }
    // The placed cell of the item.
    NodeVector cell(int item)
    {
        const std::shared_ptr<NodeCollectionViewer> list = viewer();
        if (!list || list->activeCells.count(item) == 0)
            return {};
        return list->activeCells.at(item).nodes;
    }
    template <class T>
    static std::shared_ptr<T> nodeIn(const NodeVector& nodes, const std::string& name)
    {
        for (const auto& node : nodes)
            if (node && node->getName() == name)
                return std::dynamic_pointer_cast<T>(node);
        return nullptr;
    }
    static std::string textIn(const NodeVector& nodes, const std::string& name)
    {
        const auto label = nodeIn<NodeTextLabel>(nodes, name);
        return label ? label->getText() : "<none>";
    }
    template <class T = NodeBase>
    static std::shared_ptr<T> node(const std::string& name)
    {
        return std::dynamic_pointer_cast<T>(details()->nodeNamed(name, false, nullptr));
    }
    static std::string text(const std::string& name)
    {
        if (const auto label = node<NodeTextLabel>(name))
            return label->getText();
        if (const auto multi = node<NodeTextMultiLine>(name))
            return multi->getText();
        return "<none>";
    }
    static double nowMs() { return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0; }

    std::set<std::string> ownSets;

    // Two sets of several groups, one single-group set, keys with apostrophes.
    void putCatalogue()
    {
        putSet("Base2021", "base 2021", "B1");
        putSet("Zeta", "Zeta Set", "Z1");
        putSet("Solo", "Alpha Solo", "S1");
        putVariant("Gold", "Gold", "Base2021", {{"rarity", "3"}});
        putVariant("Silver", "Silver", "Base2021", {{"rarity", "1"}});
        putVariant("Champ", "Champions", "Base2021", {{"rarity", "0"}, {"isAward", "1"}});
        // Image maps that are no JSON leave the groups' query working.
        putVariant("SoloBase", "Solo Base", "Solo", {{"imageCardKeys", "{broken"}});
        putVariant("O'Brien", "O'Brien Variant", "Zeta", {{"imageCardKeys", ""}});
        putSetCard("B1", "Base2021", "Series 1", "Gold", "1");
        putSetCard("B2", "Base2021", "Series 1", "Gold", "0");
        putSetCard("B3", "Base2021", "Series 1", "Gold");
        putSetCard("B4", "Base2021", "Series 1", "Silver", "2");
        putSetCard("B5", "Base2021", "Series 1", "Champ", "1");
        putSetCard("B6", "Base2021", "Series 2", "Gold", "1");
        putSetCard("B7", "Base2021", "alpha", "Gold");
        putSetCard("B8", "Base2021", "Series 1", "Gold", "5", {{"isActive", "0"}});
        putSetCard("S1", "Solo", "Only", "SoloBase", "1");
        putSetCard("S2", "Solo", "Only", "SoloBase");
        putSetCard("Z1", "Zeta", "Joe's", "O'Brien", "1");
        putSetCard("Z2", "Zeta", "Joe's", "O'Brien", "1");
        putSetCard("Z3", "Zeta", "Kim's", "O'Brien");
    }
};

// Each level lists its rows from the store: sets by name, groups by key ("Series 1" first in
// the 2021 sets), variants non-award first then by rarity, cards by name; counts are of active
// cards only, and keys holding an apostrophe list like any other.
TEST_F(CardGroupAndSetDetailsScreenTest, EachLevelListsItsRowsWithTheirCounts)
{
    putCatalogue();
    open();
    EXPECT_EQ(details()->baseResourceInfo->getBaseResourceID(), "KaloMenu+CardGroupAndSetDetailsScreen");
    EXPECT_FLOAT_EQ(details()->screenLayer, 12.1f);
    EXPECT_FALSE(details()->passesTouchesThrough);
    EXPECT_EQ(listed("name"), (std::vector<std::string>{"Alpha Solo", "base 2021", "Zeta Set"}));
    EXPECT_EQ(listed("total"), (std::vector<std::string>{"2", "7", "3"}));
    EXPECT_EQ(listed("owned"), (std::vector<std::string>{"1", "4", "2"}));
    EXPECT_EQ(trail(), std::vector<std::string>{"Sets:Sets"});

    struct Case {
        const char* name;
        const char* set;
        const char* group;
        const char* variant;
        const char* column;
        std::vector<std::string> rows;
        std::vector<std::string> owned;
    };
    const std::vector<Case> cases = {
        {"groups, Series 1 first", "Base2021", "", "", "groupKey", {"Series 1", "alpha", "Series 2"}, {"3", "0", "1"}},
        {"variants, awards last", "Base2021", "Series 1", "", "variantKey", {"Silver", "Gold", "Champ"}, {"1", "1", "1"}},
        {"cards by name", "Base2021", "Series 1", "Gold", "key", {"B1", "B2", "B3"}, {"1", "0", "0"}},
        {"apostrophes in the keys", "Zeta", "Joe's", "", "variantKey", {"O'Brien"}, {"2"}},
        {"groups with apostrophes", "Zeta", "", "", "groupKey", {"Joe's", "Kim's"}, {"2", "0"}},
        {"cards under apostrophes", "Zeta", "Joe's", "O'Brien", "key", {"Z1", "Z2"}, {"1", "1"}},
        {"a single group lists its variants", "Solo", "", "", "variantKey", {"SoloBase"}, {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        details()->hide();
        settle();
        open(c.set, c.group, c.variant);
        EXPECT_EQ(listed(c.column), c.rows);
        EXPECT_EQ(listed("owned"), c.owned);
        EXPECT_EQ(viewer()->activeCells.size(), c.rows.size());
    }
    // Opened by keys, the single group's key is on the trail.
    EXPECT_EQ(details()->listedGroupKey, "Only");
    EXPECT_EQ(trail(), (std::vector<std::string>{"Sets:Sets", "Set:>", "Set:Alpha Solo", "Group:>", "Group:Only"}));
}

// A descent by taps lays the trail label by label; each crumb steps back to its level, the
// pop never takes "Sets" or, in a single-group set, the set's label; a crumb with nothing
// selected below it is not handled.
TEST_F(CardGroupAndSetDetailsScreenTest, TheTrailFollowsTapsAndStepsBack)
{
    putCatalogue();
    open();
    tap(itemOf("name", "base 2021"));
    EXPECT_EQ(listed("groupKey"), (std::vector<std::string>{"Series 1", "alpha", "Series 2"}));
    tap(itemOf("groupKey", "Series 1"));
    tap(itemOf("variantKey", "Gold"));
    EXPECT_EQ(listed("key"), (std::vector<std::string>{"B1", "B2", "B3"}));
    EXPECT_EQ(trail(), (std::vector<std::string>{"Sets:Sets", "Set:>", "Set:base 2021", "Group:>", "Group:Series 1",
                                                 "Variant:>", "Variant:Gold"}));
    EXPECT_EQ(touchAreas(), (std::vector<std::string>{"Sets", "Set", "Group", "Variant"}));
    EXPECT_EQ(details()->variantDisplayName, "Gold");
    // Each label sits right of the one before it.
    for (std::size_t i = 1; i < details()->breadcrumbNodes.size(); ++i)
        EXPECT_GT(details()->breadcrumbNodes[i]->getRenderBoundingRect().origin.x,
                  details()->breadcrumbNodes[i - 1]->getRenderBoundingRect().origin.x)
            << i;

    EXPECT_FALSE(activity(details(), "Variant")) << "the last crumb is not handled";
    EXPECT_TRUE(back("Group"));
    EXPECT_EQ(listed("variantKey"), (std::vector<std::string>{"Silver", "Gold", "Champ"}));
    EXPECT_EQ(trail(), (std::vector<std::string>{"Sets:Sets", "Set:>", "Set:base 2021", "Group:>", "Group:Series 1"}));
    EXPECT_EQ(touchAreas(), (std::vector<std::string>{"Sets", "Set", "Group"}));
    EXPECT_FALSE(back("Group")) << "no variant selected";
    EXPECT_TRUE(back("Set"));
    EXPECT_EQ(trail(), (std::vector<std::string>{"Sets:Sets", "Set:>", "Set:base 2021"}));
    EXPECT_EQ(listed("groupKey").size(), 3u);
    EXPECT_FALSE(back("Set")) << "no group selected";
    EXPECT_TRUE(back("Sets"));
    EXPECT_EQ(trail(), std::vector<std::string>{"Sets:Sets"});
    EXPECT_EQ(touchAreas(), std::vector<std::string>{"Sets"});
    EXPECT_EQ(listed("name").size(), 3u);
    EXPECT_TRUE(details()->listedSetKey.empty());
    EXPECT_FALSE(back("Sets")) << "all sets listed already";

    // A single-group set reached by a tap: no group label; "Set" from its cards keeps the
    // set's label and lists the variants again.
    tap(itemOf("name", "Alpha Solo"));
    EXPECT_EQ(details()->listedGroupKey, "Only");
    tap(itemOf("variantKey", "SoloBase"));
    EXPECT_EQ(trail(), (std::vector<std::string>{"Sets:Sets", "Set:>", "Set:Alpha Solo", "Variant:>",
                                                 "Variant:Solo Base"}));
    EXPECT_TRUE(back("Set"));
    EXPECT_EQ(trail(), (std::vector<std::string>{"Sets:Sets", "Set:>", "Set:Alpha Solo"}));
    EXPECT_EQ(listed("variantKey"), std::vector<std::string>{"SoloBase"});

    // A trail after an unload is laid again from the keys.
    details()->hide();
    settle();
    EXPECT_TRUE(details()->breadcrumbNodes.empty());
    open("Base2021", "Series 1", "Gold");
    EXPECT_EQ(trail().size(), 7u);
    EXPECT_EQ(trail().back(), "Variant:Gold");
}

// The cells: set, group and variant cells with their name (the 2021 sets' "Series 1" as
// "2021"), picture, bar, count and truncated percentage; variant pictures by the group's
// entry of "imageCardKeys" (the variant's own picture otherwise, also for text that is no
// JSON); card cells grey without count and circle when unowned.
TEST_F(CardGroupAndSetDetailsScreenTest, CellsShowNamesPicturesAndProgress)
{
    putCatalogue();
    putVariant("Gold", "Gold", "Base2021",
               {{"rarity", "3"}, {"imageCardKey", "B6"}, {"imageCardKeys", R"({"Series 1": "B3"})"}});
    putVariant("Silver", "Silver", "Base2021", {{"imageCardKey", "B4"}, {"imageCardKeys", "not json"}});
    const auto picture = [](const NodeVector& nodes, const char* name) {
        const auto image = nodeIn<NodeWebImage>(nodes, name);
        const std::string url = image ? image->getImageURL() : "";
        const std::size_t at = url.find("KaloCollectableCards+");
        return at == std::string::npos ? url : url.substr(at + 21, url.find("+Preview") - at - 21);
    };

    open("Base2021");
    const NodeVector series = cell(0);
    EXPECT_EQ(textIn(series, "SetLabel"), "2021");
    EXPECT_EQ(textIn(series, "ProgressCount"), "3/5");
    EXPECT_EQ(textIn(series, "ProgressPercent"), "60%");
    EXPECT_EQ(picture(series, "SetPreview"), "B3") << "the highest-rarity variant's picture of the group";
    EXPECT_EQ(textIn(cell(1), "SetLabel"), "alpha");
    EXPECT_EQ(textIn(cell(1), "ProgressPercent"), "0%");

    details()->hide();
    settle();
    std::string log = zptest::capturedStdout([&] { open("Base2021", "Series 1"); });
    const NodeVector gold = cell(1);
    EXPECT_EQ(textIn(gold, "SetLabel"), "Gold");
    EXPECT_EQ(textIn(gold, "ProgressCount"), "1/3");
    EXPECT_EQ(textIn(gold, "ProgressPercent"), "33%");
    ASSERT_TRUE(nodeIn<NodeProgressIndicator>(gold, "SetProgress"));
    EXPECT_NEAR(nodeIn<NodeProgressIndicator>(gold, "SetProgress")->getProgressPercent(), 1.0f / 3.0f, 1e-6);
    EXPECT_EQ(picture(gold, "SetPreview"), "B3") << "the group's entry";
    EXPECT_EQ(picture(cell(0), "SetPreview"), "B4") << "no JSON: the variant's own picture";
    EXPECT_NE(log.find("Invalid JSON!"), std::string::npos) << log;

    putOwned("B2", "1");
    details()->hide();
    settle();
    open("Base2021", "Series 1");
    EXPECT_EQ(textIn(cell(1), "ProgressPercent"), "66%") << "2 of 3";
    details()->hide();
    settle();
    open("Base2021", "Series 2");
    EXPECT_EQ(picture(cell(0), "SetPreview"), "B6") << "no entry for this group";
    putOwned("B2", "0");
    putOwned("B1", "2");

    details()->hide();
    settle();
    open("Base2021", "Series 1", "Gold");
    struct Case {
        int item;
        const char* count;
        bool owned;
    };
    // A zero count and no owned row at all both read "0".
    for (const Case& c : {Case{0, "2", true}, Case{1, "0", false}, Case{2, "0", false}}) {
        SCOPED_TRACE(c.item);
        const NodeVector nodes = cell(c.item);
        const auto image = nodeIn<NodeWebImage>(nodes, "CardWebImage");
        ASSERT_TRUE(image);
        const float grey = c.owned ? 1.0f : 0.35f;
        EXPECT_EQ(std::vector<float>({image->getColor().x, image->getColor().y, image->getColor().z, image->getColor().w}),
                  std::vector<float>({grey, grey, grey, 1.0f}));
        EXPECT_EQ(textIn(nodes, "CardOwnedCount"), c.count);
        EXPECT_EQ(nodeIn<NodeBase>(nodes, "CardOwnedCount")->getRenderEnabled(), c.owned);
        EXPECT_EQ(nodeIn<NodeBase>(nodes, "CircleInner")->getRenderEnabled(), c.owned);
    }
    details()->itemWasTapped(0, 0, 0, viewer().get());
    settle();
    EXPECT_TRUE(shown("CollectableCardScreen"));
    EXPECT_EQ(CollectableCardScreen::screen()->cardKey, "B1");
}

// The badge counts the completed, unclaimed rewards beneath its cell: by set, by set and
// group, and by set, group and variant; with none all three badge nodes are hidden.
TEST_F(CardGroupAndSetDetailsScreenTest, BadgesCountTheCompletedRewardsBeneath)
{
    putCatalogue();
    std::vector<SetRewardProgress>& completed = KaloCollectableCardManager::sharedManager()->completedSetRewards;
    completed = {{"Base2021", "Gold", "Series 1", 1, 1}, {"Base2021", "Silver", "Series 1", 1, 1},
                 {"Base2021", "Gold", "Series 2", 1, 1}, {"Zeta", "Gold", "Series 1", 1, 1}};
    const auto badge = [](const NodeVector& nodes) {
        const bool drawn = nodeIn<NodeBase>(nodes, "Badge")->getRenderEnabled();
        EXPECT_EQ(nodeIn<NodeBase>(nodes, "BadgeShadow")->getRenderEnabled(), drawn);
        EXPECT_EQ(nodeIn<NodeBase>(nodes, "BadgeText")->getRenderEnabled(), drawn);
        return drawn ? textIn(nodes, "BadgeText") : "hidden";
    };
    struct Case {
        const char* set;
        const char* group;
        std::vector<std::string> badges;
    };
    for (const Case& c : {Case{"", "", {"hidden", "3", "1"}}, Case{"Base2021", "", {"2", "hidden", "1"}},
                          Case{"Base2021", "Series 1", {"1", "1", "hidden"}}}) {
        SCOPED_TRACE(std::string(c.set) + "/" + c.group);
        open(c.set, c.group);
        std::vector<std::string> badges;
        for (int i = 0; i < static_cast<int>(details()->listRows.size()); ++i)
            if (*c.set || ownSets.count(details()->listRows[static_cast<std::size_t>(i)]["setKey"]))
                badges.push_back(badge(cell(i)));
        EXPECT_EQ(badges, c.badges);
        details()->hide();
        settle();
    }
}

// The reward panel of the listed variant and group: its parts by reward, deadline and
// ownership; no panel for a two-card list, an unparsable reward or none at all; a tap on an
// unclaimable reward says why.
TEST_F(CardGroupAndSetDetailsScreenTest, ThePanelShowsTheRewardAndWhetherItCanBeClaimed)
{
    putSet("Set", "Set");
    put("KaloCollectableAvatars", {{"key", "Falcon"}, {"name", "Falcon"}});
    const std::string ahead = std::to_string(static_cast<long long>(nowMs() + 3 * 86400000.0 - 60000.0));
    const std::string passed = std::to_string(static_cast<long long>(nowMs() - 86400000.0));
    struct Case {
        const char* name;
        std::string reward;
        int owned;  // of 5 cards
        bool claimed;
        bool panel;
        const char* deadline;  // "hidden" when not drawn
        const char* collect;
        const char* button;
        int style;
        const char* fading;  // the claim tap's text; "" sends the claim
        const char* avatars;  // "small", "large", "none"
    };
    const std::string card = R"("Cards": {"CardList": ["Prize"]})";
    const std::string falcon = R"("ItemList": ["KaloCollectableAvatars+Falcon"])";
    const std::vector<Case> cases = {
        {"one card, all owned", "{" + card + "}", 5, false, true, "hidden",
         "Collect all these cards to unlock the reward card.", "CLAIM", 0, "", "none"},
        {"four of five", "{" + card + "}", 4, false, true, "hidden",
         "Collect all these cards to unlock the reward card.", "CLAIM", 4,
         "You must have all of these card to claim the reward card", "none"},
        {"card and avatar, deadline ahead", "{" + card + ", " + falcon + ", \"Deadline\": " + ahead + "}", 5, false,
         true, "CLAIMING ENDS IN: ", "Collect all these cards to unlock the reward card + Falcon Avatar", "CLAIM", 0,
         "popup", "small"},
        {"avatar alone", "{" + falcon + "}", 2, false, true, "hidden",
         "Collect all these cards to unlock the Falcon Avatar", "CLAIM", 4,
         "You must have all of these card to claim the reward card", "large"},
        {"avatar without a row", R"({"ItemList": ["KaloCollectableAvatars+Ghost"]})", 0, false, true, "hidden",
         "Collect all these cards to unlock the reward card.", "CLAIM", 4,
         "You must have all of these card to claim the reward card", "large"},
        {"expired", "{" + card + ", \"Deadline\": " + passed + "}", 5, false, true, "CLAIMING PERIOD EXPIRED",
         "This reward is expired and can no longer be claimed", "EXPIRED", 4,
         "The claiming period is over for this reward card", "none"},
        {"claimed after its deadline", "{" + card + ", \"Deadline\": " + passed + "}", 5, true, true, "hidden",
         "This reward is expired and can no longer be claimed", "CLAIMED", 4,
         "The claiming period is over for this reward card", "none"},
        {"claimed", "{" + card + "}", 5, true, true, "hidden", "Collect all these cards to unlock the reward card.",
         "CLAIMED", 4, "You have already claimed this reward", "none"},
        {"two cards", R"({"Cards": {"CardList": ["A", "B"]}})", 5, false, false, "", "", "", 0, "", ""},
        {"no reward for the group", R"({"Other": {}})", 5, false, false, "", "", "", 0, "", ""},
        {"rewards that are no JSON", "not json", 5, false, false, "", "", "", 0, "", ""},
    };
    int variantNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string variant = "V" + std::to_string(++variantNumber);
        const std::string rewards = c.reward == "not json" ? c.reward : "{\"G\": " + c.reward + "}";
        putVariant(variant, c.name, "Set", {{"rewards", rewards}});
        for (int i = 0; i < 5; ++i)
            putSetCard(variant + "C" + std::to_string(i), "Set", "G", variant, i < c.owned ? "1" : "0");
        if (c.claimed)
            put("KaloUserRewardComplete", {{"key", "SetReward-Set-G-" + variant}, {"reward", "SetReward-Set-G-" + variant}});
        const std::string log = zptest::capturedStdout([&] { open("Set", "G", variant); });
        EXPECT_EQ(details()->rewardPanelShown, c.panel);
        if (!c.panel) {
            if (c.reward == "not json") {
                EXPECT_NE(log.find("Failed to parse rewards"), std::string::npos) << log;
            }
            details()->hide();
            settle();
            continue;
        }
        EXPECT_LT(node("RewardPanel")->getTransformation().position.y, -400.0f) << "slid in";
        const auto deadline = node<NodeTextLabel>("DeadlineTime");
        if (std::string(c.deadline) == "hidden") {
            EXPECT_FALSE(deadline->getRenderEnabled());
        } else {
            EXPECT_TRUE(deadline->getRenderEnabled());
            EXPECT_EQ(deadline->getText().rfind(c.deadline, 0), 0u) << deadline->getText();
        }
        EXPECT_EQ(text("CollectLabel"), c.collect);
        EXPECT_EQ(text("ProgressCount2"), std::to_string(c.owned) + "/5");
        EXPECT_EQ(text("ProgressPercent2"), std::to_string(c.owned * 20) + "%");
        const auto button = node<NodeButton>("ClaimButton");
        EXPECT_EQ(button->getText(), c.button);
        EXPECT_EQ(details()->canClaimReward, c.style == 0);
        EXPECT_EQ(node("RewardAvatar")->getRenderEnabled(), std::string(c.avatars) == "small");
        EXPECT_EQ(node("RewardAvatarLarge")->getRenderEnabled(), std::string(c.avatars) == "large");
        EXPECT_EQ(node("RewardPreview")->getRenderEnabled(), c.reward.find("Prize") != std::string::npos);

        const std::size_t sentBefore = sent("ClaimSetReward").size();
        ZPFadingTextPopup::showText("");
        EXPECT_TRUE(activity(details(), "claimButtonTapped"));
        if (*c.fading != '\0' && std::string(c.fading) != "popup") {
            ASSERT_TRUE(ZPFadingTextPopup::node);
            EXPECT_EQ(ZPFadingTextPopup::node->getText(), c.fading);
        }
        if (std::string(c.fading) == "popup") {
            settle();
            EXPECT_TRUE(shown("ZPEasyPopupScreen"));
            EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(
                          ZPEasyPopupScreen::screen()->nodeNamed("TitleLabel", false, nullptr))
                          ->getText(),
                      "CLAIM AND LOCK CARDS?");
            ZPScreen::hideAll();
            settle();
        }
        ASSERT_TRUE(waitUntilIdle());
        const bool sends = *c.fading == '\0';
        EXPECT_EQ(sent("ClaimSetReward").size(), sentBefore + (sends ? 1 : 0));
        ZPScreen::hideAll();
        settle();
    }
}

// A deadline that passes between the panel and the tap: the claim is not sent and nothing is
// shown (the server would refuse it; the panel says "EXPIRED" when it is filled again).
TEST_F(CardGroupAndSetDetailsScreenTest, AClaimWhosePeriodEndedMeanwhileIsNotSent)
{
    putSet("Set", "Set");
    const std::string soon = std::to_string(static_cast<long long>(nowMs() + 60000.0));
    putVariant("V", "Gold", "Set", {{"rewards", R"({"G": {"Cards": {"CardList": ["C1"]}, "Deadline": )" + soon + "}}"}});
    putSetCard("C1", "Set", "G", "V", "1");
    open("Set", "G", "V");
    ASSERT_TRUE(details()->canClaimReward);
    clock->advance(120.0);
    ZPFadingTextPopup::showText("");
    const int spinners = spinnerCount();
    EXPECT_TRUE(activity(details(), "claimButtonTapped"));
    settle();
    EXPECT_FALSE(shown("ZPEasyPopupScreen"));
    EXPECT_EQ(spinnerCount(), spinners);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(sent("ClaimSetReward").empty());
    EXPECT_EQ(ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : "", "");
    details()->hide();
    settle();
    open("Set", "G", "V");
    EXPECT_EQ(node<NodeButton>("ClaimButton")->getText(), "EXPIRED");
}

// Claims against the loopback server: without a deadline the claim goes at once, the spinner
// comes and goes, the panel slides out and the server's rows arrive; with a deadline ahead the
// lock warning comes first, "CANCEL" sends nothing and "CLAIM AND LOCK" sends; a refusal shows
// "Error" with the server's text once and leaves the panel in place. The new player owns
// the content's Base 2021 Gold cards of Series 1 and one of Series 2 on the server; the store
// holds the rows as the sync would.
TEST_F(CardGroupAndSetDetailsScreenTest, ClaimsGoToTheServerAndRefusalsSayWhy)
{
    for (const ZPRow& fixture : {ZPRow("KaloCollectableSets", {{"key", "Base2021"}, {"name", "Base 2021"}})})
        put(fixture.type, fixture.data);
    const std::string ahead = std::to_string(static_cast<long long>(nowMs() + 3 * 86400000.0 - 60000.0));
    putVariant("B21Gold", "Gold", "Base2021",
               {{"rewards", R"({"Series 1": {"Cards": {"CardList": ["B21RewardGold"]}}, "Series 2": {"ItemList": )"
                            R"(["KaloCollectableAvatars+SilverWolf"], "Deadline": )" +
                                ahead + "}}"}});
    for (const char* key : {"B21GoldS1A", "B21GoldS1B", "B21GoldS1C"})
        putSetCard(key, "Base2021", "Series 1", "B21Gold", "1");
    // The client takes Series 2 as complete; the server knows better.
    for (const char* key : {"B21GoldS2A", "B21GoldS2B"})
        putSetCard(key, "Base2021", "Series 2", "B21Gold", "1");

    open("Base2021", "Series 1", "B21Gold");
    ASSERT_TRUE(details()->rewardPanelShown);
    const int spinners = spinnerCount();
    EXPECT_TRUE(activity(details(), "claimButtonTapped"));
    EXPECT_EQ(spinnerCount(), spinners + 1) << "no warning without a deadline";
    ASSERT_TRUE(waitUntilIdle());
    frames(30);
    EXPECT_EQ(spinnerCount(), spinners);
    ASSERT_EQ(sent("ClaimSetReward").size(), 1u);
    EXPECT_EQ(sent("ClaimSetReward")[0]["set"], "Base2021");
    EXPECT_EQ(sent("ClaimSetReward")[0]["group"], "Series 1");
    EXPECT_EQ(sent("ClaimSetReward")[0]["variant"], "B21Gold");
    EXPECT_FALSE(details()->rewardPanelShown);
    EXPECT_LT(node("RewardPanel")->getTransformation().position.y, -1000.0f) << "slid out";
    EXPECT_TRUE(row("KaloUserRewardComplete", "SetReward-Base2021-Series 1-B21Gold").exists);
    EXPECT_EQ(row("KaloOwnedCollectableCards", "B21GoldS1B")["locked"], "0")
        << "a reward without a deadline locks nothing";
    EXPECT_EQ(row("KaloOwnedCollectableCards", "B21RewardGold")["count"], "1");

    // Filled again, the panel knows the claim.
    details()->hide();
    settle();
    ZPScreen::hideAll();
    settle();
    open("Base2021", "Series 1", "B21Gold");
    EXPECT_EQ(node<NodeButton>("ClaimButton")->getText(), "CLAIMED");

    details()->hide();
    settle();
    open("Base2021", "Series 2", "B21Gold");
    ASSERT_TRUE(details()->canClaimReward);
    EXPECT_TRUE(activity(details(), "claimButtonTapped"));
    settle();
    ASSERT_TRUE(shown("ZPEasyPopupScreen"));
    frames(30);
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    const auto message = std::dynamic_pointer_cast<NodeTextMultiLine>(popup->nodeNamed("ContentText", false, nullptr));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getText(), "Cards used to claim rewards get locked from trading until after the reward period is "
                                  "over which has 3 days left");
    popup->handleNodeActivity("ButtonPressed", popup->nodeNamed("PopupButton0", false, nullptr), NodeActivityData());
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_EQ(sent("ClaimSetReward").size(), 1u) << "CANCEL sends nothing";

    services.messageBox->shown.clear();
    EXPECT_TRUE(activity(details(), "claimButtonTapped"));
    settle();
    frames(30);
    popup->handleNodeActivity("ButtonPressed", popup->nodeNamed("PopupButton1", false, nullptr), NodeActivityData());
    ASSERT_TRUE(waitUntilIdle());
    frames(30);
    ASSERT_EQ(sent("ClaimSetReward").size(), 2u);
    EXPECT_EQ(spinnerCount(), spinners) << "removed once";
    ASSERT_EQ(services.messageBox->shown.size(), 1u);
    EXPECT_EQ(services.messageBox->shown[0].title.value_or(""), "Error");
    EXPECT_EQ(services.messageBox->shown[0].message.value_or(""), "Error: Set not complete");
    EXPECT_TRUE(details()->rewardPanelShown) << "the panel stays";
    EXPECT_FALSE(row("KaloUserRewardComplete", "SetReward-Base2021-Series 2-B21Gold").exists);
}

// The fastest claims of the listed variant open under its upper-cased name; without the
// leaderboards the tap says so. "rewardTouched" opens the reward card.
TEST_F(CardGroupAndSetDetailsScreenTest, TheFastestClaimsAndTheRewardCardOpenFromThePanel)
{
    putSet("A", "Set A");
    putVariant("V", "Gold", "A", {{"rewards", R"({"G": {"Cards": {"CardList": ["Prize"]}}})"}});
    putSetCard("C1", "A", "G", "V", "1");
    putSetCard("Prize", "A", "G", "Award");
    open("A", "G", "V");
    std::string log = zptest::capturedStdout([&] { EXPECT_TRUE(activity(details(), "topTimesButtonTapped")); });
    EXPECT_NE(log.find("CardGroupAndSetDetailsScreen: no link is installed for the fastest claims board (A-G-V, "
                       "\"FASTEST GOLD CLAIMS\"); nothing happens."),
              std::string::npos)
        << log;
    const auto board = std::make_shared<RecordingTopTimes>();
    KaloTopTimesHook::registerHook(board);
    EXPECT_TRUE(activity(details(), "topTimesButtonTapped"));
    EXPECT_EQ(board->shown, std::vector<std::string>{"A-G-V / FASTEST GOLD CLAIMS"});
    EXPECT_EQ(details()->variantDisplayName, "GOLD");

    EXPECT_TRUE(activity(details(), "rewardTouched"));
    settle();
    EXPECT_TRUE(shown("CollectableCardScreen"));
    EXPECT_EQ(CollectableCardScreen::screen()->cardKey, "Prize");
}

}  // namespace set_details_test
