/*
 * Checks how one earned crate slot goes from the user's JSON list to what is drawn.
 * KaloEarnedCrateDataParser picks the element at an index, reads its status as 0 (empty), 1
 * (judging) or 2 (ready), and ties its contest key to a KaloEntries row by the date at the key's
 * end. KaloEarnedCrateSlotFormatter holds such a parser and switches the slot's nodes to match the
 * status. The tests share the row store and the recorded message box, so rows are put before a
 * parser is asked for its status and the messages are cleared between cases.
 */
#include "RewardScreensKit.h"

#include "Product/ZPProductCommandQueue.h"
#include "Crates/KaloEarnedCrateDataParser.h"
#include "Crates/KaloEarnedCrateSlotFormatter.h"
#include "LoggedLines.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeTextLabel.h"

namespace earned_crate_slots_test {

using namespace zptest::rewards;

// A node that counts how often its drawing is switched.
template <class Base>
class CountingNode : public Base {
public:
    using Base::Base;
    // Counts calls, not changes: setting the value a node already has adds one too. That is what
    // lets a test tell a skipped refresh from one that lays out the same look again.
    void setRenderEnabled(bool value) override
    {
        ++switches;
        Base::setRenderEnabled(value);
    }
    int switches = 0;
};

class EarnedCrateSlotsTest : public RewardScreensFixture {
protected:
    // The date is what links an entry to a contest, while the row's key is only its name in the
    // store. Both results are taken as text so that a test can store values that are no numbers.
    // The ASSERT leaves only this helper when it fails; the calling test runs on.
    static void putEntry(const std::string& key, const std::string& startDate, const std::string& percentile = "7.2",
                         const std::string& position = "3")
    {
        ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
            ZPRow("KaloEntries", {{"key", key},
                                  {"isActive", "1"},
                                  {"productTarget", "128"},
                                  {"contestStartDate", startDate},
                                  {"percentile", percentile},
                                  {"position", position},
                                  {"designName", "Crimson Tide"}})));
    }
    // Joins each shown box as "title: message". A box without a title therefore starts with ": "
    // and fails the comparison instead of being dropped.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& shown : services.messageBox->shown)
            texts.push_back(shown.title.value_or("") + ": " + shown.message.value_or(""));
        return texts;
    }
    static std::string support() { return ZPProductCommandQueueConstants::kSupportAddress; }
};

