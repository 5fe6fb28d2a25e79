/*
 * Runs the favourite and vote toggles of a contest entry and checks what they leave behind: the
 * row in the object store, the JSON data of the carousel item, and the fading text or the console
 * log. The table-driven tests share one entry, user U7 in the contest starting at 1765152000, so
 * each case deletes that entry's row before it seeds its own state. The toggle then runs, and the
 * row is read back as one slash-joined string, which lets a whole state change be compared at
 * once. The last test covers the vote table itself and the calls with no item.
 */
#include "../Screens/BundledScreensKit.h"

#include "Contests/KaloEntryMarks.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Screens/ZPOverlayScreen.h"
#include "Widgets/CarouselItem.h"
#include "Widgets/NodeTextLabel.h"

namespace entry_marks_test {

using nlohmann::json;

// The overlay is up (for the fading text) over the app's own store configuration.
class EntryMarksTest : public zptest::screens::EnginePopupsFixture {
protected:
    static ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }
    // The user and the start date are set after construction because together they name the row:
    // they must stay in step with the key "U7++1765152000" that the helpers below read and delete.
    static std::shared_ptr<CarouselItem> entry(const json& data)
    {
        auto design = std::make_shared<ZPItem>(json::parse(R"({"T": "KaloGun", "K": "DemoPistol", "N": "Dune", "U": "Ann"})"),
                                               nullptr);
        auto item = std::make_shared<CarouselItem>(design, "FullScreenCarousel", data);
        item->userID = "U7";
        item->contestStartDate = "1765152000";
        return item;
    }
    // A popup with no node reads as "", the same as a cleared text, so "" means that no message
    // was shown.
    static std::string fadingText() { return ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : ""; }
    // The node outlives a toggle. Without this the "Added To Favorites" of the first case would
    // still be read in the cases after it, which expect "".
    static void clearFadingText()
    {
        if (ZPFadingTextPopup::node)
            ZPFadingTextPopup::node->setText("");
    }
    // "needsSynced/needsDeleted/syncRetriesRemaining" of the favourite, "gone" without a row.
    static std::string favoriteState()
    {
        const ZPRow row = store()->getPackageForType("KaloFavorites", "U7++1765152000");
        return row.exists ? row["needsSynced"] + "/" + row["needsDeleted"] + "/" + row["syncRetriesRemaining"] : "gone";
    }
    // "vote/previousVote/needsSynced/syncRetriesRemaining", "gone" without a row.
    static std::string voteState()
    {
        const ZPRow row = store()->getPackageForType("KaloUpvotes", "U7++1765152000");
        return row.exists ? row["vote"] + "/" + row["previousVote"] + "/" + row["needsSynced"] + "/" +
                                row["syncRetriesRemaining"]
                          : "gone";
    }
};

