/*
 * Reads a scripted run from text and plays it against the app, refresh by refresh. parse checks
 * the whole script before any of it is played: the timing, command and arguments of each line, and
 * whether a touch is down when it should be. pollEvents then plays the lines that have come due,
 * with next_ as the line waiting and delay_ as how far met awaits have pushed the rest back. An
 * await holds back what follows it until the journal has a matching record. A line that cannot be
 * carried out is logged and asks the application to quit.
 */
#include "Platform/Host/HostScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Foundation/Core/IMEDispatcher.h"
#include "Foundation/Core/ZCUnicode.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPNarrow.h"
#include "Foundation/ZPRegularFile.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostCapture.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostPushClient.h"
#include "Platform/Host/HostServices.h"
#include "Platform/Host/HostStore.h"
#include "Platform/Host/HostView.h"

namespace zhost {

namespace host_script_detail {

// Scripts are small; a larger file is a mistake, not a script.
constexpr std::size_t kMaxScriptBytes = 4u << 20;
// A scripted wait longer than this is a typing error (a day of virtual time).
constexpr double kMaxWaitSeconds = 86400.0;
constexpr std::uint64_t kMaxRefresh = 1ull << 40;
constexpr long kMaxTouchId = 1000000;
// Scripted touches get ids of their own, apart from the window's mouse and finger touches.
constexpr std::intptr_t kScriptTouchIdBase = 0x5C0000;

// The text with every byte that is neither printable ASCII nor part of a well-formed UTF-8
// character written as \xNN, so a binary line cannot put control bytes or a NUL in the log.
std::string printable(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char c = bytes[i];
        if (c >= 0x20 && c < 0x7f) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // ASCII gets length 0, so control bytes and 0x7f fall through to the escape below. For
        // other bytes the length alone proves nothing; the sequence check also makes sure the
        // character ends within the text.
        const std::size_t length = c >= 0x80 ? getNumBytesForUTF8(c) : 0;
        if (length >= 2 && isLegalUTF8Sequence(bytes + i, bytes + size)) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        // One byte is escaped at a time, and the scan goes on at the very next one. 0x1B becomes
        // \x1B: the high half 1 picks '1' and the low half 11 picks 'B'.
        out += "\\x";
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0x0F]);
        ++i;
    }
    return out;
}

// Splits a line into words: blanks separate, "..." quotes (with \" and \\), and "#" outside
// quotes ends the line. False for an unterminated quote.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Words found before the "#" are kept, so a line holding only a comment gives no words and
        // still succeeds.
        if (c == '#')
            break;
        std::string word;
        // A quote opens a quoted text only at the start of a word. An empty pair of quotes gives
        // an empty word, which is why parseCommand tests some words for being empty.
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char q = line[i++];
                if (q == '"') {
                    closed = true;
                    break;
                }
                if (q == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\'))
                    word.push_back(line[i++]);
                else
                    word.push_back(q);
            }
            if (!closed) {
                error = "a quoted text is not closed";
                return false;
            }
        } else {
            // A "#" ends the word even without a blank before it: abc#x gives "abc", and the outer
            // loop then stops at the "#". A quote inside the word is an ordinary character.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
                word.push_back(line[i++]);
        }
        words.push_back(std::move(word));
    }
    return true;
}

// The target is unsigned, so from_chars takes no sign, and a number past 64 bits is an error and
// does not wrap. "12x" is refused because reading stops at the x.
bool wholeNumber(const std::string& text, std::uint64_t& out)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Every number a line carries ends up in a float (touch places, tilt, the clock), so one
// beyond float range is refused here rather than played as infinity.
bool finiteNumber(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return result.ec == std::errc() && result.ptr == end && zpfloat::fits(out);
}

// "121s", "1.5s", "250ms".
bool parseDuration(const std::string& text, double& seconds)
{
    double scale = 1.0;
    std::string number;
    // The "ms" ending is tried first, because "250ms" also ends in "s" and would leave "250m" as
    // its number. Both size tests ask for at least one character before the unit.
    if (text.size() > 2 && text.compare(text.size() - 2, 2, "ms") == 0) {
        number = text.substr(0, text.size() - 2);
        scale = 0.001;
    } else if (text.size() > 1 && text.back() == 's') {
        number = text.substr(0, text.size() - 1);
    } else {
        return false;
    }
    double value = 0.0;
    if (!finiteNumber(number, value) || value < 0.0)
        return false;
    // For "250ms" this is 250 * 0.001 = 0.25 seconds. The limit is tested after scaling, so it
    // holds for both units alike.
    seconds = value * scale;
    return seconds <= kMaxWaitSeconds;
}