TEST_F(EarnedCrateSlotsTest, ASlotReadsItsStatusFromTheListAndItsEntryRow)
{
    // The only row in the store, so a contest key finds an entry only if it ends in this date;
    // "Duel-1765000000" finds none.
    putEntry("E1", "1765152000");
    const std::string statusError = "Error: Earned crate data status error. Please report this to " + support() + ".";
    struct Case {
        const char* name;
        const char* earned;
        int index;
        int status;
        std::string message;  // "" for none
    };
    // A slot reads 0 for three different reasons. Empty, plain text, and a ready or judging slot
    // whose row is not found are silent. An unknown or absent status reports the status error. An
    // index outside the list, or no list at all, reports the index error.
    const Case cases[] = {
        {"ready with its entry", R"([{"status": "Ready", "contest": "Duel-1765152000", "type": "DailyCrate"}])", 0, 2, ""},
        {"judging with its entry", R"([{"status": "Judging", "contest": "Duel-1765152000"}])", 0, 1, ""},
        {"ready without an entry", R"([{"status": "Ready", "contest": "Duel-1765000000", "type": "DailyCrate"}])", 0, 0, ""},
        {"judging without a contest", R"([{"status": "Judging"}])", 0, 0, ""},
        {"empty", R"([{"status": "Empty", "contest": "Duel-1765152000"}])", 0, 0, ""},
        {"a plain text", R"(["free"])", 0, 0, ""},
        {"an unknown status", R"([{"status": "Opened", "contest": "Duel-1765152000"}])", 0, 0, statusError},
        {"an object without a status", R"([{"contest": "Duel-1765152000"}])", 0, 0, statusError},
        {"a number", R"([5])", 0, 0, statusError},
        {"a list that is one text", R"("free")", 0, 0, ""},
        {"index 2 of two", R"([{"status": "Judging", "contest": "Duel-1765152000"}, "free"])", 2, 0,
         "Error: Earned crate index 2 error. Earned crate index seems to be out of bounds. Please report this to " +
             support() + "."},
        {"index -1", R"(["free"])", -1, 0,
         "Error: Earned crate index -1 error. Earned crate index seems to be out of bounds. Please report this to " +
             support() + "."},
        {"no list", "null", 0, 0,
         "Error: Earned crate index 0 error. Earned crate index seems to be out of bounds. Please report this to " +
             support() + "."},
        // The date goes to the store only as a number: any other text finds nothing.
        {"a clause in the date", R"([{"status": "Ready", "contest": "Duel-0 OR 1=1", "type": "DailyCrate"}])", 0, 0, ""},
        {"a quoted date", R"([{"status": "Ready", "contest": "Duel-'1765152000'", "type": "DailyCrate"}])", 0, 0, ""},
        {"a date with a tail", R"([{"status": "Ready", "contest": "Duel-1765152000;", "type": "DailyCrate"}])", 0, 0, ""},
        {"a key ending in a dash", R"([{"status": "Ready", "contest": "Duel-", "type": "DailyCrate"}])", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.messageBox->shown.clear();
        // The parser is new for each case because it keeps its row and its status once they are
        // read.
        KaloEarnedCrateDataParser parser(json::parse(c.earned), c.index);
        EXPECT_EQ(parser.getStatus(), c.status);
        // Compared as a whole list, so a second message for the same slot fails as well as a
        // missing one. It comes after getStatus() so that messages from building the parser and
        // from reading the status both count.
        EXPECT_EQ(messages(), c.message.empty() ? std::vector<std::string>() : std::vector<std::string>{c.message});
    }
}

TEST_F(EarnedCrateSlotsTest, AReadySlotKeepsItsContestCrateAndEntry)
{
    putEntry("E1", "1765152000", "7.2", "3");
    // The slot read is the second element, and its contest name has dashes of its own. Only the
    // part after the last dash, 1765152000, is the date; cutting at the first dash would give
    // "At-Dawn-1765152000" and find no row.
    KaloEarnedCrateDataParser parser(
        json::parse(R"(["free", {"status": "Ready", "contest": "Pistols-At-Dawn-1765152000", "type": "GoldCrate"}])"), 1);
    EXPECT_EQ(parser.slotIndex, 1);
    EXPECT_EQ(parser.statusText, "Ready");
    EXPECT_EQ(parser.contestKey, "Pistols-At-Dawn-1765152000");
    EXPECT_EQ(parser.crateType, "GoldCrate");
    EXPECT_EQ(parser.getStatus(), 2);
    EXPECT_EQ(parser.getContestRow()["key"], "E1");
    // The row holds the text "7.2", which has no exact float value, so the comparison allows
    // rounding.
    EXPECT_FLOAT_EQ(parser.getPercentile(), 7.2f);
    EXPECT_EQ(parser.getPosition(), 3);
}

TEST_F(EarnedCrateSlotsTest, AFoundRowIsKeptAndAMissingOneLookedUpAgainButTheFallToEmptyStays)
{
    const json earned = json::parse(R"([{"status": "Ready", "contest": "Duel-1765152000", "type": "DailyCrate"}])");
    // This parser is asked for its status before the entry exists, so its ready slot falls to 0.
    KaloEarnedCrateDataParser late(earned, 0);
    EXPECT_EQ(late.getStatus(), 0);
    putEntry("E1", "1765152000");
    // A row that was not found is not remembered as missing: the same parser finds it now. The
    // status is not worked out again from it, so a new parser is needed to see the slot as ready.
    EXPECT_TRUE(late.getContestRow().exists);
    EXPECT_EQ(late.getStatus(), 0) << "the fall to empty is for good";

    KaloEarnedCrateDataParser kept(earned, 0);
    EXPECT_EQ(kept.getStatus(), 2);
    // Deleting the row behind the parser's back shows which calls read the store. getContestRow()
    // still hands out the kept row; refreshContestRow() reads again, and from then on the status
    // is 0.
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->deleteRow("KaloEntries", "E1"));
    EXPECT_TRUE(kept.getContestRow().exists) << "a found row is looked up once";
    EXPECT_FALSE(kept.refreshContestRow().exists);
    EXPECT_EQ(kept.getStatus(), 0);
}

TEST_F(EarnedCrateSlotsTest, ResultsThatAreNoNumbersReadAsZero)
{
    // The row itself is found by its date, so the zeros below come from the texts "high" and
    // "first" and not from a missing entry.
    putEntry("E1", "1765152000", "high", "first");
    KaloEarnedCrateDataParser parser(json::parse(R"([{"status": "Ready", "contest": "Duel-1765152000"}])"), 0);
    EXPECT_EQ(parser.getPercentile(), 0.0f);
    EXPECT_EQ(parser.getPosition(), 0);
}