TEST_F(EntryMarksTest, EachFavouriteStateTogglesToTheNextAndOnlyANewRowSaysSo)
{
    struct Case {
        const char* name;
        const char* needsSynced;   // nullptr: no row
        const char* needsDeleted;  // nullptr: left to the column's default
        bool favouriteBefore;
        std::string after;
        bool favouriteAfter;
        bool textShown;
    };
    // A change the server has not seen is dropped by the opposite tap: a pending add loses its
    // row, a pending removal returns to synced. A synced or given-up state starts a new pending
    // change instead, with two retries.
    const Case cases[] = {
        {"no row: a pending add", nullptr, nullptr, false, "1/0/2", true, true},
        {"pending add: deleted", "1", nullptr, true, "gone", false, false},
        {"synced: a pending removal", "0", "0", true, "1/1/2", false, false},
        {"pending removal: synced again", "1", "1", false, "0/0/1", true, false},
        {"removal given up: a pending removal again", "0", "1", false, "1/1/2", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store()->deleteRow("KaloFavorites", "U7++1765152000");
        if (c.needsSynced) {
            // The retry count is seeded as 1, not 2, to tell a reset from an untouched count:
            // "1/1/2" shows that the toggle set it anew, while "0/0/1" shows that going back to
            // synced left it alone.
            std::unordered_map<std::string, std::string> columns = {
                {"key", "U7++1765152000"}, {"entryKey", "U7++1765152000"}, {"needsSynced", c.needsSynced},
                {"syncRetriesRemaining", "1"}};
            if (c.needsDeleted)
                columns["needsDeleted"] = c.needsDeleted;
            ASSERT_TRUE(store()->setRowValue(ZPRow("KaloFavorites", columns)));
        }
        EXPECT_EQ(isEntryFavorited("U7", "1765152000"), c.favouriteBefore);
        clearFadingText();
        // The item says "not a favourite" in every case, even where the row says otherwise. A
        // pending add therefore goes from false to false, which proves that the toggle follows the
        // stored row and does not just flip the item's flag.
        const std::shared_ptr<CarouselItem> item = entry(json::parse(R"({"Favorite": {"Favorited": false}})"));
        toggleFavoriteEntry(item);
        EXPECT_EQ(favoriteState(), c.after);
        EXPECT_EQ(item->data["Favorite"]["Favorited"], c.favouriteAfter);
        EXPECT_EQ(isEntryFavorited("U7", "1765152000"), c.favouriteAfter);
        EXPECT_EQ(fadingText(), c.textShown ? "Added To Favorites" : "");
    }
}

TEST_F(EntryMarksTest, ANewFavouriteKeepsTheDesignWithItsSkinsAndTheMarkingDate)
{
    // The item's data has no "Favorite" object here, and the row must be written all the same.
    const std::shared_ptr<CarouselItem> item = entry(json::object());
    toggleFavoriteEntry(item);
    const ZPRow row = store()->getPackageForType("KaloFavorites", "U7++1765152000");
    ASSERT_TRUE(row.exists);
    EXPECT_EQ(row["entryKey"], "U7++1765152000");
    EXPECT_EQ(row["gunKey"], "DemoPistol");
    EXPECT_EQ(row["dateModified"], "10000.000000");
    // Compared as parsed JSON, so the key order and spacing of the stored text do not matter.
    EXPECT_EQ(json::parse(row["design"]), item->item->flattenAndCompress(true, nullptr));
    // A flag that is neither "0" nor "1" is no favourite.
    for (const char* flag : {"", "00", "1 "}) {
        // Each round changes a fresh copy of the good row, so the flag alone decides. "00" and "1
        // " would pass as numbers; the flag is matched as exact text.
        ZPRow changed = row;
        changed["needsDeleted"] = flag;
        store()->setRowValue(changed);
        EXPECT_FALSE(isEntryFavorited("U7", "1765152000")) << flag;
    }
}

TEST_F(EntryMarksTest, EachVoteStateMovesByTheTapAndTheScoreByTheChange)
{
    struct Case {
        const char* name;
        const char* stored;  // "vote/previousVote/needsSynced"; nullptr: no row
        bool up;
        std::string after;
        int vote;
        int score;  // from 10
    };
    // The score moves by the new vote minus the stored one: from down to up it is 10 + (1 - -1) =
    // 12, and from the illegal 5 to 0 it is 10 + (0 - 5) = 5. A vote that returns to previousVote
    // has nothing left to sync. A new row holds its votes with six decimals, an updated one as
    // plain integers, and the expected texts keep that difference.
    const Case cases[] = {
        {"first vote up", nullptr, true, "1.000000/0.000000/1/2", 1, 11},
        {"first vote down", nullptr, false, "-1.000000/0.000000/1/2", -1, 9},
        {"pending first up, up again: undone", "1/0/1", true, "gone", 0, 9},
        {"pending first up, then down", "1/0/1", false, "-1/0/1/2", -1, 8},
        {"synced up, up: back to none", "1/0/0", true, "0/1/1/2", 0, 9},
        {"pending none from synced up, up: synced again", "0/1/1", true, "1/1/0/2", 1, 11},
        {"synced up, down", "1/0/0", false, "-1/1/1/2", -1, 8},
        {"synced down, up", "-1/0/0", true, "1/-1/1/2", 1, 12},
        {"a stored vote written with decimals", "1.000000/0.000000/0", true, "0/1/1/2", 0, 9},
        {"an illegal stored vote", "5/0/0", true, "0/5/1/2", 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store()->deleteRow("KaloUpvotes", "U7++1765152000");
        if (c.stored) {
            const std::string text = c.stored;
            // Cuts the text at its two slashes. For "-1/0/0" they stand at 2 and 4, which gives
            // vote "-1", previousVote "0" and needsSynced "0".
            const std::size_t a = text.find('/'), b = text.find('/', a + 1);
            ASSERT_TRUE(store()->setRowValue(ZPRow(
                "KaloUpvotes", {{"key", "U7++1765152000"}, {"entryKey", "U7++1765152000"}, {"vote", text.substr(0, a)},
                                {"previousVote", text.substr(a + 1, b - a - 1)}, {"needsSynced", text.substr(b + 1)},
                                {"syncRetriesRemaining", "2"}})));
        }
        // The item starts at vote 0 whatever the row holds, so a right score can only come from
        // the stored vote.
        const std::shared_ptr<CarouselItem> item = entry(json::parse(R"({"Vote": {"Vote": 0, "Score": 10}})"));
        const std::string log = zptest::capturedStdout([&] { toggleEntryVote(item, c.up); });
        EXPECT_EQ(voteState(), c.after);
        EXPECT_EQ(item->data["Vote"]["Vote"], c.vote);
        EXPECT_EQ(item->data["Vote"]["Score"], c.score);
        // An undone first vote leaves no row, and an entry without a row reads as vote 0.
        EXPECT_EQ(getEntryVote("U7", "1765152000"), voteState() == "gone" ? 0 : c.vote);
        // The message must appear for the illegal vote and stay away in the other cases. The name
        // is wrapped in a std::string because == on two char pointers would compare addresses, not
        // text.
        EXPECT_EQ(log.find("Illegal previous vote value") != std::string::npos, std::string(c.name) == "an illegal stored vote")
            << log;
    }
    // Without a "Score" only the vote changes.
    store()->deleteRow("KaloUpvotes", "U7++1765152000");
    const std::shared_ptr<CarouselItem> plain = entry(json::parse(R"({"Vote": {"Vote": 0}})"));
    toggleEntryVote(plain, false);
    // Comparing the whole object also shows that no "Score" was added.
    EXPECT_EQ(plain->data["Vote"], json::parse(R"({"Vote": -1})"));
}

TEST_F(EntryMarksTest, TheNextVoteTableAndAMissingItem)
{
    struct Case {
        int current;
        int up, down;
    };
    // A tap in the direction already voted gives 0, any other legal vote goes to the tapped side.
    // Values outside -1 to 1, such as 2 and -7, give 0 both ways and are reported.
    for (const Case& c : {Case{-1, 1, 0}, Case{0, 1, -1}, Case{1, 0, -1}, Case{2, 0, 0}, Case{-7, 0, 0}}) {
        SCOPED_TRACE(c.current);
        std::string log = zptest::capturedStdout([&] {
            EXPECT_EQ(nextVoteValue(true, c.current), c.up);
            EXPECT_EQ(nextVoteValue(false, c.current), c.down);
        });
        EXPECT_EQ(log.find("Illegal previous vote value") != std::string::npos, c.current < -1 || c.current > 1);
    }
    const std::string log = zptest::capturedStdout([] {
        toggleFavoriteEntry(nullptr);
        toggleEntryVote(nullptr, true);
    });
    EXPECT_EQ(log, "Attempted to toggle missing item\nAttempted to toggle missing item\n");
    // Counts cannot be negative, so a sum of 0 means that both tables are empty and the calls
    // without an item wrote nothing.
    EXPECT_EQ(store()->itemCountForType("KaloFavorites") + store()->itemCountForType("KaloUpvotes"), 0);
    EXPECT_EQ(makeEntryKey("U7", "1765152000"), "U7++1765152000");
}

}  // namespace entry_marks_test
