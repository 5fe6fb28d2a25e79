#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/HostRunLoop.h"

namespace zhost {

struct IJournal;

// One line of an event script: the refresh it plays at and what it does.
struct ScriptLine {
    enum class Kind {
        Down,            // down <id> <x> <y>
        Move,            // move <id> <x> <y>
        Up,              // up <id> <x> <y>
        Cancel,          // cancel <id> <x> <y>
        Wait,            // wait <n>s | <n>ms: moves the clock on; no frames are made meanwhile
        Screenshot,      // screenshot <file name>: the next frame drawn goes to the --out folder
        Quit,            // quit
        StoreResult,     // store-result <base key> purchased|cancelled|failed:<message>|state:<n>
        Tilt,            // tilt <x> <y> <z>: the accelerometer reads this (in g) from now on
        Background,      // background
        Foreground,      // foreground
        Resign,          // resign
        Activate,        // activate
        MemoryWarning,   // memory-warning
        OpenUrl,         // open-url <link>
        Text,            // text "<words>": typed into the field that has the keyboard
        Key,             // key return|backspace|tab: pressed in the field that has the keyboard
        RemoteNotification,  // remote-notification <JSON object>: a push arrives with that payload
        Await,           // await <event> [<member> <value>]: later lines wait for that journal line
        AwaitNext,       // await-next <event> [<member> <value>]: the same, for a journal line
                         // written after the previous line played
    };

    int lineNumber = 0;         // in the script text, from 1
    std::uint64_t refresh = 0;  // the display refresh it plays at
    Kind kind = Kind::Quit;
    long touchId = 0;           // touches
    double x = 0.0;             // touches: drawable pixels from the top left; tilt: x
    double y = 0.0;
    double z = 0.0;             // tilt
    double seconds = 0.0;       // wait
    std::string text;           // screenshot file, store-result base key, open-url link, typed
                                // text, key name, push payload (compact JSON text), await event
    std::string result;         // store-result outcome
    std::string member;         // awaits: the member to match ("" for the event alone)
    std::string value;          // awaits: its value, as text
};

// An event script for a headless (or windowed) run (--script). Plain text, one event a line:
//
//   @120  down 1 900 400     # at display refresh 120
//   +2    move 1 920 400     # two refreshes after the previous line
//   +2    up 1 920 400
//   @300  screenshot after-drag.png
//   @400  quit
//
// "#" starts a comment; blank lines are skipped. Lines play in order, before the frame of
// their refresh is drawn. Touch places are drawable pixels from the top left (as in the
// captured frames); a touch must be down before it moves, ends or is cancelled, and cannot go
// down twice. "text" and "key" lines type into the field that has the keyboard, and a
// "remote-notification" line delivers a push through the host's push client (its payload is
// the rest of the line, one JSON object). The script is outside input: any line that does not
// parse makes the whole script rejected with the number of that line, and a line that cannot
// be played (typing with no field holding the keyboard) ends the run with exit code 2.
class HostScript final : public IHostEventSource {
public:
    // Parses a whole script. On failure returns null and sets error to
    // "line N: <reason>" for the first bad line.
    static std::unique_ptr<HostScript> parse(const std::string& text, std::string& error);
    // Reads and parses the file; a file that cannot be read is an error too.
    static std::unique_ptr<HostScript> load(const std::string& path, std::string& error);

    const std::vector<ScriptLine>& lines() const { return lines_; }
    // Lines played so far.
    std::size_t played() const { return next_; }

    // The most bytes one text line types.
    static constexpr std::size_t kMaxTextBytes = 4096;

    // Plays every line due at or before this refresh. An await not met yet holds the lines
    // after it; once met, they play as many refreshes later as it waited.
    void pollEvents(std::uint64_t refresh) override;
    // The soonest refresh after this one at which a line may ask a screenshot or change whether
    // frames are drawn (an await not met yet is met at the next refresh at the soonest);
    // UINT64_MAX when no such line is left.
    std::uint64_t soonestFrameChange(std::uint64_t refresh) const;

private:
    explicit HostScript(std::vector<ScriptLine> lines) : lines_(std::move(lines)) {}
    void playDue(std::uint64_t refresh);
    void play(const ScriptLine& line);
    // Logs "HostScript: line N: <reason>" and ends the run with exit code 2.
    void fail(const ScriptLine& line, const std::string& reason);
    // A text or key line: to the text input of the director's view while a field has the
    // keyboard; else the run ends (fail).
    void playKeyboard(const ScriptLine& line);
    // True when the journal has a line the await names (for an await-next, after the mark).
    // Each record is looked at once: a refresh with nothing new written copies nothing.
    bool journalHas(const ScriptLine& line);
    static bool recordMeets(const nlohmann::json& record, const ScriptLine& line);
    static std::string recordText(const nlohmann::json& record);
    // Before a line plays: how many records the journal has, when the next line is an await-next.
    void markJournal();

    std::vector<ScriptLine> lines_;
    std::size_t next_ = 0;
    std::uint64_t delay_ = 0;  // refreshes the awaits have waited so far
    // The journal's count of records when the previous line played: an await-next looks only
    // at those numbered from it on, so a screen shown again is awaited at its new showing.
    std::uint64_t journalMark_ = 0;
    std::shared_ptr<IJournal> markedJournal_;  // the journal the mark counts in
    // The await being met: the line, the journal it reads and the first record not yet looked at.
    std::size_t awaitLine_ = SIZE_MAX;
    std::shared_ptr<IJournal> awaitJournal_;
    std::uint64_t awaitFrom_ = 0;
    // Fingers down and where they last were: a move reports all of them, as a touch screen
    // does, so that a two-finger turn is seen as one gesture.
    std::map<int, ScriptLine> fingersDown_;
};

}  // namespace zhost
