#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Conversion between UTF-8 (unsigned char), UTF-16 (char16_t) and UTF-32
// (char32_t) text. Each converter walks the source from sourceStart to
// sourceEnd, writes from targetStart up to targetEnd, and leaves both cursors
// where it stopped.

enum class ConvertResult : std::uint32_t {
    Ok = 0,               // everything converted
    SourceTruncated = 1,  // the source ends inside a character
    TargetFull = 2,       // the next character does not fit into the target
    SourceInvalid = 3     // the source holds a unit or sequence that may not be converted
};

// Strict rejects unpaired surrogates; any other value is lenient.
enum class ConvertMode : std::uint32_t { Strict = 0, Lenient = 1 };

ConvertResult ConvertUTF8toUTF16(const unsigned char*& sourceStart, const unsigned char* sourceEnd,
                                 char16_t*& targetStart, char16_t* targetEnd, ConvertMode flags);
ConvertResult ConvertUTF8toUTF32(const unsigned char*& sourceStart, const unsigned char* sourceEnd,
                                 char32_t*& targetStart, char32_t* targetEnd, ConvertMode flags);
ConvertResult ConvertUTF16toUTF8(const char16_t*& sourceStart, const char16_t* sourceEnd,
                                 unsigned char*& targetStart, unsigned char* targetEnd, ConvertMode flags);
ConvertResult ConvertUTF16toUTF32(const char16_t*& sourceStart, const char16_t* sourceEnd,
                                  char32_t*& targetStart, char32_t* targetEnd, ConvertMode flags);
ConvertResult ConvertUTF32toUTF8(const char32_t*& sourceStart, const char32_t* sourceEnd,
                                 unsigned char*& targetStart, unsigned char* targetEnd, ConvertMode flags);
ConvertResult ConvertUTF32toUTF16(const char32_t*& sourceStart, const char32_t* sourceEnd,
                                  char16_t*& targetStart, char16_t* targetEnd, ConvertMode flags);

// Whether the sequence starting at source fits before sourceEnd and is well formed.
bool isLegalUTF8Sequence(const unsigned char* source, const unsigned char* sourceEnd);
// Whether every sequence up to sourceEnd is well formed; on failure *source
// rests on the lead byte of the first bad sequence.
bool isLegalUTF8String(const unsigned char** source, const unsigned char* sourceEnd);
// Sequence length announced by a lead byte (1 to 6).
unsigned getNumBytesForUTF8(unsigned char firstByte);
// Characters of a zero-terminated text; 0 when any sequence is cut off or ill-formed.
int getUTF8StringLength(const unsigned char* utf8);

namespace llvm {

// Width 1 validates and copies the bytes; 2 and 4 convert to UTF-16 or UTF-32.
// resultPtr needs room for one unit of that width per source byte and is
// advanced past the output on success; on failure errorPtr is the source
// position where the work stopped and resultPtr is unchanged.
bool ConvertUTF8toWide(unsigned wideCharWidth, std::string_view source, char*& resultPtr,
                       const unsigned char*& errorPtr);
// Writes at most 4 bytes and advances resultPtr; surrogates and values above
// U+10FFFF fail and write nothing.
bool ConvertCodePointToUTF8(unsigned codePoint, char*& resultPtr);
bool hasUTF16ByteOrderMark(const char* bytes, std::size_t length);
// Honours a leading byte order mark; on failure out is cleared.
bool convertUTF16ToUTF8String(std::u16string_view utf16, std::string& out);

}  // namespace llvm