// The words a script may use. A new command needs its entry here, its count in argumentCount if it
// takes arguments, its checks in parseCommand and its action in play; the defaults there take it
// as one without arguments that does nothing.
const std::map<std::string, ScriptLine::Kind>& commandKinds()
{
    using Kind = ScriptLine::Kind;
    static const std::map<std::string, Kind> kinds = {
        {"down", Kind::Down},
        {"move", Kind::Move},
        {"up", Kind::Up},
        {"cancel", Kind::Cancel},
        {"wait", Kind::Wait},
        {"screenshot", Kind::Screenshot},
        {"quit", Kind::Quit},
        {"store-result", Kind::StoreResult},
        {"tilt", Kind::Tilt},
        {"background", Kind::Background},
        {"foreground", Kind::Foreground},
        {"resign", Kind::Resign},
        {"activate", Kind::Activate},
        {"memory-warning", Kind::MemoryWarning},
        {"open-url", Kind::OpenUrl},
        {"text", Kind::Text},
        {"key", Kind::Key},
        {"remote-notification", Kind::RemoteNotification},
        {"await", Kind::Await},
        {"await-next", Kind::AwaitNext},
    };
    return kinds;
}

// Counts the words after the timing and the command. Await and await-next are settled in
// parseCommand before this is asked, and push lines do not go through parseCommand at all, so the
// default stands for commands that take nothing.
std::size_t argumentCount(ScriptLine::Kind kind)
{
    using Kind = ScriptLine::Kind;
    switch (kind) {
    case Kind::Down:
    case Kind::Move:
    case Kind::Up:
    case Kind::Cancel:
    case Kind::Tilt:
        return 3;
    case Kind::StoreResult:
        return 2;
    case Kind::Wait:
    case Kind::Screenshot:
    case Kind::OpenUrl:
    case Kind::Text:
    case Kind::Key:
        return 1;
    default:
        return 0;
    }
}

bool isTouch(ScriptLine::Kind kind)
{
    using Kind = ScriptLine::Kind;
    return kind == Kind::Down || kind == Kind::Move || kind == Kind::Up || kind == Kind::Cancel;
}

// The words of a text line: UTF-8, not empty, at most kMaxTextBytes.
bool parseTypedText(const std::string& words, ScriptLine& line, std::string& error)
{
    if (words.empty()) {
        error = "text takes the words to type";
        return false;
    }
    if (words.size() > HostScript::kMaxTextBytes) {
        error = "text types at most " + std::to_string(HostScript::kMaxTextBytes) + " bytes a line, not " +
                std::to_string(words.size());
        return false;
    }
    const auto* start = reinterpret_cast<const unsigned char*>(words.data());
    // The check moves start on to the first byte it cannot accept, and the message below counts
    // from there. The 1 added makes the count start at one: a bad first byte is reported as byte
    // 1.
    if (!isLegalUTF8String(&start, start + words.size())) {
        error = "text takes UTF-8 words; byte " +
                std::to_string(start - reinterpret_cast<const unsigned char*>(words.data()) + 1) + " is not";
        return false;
    }
    line.text = words;
    return true;
}

// A push line's payload is the rest of the line as it stands (JSON has its own quotes and
// may hold "#"): true when the line's second word is "remote-notification", with its first
// word and the rest.
bool splitPushLine(const std::string& raw, std::string& timing, std::string& rest)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < raw.size() && blank(raw[i]))
            ++i;
    };
    const auto word = [&] {
        const std::size_t from = i;
        while (i < raw.size() && !blank(raw[i]))
            ++i;
        return raw.substr(from, i - from);
    };
    skipBlanks();
    timing = word();
    // A comment stays a comment, whatever it holds.
    if (timing.empty() || timing[0] == '#')
        return false;
    skipBlanks();
    // On false the line is left to splitWords, which reads it again from the start; parse does not
    // use timing or rest then.
    if (word() != "remote-notification")
        return false;
    skipBlanks();
    std::size_t end = raw.size();
    while (end > i && blank(raw[end - 1]))
        --end;
    // The line @5 remote-notification {"a":"#1"} gives the timing @5 and the rest {"a":"#1"}, with
    // its quotes and "#" untouched. Only the blanks around the payload are cut.
    rest = raw.substr(i, end - i);
    return true;
}

