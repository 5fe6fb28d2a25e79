/*
 * Converts text between UTF-8, UTF-16 and UTF-32, checks and counts UTF-8, and offers string
 * helpers on top. The converters share one pattern: decode a code point, hand it to a bounded
 * writer, and move the caller's source and target pointers to where work stopped. Most of the
 * UTF-8 readers take a length from the lead byte, check that it fits the input, and test the
 * sequence before decoding or stepping over it. The llvm functions, StringUtils, StringUTF8 and
 * the zc_ functions are layers over these parts, and differ mainly in how they report failure and
 * who owns the result.
 */
#include "Foundation/Core/ZCUnicode.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr char32_t kReplacementChar = 0xFFFD;
constexpr char32_t kMaxLegalUTF32 = 0x10FFFF;
constexpr char32_t kHighSurrogateStart = 0xD800;
constexpr char32_t kHighSurrogateEnd = 0xDBFF;
constexpr char32_t kLowSurrogateStart = 0xDC00;
constexpr char32_t kLowSurrogateEnd = 0xDFFF;

bool isHighSurrogate(char32_t ch) { return ch >= kHighSurrogateStart && ch <= kHighSurrogateEnd; }
bool isLowSurrogate(char32_t ch) { return ch >= kLowSurrogateStart && ch <= kLowSurrogateEnd; }
// One range test suffices because the low surrogates start right after the high ones end, at
// 0xDBFF + 1 = 0xDC00.
bool isSurrogate(char32_t ch) { return ch >= kHighSurrogateStart && ch <= kLowSurrogateEnd; }

// Well-formedness of one sequence whose length came from its lead byte
// (Unicode Table 3-7): no overlong forms, no surrogates, nothing above U+10FFFF.
bool isLegalUTF8(const unsigned char* s, unsigned length)
{
    // getNumBytesForUTF8 can answer 5 or 6 for old-style lead bytes; those lengths are turned down
    // here.
    if (length < 1 || length > 4) {
        return false;
    }
    const unsigned char lead = s[0];
    // 0x80 to 0xBF are continuation bytes and cannot lead. 0xC0 and 0xC1 could only spell values
    // below 0x80, which fit in one byte.
    if (lead >= 0x80 && lead < 0xC2) {
        return false;
    }
    // 0xF5 to 0xF7 still get a length of 4 from the lead byte, but would encode values above
    // U+10FFFF.
    if (lead > 0xF4) {
        return false;
    }
    if (length >= 2) {
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // Four lead bytes narrow the range of the second byte. After 0xE0 anything below 0xA0
        // would be overlong (under U+0800), and after 0xF0 anything below 0x90 (under U+10000).
        // After 0xED anything above 0x9F would be a surrogate, and after 0xF4 anything above 0x8F
        // would pass U+10FFFF.
        switch (lead) {
            case 0xE0: low = 0xA0; break;
            case 0xED: high = 0x9F; break;
            case 0xF0: low = 0x90; break;
            case 0xF4: high = 0x8F; break;
            default: break;
        }
        if (s[1] < low || s[1] > high) {
            return false;
        }
    }
    // From the third byte on only the plain continuation range matters, as the second byte has
    // already settled the special cases.
    for (unsigned i = 2; i < length; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF) {
            return false;
        }
    }
    return true;
}

