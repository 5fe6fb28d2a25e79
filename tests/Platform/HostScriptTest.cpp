// Event scripts: what a script text means, which texts are refused (with the line that is
// wrong), and a headless run that plays one.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Geometry.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostCapture.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/Host/HostRunLoop.h"
#include "Platform/Host/HostScript.h"
#include "Platform/Host/HostServices.h"
#include "Platform/Host/HostView.h"
#include "RunHostMain.h"
#include "TestFiles.h"

namespace host_script_test {

using zhost::HostApplication;
using zhost::HostScript;
using zhost::ScriptLine;
using Kind = zhost::ScriptLine::Kind;

// Returns null when the text is refused, after reporting the parser's message. It uses EXPECT
// because ASSERT cannot be used in a function that returns a value, so callers check the pointer
// before they use it.
std::unique_ptr<HostScript> parsed(const std::string& text)
{
    std::string error;
    std::unique_ptr<HostScript> script = HostScript::parse(text, error);
    EXPECT_TRUE(script) << error;
    return script;
}

TEST(HostScriptTest, TimingCommentsQuotesAndArguments)
{
    // The comment and the blank line yield no ScriptLine but still count as lines of the text, so
    // the first command is entry 0 with lineNumber 3 and the quit is entry 9 with lineNumber 12.
    const auto script = parsed(R"(# a whole-line comment

@120  down 1 900 400      # first touch
+2    move 1 920.5 400
+2    up 1 920.5 -3
@130  wait 121s
+0    wait 250ms
@131  screenshot "after drag.png"
@131  store-result coins100 failed:no-money
+1    tilt 0.2 -0.9 0.1
+1    open-url kalovex://OpenClan?ClanTag=AB%20C
@200  quit
)");
    ASSERT_TRUE(script);
    const std::vector<ScriptLine>& lines = script->lines();
    ASSERT_EQ(lines.size(), 10u);

    EXPECT_EQ(lines[0].lineNumber, 3);
    EXPECT_EQ(lines[0].refresh, 120u);
    EXPECT_EQ(lines[0].kind, Kind::Down);
    EXPECT_EQ(lines[0].touchId, 1);
    EXPECT_EQ(lines[0].x, 900.0);
    EXPECT_EQ(lines[0].y, 400.0);
    // A +N counts from the line before it, not from the last @ line: 120 + 2 = 122, then 122 + 2 =
    // 124.
    EXPECT_EQ(lines[1].refresh, 122u);
    EXPECT_EQ(lines[1].x, 920.5);
    EXPECT_EQ(lines[2].refresh, 124u);
    EXPECT_EQ(lines[2].kind, Kind::Up);
    EXPECT_EQ(lines[2].y, -3.0);
    EXPECT_EQ(lines[3].seconds, 121.0);
    // A wait does not move the refresh number: the +0 after a 121 s wait is still refresh 130.
    EXPECT_EQ(lines[4].refresh, 130u);
    EXPECT_DOUBLE_EQ(lines[4].seconds, 0.25);
    EXPECT_EQ(lines[5].text, "after drag.png");
    EXPECT_EQ(lines[6].text, "coins100");
    EXPECT_EQ(lines[6].result, "failed:no-money");
    EXPECT_EQ(lines[7].refresh, 132u);
    EXPECT_EQ(lines[7].z, 0.1);
    // The link keeps its percent escapes; the parser does not decode them.
    EXPECT_EQ(lines[8].text, "kalovex://OpenClan?ClanTag=AB%20C");
    EXPECT_EQ(lines[9].kind, Kind::Quit);
    EXPECT_EQ(lines[9].lineNumber, 12);
    EXPECT_EQ(lines[9].refresh, 200u);
}

// The answer is the earliest refresh at which a line could need or stop a frame, given the refresh
// already reached. UINT64_MAX means that no such line is left.
TEST(HostScriptTest, TheSoonestFrameChangeTakesAWaitingAwaitAsMetAtTheNextRefresh)
{
    struct Case {
        const char* what;
        const char* text;
        std::uint64_t refresh;
        std::uint64_t soonest;
    };
    // In the last case the await of refresh 5 can be met at 31 at the earliest, 26 refreshes late,
    // so the screenshot planned for 15 moves to 15 + 26 = 41. In the second case the line is
    // overdue at 20, so the next refresh, 21, is the soonest.
    const Case cases[] = {
        {"a screenshot ahead", "@10 screenshot a.png\n", 0, 10},
        {"a screenshot due but not played yet", "@10 screenshot a.png\n", 20, 21},
        {"touches and waits stop no frame", "@3 down 1 5 5\n+1 up 1 5 5\n+1 wait 2s\n", 0, UINT64_MAX},
        {"the background stops the frames", "@4 down 1 5 5\n@50 background\n", 0, 50},
        {"an await before the screenshot", "@5 await ready\n+10 screenshot a.png\n", 0, 15},
        {"an await still waiting at refresh 30", "@5 await ready\n+10 screenshot a.png\n", 30, 41},
    };
    for (const Case& c : cases) {
        const auto script = parsed(c.text);
        ASSERT_TRUE(script) << c.what;
        EXPECT_EQ(script->soonestFrameChange(c.refresh), c.soonest) << c.what;
    }
}

TEST(HostScriptTest, KeyboardAndPushLines)
{
    const std::string longest(HostScript::kMaxTextBytes, 'w');
    // The two lines at the end are commented out and hold broken JSON: a comment has to be dropped
    // before the special handling of remote-notification sees it, or the whole script would be
    // refused.
    const auto script = parsed("@10 text \"Ana \\\"Z\\\" \xC3\xA9\xF0\x9F\x98\x80\"\n"
                               "+1 key return\n"
                               "+1 key backspace   # a comment\n"
                               "+1 key tab\n"
                               "+1 remote-notification  {\"aps\": {\"alert\": \"# not a comment\"}, \"n\": 2}  \n"
                               "+1 text " + longest + "\n"
                               "# remote-notification {\"commented\": \"out\"\n"
                               "#@20 remote-notification [\n");
    ASSERT_TRUE(script);
    const std::vector<ScriptLine>& lines = script->lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].kind, Kind::Text);
    EXPECT_EQ(lines[0].text, "Ana \"Z\" \xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(lines[1].kind, Kind::Key);
    EXPECT_EQ(lines[1].text, "return");
    EXPECT_EQ(lines[2].text, "backspace");
    EXPECT_EQ(lines[3].text, "tab");
    EXPECT_EQ(lines[4].kind, Kind::RemoteNotification);
    // Four +1 steps after @10. This command takes the rest of its line as JSON, so the # inside
    // the string does not start a comment and the blanks at the end do no harm.
    EXPECT_EQ(lines[4].refresh, 14u);
    // Both sides are parsed before they are compared, so the test does not fix the spacing or the
    // member order of the stored text.
    EXPECT_EQ(nlohmann::json::parse(lines[4].text),
              nlohmann::json::parse(R"({"aps": {"alert": "# not a comment"}, "n": 2})"));
    // The limit counts bytes, not characters, and a text of exactly that size is accepted.
    EXPECT_EQ(lines[5].text.size(), HostScript::kMaxTextBytes);

    // One byte over the limit is refused.
    std::string error;
    EXPECT_FALSE(HostScript::parse("@1 text " + longest + "w\n", error));
    EXPECT_EQ(error, "line 1: text types at most 4096 bytes a line, not 4097");
}

TEST(HostScriptTest, ABadLineIsRefusedWithItsNumber)
{
    struct Case {
        const char* script;
        const char* error;
    };
    // The messages are compared whole, so rewording one in the parser means changing it here.
    // Lines refused because of an earlier one (a lower refresh, a touch already down or not down)
    // need the script's state up to that point. Some values sit just past a limit: 90000 s is more
    // than the 86400 s of a day, and -3.5e38 is beyond the largest float, about 3.4e38 in size.
    const Case cases[] = {
        {"@1 quit\ndown 1 2 3", "line 2: a line starts with @<refresh> or +<refreshes>, not \"down\""},
        {"@1", "line 1: no command after \"@1\""},
        {"@x quit", "line 1: a line starts with @<refresh> or +<refreshes>, not \"@x\""},
        {"+-1 quit", "line 1: a line starts with @<refresh> or +<refreshes>, not \"+-1\""},
        {"@5 quit\n@4 quit", "line 2: refresh 4 comes before the previous line's 5"},
        {"@1 jump", "line 1: unknown command \"jump\""},
        {"@1 type \"PLAYER1\"", "line 1: unknown command \"type\""},
        {"@1 text", "line 1: \"text\" takes 1 argument, not 0"},
        {"@1 text two words", "line 1: \"text\" takes 1 argument, not 2"},
        {"@1 text \"\"", "line 1: text takes the words to type"},
        {"@1 text \"ab\xC3\"", "line 1: text takes UTF-8 words; byte 3 is not"},
        {"@1 text \"\xFFx\"", "line 1: text takes UTF-8 words; byte 1 is not"},
        {"@1 key enter", "line 1: key takes return, backspace or tab"},
        {"@1 key", "line 1: \"key\" takes 1 argument, not 0"},
        {"@1 remote-notification", "line 1: remote-notification takes one JSON object (the rest of the line)"},
        {"@1 remote-notification [1, 2]", "line 1: remote-notification takes one JSON object (the rest of the line)"},
        {"@1 remote-notification \"text\"", "line 1: remote-notification takes one JSON object (the rest of the line)"},
        {"@1 remote-notification {\"a\": 1", "line 1: remote-notification takes one JSON object (the rest of the line)"},
        {"@1 remote-notification {} # a comment", "line 1: remote-notification takes one JSON object (the rest of the line)"},
        {"@x remote-notification {}", "line 1: a line starts with @<refresh> or +<refreshes>, not \"@x\""},
        {"@1 down 1 2", "line 1: \"down\" takes 3 arguments, not 2"},
        {"@1 quit now", "line 1: \"quit\" takes 0 arguments, not 1"},
        {"@1 down 0 2 3", "line 1: a touch id is a whole number from 1 to 1000000, not \"0\""},
        {"@1 down 1 nan 3", "line 1: a touch place is two numbers, not \"nan 3\""},
        {"@1 move 1 2 3", "line 1: touch 1 is not down"},
        {"@1 down 1 2 3\n+1 down 1 2 3", "line 2: touch 1 is already down"},
        {"@1 down 1 2 3\n+1 up 1 2 3\n+1 cancel 1 2 3", "line 3: touch 1 is not down"},
        {"@1 wait 5", "line 1: wait takes a time such as 121s or 250ms (at most a day), not \"5\""},
        {"@1 wait -1s", "line 1: wait takes a time such as 121s or 250ms (at most a day), not \"-1s\""},
        {"@1 wait 90000s", "line 1: wait takes a time such as 121s or 250ms (at most a day), not \"90000s\""},
        {"@1 screenshot ../escape.png", "line 1: a screenshot takes a plain file name, not \"../escape.png\""},
        {"@1 screenshot ..", "line 1: a screenshot takes a plain file name, not \"..\""},
        {"@1 store-result coins100 bought",
         "line 1: a store result is purchased, cancelled, failed:<message> or state:<n>, not \"bought\""},
        {"@1 tilt 1 2 x", "line 1: tilt takes three numbers (in g)"},
        // Every number is played as a float: one beyond float range is refused, not infinity.
        {"@1 down 1 1e39 3", "line 1: a touch place is two numbers, not \"1e39 3\""},
        {"@1 down 1 3 -3.5e38", "line 1: a touch place is two numbers, not \"3 -3.5e38\""},
        {"@1 tilt 0 1e300 0", "line 1: tilt takes three numbers (in g)"},
        {"@1 open-url \"unclosed", "line 1: a quoted text is not closed"},
        {"@1 open-url \"\"", "line 1: open-url takes a link"},
        {"@1 await", "line 1: await takes an event, and a member with its value if any"},
        {"@1 await screen.shown screen", "line 1: await takes an event, and a member with its value if any"},
        {"@1 await \"\"", "line 1: await takes a named event and member"},
        {"@1 await-next screen.shown screen", "line 1: await-next takes an event, and a member with its value if any"},
        {"@1 await-next \"\" a b", "line 1: await-next takes a named event and member"},
    };
    for (const Case& c : cases) {
        // A new string for each case, so a message left by the previous one cannot make this one
        // pass.
        std::string error;
        EXPECT_FALSE(HostScript::parse(c.script, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }

    // A file that cannot be read is reported through the same error string as a bad line. Only the
    // start of the message is checked here.
    std::string error;
    EXPECT_FALSE(HostScript::load(zptest::freshFolder("script-missing") + "/none.txt", error));
    EXPECT_NE(error.find("cannot read the script"), std::string::npos) << error;
}

// A push payload whose object holds arrays nested to `levels` levels in all.
std::string nestedPayload(int levels)
{
    // The object is the first level and each bracket pair adds one: 3 levels give {"a":[[]]}. The
    // count must be at least 2, because 1 would leave the member without a value.
    return "{\"a\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

TEST(HostScriptTest, APushPayloadNestedPastTheOutsideLimitIsABadLine)
{
    // Writing a payload back recurses per level: 100,000 levels (200 KB) would run the stack out.
    EXPECT_TRUE(parsed("@1 remote-notification " + nestedPayload(256) + "\n"));
    // 257 is the first depth refused, next to the 256 accepted above. The deep one has to be
    // refused with the same message, not by exhausting the stack while it is read.
    for (const int levels : {257, 100000}) {
        SCOPED_TRACE(levels);
        std::string error;
        // The good first line shows that the message carries the number of the line at fault.
        EXPECT_FALSE(HostScript::parse("@1 quit\n@2 remote-notification " + nestedPayload(levels) + "\n", error));
        EXPECT_EQ(error, "line 2: remote-notification takes a JSON object nested at most 256 levels deep");
    }
}

// The script text is built with an explicit length of 13 bytes, because a plain literal would end
// at the NUL after the "a" and the rest would not be tested.
TEST(HostScriptTest, TheWordsOfABinaryLineAreQuotedWithTheirBytesEscaped)
{
    // A NUL, a control byte and a stray 0xFF are written as \xNN; a well-formed "é" stays.
    const std::string text("@1 a\0b\x01\xff\xc3\xa9 2\n", 13);
    std::string error;
    EXPECT_FALSE(HostScript::parse(text, error));
    EXPECT_EQ(error, "line 1: unknown command \"a\\x00b\\x01\\xFF\xc3\xa9\"");
    // With a raw NUL in it, the message would be cut short wherever it is printed as a C string.
    EXPECT_EQ(error.find('\0'), std::string::npos);
}

TEST(HostScriptTest, OnlyARegularFileIsReadAsAScript)
{
    // A pipe with no writer would hold the start-up for good: it is refused at once.
    const std::string folder = zptest::freshFolder("script-not-regular");
    const std::string pipe = folder + "/script.fifo";
    // mkfifo() fails if the path already exists, so this relies on the folder being empty.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The folder is the second kind of path that is not a regular file. Opening a pipe for reading
    // blocks until a writer comes, so a load that opened it the ordinary way would hang this test
    // instead of failing it.
    for (const std::string& path : {pipe, folder}) {
        std::string error;
        EXPECT_FALSE(HostScript::load(path, error)) << path;
        EXPECT_EQ(error, "cannot read the script " + path + ": not a regular file");
    }
}

// The real journal, counting the records it hands out.
class CountingJournal : public zhost::IJournal {
public:
    void append(const nlohmann::json& record) override { real_->append(record); }
    // Both calls that return records go through counted(), so a script that rereads the whole
    // journal shows up in the total just like one that reads on from a position.
    std::vector<nlohmann::json> records() const override { return counted(real_->records()); }
    // Left uncounted because it hands out no record; a script may ask it at each refresh for free.
    std::uint64_t written() const override { return real_->written(); }
    std::vector<nlohmann::json> recordsSince(std::uint64_t from, std::uint64_t& next) const override
    {
        // The real journal fills in `next`, so the reading position is its own and is not altered
        // by the counting.
        return counted(real_->recordsSince(from, next));
    }
    // Mutable because the journal's reading methods are const, yet have to add to it.
    mutable std::uint64_t handedOut = 0;

private:
    std::vector<nlohmann::json> counted(std::vector<nlohmann::json> records) const
    {
        handedOut += records.size();
        return records;
    }
    std::shared_ptr<zhost::IJournal> real_ = zhost::makeLinuxJournal();
};

// An await and the await-next after it, polled over 100 refreshes with a journal that already
// holds many records and gains one a refresh until refresh 50: each is met at the refresh its
// record comes, and no record is handed to the script twice for the same await.
TEST(HostScriptTest, AnAwaitReadsEachJournalRecordOnce)
{
    // Neither value is reached by the loop over refreshes 1 to 100: kBefore picks the write ahead
    // of the loop, and kNever matches nothing.
    constexpr int kBefore = -1;
    constexpr int kNever = 1000;
    const struct {
        const char* what;
        int readyAt;       // when "ready" is written
        std::size_t metAt;  // the refresh the await is met at (0: never)
    } cases[] = {
        {"written before the await began", kBefore, 1},
        {"written after it began", 60, 60},
        {"never written", kNever, 0},
    };
    // Kept so that the journal can be put back at the end; the replacement is installed for the
    // whole process.
    const std::shared_ptr<zhost::IJournal> before = zhost::services().journal;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own journal, so handedOut and written() start at zero and can be
        // compared with each other.
        const auto journal = std::make_shared<CountingJournal>();
        zhost::Services replacement;
        replacement.journal = journal;
        zhost::installForTest(std::move(replacement));
        // The "go" at position 1000 is bait: it is the event the await-next looks for, but it is
        // older than the line before it, so it must not count.
        for (int i = 0; i < 3000; ++i)
            journal->append({{"event", i == 1000 ? "go" : "noise"}, {"i", i}});
        if (c.readyAt == kBefore)
            journal->append({{"event", "ready"}, {"step", 2}});
        // With +0 both lines belong to refresh 1, yet the second cannot begin until the first is
        // met.
        const auto script = parsed("@1 await ready step 2\n+0 await-next go\n");
        ASSERT_TRUE(script);
        std::size_t metAt = 0;
        std::size_t nextMetAt = 0;
        std::uint64_t handedOutAt90 = 0;
        for (int refresh = 1; refresh <= 100; ++refresh) {
            if (refresh <= 50)
                journal->append({{"event", "noise"}, {"refresh", refresh}});
            // A record with the right event but the wrong step comes first, so the await has to
            // pass over it and go on to the next record of the same refresh.
            if (refresh == c.readyAt)
                journal->append({{"event", "ready"}, {"step", 1}, {"note", "not this step"}});
            if (refresh == c.readyAt)
                journal->append({{"event", "ready"}, {"step", 2}});
            if (refresh == 80)
                journal->append({{"event", "go"}});
            // Polled after this refresh's records are written, so a record can be met in the
            // refresh it comes in: "ready" written at 60 gives metAt 60.
            script->pollEvents(static_cast<std::uint64_t>(refresh));
            // Zero doubles as "not met yet", so only the first refresh at which played() reaches
            // the count is kept.
            if (script->played() >= 1 && metAt == 0)
                metAt = static_cast<std::size_t>(refresh);
            if (script->played() >= 2 && nextMetAt == 0)
                nextMetAt = static_cast<std::size_t>(refresh);
            // The last record is written at refresh 80, so any growth of the count after this
            // point comes from reading old records again.
            if (refresh == 90)
                handedOutAt90 = journal->handedOut;
        }
        EXPECT_EQ(metAt, c.metAt);
        // The "go" among the old records came before the first await was met.
        EXPECT_EQ(nextMetAt, c.metAt == 0 ? 0u : 80u);
        // Two awaits may each read a record once, which allows at most twice the number written, a
        // little over 6,000 here. Fetching the whole journal at each of the 100 refreshes would
        // hand out more than 300,000.
        EXPECT_LE(journal->handedOut, 2 * journal->written());
        EXPECT_EQ(journal->handedOut, handedOutAt90) << "refreshes with nothing new written";
    }
    // The journal saved above goes back in, so the tests that follow do not write to this one.
    zhost::Services restore;
    restore.journal = before;
    zhost::installForTest(std::move(restore));
    zhost::HostCapture::reset();
}

// ---- a headless run playing a script ----

// Records the touches the script delivers, in the view's points.
class RecordingTouchView : public zhost::HostTouchView {
public:
    const zcore::Rect& frame() const override { return frame_; }
    // Touch places are divided by this before they arrive: with 2, pixel 100,50 of the script
    // becomes point 50,25.
    float contentScaleFactor() const override { return pixelsPerPoint; }
    void touchesBegan(const std::vector<ZCTouchPoint>& t) override { record("began", t); }
    void touchesMoved(const std::vector<ZCTouchPoint>& t) override { record("moved", t); }
    void touchesEnded(const std::vector<ZCTouchPoint>& t) override { record("ended", t); }
    void touchesCancelled(const std::vector<ZCTouchPoint>& t) override { record("cancelled", t); }

    std::vector<std::string> events;
    std::vector<intptr_t> ids;
    float pixelsPerPoint = 2.0f;

private:
    void record(const std::string& phase, const std::vector<ZCTouchPoint>& touches)
    {
        for (const ZCTouchPoint& touch : touches) {
            // The casts drop any fraction, so an entry reads like "began 50,25 @10", where the
            // number after @ is the run loop's refresh count at delivery.
            events.push_back(phase + " " + std::to_string(static_cast<int>(touch.x)) + "," +
                             std::to_string(static_cast<int>(touch.y)) + " @" +
                             std::to_string(zhost::HostRunLoop::main().refreshCount()));
            // Pushed together with the event, so ids[i] belongs to events[i] even when one call
            // carries several touches.
            ids.push_back(touch.id);
        }
    }
    // In points: 400 by 300 is the 800 by 600 pixel run at scale 2.
    zcore::Rect frame_{0.0f, 0.0f, 400.0f, 300.0f};
};

// Records what the script types; it takes text while `focused` is set, and gives the focus up
// after `typesUntilFull` edits (a field that closes when full).
class RecordingTextInput : public zhost::HostTextInput {
public:
    bool takesText() const override { return focused; }
    void syncKeyboardVisibility() override {}
    void setKeyboardVisibilityListener(std::function<void(bool)>) override {}
    void typeText(const std::string& utf8) override
    {
        // Only typed text carries its refresh; the other edits are stored without one, and the
        // expected lists differ in the same way.
        edits.push_back("type " + utf8 + " @" + std::to_string(zhost::HostRunLoop::main().refreshCount()));
        // Zero means no limit, and the first test keeps the counter from going below it. With 2,
        // the second edit is still recorded and then takes the focus away.
        if (typesUntilFull > 0 && --typesUntilFull == 0)
            focused = false;
    }
    void composeText(const std::string& utf8) override { edits.push_back("compose " + utf8); }
    void pressBackspace() override { edits.push_back("backspace"); }
    void pressReturn() override { edits.push_back("return"); }
    void paste(const std::string& utf8) override { edits.push_back("paste " + utf8); }
    void pressControlKey(zcore::EventKeyboard::KeyCode key) override
    {
        edits.push_back(key == zcore::EventKeyboard::KeyCode::KEY_TAB ? "tab" : "other key");
    }

    bool focused = true;
    int typesUntilFull = 0;
    std::vector<std::string> edits;
};

// The platform's own view hook, except that touches go to the recording view.
class TouchViews : public zhost::HostViewHook {
public:
    // Wraps the hook that was registered before. Everything but the touch view and the text input
    // is passed on to it, so the run keeps its real screen size, surface kind and link opener.
    explicit TouchViews(std::shared_ptr<zhost::HostViewHook> real) : real_(std::move(real)) {}
    zhost::SurfaceKind defaultSurfaceKind() override { return real_->defaultSurfaceKind(); }
    void setDefaultSurfaceKind(zhost::SurfaceKind kind) override { real_->setDefaultSurfaceKind(kind); }
    zcore::Rect mainScreenBounds() override { return real_->mainScreenBounds(); }
    float mainScreenScale() override { return real_->mainScreenScale(); }
    void setMainScreen(const zcore::Rect& bounds, float scale) override { real_->setMainScreen(bounds, scale); }
    // The view is a member, so the pointer is good for as long as this hook lives; the fixture
    // holds the hook until the test is over.
    zhost::HostTouchView* directorView() override { return &view; }
    // Not owned: it points at a field local to the test, which has to outlive the run.
    zhost::HostTextInput* directorTextInput() override { return textInput; }
    void setURLOpener(std::function<bool(const std::string&)> opener) override { real_->setURLOpener(std::move(opener)); }

    RecordingTouchView view;
    RecordingTextInput* textInput = nullptr;  // none unless a test sets one

private:
    std::shared_ptr<zhost::HostViewHook> real_;
};

// Writes down the app's life-cycle calls in the order they come. Each run consumes its own
// Recorder, so the entries go to a vector owned by the fixture, where they can still be read after
// the run.
class Recorder : public zhost::HostAppDelegate {
public:
    explicit Recorder(std::vector<std::string>& log) : log_(log) {}
    bool didFinishLaunching(const zhost::LaunchOptions&) override { return note("launch"); }
    void willResignActive() override { note("resign"); }
    void didBecomeActive() override { note("active"); }
    void didEnterBackground() override { note("background"); }
    void willEnterForeground() override { note("foreground"); }
    void didReceiveMemoryWarning() override { note("memory"); }
    bool openURL(const std::string& url) override { return note("open " + url); }
    // dump() writes object members in sorted order without spaces, so the entry does not depend on
    // how the script spelled the payload.
    void didReceiveRemoteNotification(const nlohmann::json& payload) override { note("push " + payload.dump()); }
    void willTerminate() override { note("terminate"); }

private:
    // Returns true so that the launch and link callbacks can record the call and accept it in one
    // expression.
    bool note(const std::string& what)
    {
        log_.push_back(what + " @" + std::to_string(zhost::HostRunLoop::main().refreshCount()));
        return true;
    }
    std::vector<std::string>& log_;
};

class HostScriptRunTest : public ::testing::Test {
protected:
    // The hook is swapped before the app starts, so the run already finds the recording view when
    // it looks for the director's view.
    void SetUp() override
    {
        real_ = zhost::HostViewHook::registeredHook();
        views_ = std::make_shared<TouchViews>(real_);
        zhost::HostViewHook::registerHook(views_);
    }
    // The run loop and the clock are shared by the whole process. Without the reset, a later test
    // would begin with this one's refresh count and with a clock that may be gone.
    void TearDown() override
    {
        zhost::HostViewHook::registerHook(real_);
        zhost::HostRunLoop::main().reset();
        zhost::HostClock::setCurrent(nullptr);
    }

    // Runs the script headless (at most `frames` refreshes); the exit code.
    int run(const std::string& script, const std::string& frames = "1000")
    {
        const std::string path = zptest::freshFolder("script") + "/run.txt";
        zptest::writeFile(path, script);
        // Standard output is captured because script errors are checked by their text as well as
        // by the exit code. log_ is not cleared here: a test that runs twice adds to the same list
        // unless it clears it.
        output_ = zptest::capturedStdout([&] {
            // The window of 800x600 pixels at scale 2 matches the recording view's 400x300 points.
            // The frame limit ends a run whose script does not reach its quit.
            exitCode_ = zptest::runHostMain({"--headless", "--size", "800x600", "--scale", "2", "--frames", frames,
                                             "--script", path},
                                            std::make_unique<Recorder>(log_));
        });
        return exitCode_;
    }

    std::shared_ptr<zhost::HostViewHook> real_;
    std::shared_ptr<TouchViews> views_;
    std::vector<std::string> log_;
    std::string output_;
    int exitCode_ = -1;
};

TEST_F(HostScriptRunTest, LinesPlayBeforeTheFrameOfTheirRefresh)
{
    double clockAtQuit = 0.0;
    // Overwritten at each refresh, so after the run it holds the time of the last one. It is read
    // inside the run, while the clock is the run's own.
    const int observer = HostApplication::addFrameObserver([&](std::uint64_t) {
        clockAtQuit = zhost::HostClock::current()->now();
    });
    // The wait moves the clock by 121 s within refresh 20 but adds no refresh, so the foreground
    // line still plays at 20. The resign at 40 lies past the quit and must leave no entry.
    EXPECT_EQ(run("@3 resign\n"
                  "+2 activate\n"
                  "@10 down 1 100 50\n"
                  "+1 move 1 120 50\n"
                  "+0 move 1 140 60\n"
                  "+1 up 1 140 60\n"
                  "@12 down 2 10 10\n"
                  "+1 cancel 2 10 10\n"
                  "@20 background\n"
                  "+0 wait 121s\n"
                  "+0 foreground\n"
                  "@21 memory-warning\n"
                  "+1 open-url kalovex://Home\n"
                  "@30 quit\n"
                  "@40 resign\n"),
              HostApplication::kExitOk)
        << output_;
    // The observer captures local variables by reference, so it has to be removed before they go
    // out of scope.
    HostApplication::removeFrameObserver(observer);

    // A line of @N plays before refresh N is counted; a quit lets that refresh finish.
    EXPECT_EQ(log_, (std::vector<std::string>{"launch @0", "active @0", "resign @3", "active @5", "resign @20",
                                              "background @20", "foreground @20", "active @20", "memory @21",
                                              "open kalovex://Home @22", "resign @31", "background @31",
                                              "terminate @31"}));
    // Places are drawable pixels: the view takes points (half of them at scale 2).
    EXPECT_EQ(views_->view.events, (std::vector<std::string>{"began 50,25 @10", "moved 60,25 @11", "moved 70,30 @11",
                                                             "ended 70,30 @12", "began 5,5 @12", "cancelled 5,5 @13"}));
    // ASSERT, because the lines below index into the list.
    ASSERT_EQ(views_->view.ids.size(), 6u);
    // Entries 0 and 3 are the start and end of touch 1, entry 4 is the start of touch 2: an id
    // stays the same through one touch, and two touches do not share one.
    EXPECT_EQ(views_->view.ids[0], views_->view.ids[3]);
    EXPECT_NE(views_->view.ids[0], views_->view.ids[4]);
    // 121 s of waiting plus 30 refreshes of 1/60 s.
    EXPECT_NEAR(clockAtQuit, 121.0 + 30.0 / 60.0, 1.0 / 60.0);
}

TEST_F(HostScriptRunTest, AwaitHoldsTheLaterLinesUntilTheJournalHasItsLine)
{
    // The observer runs after the refresh's script lines have played, so what it journals at
    // refresh 12 can be seen by the script at 13 at the earliest.
    const int observer = HostApplication::addFrameObserver([](std::uint64_t refresh) {
        if (refresh == 5)
            zhost::services().journal->append({{"event", "ready"}, {"step", 1}});
        if (refresh == 12)
            zhost::services().journal->append({{"event", "ready"}, {"step", 2}});
    });
    // As written, the lines fall on refresh 1, 4, 4, 20 and 40. The await delays them by 12, to
    // 16, 32 and 52; the quit of 52 lets that refresh finish, so the closing entries read 53.
    EXPECT_EQ(run("@1 await ready step 2\n"
                  "+3 resign\n"
                  "+0 await ready\n"
                  "@20 activate\n"
                  "@40 quit\n"),
              HostApplication::kExitOk)
        << output_;
    HostApplication::removeFrameObserver(observer);
    // Step 1 does not meet the first await; step 2, journaled after refresh 12, meets it at
    // refresh 13, twelve refreshes late: every later line plays twelve refreshes later. The
    // second await is met at once.
    EXPECT_EQ(log_, (std::vector<std::string>{"launch @0", "active @0", "resign @16", "active @32", "resign @53",
                                              "background @53", "terminate @53"}));
}

TEST_F(HostScriptRunTest, AwaitNextWaitsForALineWrittenAfterThePreviousLinePlayed)
{
    // A screen shown twice: once before the resign, once after it.
    const int observer = HostApplication::addFrameObserver([](std::uint64_t refresh) {
        // The first of these is written before the resign of refresh 5 and so lies behind the
        // point where the await-next begins to look; only the second can meet it.
        if (refresh == 3 || refresh == 20)
            zhost::services().journal->append({{"event", "screen.shown"}, {"screen", "Popup"}, {"n", refresh}});
        // The record of refresh 8 has the right event but another screen, which tests the member
        // match of the first await-next.
        if (refresh == 8 || refresh == 30)
            zhost::services().journal->append({{"event", "screen.shown"}, {"screen", "Other"}, {"n", refresh}});
    });
    // The activate is due at 5 + 2 = 7 and plays at 7 + 16 = 23. From there the delay is 16 + 8 =
    // 24: the last resign moves from 10 to 34, the activate from 40 to 64 and the quit from 50 to
    // 74, which closes the app at 75.
    EXPECT_EQ(run("@5 resign\n"
                  "+0 await-next screen.shown screen Popup\n"
                  "+2 activate\n"
                  "+0 await-next screen.shown\n"
                  "+3 resign\n"
                  "@40 activate\n"
                  "@50 quit\n"),
              HostApplication::kExitOk)
        << output_;
    HostApplication::removeFrameObserver(observer);
    // The first showing came before the resign and the other screen is not the one awaited:
    // the second showing, journaled after refresh 20, meets the await at refresh 21, sixteen
    // refreshes late. The second await-next passes over the other screen's line of refresh 8
    // (before the activate) and is met by its line of refresh 30: eight refreshes more.
    EXPECT_EQ(log_, (std::vector<std::string>{"launch @0", "active @0", "resign @5", "active @23", "resign @34",
                                              "active @64", "resign @75", "background @75", "terminate @75"}));
}

TEST_F(HostScriptRunTest, AwaitNextReadsRecordsHoldingTextThatIsNotUtf8)
{
    // Outside texts reach the journal as they came; an await over them must not end the run.
    const std::string bad = "name \xff\xfe";  // not UTF-8
    // By default nlohmann's dump() throws on text that is not UTF-8, so an await that wrote
    // records out as text to compare them would fail on these.
    const int observer = HostApplication::addFrameObserver([&bad](std::uint64_t refresh) {
        if (refresh == 3)
            zhost::services().journal->append({{"event", "chat.received"}, {"text", bad}});
        if (refresh == 12)
            zhost::services().journal->append({{"event", "chat.received"}, {"text", bad}, {"n", refresh}});
    });
    // The activate, due at 5 + 1 = 6, plays at 14, and the quit, due at 20, plays at 28 and closes
    // the app at 29.
    EXPECT_EQ(run("@5 resign\n"
                  "+0 await-next chat.received\n"
                  "+1 activate\n"
                  "@20 quit\n"),
              HostApplication::kExitOk)
        << output_;
    HostApplication::removeFrameObserver(observer);
    // The line of refresh 3 came before the mark; the one of refresh 12 meets it at 13, nine
    // refreshes late, and the quit follows by as much.
    EXPECT_EQ(log_, (std::vector<std::string>{"launch @0", "active @0", "resign @5", "active @14", "resign @29",
                                              "background @29", "terminate @29"}));
}

TEST_F(HostScriptRunTest, TouchPlacesFollowTheViewsOwnPixelsPerPoint)
{
    // A window on a display of one pixel per point draws one pixel a point whatever --scale
    // says: a place in its captured frames is the same place in points.
    views_->view.pixelsPerPoint = 1.0f;
    // run() still passes --scale 2, so a division by the option instead of by the view's own
    // factor would give 50,25 here.
    EXPECT_EQ(run("@2 down 1 100 50\n+1 up 1 300 250\n@4 quit\n"), HostApplication::kExitOk) << output_;
    EXPECT_EQ(views_->view.events, (std::vector<std::string>{"began 100,50 @2", "ended 300,250 @3"}));
}

TEST_F(HostScriptRunTest, TiltFeedsTheAccelerometerFromItsRefreshOn)
{
    std::vector<zhost::MotionSample> samples;
    std::vector<std::uint64_t> at;
    const std::shared_ptr<zhost::IMotion> motion = zhost::makeLinuxMotion();
    // The accelerometer is started and stopped from inside the run, when the run loop that
    // delivers its samples is turning. Each sample is stored with the refresh it came in.
    const int observer = HostApplication::addFrameObserver([&](std::uint64_t refresh) {
        if (refresh == 1)
            motion->start(1.0 / 60.0, [&](const zhost::MotionSample& sample) {
                samples.push_back(sample);
                at.push_back(zhost::HostRunLoop::main().refreshCount());
            });
        if (refresh == 15)
            motion->stop();
    });
    EXPECT_EQ(run("@10 tilt 0.2 -0.9 0.1\n@30 quit\n"), HostApplication::kExitOk) << output_;
    HostApplication::removeFrameObserver(observer);

    // Nothing before the tilt; then one sample a refresh until the accelerometer stops.
    ASSERT_FALSE(samples.empty());
    // It has been running since refresh 1, so the lack of earlier entries shows that no sample is
    // sent before the script's first tilt. The tilt of @10 plays before refresh 10 is counted and
    // its first sample comes at 11.
    EXPECT_EQ(at.front(), 11u);
    // One refresh of slack after the stop at 15, for a sample already on its way.
    EXPECT_LE(at.back(), 16u);
    // A lower bound, not the exact count, so the timing of the first and last sample may vary a
    // little.
    EXPECT_GE(samples.size(), 4u);
    EXPECT_EQ(samples.front().x, 0.2);
    EXPECT_EQ(samples.front().y, -0.9);
    EXPECT_EQ(samples.front().z, 0.1);
    EXPECT_GT(samples.back().timestamp, samples.front().timestamp);
}

// Covers two kinds of error that share exit code 2: a text refused while it is parsed, before the
// app starts, and a line that fails when its turn comes, after the app has launched and so has to
// be shut down in order.
TEST_F(HostScriptRunTest, AScriptErrorEndsTheRunWithCodeTwoNamingTheLine)
{
    // Refused before the launch: the app never starts.
    EXPECT_EQ(run("@1 quit\n@2 fly away\n"), HostApplication::kExitBadArguments);
    EXPECT_TRUE(log_.empty());
    EXPECT_NE(output_.find("line 2: unknown command \"fly\""), std::string::npos) << output_;
    EXPECT_EQ(run("@1 quit\n@2 remote-notification " + nestedPayload(100000) + "\n"),
              HostApplication::kExitBadArguments);
    EXPECT_TRUE(log_.empty());
    EXPECT_NE(output_.find("line 2: remote-notification takes a JSON object nested at most 256 levels deep"),
              std::string::npos);

    // A line that parses but cannot be played ends the run there: a product the bundled
    // development store does not sell, and a run whose store file cannot be read.
    log_.clear();
    // The failing line is at refresh 4. That refresh is still finished, so the app terminates at 5
    // and does not go on to the quit at 50.
    EXPECT_EQ(run("@4 store-result noSuchPack purchased\n@50 quit\n"), HostApplication::kExitBadArguments);
    EXPECT_NE(output_.find("HostScript: line 1: the store file has no product \"noSuchPack\""), std::string::npos)
        << output_;
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_.back(), "terminate @5");

    log_.clear();
    // Only the folder is made; the file itself is left out on purpose.
    const std::string missing = zptest::freshFolder("script-no-store") + "/store.json";
    // The setting reaches the run through the process environment, so it is removed again right
    // after the run and before the checks.
    setenv("KALOVEX_STORE_FILE", missing.c_str(), 1);
    EXPECT_EQ(run("@4 store-result noSuchPack purchased\n@50 quit\n"), HostApplication::kExitBadArguments);
    unsetenv("KALOVEX_STORE_FILE");
    EXPECT_NE(output_.find("HostScript: line 1: this run has no store file"), std::string::npos) << output_;
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_.back(), "terminate @5");
}

TEST_F(HostScriptRunTest, StoreResultChangesTheOutcomeOfLaterPayments)
{
    const std::string storeFile = zptest::freshFolder("script-store") + "/store.json";
    // The file makes a purchase of coins100 succeed; the script's line has to override that for
    // the second payment only.
    zptest::writeFile(storeFile, R"({"canMakePayments": true, "products": {"coins100": {"price": "0.99"}},
                                     "results": {"coins100": "purchased"}})");
    std::vector<int> states;
    const int observer = HostApplication::addFrameObserver([&](std::uint64_t refresh) {
        const auto& store = zhost::services().store;
        // The store's observer is set one refresh before the first payment, so no update is
        // missed.
        if (refresh == 1)
            store->setTransactionObserver([&](const zhost::TransactionUpdate& update) {
                // The in-between state is left out, so each payment adds just its final one.
                if (update.state != zhost::kTransactionPurchasing)
                    states.push_back(update.state);
            });
        // One payment on either side of the script line at refresh 5: the first still gets the
        // file's result, the second the script's. The store is asked with the full product name,
        // while the script and the file use the short one.
        if (refresh == 2 || refresh == 10)
            store->addPayment(zhost::HostPaths::storeProductPrefix() + "coins100");
    });
    const std::string path = zptest::freshFolder("script-store-run") + "/run.txt";
    zptest::writeFile(path, "@5 store-result coins100 cancelled\n@20 quit\n");
    // Starts the app directly instead of through run(), because it needs the store options, which
    // run() does not pass.
    output_ = zptest::capturedStdout([&] {
        exitCode_ = zptest::runHostMain({"--headless", "--dev-store", "--store-file", storeFile, "--script", path},
                                        std::make_unique<Recorder>(log_));
    });
    HostApplication::removeFrameObserver(observer);
    EXPECT_EQ(exitCode_, HostApplication::kExitOk) << output_;
    EXPECT_EQ(states, (std::vector<int>{zhost::kTransactionPurchased, zhost::kTransactionCancelled})) << output_;
}

TEST_F(HostScriptRunTest, TextAndKeysGoToTheFieldWithTheKeyboardOneCharacterAnEdit)
{
    // Lives on the test's stack and is handed over as a bare pointer, so it has to stay in scope
    // until the run has returned.
    RecordingTextInput field;
    views_->textInput = &field;
    // The text has three characters of 1, 2 and 4 bytes. Each must arrive whole as an edit of its
    // own; splitting by bytes would give seven broken ones.
    EXPECT_EQ(run("@3 text \"h\xC3\xA9\xF0\x9F\x98\x80\"\n"
                  "+1 key backspace\n"
                  "+0 key tab\n"
                  "+0 key return\n"
                  "@9 quit\n"),
              HostApplication::kExitOk)
        << output_;
    EXPECT_EQ(field.edits, (std::vector<std::string>{"type h @3", "type \xC3\xA9 @3", "type \xF0\x9F\x98\x80 @3",
                                                      "backspace", "tab", "return"}));

    // A field that loses the keyboard on the way takes no more of the text.
    RecordingTextInput full;
    // The field gives up the focus after its second edit, so "c" and "d" are dropped. The line had
    // a focused field when it began, so the run still ends with kExitOk.
    full.typesUntilFull = 2;
    views_->textInput = &full;
    EXPECT_EQ(run("@3 text abcd\n@9 quit\n"), HostApplication::kExitOk) << output_;
    EXPECT_EQ(full.edits, (std::vector<std::string>{"type a @3", "type b @3"}));
}

TEST_F(HostScriptRunTest, TextOrAKeyWithNoFieldHoldingTheKeyboardEndsTheRunWithCodeTwo)
{
    struct Case {
        const char* name;
        bool hasInput;
        const char* script;
    };
    const Case cases[] = {
        {"no text input", false, "# the keyboard is never opened\n@3 text hello\n@50 quit\n"},
        {"no field focused", true, "# the keyboard is never opened\n@3 key return\n@50 quit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTextInput field;
        field.focused = false;
        views_->textInput = c.hasInput ? &field : nullptr;
        // log_ carries over from one case to the next, so without this the last entry could come
        // from the earlier run.
        log_.clear();
        EXPECT_EQ(run(c.script), HostApplication::kExitBadArguments);
        EXPECT_NE(output_.find("HostScript: line 2: no text field has the keyboard"), std::string::npos) << output_;
        // A refused key or text must not reach the unfocused field, not even in part.
        EXPECT_TRUE(field.edits.empty());
        ASSERT_FALSE(log_.empty());
        EXPECT_EQ(log_.back(), "terminate @4") << "the run ends after the refresh of the line";
    }
}

TEST_F(HostScriptRunTest, APushLineReachesTheDelegateThroughTheMainQueueAndTheJournal)
{
    EXPECT_EQ(run("@5 remote-notification {\"aps\": {\"alert\": \"Hi\"}, \"id\": 7}\n@8 quit\n"),
              HostApplication::kExitOk)
        << output_;
    // The lambda is called on the spot, so the list of pushes can be const. rfind() with position
    // 0 matches at the start of the entry only.
    const std::vector<std::string> pushes = [&] {
        std::vector<std::string> found;
        for (const std::string& entry : log_)
            if (entry.rfind("push ", 0) == 0)
                found.push_back(entry);
        return found;
    }();
    // Played before refresh 5 is drawn; the main queue hands it over within that refresh.
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0], R"(push {"aps":{"alert":"Hi"},"id":7} @5)");
    std::vector<nlohmann::json> received;
    // The default "" covers records without an "event" member. Only those that tell of a received
    // push are kept.
    for (const nlohmann::json& record : zhost::services().journal->records())
        if (record.value("event", "") == "push.received")
            received.push_back(record);
    // Exactly one record, so the push is journaled once even though it passes through the main
    // queue on its way to the delegate.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["payload"], nlohmann::json::parse(R"({"aps": {"alert": "Hi"}, "id": 7})"));
}

}  // namespace host_script_test