// A push payload: one JSON object, kept as compact text. Writing it back recurses once per
// level, so a payload nested past the outside limit is refused before it is parsed.
bool parsePushPayload(const std::string& text, ScriptLine& line, std::string& error)
{
    if (!ZPJSON::nestsAtMost(text, ZPJSON::kMaxOutsideDepth)) {
        error = "remote-notification takes a JSON object nested at most " +
                std::to_string(ZPJSON::kMaxOutsideDepth) + " levels deep";
        return false;
    }
    const nlohmann::json payload = ZPJSON::parseOutside(text);
    if (payload.is_discarded() || !payload.is_object()) {
        error = "remote-notification takes one JSON object (the rest of the line)";
        return false;
    }
    // play parses this text again without a check of its own and relies on the one made here.
    line.text = payload.dump();
    return true;
}

// One line's words after the timing; false with the reason when they do not fit the command.
bool parseCommand(const std::vector<std::string>& words, ScriptLine& line, std::string& error)
{
    // The caller must pass at least two words, the timing and the command; parse refuses shorter
    // lines first. The subtraction of 2 further down depends on it too.
    const auto found = commandKinds().find(words[1]);
    if (found == commandKinds().end()) {
        error = "unknown command \"" + words[1] + "\"";
        return false;
    }
    line.kind = found->second;
    using Kind = ScriptLine::Kind;
    if (line.kind == Kind::Await || line.kind == Kind::AwaitNext) {
        // Three words are the timing, the command and the event; five add a member and its value.
        // Four would be a member without a value.
        if (words.size() != 3 && words.size() != 5) {
            error = words[1] + " takes an event, and a member with its value if any";
            return false;
        }
        // An empty member would look to recordMeets like no member at all, and the line would
        // match any record of the event. The value may be empty, since that is something to
        // compare with.
        if (words[2].empty() || (words.size() == 5 && words[3].empty())) {
            error = words[1] + " takes a named event and member";
            return false;
        }
        line.text = words[2];
        if (words.size() == 5) {
            line.member = words[3];
            line.value = words[4];
        }
        return true;
    }
    const std::size_t wanted = argumentCount(line.kind);
    if (words.size() - 2 != wanted) {
        error = "\"" + words[1] + "\" takes " + std::to_string(wanted) + " argument" + (wanted == 1 ? "" : "s") +
                ", not " + std::to_string(words.size() - 2);
        return false;
    }
    // The count above has settled that words[2] to words[4] exist. The id is range-checked as an
    // unsigned 64-bit number before it is narrowed to long.
    if (isTouch(line.kind)) {
        std::uint64_t id = 0;
        if (!wholeNumber(words[2], id) || id < 1 || id > static_cast<std::uint64_t>(kMaxTouchId)) {
            error = "a touch id is a whole number from 1 to " + std::to_string(kMaxTouchId) + ", not \"" + words[2] + "\"";
            return false;
        }
        line.touchId = static_cast<long>(id);
        if (!finiteNumber(words[3], line.x) || !finiteNumber(words[4], line.y)) {
            error = "a touch place is two numbers, not \"" + words[3] + " " + words[4] + "\"";
            return false;
        }
        return true;
    }
    switch (line.kind) {
    case Kind::Tilt:
        if (!finiteNumber(words[2], line.x) || !finiteNumber(words[3], line.y) || !finiteNumber(words[4], line.z)) {
            error = "tilt takes three numbers (in g)";
            return false;
        }
        return true;
    case Kind::Wait:
        if (!parseDuration(words[2], line.seconds)) {
            error = "wait takes a time such as 121s or 250ms (at most a day), not \"" + words[2] + "\"";
            return false;
        }
        return true;
    case Kind::Screenshot:
        // Tested while parsing, so that a bad name stops the run at its start and not when the
        // screenshot comes due.
        if (!HostCapture::isPlainFileName(words[2])) {
            error = "a screenshot takes a plain file name, not \"" + words[2] + "\"";
            return false;
        }
        line.text = words[2];
        return true;
    case Kind::StoreResult:
        // Only the form of the result can be checked here. Whether the store knows the product in
        // words[2] shows when the line is played.
        if (!HostStore::isResultText(words[3])) {
            error = "a store result is purchased, cancelled, failed:<message> or state:<n>, not \"" + words[3] + "\"";
            return false;
        }
        line.text = words[2];
        line.result = words[3];
        return true;
    case Kind::OpenUrl:
        if (words[2].empty()) {
            error = "open-url takes a link";
            return false;
        }
        line.text = words[2];
        return true;
    case Kind::Text:
        return parseTypedText(words[2], line, error);
    case Kind::Key:
        // playKeyboard takes whatever is neither return nor backspace as tab, so a key added here
        // needs its own branch there.
        if (words[2] != "return" && words[2] != "backspace" && words[2] != "tab") {
            error = "key takes return, backspace or tab";
            return false;
        }
        line.text = words[2];
        return true;
    default:
        return true;
    }
}