TEST_F(EarnedCrateSlotsTest, AFreeSlotIsOneThatReadsEmpty)
{
    putEntry("E1", "1765152000");
    // A second date lets two slots be judging with different entries. No row is stored for the
    // date 1 of contest "C-1".
    putEntry("E2", "1765756800");
    const std::string judging1 = R"({"status": "Judging", "contest": "A-1765152000"})";
    const std::string judging2 = R"({"status": "Judging", "contest": "B-1765756800"})";
    struct Case {
        const char* name;
        std::string earned;
        bool free;
        std::size_t messages;
    };
    // The check looks at three slots through the parser. With two elements, index 2 is out of
    // range: it reads as empty, so a slot counts as free, but it also shows one message. A judging
    // slot whose entry is gone is free without a message.
    const Case cases[] = {
        {"two judging slots: the third is out of range", "[" + judging1 + ", " + judging2 + "]", true, 1},
        {"three judging slots", "[" + judging1 + ", " + judging2 + ", " + judging1 + "]", false, 0},
        {"a judging slot without its entry", "[" + judging1 + ", " + judging2 + R"(, {"status": "Judging", "contest": "C-1"}])",
         true, 0},
        {"an empty slot", "[" + judging1 + R"(, {"status": "Empty"}, )" + judging2 + "]", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.messageBox->shown.clear();
        // hasEmptyEarnedCrateSlot() takes no list and reads the one on the user, so each case
        // replaces it there.
        user()->crateSlotsEarned = json::parse(c.earned);
        EXPECT_EQ(hasEmptyEarnedCrateSlot(), c.free);
        EXPECT_EQ(services.messageBox->shown.size(), c.messages);
    }
}

class EarnedCrateSlotFormatterTest : public EarnedCrateSlotsTest {
protected:
    void SetUp() override
    {
        EarnedCrateSlotsTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function. Without this check the code
        // below would go on with a scene that is half built.
        if (HasFatalFailure())
            return;
        putEntry("E1", "1765152000");
        buildSlot();
    }

    // A fresh slot root with the eight nodes.
    void buildSlot()
    {
        // Drops the nodes of the slot before, so that their switch counts and any text, colour or
        // position a formatter gave them do not reach the next layout.
        nodes.clear();
        root = ZPNodeFactory::createAndLoad<NodeBase>("Slot0", std::weak_ptr<NodeBase>(), json::object());
        for (const char* name : {"ContestCrateIcon", "OpenCrateSlotLabel", "BlackCrateBackground",
                                 "WhiteCrateBackground", "RedCrateBackground"})
            nodes[name] = ZPNodeFactory::createAndLoad<CountingNode<NodeBase>>(name, root, json::object());
        // The labels start with a text and an X of 40 that no status sets, so a test can tell a
        // label the formatter left alone from one it filled.
        for (const char* name : {"CrateTextOpen", "CrateTextLine1of2", "CrateTextLine2of2"})
            nodes[name] = ZPNodeFactory::createAndLoad<CountingNode<NodeTextLabel>>(
                name, root, json::parse(R"({"Text": "layout text", "Position": {"X": 40, "Y": 10, "Z": 1}})"));
    }

    std::vector<std::string> drawn() const
    {
        // The map runs in name order, so expected lists must be written alphabetically, not in the
        // order the nodes were made.
        std::vector<std::string> names;
        for (const auto& [name, node] : nodes)
            if (node->getRenderEnabled())
                names.push_back(name);
        return names;
    }
    int switches() const
    {
        int total = 0;
        // The name's start decides the cast, and static_pointer_cast does not check it. The prefix
        // must match exactly the names buildSlot() makes as NodeTextLabel; a label under another
        // name would be read as the wrong type.
        for (const auto& [name, node] : nodes)
            total += name.rfind("CrateText", 0) == 0 ? std::static_pointer_cast<CountingNode<NodeTextLabel>>(node)->switches
                                                     : std::static_pointer_cast<CountingNode<NodeBase>>(node)->switches;
        return total;
    }
    std::string text(const std::string& name) const
    {
        return std::static_pointer_cast<NodeTextLabel>(nodes.at(name))->getText();
    }

    std::shared_ptr<NodeBase> root;
    // Holds the nodes by name apart from the root's children, so a node detached from the root
    // must be erased here too or drawn() and switches() would still visit it.
    std::map<std::string, std::shared_ptr<NodeBase>> nodes;
};

TEST_F(EarnedCrateSlotFormatterTest, EachStatusShowsItsNodesAndTexts)
{
    struct Case {
        const char* name;
        const char* earned;
        std::vector<std::string> drawn;  // in name order
        const char* line1;
        const char* line2;
    };
    const Case cases[] = {
        {"empty", R"([{"status": "Empty"}])", {"ContestCrateIcon", "OpenCrateSlotLabel", "WhiteCrateBackground"},
         "layout text", "layout text"},
        {"ready without its entry", R"([{"status": "Ready", "contest": "Duel-1", "type": "DailyCrate"}])",
         {"ContestCrateIcon", "OpenCrateSlotLabel", "WhiteCrateBackground"}, "layout text", "layout text"},
        {"judging", R"([{"status": "Judging", "contest": "Duel-1765152000"}])",
         {"BlackCrateBackground", "CrateTextLine1of2", "CrateTextLine2of2"}, "JUDGING", "Results Soon"},
        {"ready", R"([{"status": "Ready", "contest": "Duel-1765152000", "type": "DailyCrate"}])",
         {"CrateTextLine1of2", "CrateTextLine2of2", "RedCrateBackground"}, "JUDGING FINISHED", "View Results"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildSlot();
        // Gives the second line a colour that is not white, so the check below sees whether the
        // formatter resets it.
        nodes["CrateTextLine2of2"]->setColor(zcore::Vec4(0.2f, 0.3f, 0.4f, 0.5f));
        KaloEarnedCrateSlotFormatter formatter(0, root, json::parse(c.earned));
        EXPECT_EQ(drawn(), c.drawn);
        EXPECT_EQ(text("CrateTextLine1of2"), c.line1);
        EXPECT_EQ(text("CrateTextLine2of2"), c.line2);
        // Only judging and ready fill the two lines. There the colour's x becomes 1 and both
        // labels move from X 40 to 0; the empty look keeps 0.2 and 40.
        const bool lines = std::string(c.line1) != "layout text";
        EXPECT_EQ(nodes["CrateTextLine2of2"]->getColor().x, lines ? 1.0f : 0.2f);
        EXPECT_EQ(nodes["CrateTextLine1of2"]->getTransformation().position.x, lines ? 0.0f : 40.0f);
        EXPECT_EQ(nodes["CrateTextLine2of2"]->getTransformation().position.x, lines ? 0.0f : 40.0f);
        EXPECT_EQ(formatter.shownStatus, formatter.parser->getStatus());
    }
}

TEST_F(EarnedCrateSlotFormatterTest, ARefreshWithoutAChangeTouchesNoNodeButNewDataLaysTheSlotOutAgain)
{
    const json earned = json::parse(R"([{"status": "Judging", "contest": "Duel-1765152000"}])");
    KaloEarnedCrateSlotFormatter formatter(0, root, earned);
    const int laidOut = switches();
    // Matches one switch for each of the eight nodes and one more for the three that judging
    // draws: 8 + 3 = 11.
    EXPECT_EQ(laidOut, 8 + 3);
    formatter.refresh();
    formatter.refresh();
    EXPECT_EQ(switches(), laidOut);
    // The same data again still causes a full layout, giving 22 in all, while refresh() does
    // nothing as long as the status is the one shown.
    formatter.setCrateData(earned);
    EXPECT_EQ(switches(), 2 * laidOut);
    // The entry leaving the store changes the look at the next refresh.
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->deleteRow("KaloEntries", "E1"));
    // The parser keeps a found row, so without this reload the next refresh would still see the
    // deleted entry and leave the judging look.
    formatter.parser->refreshContestRow();
    formatter.refresh();
    EXPECT_EQ(drawn(), (std::vector<std::string>{"ContestCrateIcon", "OpenCrateSlotLabel", "WhiteCrateBackground"}));
}

TEST_F(EarnedCrateSlotFormatterTest, AMissingNodeIsReportedAndTheOthersAreStillLaidOut)
{
    // Taken off the root so that the formatter cannot find it. It is the background of the ready
    // look, the one this test then lays out.
    root->detachChild(*nodes["RedCrateBackground"]);
    nodes.erase("RedCrateBackground");
    std::unique_ptr<KaloEarnedCrateSlotFormatter> formatter;
    // Only the constructor runs inside the capture, so the line must come from the first layout.
    // The formatter is held outside and outlives the capture.
    const auto lines = loggedLines([&] {
        formatter = std::make_unique<KaloEarnedCrateSlotFormatter>(
            4, root, json::parse(R"([1, 2, 3, 4, {"status": "Ready", "contest": "Duel-1765152000", "type": "DailyCrate"}])"));
    });
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "KaloEarnedCrateSlotFormatter KaloEarnedCrateSlotFormatter: Failed to find needed nodes for "
                        "crate slot index 4."),
              lines.end());
    EXPECT_EQ(drawn(), (std::vector<std::string>{"CrateTextLine1of2", "CrateTextLine2of2"}));
    EXPECT_EQ(text("CrateTextLine1of2"), "JUDGING FINISHED");
}

}  // namespace earned_crate_slots_test
