/*
 * Runs the profanity filter on small word, scan and white lists written to a bundle folder in the
 * test's home. A text is profane if it contains a word-list entry, or if the first scan fragment
 * found in it is not excused by a white-list entry that contains the fragment and occurs in the
 * text as well. The filter loads each list on first use and keeps it in static storage, so a test
 * starts with the lists emptied and writes its files before the first check. The suite points
 * KALOVEX_BUNDLE at the folder before its tests run, since the bundle path is fixed once per
 * process.
 */
#include <gtest/gtest.h>

#include "TestPaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPProfanityFilter.h"
#include "TempHome.h"

namespace {

const char* const kWordFile = "ProfanityWordList_EN.txt";
const char* const kScanFile = "ProfanityScanList_EN.txt";
const char* const kWhiteFile = "ProfanityWhiteList_EN.txt";

// The lists are read from a bundle folder inside the test's home, written per test.
class ZPProfanityFilterTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bundle_ = zptest::processHome().file("profanity-bundle");
        std::filesystem::create_directories(bundle_);
        const char* previous = std::getenv("KALOVEX_BUNDLE");
        // Copied into a string before setenv, which may invalidate the pointer from getenv. An
        // unset variable is kept as an empty string.
        previousBundle_ = previous ? previous : "";
        setenv("KALOVEX_BUNDLE", bundle_.c_str(), 1);
        // Drops the shared FileUtils, so that the next use makes a new one with the variable
        // already changed.
        zcore::FileUtils::destroyInstance();
    }

    static void TearDownTestSuite()
    {
        // Empty stands for "was not set", so the variable is removed and not set to an empty
        // value.
        if (previousBundle_.empty())
            unsetenv("KALOVEX_BUNDLE");
        else
            setenv("KALOVEX_BUNDLE", previousBundle_.c_str(), 1);
        zcore::FileUtils::destroyInstance();
    }

    void SetUp() override
    {
        // The bundle folder is read once per process (each test runs in its own under ctest).
        if (ZPFileManager::getBundlePath() != std::filesystem::absolute(bundle_).string())
            GTEST_SKIP() << "the bundle folder was fixed earlier in this process";
        // Removing a file that does not exist is not an error here, so the first test passes
        // through as well. Without this a test would read lists left by the one before.
        for (const char* name : {kWordFile, kScanFile, kWhiteFile})
            std::filesystem::remove(bundle_ + "/" + name);
        forgetLists();
    }

    void TearDown() override
    {
        forgetLists();
        // The language code is shared by the whole process, so it is put back whatever the test
        // left in it.
        ZPProfanityFilter::setLanguageCode("EN");
    }

    // A loaded list is not read again, so all three must be emptied for a test's own files to
    // count. Empty is also what the filter takes as "not loaded yet".
    static void forgetLists()
    {
        ZPProfanityFilter::ZPProfanityWordSet.clear();
        ZPProfanityFilter::ZPProfanityScanSet.clear();
        ZPProfanityFilter::ZPProfanityWhitelistSet.clear();
    }

    static void writeList(const char* name, const std::string& contents)
    {
        // Binary mode writes "\r\n" and "\n" just as given, which the line-ending test depends on.
        // Opening truncates the file, so a second call replaces the list, and the stream is closed
        // on return, before the filter reads it.
        std::ofstream out(bundle_ + "/" + name, std::ios::binary);
        out << contents;
    }

    static std::string bundle_;
    // The value of KALOVEX_BUNDLE before the suite, held until the suite ends.
    static std::string previousBundle_;
};

std::string ZPProfanityFilterTest::bundle_;
std::string ZPProfanityFilterTest::previousBundle_;

struct TextCase {
    std::string text;
    bool profane;
};

TEST_F(ZPProfanityFilterTest, FirstScanHitDecides)
{
    writeList(kScanFile, "ab\ncd\n");
    writeList(kWhiteFile, "abc\n");
    const std::vector<TextCase> cases = {
        {"xabcx", false},   // ab excused by abc
        {"xabx", true},     // ab without abc
        {"abc-cd", false},  // ab comes first and is excused; cd is not looked at
        {"cd", true},
        {"cd-abc", false},  // still ab first in list order
        {"xyz", false},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        // No word list exists here, so the scan check alone decides and both calls must agree. The
        // texts are in lower case already, as this lower-level call expects.
        EXPECT_EQ(ZPProfanityFilter::filteredScanWordsInString(c.text), c.profane);
        EXPECT_EQ(ZPProfanityFilter::checkForProfanity(c.text), c.profane);
    }
}

TEST_F(ZPProfanityFilterTest, WhiteListEntryMustContainTheFragment)
{
    // "zzz" occurs in the text but does not contain "ab", so it excuses nothing.
    writeList(kScanFile, "ab\n");
    // "xab" does contain "ab", but it excuses a text only when it occurs there: not in "ab zzz",
    // but in "xab zzz".
    writeList(kWhiteFile, "zzz\nxab\n");
    EXPECT_TRUE(ZPProfanityFilter::checkForProfanity("ab zzz"));
    EXPECT_FALSE(ZPProfanityFilter::checkForProfanity("xab zzz"));
}

TEST_F(ZPProfanityFilterTest, WordListMatchesAnywhereInAnyCase)
{
    // Only the word list is written, so no scan fragment or white-list entry can affect these
    // verdicts.
    writeList(kWordFile, "darn\nheck\n");
    const std::vector<TextCase> cases = {
        {"DARN", true},
        {"Oh Heck!", true},
        {"undarnable", true},  // no word boundaries
        {"dar n", false},
        {"", false},
        {"Hello", false},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZPProfanityFilter::checkForProfanity(c.text), c.profane);
    }
    // The lower-level checks expect lower-cased text.
    EXPECT_FALSE(ZPProfanityFilter::filteredWordsInString("DARN"));
}