ZCTouchPoint touchPoint(const ScriptLine& line, const HostTouchView& view)
{
    // Script places are drawable pixels (those of the captured frames); the view takes points,
    // and its own pixels per point hold in a window as well as off screen.
    const float viewScale = view.contentScaleFactor();
    // A view without a usable scale counts as one pixel per point, which avoids a division by
    // zero. At scale 2 the script place 300, 80 becomes the point 150, 40.
    const double scale = viewScale > 0.0f ? static_cast<double>(viewScale) : 1.0;
    ZCTouchPoint point;
    point.id = kScriptTouchIdBase + line.touchId;
    point.x = static_cast<float>(line.x / scale);
    point.y = static_cast<float>(line.y / scale);
    return point;
}

}  // namespace host_script_detail

using namespace host_script_detail;

std::unique_ptr<HostScript> HostScript::parse(const std::string& text, std::string& error)
{
    std::vector<ScriptLine> lines;
    // The touches down at this place in the script. Following them while parsing finds a second
    // down, or a move or up without a down, before anything is played.
    std::set<long> touchesDown;
    std::uint64_t previous = 0;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        // Returns nullptr so that one return statement both sets the error and ends the parse with
        // no script.
        const auto bad = [&error, number](const std::string& reason) {
            // The reason quotes the line's own words, which may be any bytes.
            error = "line " + std::to_string(number) + ": " + printable(reason);
            return nullptr;
        };
        std::vector<std::string> words;
        std::string reason;
        std::string pushPayload;
        std::string pushTiming;
        // Asked before splitWords, which would take the quotes and any "#" of the JSON as its own.
        const bool pushLine = splitPushLine(raw, pushTiming, pushPayload);
        if (pushLine)
            words = {pushTiming, "remote-notification"};
        else if (!splitWords(raw, words, reason))
            return bad(reason);
        // Blank and comment lines are skipped after number has been counted up, so messages give
        // the line as an editor shows it.
        if (words.empty())
            continue;
        const std::string& timing = words[0];
        std::uint64_t count = 0;
        if (timing.size() < 2 || (timing[0] != '@' && timing[0] != '+') || !wholeNumber(timing.substr(1), count))
            return bad("a line starts with @<refresh> or +<refreshes>, not \"" + timing + "\"");
        if (words.size() < 2)
            return bad("no command after \"" + timing + "\"");
        ScriptLine line;
        line.lineNumber = number;
        if (timing[0] == '@') {
            // An equal refresh is allowed, an earlier one is not. playDue stops at the first line
            // that is not due, and soonestFrameChange at the first that changes a frame; both need
            // the lines in this order.
            if (count < previous)
                return bad("refresh " + std::to_string(count) + " comes before the previous line's " +
                           std::to_string(previous));
            line.refresh = count;
        } else {
            // Counted from the previous command, not from the start: @10, then +5, then +0 gives
            // refreshes 10, 15 and 15.
            line.refresh = previous + count;
        }
        // The count is tested as well because the sum above can wrap: with previous at 5, a count
        // of 2^64 - 3 would give refresh 2 and pass the first test.
        if (line.refresh > kMaxRefresh || count > kMaxRefresh)
            return bad("refresh " + timing + " is too far away");
        if (pushLine) {
            line.kind = ScriptLine::Kind::RemoteNotification;
            if (!parsePushPayload(pushPayload, line, reason))
                return bad(reason);
        } else if (!parseCommand(words, line, reason)) {
            return bad(reason);
        }
        if (isTouch(line.kind)) {
            const bool down = touchesDown.count(line.touchId) != 0;
            if (line.kind == ScriptLine::Kind::Down && down)
                return bad("touch " + std::to_string(line.touchId) + " is already down");
            if (line.kind != ScriptLine::Kind::Down && !down)
                return bad("touch " + std::to_string(line.touchId) + " is not down");
            // Up and cancel both free the id for a later down; a move leaves it as it is. A script
            // may end with touches still down.
            if (line.kind == ScriptLine::Kind::Down)
                touchesDown.insert(line.touchId);
            else if (line.kind != ScriptLine::Kind::Move)
                touchesDown.erase(line.touchId);
        }
        previous = line.refresh;
        lines.push_back(std::move(line));
    }
    // A text without any command gives an empty script, not an error.
    return std::unique_ptr<HostScript>(new HostScript(std::move(lines)));
}

