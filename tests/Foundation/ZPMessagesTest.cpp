/*
 * Checks the message functions by their visible effects: text on standard output, silence, an
 * entry in the host's journal, or a returned string. Output is captured around the call and
 * compared as a whole, so a stray or missing line feed fails the test. Inputs that need several
 * variants stand in tables next to their expected result.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Platform/Host/HostServices.h"
#include "TestFiles.h"

using zptest::capturedStdout;

namespace {

TEST(ZPMessagesLog, WritesTheTextVerbatimWithOneLineFeed)
{
    // One feed is added whatever the text ends with, so a text that already ends in a feed is
    // followed by an empty line.
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", "\n"},
        {"hello", "hello\n"},
        {"two\nlines", "two\nlines\n"},
        {"%s %d %n", "%s %d %n\n"},  // never used as a format
        {"ends with feed\n", "ends with feed\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(capturedStdout([&] { ZPLogMessage(c.text); }), c.expected) << "'" << c.text << "'";
}

TEST(ZPMessagesLog, LongMessageWritesOneLinePerPiece)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // Here a feed ends a line, where ZPLogMessage treats it as ordinary text. So "" writes
    // nothing, "solo" gains the feed it lacks, and "\n" is one empty line.
    const std::vector<Case> cases = {
        {"one\ntwo\n", "one\ntwo\n"},  // the final line feed adds no empty line
        {"", ""},
        {"a\n\nb", "a\n\nb\n"},        // two feeds in a row write an empty line
        {"solo", "solo\n"},
        {"\n", "\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(capturedStdout([&] { ZPLogLongMessage(c.text); }), c.expected) << "'" << c.text << "'";
}

TEST(ZPMessagesAssert, WarnsOnlyWhenTheConditionHolds)
{
    EXPECT_EQ(capturedStdout([] { ZPAssert(false); }), "");
    // The condition names the bad case, the reverse of the C assert, and the call returns after
    // printing.
    EXPECT_EQ(capturedStdout([] { ZPAssert(true); }), "WARNING -- ASSERT == TRUE but not in app debug mode\n");
}

TEST(ZPMessagesAlert, IsSilentAndReturns)
{
    // Both streams are watched, since a message on the error stream would otherwise go unnoticed.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ZPAlertMessage("Invalid Version String!");
    ZPAlertMessage("");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ZPMessagesShow, HandsMessageAndTitleToTheAlertAndReturnsAtOnce)
{
    struct Case {
        std::string message;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"You do not have any guns valid for the range", "OPEN MORE CARD PACKS"},
        {"Not enough gold", "Error"},
        {"", ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        const auto started = std::chrono::steady_clock::now();
        ZPShowMessage(c.message, c.title);
        const auto elapsed = std::chrono::steady_clock::now() - started;
        // Called to end the capture, as gtest allows one per stream at a time; the text itself is
        // not needed.
        testing::internal::GetCapturedStdout();
        EXPECT_LT(elapsed, std::chrono::seconds(2)) << "the alert waited for its button";

        const std::vector<nlohmann::json> records = zhost::services().journal->records();
        // ASSERT leaves the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(records.empty());
        // Earlier alerts stay in the journal, so only the newest record belongs to this row.
        const nlohmann::json& alert = records.back();
        EXPECT_EQ(alert.value("event", ""), "alert");
        EXPECT_EQ(alert.value("message", ""), c.message);
        EXPECT_EQ(alert.value("title", ""), c.title);
        EXPECT_EQ(alert.value("button", ""), "OK");
    }
}

TEST(ZPMessagesServerError, CutsOutTheReadablePart)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // The text between the first "Error: " and the next "\n\nError" is kept; without the start
    // marker the input comes back unchanged. The start marker is case sensitive and includes its
    // blank. The end marker needs no word boundary, so "\n\nErrors" ends the text too.
    const std::vector<Case> cases = {
        {"Request failed Error: Not enough gold\n\nError: stack trace here", "Not enough gold"},
        {"Error: Session expired", "Session expired"},
        {"Error: ", ""},
        {"error: lower case only", "error: lower case only"},
        {"", ""},
        {"no marker at all\n\nError", "no marker at all\n\nError"},
        // The end marker counts only after the first "Error: ".
        {"head\n\nError then Error: reason", "reason"},
        {"Error: first\n\nErrors follow", "first"},
        {"Error: one line\nError: two", "one line\nError: two"},
        {"Error:no blank", "Error:no blank"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPExtractServerError(c.text), c.expected) << "'" << c.text << "'";
}

}  // namespace