// Does no checking of its own, so isLegalUTF8 must have accepted the sequence first. The lead byte
// gives the top bits and each further byte adds six: E2 82 AC becomes 0x2000 | 0x80 | 0x2C =
// U+20AC.
char32_t decodeUTF8(const unsigned char* s, unsigned length)
{
    switch (length) {
        case 1: return s[0];
        case 2: return (char32_t(s[0] & 0x1F) << 6) | char32_t(s[1] & 0x3F);
        case 3: return (char32_t(s[0] & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | char32_t(s[2] & 0x3F);
        default:
            return (char32_t(s[0] & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) | (char32_t(s[2] & 0x3F) << 6) |
                   char32_t(s[3] & 0x3F);
    }
}

// ch must be at most U+10FFFF.
unsigned utf8Length(char32_t ch)
{
    if (ch < 0x80) {
        return 1;
    }
    if (ch < 0x800) {
        return 2;
    }
    if (ch < 0x10000) {
        return 3;
    }
    return 4;
}

// length must come from utf8Length(ch), and out must have room for that many bytes. U+1F600 has
// length 4 and is written as F0 9F 98 80.
void encodeUTF8(char32_t ch, unsigned length, unsigned char* out)
{
    switch (length) {
        case 1: out[0] = static_cast<unsigned char>(ch); break;
        case 2:
            out[0] = static_cast<unsigned char>(0xC0 | (ch >> 6));
            out[1] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
            break;
        case 3:
            out[0] = static_cast<unsigned char>(0xE0 | (ch >> 12));
            out[1] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
            out[2] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
            break;
        default:
            out[0] = static_cast<unsigned char>(0xF0 | (ch >> 18));
            out[1] = static_cast<unsigned char>(0x80 | ((ch >> 12) & 0x3F));
            out[2] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
            out[3] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
            break;
    }
}

// Writes ch as one unit or a surrogate pair; false when it does not fit.
bool writeUTF16(char32_t ch, char16_t*& target, char16_t* targetEnd)
{
    // A surrogate value is written as it is; refusing or replacing it is up to the calling
    // converter.
    if (ch <= 0xFFFF) {
        if (target >= targetEnd) {
            return false;
        }
        *target++ = static_cast<char16_t>(ch);
        return true;
    }
    // Room for both halves is checked before either is written, so a full target never ends in
    // half a pair. U+1F600 gives (0xF600 >> 10) + 0xD800 = 0xD83D, then 0x200 + 0xDC00 = 0xDE00.
    if (targetEnd - target < 2) {
        return false;
    }
    *target++ = static_cast<char16_t>(((ch - 0x10000) >> 10) + kHighSurrogateStart);
    *target++ = static_cast<char16_t>((ch & 0x3FF) + kLowSurrogateStart);
    return true;
}

bool writeUTF32(char32_t ch, char32_t*& target, char32_t* targetEnd)
{
    if (target >= targetEnd) {
        return false;
    }
    *target++ = ch;
    return true;
}

bool writeUTF8(char32_t ch, unsigned char*& target, unsigned char* targetEnd)
{
    const unsigned length = utf8Length(ch);
    // The whole sequence must fit or nothing is written and target stays put, which lets the
    // caller report TargetFull at a clean character boundary.
    if (targetEnd - target < static_cast<std::ptrdiff_t>(length)) {
        return false;
    }
    encodeUTF8(ch, length, target);
    target += length;
    return true;
}

// Both modes behave alike: well-formedness already excludes surrogates and
// values above U+10FFFF.
template <typename Unit, typename Writer>
ConvertResult convertFromUTF8(const unsigned char*& sourceStart, const unsigned char* sourceEnd, Unit*& targetStart,
                              Unit* targetEnd, Writer write)
{
    ConvertResult result = ConvertResult::Ok;
    const unsigned char* source = sourceStart;
    Unit* target = targetStart;
    while (source < sourceEnd) {
        const unsigned length = getNumBytesForUTF8(*source);
        // This has to come before isLegalUTF8, which reads all length bytes. It also means that a
        // bad lead byte near the end can be reported as truncated rather than invalid: a final
        // 0xFF asks for 6 bytes with 1 left.
        if (static_cast<std::ptrdiff_t>(length) > sourceEnd - source) {
            result = ConvertResult::SourceTruncated;
            break;
        }
        if (!isLegalUTF8(source, length)) {
            result = ConvertResult::SourceInvalid;
            break;
        }
        if (!write(decodeUTF8(source, length), target, targetEnd)) {
            result = ConvertResult::TargetFull;
            break;
        }
        // Source moves only after a successful write, so after TargetFull it still points at the
        // character that did not fit.
        source += length;
    }
    // The pointers are handed back on failure too. ConvertUTF8toWide relies on this to report the
    // position of the bad sequence.
    sourceStart = source;
    targetStart = target;
    return result;
}

// Joins surrogate pairs and passes the code points to write. Strict mode stops at an unpaired
// surrogate; the other mode passes it on as an ordinary value, which writeUTF8 then encodes in
// three bytes.
template <typename Unit, typename Writer>
ConvertResult convertFromUTF16(const char16_t*& sourceStart, const char16_t* sourceEnd, Unit*& targetStart,
                               Unit* targetEnd, ConvertMode flags, Writer write)
{
    const bool strict = flags == ConvertMode::Strict;
    ConvertResult result = ConvertResult::Ok;
    const char16_t* source = sourceStart;
    Unit* target = targetStart;
    while (source < sourceEnd) {
        // Source has moved past one or two units by the time a failure shows, so each error path
        // goes back to this position.
        const char16_t* const start = source;
        char32_t ch = *source++;
        if (isHighSurrogate(ch)) {
            // A high surrogate as the last unit is reported as truncated in both modes, since its
            // partner may still come in a later chunk.
            if (source >= sourceEnd) {
                source = start;
                result = ConvertResult::SourceTruncated;
                break;
            }
            const char32_t next = *source;
            if (isLowSurrogate(next)) {
                // Each half carries ten bits: D83D DE00 gives 0x3D << 10 = 0xF400, plus 0x200,
                // plus 0x10000 = U+1F600.
                ch = ((ch - kHighSurrogateStart) << 10) + (next - kLowSurrogateStart) + 0x10000;
                ++source;
            } else if (strict) {
                source = start;
                result = ConvertResult::SourceInvalid;
                break;
            }
        } else if (strict && isLowSurrogate(ch)) {
            source = start;
            result = ConvertResult::SourceInvalid;
            break;
        }
        if (!write(ch, target, targetEnd)) {
            source = start;
            result = ConvertResult::TargetFull;
            break;
        }
    }
    sourceStart = source;
    targetStart = target;
    return result;
}

}  // namespace

ConvertResult ConvertUTF8toUTF16(const unsigned char*& sourceStart, const unsigned char* sourceEnd,
                                 char16_t*& targetStart, char16_t* targetEnd, ConvertMode)
{
    return convertFromUTF8(sourceStart, sourceEnd, targetStart, targetEnd, writeUTF16);
}

ConvertResult ConvertUTF8toUTF32(const unsigned char*& sourceStart, const unsigned char* sourceEnd,
                                 char32_t*& targetStart, char32_t* targetEnd, ConvertMode)
{
    return convertFromUTF8(sourceStart, sourceEnd, targetStart, targetEnd, writeUTF32);
}

ConvertResult ConvertUTF16toUTF8(const char16_t*& sourceStart, const char16_t* sourceEnd,
                                 unsigned char*& targetStart, unsigned char* targetEnd, ConvertMode flags)
{
    return convertFromUTF16(sourceStart, sourceEnd, targetStart, targetEnd, flags, writeUTF8);
}

ConvertResult ConvertUTF16toUTF32(const char16_t*& sourceStart, const char16_t* sourceEnd,
                                  char32_t*& targetStart, char32_t* targetEnd, ConvertMode flags)
{
    return convertFromUTF16(sourceStart, sourceEnd, targetStart, targetEnd, flags, writeUTF32);
}

// Surrogates stop a strict conversion and are encoded as three bytes otherwise. Values above
// U+10FFFF are handled alike in both modes: they become U+FFFD and the conversion goes on, but the
// result is SourceInvalid. That result can therefore come with the source fully consumed and the
// target filled.
ConvertResult ConvertUTF32toUTF8(const char32_t*& sourceStart, const char32_t* sourceEnd,
                                 unsigned char*& targetStart, unsigned char* targetEnd, ConvertMode flags)
{
    const bool strict = flags == ConvertMode::Strict;
    ConvertResult result = ConvertResult::Ok;
    const char32_t* source = sourceStart;
    unsigned char* target = targetStart;
    while (source < sourceEnd) {
        char32_t ch = *source;
        if (strict && isSurrogate(ch)) {
            result = ConvertResult::SourceInvalid;
            break;
        }
        bool replaced = false;
        if (ch > kMaxLegalUTF32) {
            ch = kReplacementChar;
            replaced = true;
        }
        if (!writeUTF8(ch, target, targetEnd)) {
            result = ConvertResult::TargetFull;
            break;
        }
        // Recorded only once the replacement has been written. A later valid character does not
        // reset it, though a later TargetFull or strict surrogate stop sets its own result.
        if (replaced) {
            result = ConvertResult::SourceInvalid;
        }
        ++source;
    }
    sourceStart = source;
    targetStart = target;
    return result;
}

// Unlike ConvertUTF32toUTF8, the lenient mode here also replaces surrogates with U+FFFD, and its
// replacements leave the result at Ok.
ConvertResult ConvertUTF32toUTF16(const char32_t*& sourceStart, const char32_t* sourceEnd,
                                  char16_t*& targetStart, char16_t* targetEnd, ConvertMode flags)
{
    const bool strict = flags == ConvertMode::Strict;
    ConvertResult result = ConvertResult::Ok;
    const char32_t* source = sourceStart;
    char16_t* target = targetStart;
    while (source < sourceEnd) {
        char32_t ch = *source;
        if (isSurrogate(ch)) {
            if (strict) {
                result = ConvertResult::SourceInvalid;
                break;
            }
            ch = kReplacementChar;
        } else if (ch > kMaxLegalUTF32) {
            // Strict mode drops the out-of-range value without output and carries on, whereas a
            // surrogate ends the loop with source still pointing at it.
            if (strict) {
                result = ConvertResult::SourceInvalid;
                ++source;
                continue;
            }
            ch = kReplacementChar;
        }
        if (!writeUTF16(ch, target, targetEnd)) {
            result = ConvertResult::TargetFull;
            break;
        }
        ++source;
    }
    sourceStart = source;
    targetStart = target;
    return result;
}

// Judges only the first sequence in the range; bytes after it are ignored. An empty range is not
// legal here, while isLegalUTF8String accepts one.
bool isLegalUTF8Sequence(const unsigned char* source, const unsigned char* sourceEnd)
{
    if (source == nullptr || source >= sourceEnd) {
        return false;
    }
    const unsigned length = getNumBytesForUTF8(*source);
    if (static_cast<std::ptrdiff_t>(length) > sourceEnd - source) {
        return false;
    }
    return isLegalUTF8(source, length);
}

// Moves *source along as it checks. On failure it is left at the start of the first bad sequence,
// and on success at sourceEnd.
bool isLegalUTF8String(const unsigned char** source, const unsigned char* sourceEnd)
{
    while (*source < sourceEnd) {
        const unsigned length = getNumBytesForUTF8(**source);
        if (static_cast<std::ptrdiff_t>(length) > sourceEnd - *source || !isLegalUTF8(*source, length)) {
            return false;
        }
        *source += length;
    }
    return true;
}

// The length includes the lead byte and is a claim, not a check. A stray continuation byte such as
// 0x80 yields 1, and 0xF8 and above yield 5 or 6, so callers still need isLegalUTF8 and a bounds
// test.
unsigned getNumBytesForUTF8(unsigned char firstByte)
{
    if (firstByte < 0xC0) {
        return 1;
    }
    if (firstByte < 0xE0) {
        return 2;
    }
    if (firstByte < 0xF0) {
        return 3;
    }
    if (firstByte < 0xF8) {
        return 4;
    }
    if (firstByte < 0xFC) {
        return 5;
    }
    return 6;
}

// Counts code points, not bytes or visible glyphs. Null, empty and malformed text all give 0, so a
// caller cannot tell them apart by the result.
int getUTF8StringLength(const unsigned char* utf8)
{
    if (utf8 == nullptr) {
        return 0;
    }
    // Bounded by the terminator, so a cut-off last sequence is never read past.
    const unsigned char* source = utf8;
    const unsigned char* const sourceEnd = utf8 + std::strlen(reinterpret_cast<const char*>(utf8));
    int count = 0;
    while (source < sourceEnd) {
        const unsigned length = getNumBytesForUTF8(*source);
        if (static_cast<std::ptrdiff_t>(length) > sourceEnd - source || !isLegalUTF8(source, length)) {
            return 0;
        }
        source += length;
        ++count;
    }
    return count;
}

namespace llvm {

// resultPtr must have room for source.size() units of wideCharWidth bytes and be aligned for that
// unit. It moves past the output only on success; errorPtr is set only on failure, to the first
// sequence that could not be converted.
bool ConvertUTF8toWide(unsigned wideCharWidth, std::string_view source, char*& resultPtr,
                       const unsigned char*& errorPtr)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(source.data());
    const unsigned char* const end = begin + source.size();
    const unsigned char* position = begin;
    switch (wideCharWidth) {
        case 1:
            // The whole text is checked before the copy, so malformed input leaves the target
            // bytes unchanged.
            if (!isLegalUTF8String(&position, end)) {
                errorPtr = position;
                return false;
            }
            // An empty view may hold a null pointer, which memcpy does not accept even for zero
            // bytes.
            if (!source.empty()) {
                std::memcpy(resultPtr, source.data(), source.size());
                resultPtr += source.size();
            }
            return true;
        case 2: {
            // UTF-8 never needs more UTF-16 units than it has bytes.
            auto* target = reinterpret_cast<char16_t*>(resultPtr);
            if (ConvertUTF8toUTF16(position, end, target, target + source.size(), ConvertMode::Strict) !=
                ConvertResult::Ok) {
                errorPtr = position;
                return false;
            }
            resultPtr = reinterpret_cast<char*>(target);
            return true;
        }
        case 4: {
            // One UTF-32 unit per input byte is an upper bound, since a code point takes at least
            // one byte.
            auto* target = reinterpret_cast<char32_t*>(resultPtr);
            if (ConvertUTF8toUTF32(position, end, target, target + source.size(), ConvertMode::Strict) !=
                ConvertResult::Ok) {
                errorPtr = position;
                return false;
            }
            resultPtr = reinterpret_cast<char*>(target);
            return true;
        }
        default: return true;
    }
}

// The caller provides up to four bytes at resultPtr, which moves past those written. Surrogates
// and values above U+10FFFF return false.
bool ConvertCodePointToUTF8(unsigned codePoint, char*& resultPtr)
{
    // Convert into a local buffer so a failure leaves the caller's bytes alone.
    unsigned char buffer[4];
    const char32_t input = codePoint;
    const char32_t* source = &input;
    unsigned char* target = buffer;
    // For a value above U+10FFFF the converter writes U+FFFD and still reports SourceInvalid, so
    // that replacement stays in the local buffer.
    if (ConvertUTF32toUTF8(source, source + 1, target, buffer + 4, ConvertMode::Strict) != ConvertResult::Ok) {
        return false;
    }
    const auto length = static_cast<std::size_t>(target - buffer);
    std::memcpy(resultPtr, buffer, length);
    resultPtr += length;
    return true;
}

bool hasUTF16ByteOrderMark(const char* bytes, std::size_t length)
{
    if (bytes == nullptr || length < 2) {
        return false;
    }
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    // Compares single bytes, so both orders are recognised whatever the byte order of the host.
    return (first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF);
}

bool convertUTF16ToUTF8String(std::u16string_view utf16, std::string& out)
{
    // Returns before out is touched, so out keeps what it held. It also makes the reads of
    // utf16[0] below valid.
    if (utf16.empty()) {
        return true;
    }
    std::u16string swapped;
    // A leading 0xFFFE is the byte order mark read in the wrong byte order, so each unit is
    // swapped: 0xFFFE becomes 0xFEFF and 0x4100 becomes 0x0041.
    if (utf16[0] == 0xFFFE) {
        swapped.assign(utf16.begin(), utf16.end());
        for (char16_t& unit : swapped) {
            unit = static_cast<char16_t>((unit << 8) | (unit >> 8));
        }
        // The view now points into swapped, which is declared outside this block so that it
        // outlives the conversion.
        utf16 = swapped;
    }
    const std::size_t totalUnits = utf16.size();
    if (utf16[0] == 0xFEFF) {
        utf16.remove_prefix(1);
    }
    // A single unit needs at most three bytes and a pair needs four for its two units, so four per
    // unit cannot run out. The final resize cuts the string to the bytes written.
    out.resize(totalUnits * 4 + 1);
    const char16_t* source = utf16.data();
    auto* const begin = reinterpret_cast<unsigned char*>(out.data());
    unsigned char* target = begin;
    if (ConvertUTF16toUTF8(source, source + utf16.size(), target, begin + out.size(), ConvertMode::Strict) !=
        ConvertResult::Ok) {
        out.clear();
        return false;
    }
    out.resize(static_cast<std::size_t>(target - begin));
    return true;
}

}  // namespace llvm

namespace zcore {

namespace {

// Finds the new end first and erases once, so {a, space, space} takes end from 3 to 1 and drops
// both. A vector of nothing but spaces becomes empty. Surrogate halves are not spaces, so pairs
// stay whole.
template <typename Unit>
void trimTrailingSpaces(std::vector<Unit>& str)
{
    std::size_t end = str.size();
    if (end == 0 || !StringUtils::isUnicodeSpace(str[end - 1])) {
        return;
    }
    --end;
    while (end > 0 && StringUtils::isUnicodeSpace(str[end - 1])) {
        --end;
    }
    str.erase(str.begin() + static_cast<std::ptrdiff_t>(end), str.end());
}

}  // namespace

namespace StringUtils {

std::string format(const char* format, ...)
{
    // Upper limit of the result including the terminator; longer output is cut to 102399 bytes.
    constexpr std::size_t kMaxStringLength = 100 * 1024;
    if (format == nullptr) {
        return std::string();
    }
    char* buffer = static_cast<char*>(std::malloc(kMaxStringLength));
    if (buffer == nullptr) {
        return std::string();
    }
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, kMaxStringLength, format, args);
    va_end(args);
    std::string result;
    // vsnprintf returns the length it wanted, so cut-off output also lands here and is kept; a
    // negative value is a formatting error and leaves the result empty.
    if (written >= 0) {
        result = buffer;
    }
    std::free(buffer);
    return result;
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16)
{
    return utfConvert(utf8, outUtf16, ConvertUTF8toUTF16);
}

bool UTF8ToUTF32(const std::string& utf8, std::u32string& outUtf32)
{
    return utfConvert(utf8, outUtf32, ConvertUTF8toUTF32);
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8)
{
    return utfConvert(utf16, outUtf8, ConvertUTF16toUTF8);
}

bool UTF16ToUTF32(const std::u16string& utf16, std::u32string& outUtf32)
{
    return utfConvert(utf16, outUtf32, ConvertUTF16toUTF32);
}

bool UTF32ToUTF8(const std::u32string& utf32, std::string& outUtf8)
{
    return utfConvert(utf32, outUtf8, ConvertUTF32toUTF8);
}

bool UTF32ToUTF16(const std::u32string& utf32, std::u16string& outUtf16)
{
    return utfConvert(utf32, outUtf16, ConvertUTF32toUTF16);
}

// Includes the no-break spaces U+00A0 and U+202F, so the trim functions remove those too. The
// zero-width space U+200B lies just past the 0x2000 to 0x200A range and does not count.
bool isUnicodeSpace(char32_t ch)
{
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

// The second range also takes in kana and CJK punctuation, so U+3000 counts both as CJK and as a
// space.
bool isCJKUnicode(char32_t ch)
{
    return (ch >= 0x2E80 && ch <= 0x2FDF)       // CJK radicals and Kangxi radicals
           || (ch >= 0x2FF0 && ch <= 0x4DFF)    // ideographic description to CJK extension A
           || (ch >= 0x4E00 && ch <= 0x9FBF)    // CJK unified ideographs
           || (ch >= 0xAC00 && ch <= 0xD7AF)    // Hangul syllables
           || (ch >= 0xF900 && ch <= 0xFAFF)    // CJK compatibility ideographs
           || (ch >= 0xFE30 && ch <= 0xFE4F)    // CJK compatibility forms
           || (ch >= 0x1F004 && ch <= 0x1F682);  // game tiles and pictographs
}

void trimUTF16Vector(std::vector<char16_t>& str)
{
    trimTrailingSpaces(str);
}

void trimUTF32Vector(std::vector<char32_t>& str)
{
    trimTrailingSpaces(str);
}

// Returns -1 when the vector is empty or holds nothing but c. For {a, b, b} and c = b the answer
// is 0.
int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c)
{
    // Counts i from size down to 1 and reads i - 1, which keeps the unsigned index from wrapping
    // below zero.
    for (std::size_t i = str.size(); i > 0; --i) {
        if (str[i - 1] != c) {
            return static_cast<int>(i - 1);
        }
    }
    return -1;
}

std::vector<char16_t> getChar16VectorFromUTF16String(const std::u16string& utf16)
{
    return std::vector<char16_t>(utf16.begin(), utf16.end());
}

// Stops at the first zero byte, even if the string goes on after it, and gives 0 for malformed
// text.
int getCharacterCountInUTF8String(const std::string& utf8)
{
    return getUTF8StringLength(reinterpret_cast<const unsigned char*>(utf8.c_str()));
}

// StringUTF8

StringUTF8::StringUTF8(const std::string& newStr)
{
    replace(newStr);
}

// Splits the text into one entry per code point: the bytes 61 C3 A9 become two entries, 61 and C3
// A9. The old content is cleared first, so malformed text leaves the object empty, and anything
// after a zero byte is dropped.
void StringUTF8::replace(const std::string& newStr)
{
    _str.clear();
    const auto* text = reinterpret_cast<const unsigned char*>(newStr.c_str());
    if (getUTF8StringLength(text) == 0) {
        return;
    }
    // The text up to its first zero byte is known to be well formed here.
    while (*text != 0) {
        const unsigned length = getNumBytesForUTF8(*text);
        _str.push_back(CharUTF8{std::string(reinterpret_cast<const char*>(text), length)});
        text += length;
    }
}

std::string StringUTF8::getAsCharSequence() const
{
    std::string result;
    for (const CharUTF8& ch : _str) {
        result += ch._char;
    }
    return result;
}

// pos counts characters, not bytes, so a multi-byte character goes as a whole.
bool StringUTF8::deleteChar(std::size_t pos)
{
    if (pos >= _str.size()) {
        return false;
    }
    _str.erase(_str.begin() + static_cast<std::ptrdiff_t>(pos));
    return true;
}

// Malformed text parses to an empty StringUTF8, so nothing is inserted, yet the result is still
// true when pos is in range.
bool StringUTF8::insert(std::size_t pos, const std::string& insertStr)
{
    return insert(pos, StringUTF8(insertStr));
}

bool StringUTF8::insert(std::size_t pos, const StringUTF8& insertStr)
{
    // pos equal to the size is allowed and appends.
    if (pos > _str.size()) {
        return false;
    }
    // A copy keeps inserting a string into itself well defined.
    const CharUTF8Store chars = insertStr._str;
    _str.insert(_str.begin() + static_cast<std::ptrdiff_t>(pos), chars.begin(), chars.end());
    return true;
}

}  // namespace StringUtils

int zc_wcslen(const unsigned short* str)
{
    if (str == nullptr) {
        return -1;
    }
    int length = 0;
    while (str[length] != 0) {
        ++length;
    }
    return length;
}

void zc_utf8_trim_ws(std::vector<unsigned short>* str)
{
    if (str != nullptr) {
        trimTrailingSpaces(*str);
    }
}

bool isspace_unicode(unsigned short ch)
{
    return StringUtils::isUnicodeSpace(ch);
}

// With a 16-bit argument the range from 0x1F004 in isCJKUnicode is out of reach, so a lone
// surrogate half of such a character returns false.
bool iscjk_unicode(unsigned short ch)
{
    return StringUtils::isCJKUnicode(ch);
}

// Null gives -1, while empty or malformed text gives 0. The second argument has no effect on the
// count.
int zc_utf8_strlen(const char* p, int /*max*/)
{
    if (p == nullptr) {
        return -1;
    }
    return getUTF8StringLength(reinterpret_cast<const unsigned char*>(p));
}

// The units are copied into a char16_t vector only because the shared search takes that element
// type; the index is the same in both.
int zc_utf8_find_last_not_char(const std::vector<unsigned short>& str, unsigned short c)
{
    const std::vector<char16_t> units(str.begin(), str.end());
    return StringUtils::getIndexOfLastNotChar16(units, c);
}

// Copies up to the terminating zero, which is not included; null gives an empty vector.
std::vector<unsigned short> zc_utf16_vec_from_utf16_str(const unsigned short* str)
{
    std::vector<unsigned short> units;
    if (str == nullptr) {
        return units;
    }
    for (const unsigned short* p = str; *p != 0; ++p) {
        units.push_back(*p);
    }
    return units;
}

// A negative length means str is zero-terminated; otherwise exactly length bytes are read. The
// result is a zero-terminated new[] array that the caller must release with delete[]. Null comes
// back for null input, failed conversion or a failed result allocation, and outLength is then left
// unset.
unsigned short* zc_utf8_to_utf16(const char* str, int length, int* outLength)
{
    if (str == nullptr) {
        return nullptr;
    }
    const std::string text = length < 0 ? std::string(str) : std::string(str, static_cast<std::size_t>(length));
    std::u16string utf16;
    if (!StringUtils::UTF8ToUTF16(text, utf16)) {
        return nullptr;
    }
    auto* result = new (std::nothrow) unsigned short[utf16.size() + 1];
    if (result == nullptr) {
        return nullptr;
    }
    std::copy(utf16.begin(), utf16.end(), result);
    result[utf16.size()] = 0;
    if (outLength != nullptr) {
        *outLength = static_cast<int>(utf16.size());
    }
    return result;
}

// A negative length means str is zero-terminated. The caller owns the new[] result and frees it
// with delete[]; null signals null input, failed conversion or a failed result allocation. The two
// item counters are not written.
char* zc_utf16_to_utf8(const unsigned short* str, int length, long* /*itemsRead*/, long* /*itemsWritten*/)
{
    if (str == nullptr) {
        return nullptr;
    }
    // zc_wcslen returns -1 only for null, which was ruled out above, so the cast to an unsigned
    // size is sound.
    const std::size_t count = length < 0 ? static_cast<std::size_t>(zc_wcslen(str)) : static_cast<std::size_t>(length);
    const std::u16string utf16(str, str + count);
    std::string utf8;
    if (!StringUtils::UTF16ToUTF8(utf16, utf8)) {
        return nullptr;
    }
    auto* result = new (std::nothrow) char[utf8.size() + 1];
    if (result == nullptr) {
        return nullptr;
    }
    // The extra byte copies the terminator that c_str() supplies.
    std::memcpy(result, utf8.c_str(), utf8.size() + 1);
    return result;
}

}  // namespace zcore