std::unique_ptr<HostScript> HostScript::load(const std::string& path, std::string& error)
{
    // A regular file only: a pipe or a device named here would hold the start-up for good.
    std::string text;
    const zpfile::ReadResult read = zpfile::readRegularFile(path, kMaxScriptBytes, text);
    if (read != zpfile::ReadResult::Ok) {
        error = "cannot read the script " + path + ": " + zpfile::describe(read, kMaxScriptBytes);
        return nullptr;
    }
    std::unique_ptr<HostScript> script = parse(text, error);
    // parse knows only the line, so the path is put in front of its reason here.
    if (!script)
        error = path + ": " + error;
    return script;
}

void HostScript::pollEvents(std::uint64_t refresh)
{
    // Plays first, because a met await changes next_ and delay_, which the forecast below starts
    // from.
    playDue(refresh);
    // A headless run skips drawing what no saved frame will show: it must know how soon one may be.
    HostCapture::expectScriptChange(soonestFrameChange(refresh));
}

// Gives the earliest refresh at which a line could take a screenshot or change the app's state, as
// a lower bound: each await still ahead is assumed to be met as soon as it can be. delay is a
// local copy, so the forecast does not disturb the play.
std::uint64_t HostScript::soonestFrameChange(std::uint64_t refresh) const
{
    using Kind = ScriptLine::Kind;
    std::uint64_t delay = delay_;
    for (std::size_t i = next_; i < lines_.size(); ++i) {
        const ScriptLine& line = lines_[i];
        // This refresh has been played already, so the next one is the soonest for anything left.
        // At refresh 50 with no delay, an await at 10 is due at 51 and makes the delay 41; a
        // screenshot at 20 is then due at 61.
        const std::uint64_t due = std::max(line.refresh + delay, refresh + 1);
        if (line.kind == Kind::Await || line.kind == Kind::AwaitNext)
            delay = due - line.refresh;
        else if (line.kind == Kind::Screenshot || line.kind == Kind::Background || line.kind == Kind::Foreground ||
                 line.kind == Kind::Resign || line.kind == Kind::Activate)
            return due;  // later lines are due no sooner
    }
    // No such line is left; the largest value stands for never.
    return UINT64_MAX;
}

void HostScript::playDue(std::uint64_t refresh)
{
    // The lines are in order of refresh and share one delay, so the first that is not due ends the
    // search.
    while (next_ < lines_.size() && lines_[next_].refresh + delay_ <= refresh) {
        const ScriptLine& line = lines_[next_];
        if (line.kind == ScriptLine::Kind::Await || line.kind == ScriptLine::Kind::AwaitNext) {
            // Returning here holds back every later line, even one whose own refresh has passed;
            // the same await is looked at again on the next poll.
            if (!journalHas(line))
                return;
            // Later lines keep their distance from the await. One at 100 that is met at refresh
            // 130 sets the delay to 30, so a line at 110 plays at 140. The await was due with the
            // old delay, so the new one is not smaller.
            delay_ = refresh - line.refresh;
            ++next_;
            markJournal();
            continue;
        }
        // next_ moves on and the journal is marked before the line is played, so records written
        // by the line itself count for an await-next right after it. Marked afterwards, they would
        // be missed.
        ++next_;
        markJournal();
        play(line);
        // Once a quit is asked for, by a quit line, a failed line or the app, the remaining lines
        // are not played even if they are due.
        if (HostApplication::quitRequested())
            return;
    }
}

