/*
 * Pins down the edge-case behaviour of the ZPString helpers: character sets, replacing, case
 * changes, splitting, paths, files, number checks, trimming, affixes and number formatting. The
 * table tests list inputs with expected results, and a loop runs every row with EXPECT checks, so
 * one bad row does not hide the rows after it. The failure message carries the row's input,
 * because all rows of a table fail at the same source line. Helpers that change their argument
 * work on a fresh copy of the row's text. The only state outside a test is the temporary home
 * folder that the two file tests share through zptest::processHome().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "Foundation/ZPString.h"
#include "TempHome.h"

namespace {

using Pieces = std::vector<std::string>;

// Whole strings are compared, so a reordered, missing or extra character fails. NEWLINES is
// WHITESPACE without the space and the tab, and FLOAT is NUMERIC plus the point. Zero comes last
// in both digit strings.
TEST(ZPStringConstants, HoldTheirCharactersInOrder)
{
    EXPECT_EQ(ZPString::WHITESPACE, std::string(" \t\n\v\f\r"));
    EXPECT_EQ(ZPString::NEWLINES, std::string("\n\v\f\r"));
    EXPECT_EQ(ZPString::NUMERIC, "1234567890");
    EXPECT_EQ(ZPString::FLOAT, "1234567890.");
}

// The rows fit a search that resumes at match + replace length - find length + 1. For "abb" with
// "ab" to "xa" that is 0 + 2 - 2 + 1 = 1: the text is then "xab", the new "ab" at 1 matches too,
// and the result is "xxa". With an empty find and "-" the step is 2, which skips the inserted dash
// and one letter, so the search runs off the end instead of matching forever.
TEST(ZPStringFindAndReplace, ResumesInsideTheReplacementAndAlwaysEnds)
{
    struct Case {
        const char* text;
        const char* find;
        const char* replace;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"abab", "ab", "x", "xx"},
        {"aXa", "a", "aa", "aaXaa"},              // each a doubles once, no endless growth
        {"abb", "ab", "xa", "xxa"},               // match formed by the inserted a and the next b
        {"ab", "", "-", "-a-b-"},
        {"", "", "-", "-"},
        {"ab", "", "", "ab"},
        {"a", "abc", "x", "a"},                   // text shorter than find
        {"hello", "z", "y", "hello"},
        {"abcbc", "bc", "b", "abb"},              // step 0: search resumes at the replacement
        {"xaaaa", "aa", "", "x"},                 // step -1: search resumes before it
        {"aaaa", "aa", "", "aa"},                 // resume position below zero stops
        {"one two two", "two", "three", "one three three"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        ZPString::findAndReplaceInString(text, c.find, c.replace);
        EXPECT_EQ(text, c.expected) << "text '" << c.text << "' find '" << c.find << "' replace '" << c.replace << "'";
    }
}

// A quote that is already doubled is doubled again ("''" becomes four quotes), so applying this
// twice to the same text changes the stored value. Empty text stays empty.
TEST(ZPStringFindAndReplace, SanitizeForDBDoublesEverySingleQuote)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"it's Bob's", "it''s Bob''s"},
        {"''", "''''"},
        {"'", "''"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        ZPString::sanitizeForDB(text);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(ZPStringCase, ChangesAsciiLettersOnlyAndKeepsTheLength)
{
    // Both bytes lie above 0x7F, so a case change that touched non-ASCII bytes would alter them
    // and break the character.
    const std::string accented = "\xC3\xA9";  // é in UTF-8
    struct Case {
        // A plain function pointer lets one table drive several helpers; they must keep this exact
        // in-place signature to fit.
        void (*apply)(std::string&);
        const char* name;
        std::string text;
        std::string expected;
    };
    // Punctuation, underscore included, becomes one space per character and is not removed:
    // "Hello, World" gets two spaces, one for the comma and one of its own. In title case only
    // whitespace starts a new word, so "foo-bar" gives "Foo-bar" and "o'neil" gives "O'neil". The
    // digit in "1st" uses up the word's first position, so its "s" stays small.
    const std::vector<Case> cases = {
        {ZPString::toUppercase, "upper", "abC 1-z" + accented, "ABC 1-Z" + accented},
        {ZPString::toLowercase, "lower", "ABc 1-Z" + accented, "abc 1-z" + accented},
        {ZPString::toLowercaseWithNoPunctuation, "noPunct", "Hello, World! (x_y)", "hello  world   x y "},
        {ZPString::toLowercaseWithNoPunctuation, "noPunct", "A" + accented, "a" + accented},
        {ZPString::toTitleCase, "title", "hELLO wORLD\tfoo-bar o'neil", "Hello World\tFoo-bar O'neil"},
        {ZPString::toTitleCase, "title", "  x\ny\rz\vw\fv", "  X\nY\rZ\vW\fV"},
        {ZPString::toTitleCase, "title", "1st place", "1st Place"},
        {ZPString::toTitleCase, "title", "", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        c.apply(text);
        EXPECT_EQ(text, c.expected) << c.name << " of '" << c.text << "'";
    }
}

// A delimiter ends a piece, as a line break ends a line. Text that ends in a delimiter therefore
// adds no empty last piece, and empty text gives no pieces at all, whereas "," gives one empty
// piece.
TEST(ZPStringSplit, ByCharacterReadsLikeLines)
{
    struct Case {
        std::string text;
        char delimiter;
        Pieces expected;
    };
    const std::vector<Case> cases = {
        {"a,,b,", ',', {"a", "", "b"}},
        {"", ',', {}},
        {",", ',', {""}},
        {",a", ',', {"", "a"}},
        {"abc", ',', {"abc"}},
        {"one\ntwo\n\nthree", '\n', {"one", "two", "", "three"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPString::splitString(c.text, c.delimiter), c.expected) << "'" << c.text << "'";
}

// Here a delimiter stands between two pieces, so n matches give n + 1 pieces and the result is
// never empty. "a,,b," gives four pieces where the character overload gives three, so changing a
// delimiter from ',' to "," changes the result. Matches do not overlap: "aaa" by "aa" matches once
// and leaves "a".
TEST(ZPStringSplit, ByStringKeepsTheLastPieceEvenWhenEmpty)
{
    struct Case {
        std::string text;
        std::string delimiter;
        Pieces expected;
    };
    const std::vector<Case> cases = {
        {"a,,b,", ",", {"a", "", "b", ""}},
        {"", ",", {""}},
        {"abc", ",", {"abc"}},
        {"a::b::", "::", {"a", "b", ""}},
        {"aaa", "aa", {"", "a"}},
        {"a:b", "a:b:c", {"a:b"}},
        // An empty delimiter would match forever at the start: the whole text is one piece.
        {"a,b", "", {"a,b"}},
        {"", "", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPString::splitString(c.text, c.delimiter), c.expected)
            << "'" << c.text << "' by '" << c.delimiter << "'";
}

// The set is a list of single characters, not a sequence: ",;" splits "a,;b" twice, with an empty
// piece between. Empty pieces are kept at the end too, and an empty set never separates.
TEST(ZPStringSplit, ByCharSetSeparatesAtEveryCharacterOfTheSet)
{
    struct Case {
        std::string text;
        std::string set;
        Pieces expected;
    };
    const std::vector<Case> cases = {
        {"a,b;c", ",;", {"a", "b", "c"}},
        {"a,;b", ",;", {"a", "", "b"}},
        {"a,", ",;", {"a", ""}},
        {"", ",;", {""}},
        {"a,b", "", {"a,b"}},
        {"a b\tc", ZPString::WHITESPACE, {"a", "b", "c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPString::splitStringByCharSet(c.text, c.set), c.expected) << "'" << c.text << "'";
}

// Both slash kinds separate. getLastPathComponent ignores a single trailing separator, so "a/b/"
// gives "b", but "a/b//" still ends in one after that and gives "". fileNameFromPath ignores none,
// so "a/b/" gives "". Without a separator removeLastPathComponent returns the name unchanged,
// while "/c" gives "".
TEST(ZPStringPath, ComponentsAndExtensions)
{
    struct Case {
        std::string (*apply)(const std::string&);
        const char* name;
        std::string path;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {ZPString::getLastPathComponent, "last", "a/b/", "b"},
        {ZPString::getLastPathComponent, "last", "a/b", "b"},
        {ZPString::getLastPathComponent, "last", "/", "/"},
        {ZPString::getLastPathComponent, "last", "\\", "\\"},
        {ZPString::getLastPathComponent, "last", "a/b//", ""},
        {ZPString::getLastPathComponent, "last", "name.txt", "name.txt"},
        {ZPString::getLastPathComponent, "last", "", ""},
        {ZPString::getLastPathComponent, "last", "b/", "b"},
        {ZPString::getLastPathComponent, "last", "a\\b\\c", "c"},
        {ZPString::getLastPathComponent, "last", "a/b\\", "b"},
        {ZPString::removeLastPathComponent, "remove", "a/b/c", "a/b"},
        {ZPString::removeLastPathComponent, "remove", "a/b/", "a/b"},
        {ZPString::removeLastPathComponent, "remove", "/c", ""},
        {ZPString::removeLastPathComponent, "remove", "a\\b", "a"},
        {ZPString::removeLastPathComponent, "remove", "name", "name"},
        {ZPString::fileNameFromPath, "fileName", "a/b/", ""},
        {ZPString::fileNameFromPath, "fileName", "a/b/c.png", "c.png"},
        {ZPString::fileNameFromPath, "fileName", "a\\c.png", "c.png"},
        {ZPString::fileNameFromPath, "fileName", "c.png", "c.png"},
        {ZPString::removeFileExtention, "noExtension", "a/b/c.png", "a/b/c"},
        {ZPString::removeFileExtention, "noExtension", "c.tar.gz", "c.tar"},
        {ZPString::removeFileExtention, "noExtension", "dir.d/file", "dir"},  // last point anywhere
        {ZPString::removeFileExtention, "noExtension", "file", "file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.apply(c.path), c.expected) << c.name << " of '" << c.path << "'";
}

TEST(ZPStringFile, SaveThenReadGivesTheExactBytes)
{
    const std::string path = zptest::processHome().file("string-roundtrip.bin");
    // The explicit length is needed because a string built from the bare literal would stop at the
    // zero byte after 18 characters. The 31 bytes are the 30 written ones plus the literal's own
    // closing zero.
    const std::string content("line one\r\nline two\0after zero\xFF", 31);

    ZPString::saveToFile(content, path);
    EXPECT_EQ(ZPString::readFromFile(path), content);

    // A shorter save replaces the whole file rather than overwriting its start.
    ZPString::saveToFile("short", path);
    EXPECT_EQ(ZPString::readFromFile(path), "short");

    ZPString::saveToFile("", path);
    // An empty read alone proves little, since a missing file also reads as "".
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(ZPString::readFromFile(path), "");
}

// A caller cannot tell an unreadable file from an empty one by the result, because both give "".
TEST(ZPStringFile, UnreadableOrUnwritablePathsGiveNeutralResults)
{
    const zptest::TempHome& home = zptest::processHome();
    EXPECT_EQ(ZPString::readFromFile(home.file("no-such-file.txt")), "");
    EXPECT_EQ(ZPString::readFromFile(home.path()), "");  // a directory
    EXPECT_EQ(ZPString::readFromFile(""), "");

    // No folder is created on the way; the failure is not reported.
    const std::string inMissingFolder = home.file("missing-folder/out.txt");
    ZPString::saveToFile("text", inMissingFolder);
    EXPECT_FALSE(std::filesystem::exists(home.file("missing-folder")));
}

// A true result does not promise a digit: "", "-" and "." all pass, so code that converts the text
// afterwards must cope with them. Exponents, blanks and thousands separators fail, as do bytes
// outside ASCII.
TEST(ZPStringIsNumber, SignDigitsPointDigitsAllOptional)
{
    struct Case {
        const char* text;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"", true}, {"-", true}, {"+", true}, {".", true}, {"3.", true}, {"-.5", true},
        {"+12.50", true}, {"0123", true}, {"-0", true},
        {"1e5", false}, {" 1", false}, {"1 ", false}, {"1,000", false}, {"1.2.3", false},
        {"+-1", false}, {"--", false}, {"1-", false}, {"abc", false}, {"\xD9\xA3", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPString::isNumber(c.text), c.expected) << "'" << c.text << "'";
}

// Characters of the set survive inside the text: "xxaxbxx" trimmed of "x" keeps the middle one.
// Text made up wholly of set characters becomes empty, and an empty set removes nothing.
TEST(ZPStringTrim, RemovesOnlyTheEndsThatAreInTheSet)
{
    struct Case {
        std::string text;
        std::string set;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {" \t\nword\n \t", ZPString::WHITESPACE, "word"},
        {"   ", ZPString::WHITESPACE, ""},
        {"", ZPString::WHITESPACE, ""},
        {"  two words \r\n", ZPString::WHITESPACE, "two words"},
        {"xxaxbxx", "x", "axb"},
        {" keep ", "", " keep "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPString::trim(c.text, c.set), c.expected) << "'" << c.text << "'";
}

// Both parameters are strings, so swapped arguments still compile and just give another answer. An
// empty piece matches any text, and a piece longer than the text matches neither end.
TEST(ZPStringAffixes, ShortPieceComesFirst)
{
    struct Case {
        const char* piece;
        const char* text;
        bool prefix;
        bool suffix;
    };
    const std::vector<Case> cases = {
        {"button", "button1", true, false},
        {"button1", "button", false, false},  // arguments swapped
        {"1", "button1", false, true},
        {"", "anything", true, true},
        {"", "", true, true},
        {"same", "same", true, true},
        {"longer", "long", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZPString::hasPrefix(c.piece, c.text), c.prefix) << "'" << c.piece << "' / '" << c.text << "'";
        EXPECT_EQ(ZPString::hasSuffix(c.piece, c.text), c.suffix) << "'" << c.piece << "' / '" << c.text << "'";
    }
}

// Bytes are dropped one by one with no placeholder, so a multi-byte character vanishes whole. The
// limit is 0x7F, which is kept, and a zero byte does not end the text.
TEST(ZPStringStripUnicode, DropsEveryHighByte)
{
    EXPECT_EQ(ZPString::stripUnicode("caf\xC3\xA9 ok"), "caf ok");
    EXPECT_EQ(ZPString::stripUnicode("\xF0\x9F\x98\x80"), "");
    EXPECT_EQ(ZPString::stripUnicode(std::string("a\0\x7F", 3)), std::string("a\0\x7F", 3));
}

TEST(ZPStringNumbers, NoDecimalTruncatesTowardZeroKeepingTheSign)
{
    struct Case {
        double value;
        const char* expected;
    };
    // The sign survives even when the whole part is zero, so -0.4 gives "-0". 1e20 is beyond a
    // 64-bit integer, so a conversion through one would fail this row.
    const std::vector<Case> cases = {
        {2.99, "2"}, {-2.99, "-2"}, {-0.4, "-0"}, {0.0, "0"}, {123456789.0, "123456789"},
        {1e20, "100000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPString::doubleToStringWithNoDecimal(c.value), c.expected) << c.value;

    EXPECT_EQ(ZPString::doubleToStringWithNoDecimal(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(ZPString::doubleToStringWithNoDecimal(-std::numeric_limits<double>::infinity()), "-inf");
    // Only the word is looked for, since the sign or extra text printed with a NaN differs between
    // platforms.
    EXPECT_NE(ZPString::doubleToStringWithNoDecimal(std::nan("")).find("nan"), std::string::npos);
}

TEST(ZPStringNumbers, DecimalCountGivesExactlyThatManyDigits)
{
    struct Case {
        double value;
        int count;
        const char* expected;
    };
    // 2.5, -1.25 and 0.125 are exact in binary, so they are true ties and go to the even digit:
    // "2", "-1.2" and "0.12". A small negative value keeps its sign even when its digits round to
    // zero, as in "-0.00".
    const std::vector<Case> cases = {
        {1.5, 2, "1.50"}, {1.5, 0, "2"}, {2.5, 0, "2"}, {-1.25, 1, "-1.2"}, {0.125, 2, "0.12"},
        {3.14159, 3, "3.142"}, {-0.0001, 2, "-0.00"}, {1234.5, 1, "1234.5"},
        {1.5, -3, "2"},  // a negative count means no decimals
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPString::doubleToStringWithDecimalCount(c.value, c.count), c.expected)
            << c.value << " with " << c.count;
}

TEST(ZPStringNumbers, HugeDecimalCountDoesNotCrash)
{
    // The stream's fixed formatting would need the whole count as stack space.
    const std::string text = ZPString::doubleToStringWithDecimalCount(1.5, 100000000);
    ASSERT_GT(text.size(), 2u);
    EXPECT_EQ(text.substr(0, 4), "1.50");
    // Index 3 is the first digit after "1.5"; from there on only zeros may follow.
    EXPECT_EQ(text.find_first_not_of('0', 3), std::string::npos);
    // The count is capped at 1100 decimals, plus two characters for "1.". A finite double has at
    // most 1074 digits after the point, so the cap drops nothing but zeros.
    EXPECT_EQ(text.size(), 2u + 1100u);
}

}  // namespace