namespace zcore {

namespace StringUtils {

// printf-style formatting; the result is cut to 102399 bytes.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Converts the whole input in strict mode; on failure the output is left as it was.
template <typename From, typename To, typename FromUnit, typename ToUnit>
bool utfConvert(const From& from, To& to,
                ConvertResult (*convert)(const FromUnit*&, const FromUnit*, ToUnit*&, ToUnit*, ConvertMode))
{
    static_assert(sizeof(typename From::value_type) == sizeof(FromUnit));
    static_assert(sizeof(typename To::value_type) == sizeof(ToUnit));
    if (from.empty()) {
        to.clear();
        return true;
    }
    // Room for 4 bytes per input unit always holds the result.
    constexpr std::size_t unitsPerInput = 4 / sizeof(ToUnit);
    To working(from.size() * unitsPerInput, typename To::value_type());
    const FromUnit* source = reinterpret_cast<const FromUnit*>(from.data());
    const FromUnit* const sourceEnd = source + from.size();
    ToUnit* const targetBegin = reinterpret_cast<ToUnit*>(working.data());
    ToUnit* target = targetBegin;
    if (convert(source, sourceEnd, target, targetBegin + working.size(), ConvertMode::Strict) != ConvertResult::Ok) {
        return false;
    }
    working.resize(static_cast<std::size_t>(target - targetBegin));
    to = std::move(working);
    return true;
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16);
bool UTF8ToUTF32(const std::string& utf8, std::u32string& outUtf32);
bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8);
bool UTF16ToUTF32(const std::u16string& utf16, std::u32string& outUtf32);
bool UTF32ToUTF8(const std::u32string& utf32, std::string& outUtf8);
bool UTF32ToUTF16(const std::u32string& utf32, std::u16string& outUtf16);

bool isUnicodeSpace(char32_t ch);
bool isCJKUnicode(char32_t ch);

// Erase the run of Unicode spaces at the end; the start is left alone.
void trimUTF16Vector(std::vector<char16_t>& str);
void trimUTF32Vector(std::vector<char32_t>& str);

// Index of the last unit that differs from c, or -1.
int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c);
std::vector<char16_t> getChar16VectorFromUTF16String(const std::u16string& utf16);
// Characters of the text up to its first zero byte; 0 for ill-formed text.
int getCharacterCountInUTF8String(const std::string& utf8);

// UTF-8 text edited character by character.
class StringUTF8 {
public:
    struct CharUTF8 {
        std::string _char;  // the 1 to 4 bytes of one character
    };
    using CharUTF8Store = std::vector<CharUTF8>;

    StringUTF8() = default;
    StringUTF8(const std::string& newStr);

    // Ill-formed or cut-off text leaves the string empty.
    void replace(const std::string& newStr);
    std::size_t length() const { return _str.size(); }
    std::string getAsCharSequence() const;

    // False, with nothing changed, when pos is not below length().
    bool deleteChar(std::size_t pos);
    // False, with nothing changed, when pos is above length(); pos equal to length() appends.
    bool insert(std::size_t pos, const std::string& insertStr);
    bool insert(std::size_t pos, const StringUTF8& insertStr);

    const CharUTF8Store& getString() const { return _str; }

private:
    CharUTF8Store _str;
};

}  // namespace StringUtils

// Older forms over unsigned short units.

// Units before the terminator; -1 for a null pointer.
int zc_wcslen(const unsigned short* str);
void zc_utf8_trim_ws(std::vector<unsigned short>* str);
bool isspace_unicode(unsigned short ch);
bool iscjk_unicode(unsigned short ch);
// Characters of the whole zero-terminated text (max is not used); -1 for a null pointer.
int zc_utf8_strlen(const char* p, int max = -1);
int zc_utf8_find_last_not_char(const std::vector<unsigned short>& str, unsigned short c);
std::vector<unsigned short> zc_utf16_vec_from_utf16_str(const unsigned short* str);
// New zero-terminated array (release with delete[]), or null on failure. A
// negative length means up to the terminator.
unsigned short* zc_utf8_to_utf16(const char* str, int length = -1, int* outLength = nullptr);
// New zero-terminated array (release with delete[]), or null on failure. A
// negative length means up to the terminator; itemsRead and itemsWritten are not written.
char* zc_utf16_to_utf8(const unsigned short* str, int length = -1, long* itemsRead = nullptr,
                       long* itemsWritten = nullptr);

}  // namespace zcore
