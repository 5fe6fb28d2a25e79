/*
 * Stateless helpers that work on text byte by byte: changing it in place, splitting it, taking
 * paths apart, testing it and formatting numbers. sanitizeForDB is built on
 * findAndReplaceInString, the path helpers accept both kinds of slash on any platform, and the two
 * file helpers hand their work to the engine's file utilities.
 */
#include "Foundation/ZPString.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "Foundation/Core/FileUtils.h"

namespace ZPString {

namespace {

const char* const kPathSeparators = "/\\";

// Past the 1074th decimal every finite double has only zeros, and the stream's fixed
// formatting takes its buffer from the stack, so a huge count would overflow it.
constexpr int kMaxDecimalCount = 1100;

bool isWhitespaceByte(char c)
{
    return WHITESPACE.find(c) != std::string::npos;
}

bool isDigitByte(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

void findAndReplaceInString(std::string& text, std::string find, std::string replace)
{
    if (find.empty()) {
        std::size_t pos = 0;
        while (pos <= text.size()) {
            text.insert(pos, replace);
            // Steps over the inserted text and one original byte: "ab" with "-" becomes "-ab",
            // "-a-b" and then "-a-b-", after which pos is past the end.
            pos += replace.size() + 1;
        }
        return;
    }
    if (text.size() < find.size())
        return;
    std::size_t found = text.find(find);
    if (found == std::string::npos)
        return;

    // Resuming inside the replacement lets a match that starts there and runs on into the
    // following text be replaced too. Each pass uses up at least one byte of the original
    // text, or shortens the text, so the loop ends.
    const long long step = static_cast<long long>(replace.size()) - static_cast<long long>(find.size()) + 1;
    long long pos = static_cast<long long>(found);
    while (true) {
        text.replace(static_cast<std::size_t>(pos), find.size(), replace);
        // Doubling a quote gives a step of 2 - 1 + 1 = 2, which passes both quotes, so they are
        // not doubled again. Replacing "aa" by "a" gives 0, so the new "a" can pair with the next
        // one and "aaaa" shrinks to "a".
        pos += step;
        if (pos < 0 || pos > static_cast<long long>(text.size()))
            return;
        found = text.find(find, static_cast<std::size_t>(pos));
        if (found == std::string::npos)
            return;
        pos = static_cast<long long>(found);
    }
}

void sanitizeForDB(std::string& text)
{
    findAndReplaceInString(text, "'", "''");
}

void toUppercase(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void toLowercase(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void toLowercaseWithNoPunctuation(std::string& text)
{
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // An apostrophe is punctuation too, so "Don't" becomes "don t".
        c = std::ispunct(byte) ? ' ' : static_cast<char>(std::tolower(byte));
    }
}

void toTitleCase(std::string& text)
{
    bool startOfWord = true;
    for (char& c : text) {
        // Only whitespace starts a new word: "o'neil SMITH" becomes "O'neil Smith".
        if (isWhitespaceByte(c)) {
            startOfWord = true;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        c = static_cast<char>(startOfWord ? std::toupper(byte) : std::tolower(byte));
        startOfWord = false;
    }
}

std::vector<std::string> splitString(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // A delimiter at the very end leaves start equal to the size and ends the loop: "a,,b," gives
    // "a", "" and "b".
    while (start < text.size()) {
        const std::size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::vector<std::string> splitString(std::string text, std::string delimiter)
{
    // The empty delimiter would match at the start forever without consuming anything.
    if (delimiter.empty())
        return {std::move(text)};

    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t end = text.find(delimiter); end != std::string::npos; end = text.find(delimiter, start)) {
        pieces.push_back(text.substr(start, end - start));
        start = end + delimiter.size();
    }
    // Runs even when start is at the end of the text, so "a,,b," gives "a", "", "b" and a last "".
    pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string> splitStringByCharSet(std::string text, const std::string& set)
{
    if (text.empty() || set.empty())
        return {std::move(text)};

    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t end = text.find_first_of(set); end != std::string::npos; end = text.find_first_of(set, start)) {
        pieces.push_back(text.substr(start, end - start));
        // Neighbouring separators are not merged: "a, b" split by ", " gives "a", "" and "b".
        start = end + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string removeLastPathComponent(const std::string& path)
{
    const std::size_t last = path.find_last_of(kPathSeparators);
    if (last == std::string::npos)
        return path;
    // The separator goes too: "/a/b" gives "/a", "/a" gives an empty text, and "/a/b/" loses just
    // its last slash.
    return path.substr(0, last);
}

std::string getLastPathComponent(const std::string& path)
{
    const std::size_t last = path.find_last_of(kPathSeparators);
    if (last == std::string::npos)
        return path;
    if (last + 1 < path.size())
        return path.substr(last + 1);
    // A lone separator is its own last component. Returning here also keeps last - 1 below from
    // wrapping around at 0.
    if (path.size() == 1)
        return path;
    // Ends with a separator: the component before it.
    const std::size_t previous = path.find_last_of(kPathSeparators, last - 1);
    // For "a/b/" last is 3 and previous is 1, so the piece starts at 2 with length 1: "b". With
    // two separators at the end the piece is empty.
    const std::size_t start = previous == std::string::npos ? 0 : previous + 1;
    return path.substr(start, last - start);
}

std::string removeFileExtention(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos)
        return path;
    // The dot may belong to a folder: "a.b/c" gives "a".
    return path.substr(0, dot);
}

std::string fileNameFromPath(const std::string& path)
{
    const std::size_t last = path.find_last_of(kPathSeparators);
    if (last == std::string::npos)
        return path;
    return path.substr(last + 1);
}

std::string addressWithoutQuery(const std::string& url)
{
    // Cuts at whichever mark comes first; with neither, the search gives npos and substr returns
    // the whole address.
    return url.substr(0, url.find_first_of("?#"));
}

// Through the file utilities: relative names are resources of the app, and a save replaces
// the whole file or leaves the old one.
std::string readFromFile(const std::string& path)
{
    zcore::FileUtils* utils = zcore::FileUtils::getInstance();
    return utils ? utils->getStringFromFile(path) : std::string();
}

void saveToFile(std::string text, std::string path)
{
    if (zcore::FileUtils* utils = zcore::FileUtils::getInstance())
        utils->writeStringToFile(text, path);
}

bool isNumber(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < n && isDigitByte(text[i]))
        ++i;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigitByte(text[i]))
            ++i;
    }
    // True only if the scan used up the whole text: "1.5.2" stops at its second point and "1e5" at
    // the letter, so both are refused.
    return i == n;
}

std::string stripUnicode(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        // Every byte of a multi-byte UTF-8 character is 128 or more, so such a character
        // disappears whole and leaves no stray bytes.
        if (static_cast<unsigned char>(c) < 128)
            result.push_back(c);
    }
    return result;
}

std::string trim(const std::string& text, const std::string& set)
{
    const std::size_t first = text.find_first_not_of(set);
    // Empty text, or text made only of characters in the set, ends here, so the search from the
    // back is sure to find something.
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}

bool hasPrefix(const std::string& prefix, const std::string& text)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool hasSuffix(const std::string& suffix, const std::string& text)
{
    // The length test must come first: with a suffix longer than the text the subtraction would
    // wrap around.
    return text.size() >= suffix.size()
        && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string doubleToStringWithNoDecimal(double value)
{
    std::string text = std::to_string(value);
    const std::size_t point = text.find('.');
    // Infinity and NaN are written without a point and are returned as they are.
    if (point != std::string::npos)
        text.erase(point);
    return text;
}

std::string doubleToStringWithDecimalCount(double value, int count)
{
    std::ostringstream out;
    // The last digit is rounded, not cut: 1.239 with a count of 2 gives "1.24". A negative count
    // is treated as 0.
    out << std::fixed << std::setprecision(std::clamp(count, 0, kMaxDecimalCount)) << value;
    return std::move(out).str();
}

}  // namespace ZPString