TEST_F(ZPProfanityFilterTest, ScanExcuseDoesNotExcuseTheWordList)
{
    writeList(kScanFile, "ab\n");
    writeList(kWhiteFile, "abc\n");
    writeList(kWordFile, "darn\n");
    // "abc" excuses the fragment "ab", so the scan finds nothing to block; the word list is still
    // consulted, and "darn" decides.
    EXPECT_TRUE(ZPProfanityFilter::checkForProfanity("abc darn"));
}

TEST_F(ZPProfanityFilterTest, BlankLinesAndWindowsLineEndingsAreIgnored)
{
    // A stray blank line must not block every text, and CRLF lists must still match.
    writeList(kWordFile, "\r\ndarn\r\n\r\n\nheck\r\n\n");
    writeList(kScanFile, "\nab\r\n\r\n");
    writeList(kWhiteFile, "\r\n\nabc\r\n");

    // Exact equality shows that no empty entry and no trailing '\r' survives loading. An empty
    // entry would be found in every text, even "Player One", and "darn\r" would miss a plain
    // "darn".
    EXPECT_EQ(ZPProfanityFilter::wordSet(), (std::vector<std::string>{"darn", "heck"}));
    EXPECT_EQ(ZPProfanityFilter::scanSet(), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(ZPProfanityFilter::whitelistSet(), (std::vector<std::string>{"abc"}));

    const std::vector<TextCase> cases = {
        {"Player One", false},
        {"darn", true},
        {"heck", true},
        {"xabx", true},
        {"xabcx", false},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZPProfanityFilter::checkForProfanity(c.text), c.profane);
    }
}

TEST_F(ZPProfanityFilterTest, ListsKeepFileOrderAndDuplicates)
{
    // The last line has no newline and still counts, and the repeated "b" stays, so three lines
    // give three entries.
    writeList(kWordFile, "b\na\nb");
    EXPECT_EQ(ZPProfanityFilter::wordSet(), (std::vector<std::string>{"b", "a", "b"}));
}

TEST_F(ZPProfanityFilterTest, MissingListsBlockNothingAndLoadOnceTheyAppear)
{
    EXPECT_FALSE(ZPProfanityFilter::checkForProfanity("anything at all"));
    EXPECT_TRUE(ZPProfanityFilter::wordSet().empty());

    // An empty list is looked for again on the next call.
    writeList(kWordFile, "darn\n");
    // Clears what FileUtils remembers from the lookup made while the file did not exist.
    zcore::FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_TRUE(ZPProfanityFilter::checkForProfanity("darn"));

    // A loaded list is kept.
    writeList(kWordFile, "heck\n");
    EXPECT_TRUE(ZPProfanityFilter::checkForProfanity("darn"));
    // The file now says "heck", but the list in memory is still the one with "darn".
    EXPECT_FALSE(ZPProfanityFilter::checkForProfanity("heck"));
}

TEST_F(ZPProfanityFilterTest, UnsupportedLanguageLogsAndUsesEnglish)
{
    writeList(kWordFile, "darn\n");
    ZPProfanityFilter::setLanguageCode("FR");
    testing::internal::CaptureStdout();
    // Only the English list exists, so a true result under "FR" shows that the fallback was used.
    const bool profane = ZPProfanityFilter::checkForProfanity("darn");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(profane);
    EXPECT_NE(log.find("ZPProfanityFilter: wordSet: Unsupported Language Code\n"), std::string::npos) << log;

    ZPProfanityFilter::setLanguageCode("EN");
    testing::internal::CaptureStdout();
    // The verdict does not matter here; with "EN" back, the check must print nothing at all.
    ZPProfanityFilter::checkForProfanity("darn");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ZPProfanityFilterTest, ShippedListsAreWellFormedAndWork)
{
    for (const char* name : {kWordFile, kScanFile, kWhiteFile}) {
        SCOPED_TRACE(name);
        const std::filesystem::path source = std::filesystem::path(zptest::sourceDir()) / "Resources" / name;
        const std::string contents = ZPString::readFromFile(source.string());
        // Ends the test on a missing or empty file, because back() below is undefined on an empty
        // string.
        ASSERT_FALSE(contents.empty());
        EXPECT_EQ(contents.find('\r'), std::string::npos);
        EXPECT_EQ(contents.find("\n\n"), std::string::npos);
        EXPECT_EQ(contents.back(), '\n');
        // Texts are put in lower case before matching, so an entry with a capital could never
        // match. The failure message shows the byte as a number, which keeps a control character
        // readable.
        for (char c : contents)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '\n') << "entry byte " << int(c);
        // Copies the shipped list into the test's bundle, where the filter will load it.
        writeList(name, contents);
    }
    // Every allowed word excuses some fragment, or it would never be consulted.
    for (const std::string& allowed : ZPProfanityFilter::whitelistSet()) {
        bool excuses = false;
        for (const std::string& fragment : ZPProfanityFilter::scanSet())
            excuses = excuses || allowed.find(fragment) != std::string::npos;
        EXPECT_TRUE(excuses) << allowed;
    }
    // These verdicts rest on the shipped lists, so an edit to those files can change one of them.
    const std::vector<TextCase> cases = {
        {"FuckFace", true},
        {"dumb ass", true},
        {"First Class", false},
        {"Scunthorpe United", false},
        {"Cockpit Ace", false},
        {"classy asshole", true},  // the excused fragment does not excuse the word list
        {"Sniper_42", false},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZPProfanityFilter::checkForProfanity(c.text), c.profane);
    }
}

}  // namespace