void HostScript::markJournal()
{
    // A mark is needed only when the line now waiting is an await-next; a plain await looks at the
    // older records as well.
    if (next_ >= lines_.size() || lines_[next_].kind != ScriptLine::Kind::AwaitNext)
        return;
    // The journal is kept along with its count, because a count taken from one journal says
    // nothing about another. journalHas compares the two before it uses the mark.
    markedJournal_ = services().journal;
    journalMark_ = markedJournal_ ? markedJournal_->written() : 0;
}

// Records may hold outside texts that are not valid UTF-8; their text must not throw.
std::string HostScript::recordText(const nlohmann::json& record)
{
    return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool HostScript::recordMeets(const nlohmann::json& record, const ScriptLine& line)
{
    if (!record.is_object() || record.value("event", "") != line.text)
        return false;
    // Without a member the event's name alone decides.
    if (line.member.empty())
        return true;
    const auto member = record.find(line.member);
    // A text member is compared without JSON quotes, anything else by its compact JSON: the number
    // 5 meets the value 5, and true meets true. A record that lacks the member does not match.
    return member != record.end() && (member->is_string() ? member->get<std::string>() : recordText(*member)) == line.value;
}

bool HostScript::journalHas(const ScriptLine& line)
{
    const std::shared_ptr<IJournal>& journal = services().journal;
    // Without a journal an await is not met, and the script stays at that line.
    if (!journal)
        return false;
    // The first look at an await reads every kept record (an await-next those after its
    // mark); later refreshes read only what was written since.
    if (awaitLine_ != next_ || awaitJournal_ != journal) {
        awaitLine_ = next_;
        awaitJournal_ = journal;
        // A plain await starts at 0, and so does an await-next whose mark belongs to a different
        // journal than the present one.
        awaitFrom_ = line.kind == ScriptLine::Kind::AwaitNext && markedJournal_ == journal ? journalMark_ : 0;
    }
    // Nothing new since the last look, so no records are fetched; this is the usual case while an
    // await is waiting.
    if (journal->written() <= awaitFrom_)
        return false;
    // awaitFrom_ is passed twice, as the place to start and as the place to leave the new
    // position, so the next look begins after these records.
    const std::vector<nlohmann::json> records = journal->recordsSince(awaitFrom_, awaitFrom_);
    return std::any_of(records.begin(), records.end(),
                       [&line](const nlohmann::json& record) { return recordMeets(record, line); });
}

// This only logs and asks for the quit; it does not throw, so the caller must return by itself.
// playDue sees the request once play is back.
void HostScript::fail(const ScriptLine& line, const std::string& reason)
{
    ZPLogMessage("HostScript: line " + std::to_string(line.lineNumber) + ": " + reason);
    HostApplication::requestQuit(HostApplication::kExitBadArguments);
}

void HostScript::play(const ScriptLine& line)
{
    using Kind = ScriptLine::Kind;
    if (isTouch(line.kind)) {
        const std::shared_ptr<HostViewHook> views = HostViewHook::registeredOrReport();
        // No registered views and views without a director view end the same way: the line fails
        // and the run is asked to quit.
        HostTouchView* view = views ? views->directorView() : nullptr;
        if (view == nullptr) {
            fail(line, "there is no view to touch yet");
            return;
        }
        const std::vector<ZCTouchPoint> touches{touchPoint(line, *view)};
        // Updated before the view is told, so that a move below already includes this finger's new
        // place. The script line is stored, not the converted point, so each use converts it with
        // the view's scale at that time.
        if (line.kind == Kind::Down || line.kind == Kind::Move)
            fingersDown_[line.touchId] = line;
        else
            fingersDown_.erase(line.touchId);
        switch (line.kind) {
        case Kind::Down:
            view->touchesBegan(touches);
            break;
        case Kind::Move: {
            // A move hands over all fingers that are down, not just the one that moved; the others
            // are given at their last place. Down, up and cancel pass only their own touch.
            std::vector<ZCTouchPoint> all;
            for (const auto& finger : fingersDown_)
                all.push_back(touchPoint(finger.second, *view));
            view->touchesMoved(all);
            break;
        }
        case Kind::Up:
            view->touchesEnded(touches);
            break;
        default:
            view->touchesCancelled(touches);
            break;
        }
        return;
    }
    switch (line.kind) {
    case Kind::Wait:
        // Virtual time jumps; the next refresh happens after it. A real clock sleeps.
        if (!HostClock::current()->advance(line.seconds))
            HostClock::current()->sleepFor(line.seconds);
        return;
    case Kind::Screenshot:
        HostCapture::requestScreenshot(line.text);
        return;
    case Kind::Quit:
        HostApplication::requestQuit(HostApplication::kExitOk);
        return;
    case Kind::StoreResult: {
        // The cast gives null both when there is no store and when the store is of another kind,
        // so one test covers the two.
        auto* store = dynamic_cast<HostStore*>(services().store.get());
        if (store == nullptr || !store->loaded()) {
            fail(line, "this run has no store file it could read (--store-file, and --dev-store in a release build)");
            return;
        }
        // False here means the product is unknown, which could not be told while parsing.
        if (!store->setResult(line.text, line.result))
            fail(line, "the store file has no product \"" + line.text + "\"");
        return;
    }
    case Kind::Tilt:
        setAccelerometerReading(line.x, line.y, line.z);
        return;
    case Kind::Background:
        HostApplication::handleEvent(HostEvent::EnterBackground);
        return;
    case Kind::Foreground:
        HostApplication::handleEvent(HostEvent::EnterForeground);
        return;
    case Kind::Resign:
        HostApplication::handleEvent(HostEvent::ResignActive);
        return;
    case Kind::Activate:
        HostApplication::handleEvent(HostEvent::BecomeActive);
        return;
    case Kind::MemoryWarning:
        HostApplication::handleEvent(HostEvent::MemoryWarning);
        return;
    case Kind::OpenUrl:
        // Without a delegate the link is dropped and the run goes on; this does not count as a
        // failed line.
        if (HostAppDelegate* delegate = HostApplication::delegate())
            delegate->openURL(line.text);
        return;
    case Kind::Text:
    case Kind::Key:
        playKeyboard(line);
        return;
    case Kind::RemoteNotification:
        HostPushClient::deliverRemoteNotification(nlohmann::json::parse(line.text));
        return;
    default:
        return;
    }
}

void HostScript::playKeyboard(const ScriptLine& line)
{
    const std::shared_ptr<HostViewHook> views = HostViewHook::registeredOrReport();
    HostTextInput* input = views ? views->directorTextInput() : nullptr;
    // Text and keys need a field that takes text at this moment, so a script has to open the field
    // before these lines come due.
    if (input == nullptr || !input->takesText()) {
        fail(line, "no text field has the keyboard");
        return;
    }
    input->syncKeyboardVisibility();
    if (line.kind == ScriptLine::Kind::Key) {
        if (line.text == "return")
            input->pressReturn();
        else if (line.text == "backspace")
            input->pressBackspace();
        else
            input->pressControlKey(zcore::EventKeyboard::KeyCode::KEY_TAB);
        return;
    }
    // As a person types: one character an edit, so a field's length limit stops the text
    // where it would stop the typing. The field may lose the keyboard on the way (a field
    // that closes when full): the rest is dropped.
    std::size_t at = 0;
    // Asked again before each character, since typing the last one may have closed the field.
    while (at < line.text.size() && input->takesText()) {
        // The first byte tells the length: "aé" is typed as one byte and then two. parseTypedText
        // has checked the UTF-8, so each step starts on a first byte and ends within the text.
        const std::size_t length = getNumBytesForUTF8(static_cast<unsigned char>(line.text[at]));
        input->typeText(line.text.substr(at, length));
        at += length;
    }
}

}  // namespace zhost
