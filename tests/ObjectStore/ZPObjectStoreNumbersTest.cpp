/*
 * Checks that numbers kept as text in the object store compare by value and still read back as the
 * text that was written. The first tests call the comparison and the number check directly. The
 * others build a store from a small configuration, write rows as JSON or as ZPRow, and query them
 * with clauses, raw SQL and joins. Key columns are the exception and compare as plain bytes. The
 * last test opens the same database file through a separate SQLite connection to show that the
 * rule does not depend on the store's own.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPObjectStoreText.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"

// Numbers kept as text compare as numbers in every query, and read back as written.

namespace {

// Cuts a comparison result down to -1, 0 or 1, because the size of a nonzero result carries no
// meaning: for 5 it is 1 - 0, for -5 it is 0 - 1.
int sign(int value) { return (value > 0) - (value < 0); }

// The declared collation of a column, read on a connection of its own.
struct RawDatabaseCollation {
    std::string path;
    // Gives "unopened" when the file cannot be opened and "none" when the column cannot be looked
    // up, so a failed check tells which step went wrong.
    std::string of(const std::string& table, const std::string& column) const
    {
        sqlite3* db = nullptr;
        std::string result = "unopened";
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            const char* collation = nullptr;
            // The name belongs to the connection, so it is copied into the result before the
            // connection is closed.
            result = sqlite3_table_column_metadata(db, nullptr, table.c_str(), column.c_str(), nullptr, &collation,
                                                   nullptr, nullptr, nullptr) == SQLITE_OK && collation
                         ? collation
                         : "none";
        }
        // Also runs after a failed open, which may leave a handle to release; closing a null
        // handle does nothing.
        sqlite3_close(db);
        return result;
    }
};

// A text that is not wholly a number counts as plain text and sorts after the numbers: "10 " comes
// after "9" because of its blank, and "1e" after "1" because its exponent has no digits.
TEST(ZPObjectStoreTextOrder, TextsCompareEmptyFirstThenNumbersByValueThenBytes)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // The long digit strings differ in their last digit, far beyond what a double can tell apart,
    // so the comparison must not go through floating point. Leading zeros, a plus sign, trailing
    // zeros and exponents do not change a value: "007" equals "7" and "1.5E-1" equals "0.15".
    for (const Case& c : {Case{"9", "10", -1},
                          Case{"100", "10", 1},
                          Case{"-20000", "-10000", -1},
                          Case{"10000.000000", "10000", 0},
                          Case{"1750000000000", "1750000000000.000000", 0},
                          Case{"1750000000000.0", "1750000000000.000000", 0},
                          Case{"0.5", ".5", 0},
                          Case{"5.", "5", 0},
                          Case{"-0", "0.000", 0},
                          Case{"+3", "3", 0},
                          Case{"1e3", "1000", 0},
                          Case{"1.5E-1", "0.15", 0},
                          Case{"0.1", "0.09", 1},
                          Case{"007", "7", 0},
                          Case{"-1.5", "-1.25", -1},
                          Case{"12345678901234567891", "12345678901234567890", 1},
                          Case{"", "0", -1},
                          Case{"", "", 0},
                          Case{"", "abc", -1},
                          Case{"99999", "abc", -1},
                          Case{"10 ", "9", 1},
                          Case{"abc", "abd", -1},
                          Case{"ab", "abc", -1},
                          Case{"1e", "1", 1},
                          Case{"-", "0", 1},
                          Case{".", "0", 1},
                          Case{"0x10", "16", 1},
                          Case{"12345678x", "9", 1},
                          Case{"1234567890123.5", "1234567890123.49", 1},
                          Case{"123456789012345678901234567890", "123456789012345678901234567891", -1},
                          Case{"00000000000000000001", "1.0000000000", 0}}) {
        SCOPED_TRACE(std::string(c.a) + " against " + c.b);
        EXPECT_EQ(sign(ZPObjectStoreText::compare(c.a, c.b)), c.order);
        // Swapping the sides must turn the sign around; equal texts stay at 0.
        EXPECT_EQ(sign(ZPObjectStoreText::compare(c.b, c.a)), -c.order);
    }
    // One consistent order over a mixed list, as an index needs it.
    std::vector<std::string> texts = {"b", "10", "", "-3", "9.5", "a", "1e1", "0", "-0.5", "10.0", "Z", "2"};
    std::sort(texts.begin(), texts.end(),
              [](const std::string& a, const std::string& b) { return ZPObjectStoreText::compare(a, b) < 0; });
    // Looks at pairs at any distance and not just at neighbours, because a comparison that is not
    // transitive can leave neighbours in order and distant texts out of it.
    for (std::size_t i = 0; i + 1 < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_LE(ZPObjectStoreText::compare(texts[i], texts[j]), 0) << texts[i] << " / " << texts[j];
    // Only fixed places are checked. "10", "1e1" and "10.0" are equal, and std::sort may leave
    // them in any order. At the end come Z, a and b, in byte order.
    EXPECT_EQ(texts.front(), "");
    EXPECT_EQ(texts[1], "-3");
    EXPECT_EQ(texts.back(), "b");
}

// The whole text has to be the number: a blank at either end, a comma, a hexadecimal prefix or an
// exponent without digits makes it plain text.
TEST(ZPObjectStoreTextOrder, OnlyWholeDecimalTextsAreNumbers)
{
    for (const char* number : {"0", "-1", "+2", "3.5", ".5", "5.", "1e9", "2E-3", "10000.000000"})
        EXPECT_TRUE(ZPObjectStoreText::isDecimalNumber(number)) << number;
    for (const char* text : {"", "-", ".", "e5", "1e", "1e+", " 1", "1 ", "inf", "nan", "0x1", "1,5", "12a", "NULL"})
        EXPECT_FALSE(ZPObjectStoreText::isDecimalNumber(text)) << text;
}

// Runs on three small tables. Ranked has an index on a column holding numbers, Tags has a column
// to join it with, and Owned has a key column besides its primary key.
class ZPObjectStoreNumbers : public ::testing::Test {
protected:
    // The configuration goes in through the initializer list, so the store has these tables before
    // a test body runs.
    ZPObjectStoreNumbers()
        : fixture(zptest::ObjectStoreFixture::withConfigText("SchemaVersion: 1\n"
                                                             "Tables:\n"
                                                             "  Ranked:\n"
                                                             "    Indexes: [[priority]]\n"
                                                             "    Columns: [key, priority, percentile, position, "
                                                             "datePublished, name]\n"
                                                             "  Tags:\n"
                                                             "    Columns: [key, ranked]\n"
                                                             "  Owned:\n"
                                                             "    KeyColumns: [card]\n"
                                                             "    Columns: [key, card, count]\n"))
    {
    }

    ZPZephrinObjectManager* store() { return zptest::ObjectStoreFixture::store(); }

    // A row through the server's path, with only the columns the record names.
    void put(const nlohmann::json& record) { ASSERT_TRUE(store()->setRowValue(record, "Ranked")) << record.dump(); }

    // Joins one column of the rows with blanks, in the order of the result, so one comparison
    // checks both which rows came back and their order.
    static std::string keys(const std::vector<ZPRow>& rows, const char* column = "key")
    {
        std::string out;
        for (const ZPRow& row : rows)
            out += (out.empty() ? "" : " ") + row[column];
        return out;
    }

    zptest::ObjectStoreFixture fixture;
};

// The clauses of the game's screens, on values as the server writes them ("%f") and as text.
TEST_F(ZPObjectStoreNumbers, ClausesCompareAndOrderColumnsAsNumbers)
{
    // JSON numbers are stored in the "%f" form, 100 as "100.000000", while the text "10" in the
    // next row stays as it is. The clauses have to treat both forms alike.
    put({{"key", "p100"}, {"priority", 100}, {"percentile", 10}, {"datePublished", "1750000000000"}});
    put({{"key", "p10"}, {"priority", "10"}, {"percentile", 5}, {"datePublished", "1749999999999"}});
    put({{"key", "p9"}, {"priority", 9}, {"percentile", 0}, {"datePublished", "1750000000001"}});
    // Has no datePublished, so the clauses on that column leave it out.
    put({{"key", "hidden"}, {"priority", -20000}, {"percentile", 100}});
    // Has nothing but a key. Its other columns are NULL, and a comparison with NULL is not true,
    // so it turns up only where the clause does not test a column.
    put({{"key", "bare"}});
    struct Case {
        const char* clause;
        const char* keys;
    };
    // By bytes "9.000000" would come after "100.000000"; by value the order is 100, 10, 9. A
    // quoted '9' compares as a number too. In the last clause the NULL priority comes at the end,
    // since SQLite takes NULL as the smallest value and the order is descending.
    for (const Case& c : {Case{"priority > -10000 ORDER BY priority DESC", "p100 p10 p9"},
                          Case{"percentile > 0 AND percentile != 100 order by percentile asc", "p10 p100"},
                          Case{"percentile = 0", "p9"},
                          Case{"priority = 10.0", "p10"},
                          Case{"priority BETWEEN 9 AND 10 ORDER BY priority", "p9 p10"},
                          Case{"priority IN (9, 100) ORDER BY key", "p100 p9"},
                          Case{"datePublished < 1750000000000.000000 ORDER BY key", "p10"},
                          Case{"datePublished <= 1750000000000 ORDER BY datePublished", "p10 p100"},
                          Case{"priority > '9' ORDER BY priority", "p10 p100"},
                          Case{"1 ORDER BY priority DESC, key", "p100 p10 p9 hidden bare"}}) {
        SCOPED_TRACE(c.clause);
        EXPECT_EQ(keys(store()->getPackagesForTypeWhere("Ranked", c.clause)), c.keys);
    }
    // Ascending order puts the NULL first, followed by the percentiles 0, 5, 10 and 100.
    EXPECT_EQ(keys(store()->getPackagesOrderedBy("Ranked", "percentile ASC, key")), "bare p9 p10 p100 hidden");
    const std::vector<ZPRow> most =
        store()->getPackagesForTypeWithRawSQL("Ranked", "SELECT max(priority) AS top, min(priority) AS bottom FROM Ranked");
    ASSERT_EQ(most.size(), 1u);
    // max follows the column's rule as well; by bytes "9.000000" would win. The result is the
    // stored text, decimals included.
    EXPECT_EQ(most[0]["top"], "100.000000");
    EXPECT_EQ(most[0]["bottom"], "-20000.000000");
    // The two times are bound as text in the "%f" form, while the rows hold them without decimals.
    const std::vector<ZPRow> count = store()->getPackagesForTypeWithRawSQL(
        "Ranked", "Select count(*) as count from Ranked where datePublished > ? AND datePublished < ?",
        {"1749999999999.000000", "1750000000001.000000"});
    ASSERT_EQ(count.size(), 1u);
    // Both limits are exclusive: 1749999999999 and 1750000000001 equal them and drop out, which
    // leaves 1750000000000.
    EXPECT_EQ(count[0]["count"], "1") << "only the article strictly between the two times";
}

// A join compares two columns by the same rule, and a number never meets a text as equal.
TEST_F(ZPObjectStoreNumbers, JoinsAndTextsFollowTheSameRule)
{
    put({{"key", "a"}, {"priority", 7}, {"name", "Seven"}});
    // A text in a column that otherwise holds numbers is stored as it is.
    put({{"key", "b"}, {"priority", "abc"}, {"name", "Text"}});
    put({{"key", "c"}, {"priority", ""}, {"name", "Empty"}});
    ASSERT_TRUE(store()->setRowValue(nlohmann::json{{"key", "t1"}, {"ranked", "7"}}, "Tags"));
    ASSERT_TRUE(store()->setRowValue(nlohmann::json{{"key", "t2"}, {"ranked", "abc"}}, "Tags"));
    // The tag "7" meets the stored "7.000000" by value and "abc" meets "abc" by its bytes. No tag
    // is empty, so the row c finds no partner.
    const std::vector<ZPRow> joined = store()->getPackagesForTypeWithRawSQL(
        "Ranked", "SELECT Ranked.name AS name FROM Tags JOIN Ranked ON Tags.ranked = Ranked.priority ORDER BY Tags.key");
    EXPECT_EQ(keys(joined, "name"), "Seven Text");
    // The empty text first, then numbers, then other texts; comparisons against a number keep
    // the empty text out and let other texts in, as the old text order did.
    EXPECT_EQ(keys(store()->getPackagesOrderedBy("Ranked", "priority ASC")), "c a b");
    // "abc" sorts after the numbers and so counts as greater than 0, while the empty text sorts
    // before them.
    EXPECT_EQ(keys(store()->getPackagesForTypeWhere("Ranked", "priority > 0 ORDER BY key")), "a b");
    EXPECT_EQ(keys(store()->getPackagesForTypeWhere("Ranked", "priority = '7.000'")), "a");
    // LIKE matches the letters of the stored text and in SQLite ignores ASCII case, so 'se%' finds
    // Seven.
    EXPECT_EQ(keys(store()->getPackagesForTypeWhere("Ranked", "name LIKE 'se%'")), "a") << "LIKE is untouched";
}

// Keys are names: the primary key and the key columns compare as plain text, so "7" and "7.0"
// are two keys, while the other columns of the same rows compare by value.
TEST_F(ZPObjectStoreNumbers, KeysAndKeyColumnsCompareAsPlainText)
{
    // Three spellings of seven. If keys compared by value, the later rows would replace the first
    // and the count below would be 1.
    for (const char* key : {"7", "7.0", "07"})
        ASSERT_TRUE(store()->setRowValue(nlohmann::json{{"key", key}, {"card", key}, {"count", 2}}, "Owned"));
    EXPECT_EQ(store()->itemCountForType("Owned"), 3);
    EXPECT_EQ(store()->getPackageForType("Owned", "7.0")["key"], "7.0");
    // The same value is looked up through the other key column, and the other two spellings stay
    // out.
    EXPECT_EQ(keys(store()->getPackagesForTypeWhere("Owned", "card = ?", {"7"})), "7");
    // count compares by value, so 2 finds all three rows; the keys are then ordered by bytes, with
    // "07" first.
    EXPECT_EQ(keys(store()->getPackagesForTypeWhere("Owned", "count = 2 ORDER BY key")), "07 7 7.0");
    put({{"key", "7.0"}, {"name", "Seven"}});
    // Both sides of the join are key columns, so "7.0" meets neither "7" nor "07".
    const std::vector<ZPRow> joined = store()->getPackagesForTypeWithRawSQL(
        "Owned", "SELECT Owned.key AS key FROM Owned JOIN Ranked ON Owned.card = Ranked.key");
    EXPECT_EQ(keys(joined), "7.0");
    // Asks the database file itself which rule is declared for a column, besides the behaviour
    // tested above.
    RawDatabaseCollation expected{store()->databasePath()};
    EXPECT_EQ(expected.of("Owned", "key"), "BINARY");
    EXPECT_EQ(expected.of("Owned", "card"), "BINARY");
    EXPECT_EQ(expected.of("Owned", "count"), ZPObjectStoreText::kCollationName);
}

// Whatever compares as a number, every value reads back as the text that was written.
TEST_F(ZPObjectStoreNumbers, ValuesReadBackAsWritten)
{
    // Numbers in a JSON record take the "%f" form on their way in, so "as written" means
    // 10000.000000 here.
    put({{"key", "json"}, {"priority", 10000}, {"percentile", 0.5}, {"name", "abc"}});
    // Values of a ZPRow are texts already and are kept to the letter, with leading zeros, exponent
    // and blanks.
    ASSERT_TRUE(store()->setRowValue(
        ZPRow("Ranked", {{"key", "row"}, {"priority", "007"}, {"percentile", "1e3"}, {"name", " 5 "}})));
    const ZPRow json = store()->getPackageForType("Ranked", "json");
    EXPECT_EQ(json["priority"], "10000.000000");
    EXPECT_EQ(json["percentile"], "0.500000");
    EXPECT_EQ(json["name"], "abc");
    // Finds the row by the value 7, yet the text returned is still "007".
    const std::vector<ZPRow> rows = store()->getPackagesForTypeWhere("Ranked", "priority = 7");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["priority"], "007");
    EXPECT_EQ(rows[0]["percentile"], "1e3");
    EXPECT_EQ(rows[0]["name"], " 5 ");
    const std::vector<ZPRow> raw =
        store()->getPackagesForTypeWithRawSQL("Ranked", "SELECT priority, typeof(priority) AS kind FROM Ranked ORDER BY key");
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(raw[0]["priority"], "10000.000000");
    // The column holds text, not an SQLite number; a numeric type would have lost the trailing
    // zeros.
    EXPECT_EQ(raw[0]["kind"], "text");
}

// An unset column is SQL NULL: it reads "NULL" in a row, and names nothing.
TEST_F(ZPObjectStoreNumbers, AnUnsetColumnReadsNullAndNamesNothing)
{
    put({{"key", "bare"}});
    const ZPRow row = store()->getPackageForType("Ranked", "bare");
    // A reader of the row gets these four letters and not an empty text, so code that takes the
    // value for a name has to go through textOrEmpty.
    EXPECT_EQ(row["position"], "NULL");
    EXPECT_EQ(ZPObjectStoreText::textOrEmpty(row, "position"), "");
    // A column the row does not have is treated like an unset one.
    EXPECT_EQ(ZPObjectStoreText::textOrEmpty(row, "missing"), "");
    EXPECT_EQ(ZPObjectStoreText::textOrEmpty(row, "key"), "bare");
}

// A connection the engine did not open (a tool looking into the store file) compares the
// columns by the same rule.
TEST_F(ZPObjectStoreNumbers, OtherConnectionsToTheStoreCompareTheSameWay)
{
    // Stored as "9.000000" and "10.000000". By bytes the 9 would be the larger, so a descending
    // order tells the two rules apart.
    put({{"key", "p9"}, {"priority", 9}});
    put({{"key", "p10"}, {"priority", 10}});
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(store()->databasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // The inner query sorts and the outer one joins the keys in that order. Preparing it fails if
    // this connection does not know the collation of priority, and the message is then shown.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT group_concat(key, ' ') FROM (SELECT key FROM Ranked ORDER BY priority DESC)",
                                 -1, &statement, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // The text belongs to the statement and has to be read before sqlite3_finalize.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "p10 p9");
    // Finalized before the close, because sqlite3_close refuses to close a connection that still
    // has a statement.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

}  // namespace
