/*
 * Checks conversion among UTF-8, UTF-16 and UTF-32 through pointer-based converters, string-level
 * functions, llvm-named wrappers and older free functions. The pointer converters advance the
 * caller's source and target cursors, so the tests check where both stop as well as the result
 * code. Strict and lenient mode differ in how they treat surrogates and out-of-range values. The
 * layers also differ in what a failure leaves behind: partial output, untouched output, cleared
 * output or a null pointer. Later tests cover character classes, trimming, editing by whole
 * characters and bounded formatting.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Foundation/Core/ZCUnicode.h"

using zcore::StringUtils::StringUTF8;

namespace {

// Gives unsigned bytes, as the converters take them; a plain char may be signed, which would make
// bytes from 0x80 up negative.
std::vector<unsigned char> bytesOf(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Only used to label traces, since several tables repeat a label for both modes.
const char* modeName(ConvertMode mode)
{
    return mode == ConvertMode::Strict ? "strict" : "lenient";
}

// One UTF-8 sequence with its verdict. For ill-formed bytes the code point is a filler that no
// check reads.
struct SequenceCase {
    const char* label;
    std::string bytes;
    bool wellFormed;
    char32_t codePoint;  // when well formed
};

}  // namespace

TEST(UnicodeTest, WellFormedUTF8FollowsTheUnicodeTable)
{
    // The cases sit on both sides of each limit. E0 9F BF would decode to 0x7FF, which fits two
    // bytes, so it is overlong; ED A0 80 would be the surrogate 0xD800; F4 90 80 80 would be
    // 0x110000, one past the last code point.
    const std::vector<SequenceCase> cases = {
        {"ascii", "A", true, 0x41},
        {"smallest two-byte", "\xC2\x80", true, 0x80},
        {"largest two-byte", "\xDF\xBF", true, 0x7FF},
        {"smallest three-byte", "\xE0\xA0\x80", true, 0x800},
        {"last before the surrogates", "\xED\x9F\xBF", true, 0xD7FF},
        {"largest three-byte", "\xEF\xBF\xBF", true, 0xFFFF},
        {"smallest four-byte", "\xF0\x90\x80\x80", true, 0x10000},
        {"largest code point", "\xF4\x8F\xBF\xBF", true, 0x10FFFF},
        {"overlong NUL", "\xC0\x80", false, 0},
        {"overlong two-byte", "\xC1\xBF", false, 0},
        {"overlong three-byte", "\xE0\x9F\xBF", false, 0},
        {"encoded surrogate", "\xED\xA0\x80", false, 0},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", false, 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, 0},
        {"lead F5", "\xF5\x80\x80\x80", false, 0},
        {"lone continuation byte", "\x80", false, 0},
        {"second byte not a continuation", "\xC3\x41", false, 0},
        {"third byte not a continuation", "\xE2\x82\x41", false, 0},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false, 0},
        {"six-byte form", "\xFC\x84\x80\x80\x80\x80", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto bytes = bytesOf(c.bytes);
        // The end pointer is one past the last byte, and the whole range has to be exactly one
        // sequence.
        EXPECT_EQ(isLegalUTF8Sequence(bytes.data(), bytes.data() + bytes.size()), c.wellFormed);

        // Inside a longer text: the validator stops on the bad lead byte.
        const auto text = bytesOf("ab" + c.bytes + "c");
        const unsigned char* cursor = text.data();
        EXPECT_EQ(isLegalUTF8String(&cursor, text.data() + text.size()), c.wellFormed);
        // On success the cursor has reached the end; on failure it rests on the first byte of the
        // bad sequence, so a caller can report its position.
        EXPECT_EQ(cursor - text.data(), c.wellFormed ? static_cast<long>(text.size()) : 2L);
        // The length function gets no end pointer and needs a terminator, which the byte vector
        // lacks.
        const std::string zeroTerminated = "ab" + c.bytes + "c";
        // Ill-formed text gives 0 rather than the 2 good characters before the fault, so 0 alone
        // does not tell an empty text from a bad one.
        EXPECT_EQ(getUTF8StringLength(reinterpret_cast<const unsigned char*>(zeroTerminated.c_str())),
                  c.wellFormed ? 4 : 0);

        // The converter stops on the lead byte with SourceInvalid.
        const unsigned char* source = text.data();
        char32_t output[16] = {};
        char32_t* target = output;
        const ConvertResult result =
            ConvertUTF8toUTF32(source, text.data() + text.size(), target, output + 16, ConvertMode::Lenient);
        if (c.wellFormed) {
            EXPECT_EQ(result, ConvertResult::Ok);
            ASSERT_EQ(target - output, 4);
            // Index 2 is the tested character, after 'a' and 'b'.
            EXPECT_EQ(output[2], c.codePoint);
        } else {
            EXPECT_EQ(result, ConvertResult::SourceInvalid);
            EXPECT_EQ(source - text.data(), 2);
            // The pointer converter leaves the two characters before the fault in the output,
            // unlike the string conversion checked further down.
            EXPECT_EQ(target - output, 2);
        }

        // A failed string conversion leaves the output as it was.
        std::u16string utf16 = u"keep";
        EXPECT_EQ(zcore::StringUtils::UTF8ToUTF16(zeroTerminated, utf16), c.wellFormed);
        if (!c.wellFormed) {
            EXPECT_EQ(utf16, u"keep");
        }
    }
}

TEST(UnicodeTest, CutOffSequencesAreTruncatedNotCounted)
{
    // Each tail ends before the length its lead byte announces. C0 can never begin a valid
    // sequence, but it announces two bytes and only one is left, so the converter calls it
    // truncated, not invalid.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"euro sign without its last byte", "\xE2\x82"},
        {"four-byte sequence without its last byte", "\xF0\x9F\x98"},
        {"two-byte lead alone", "\xC3"},
        // The length test comes before well-formedness.
        {"overlong lead alone", "\xC0"},
        {"five-byte lead with one more byte", "\xF8\x88"},
    };
    for (const auto& [label, tail] : cases) {
        SCOPED_TRACE(label);
        const std::string text = "ab" + tail;
        EXPECT_EQ(getUTF8StringLength(reinterpret_cast<const unsigned char*>(text.c_str())), 0);
        EXPECT_EQ(zcore::StringUtils::getCharacterCountInUTF8String(text), 0);

        const auto bytes = bytesOf(text);
        const unsigned char* source = bytes.data();
        char16_t output[8] = {};
        char16_t* target = output;
        EXPECT_EQ(ConvertUTF8toUTF16(source, bytes.data() + bytes.size(), target, output + 8, ConvertMode::Strict),
                  ConvertResult::SourceTruncated);
        // The source stays on the lead byte, so the cut-off bytes can be joined with the rest of
        // the input and converted again.
        EXPECT_EQ(source - bytes.data(), 2);
        EXPECT_EQ(target - output, 2);
        // The legality check has no separate answer for truncation: a cut-off sequence is simply
        // not legal.
        EXPECT_FALSE(isLegalUTF8Sequence(bytes.data() + 2, bytes.data() + bytes.size()));
    }
    EXPECT_EQ(getUTF8StringLength(reinterpret_cast<const unsigned char*>("")), 0);
    // One character each of one, two, three and four bytes: ten bytes, four characters.
    EXPECT_EQ(zcore::StringUtils::getCharacterCountInUTF8String("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 4);
    // Counting stops at the first zero byte.
    EXPECT_EQ(zcore::StringUtils::getCharacterCountInUTF8String(std::string("ab\0\xC3", 4)), 2);
    // The length is read from the lead byte alone without judging it: the continuation byte 0xBF
    // gives 1, the never valid 0xC0 gives 2, and the old five- and six-byte leads still give 5 and
    // 6.
    EXPECT_EQ(getNumBytesForUTF8(0x7F), 1u);
    EXPECT_EQ(getNumBytesForUTF8(0xBF), 1u);
    EXPECT_EQ(getNumBytesForUTF8(0xC0), 2u);
    EXPECT_EQ(getNumBytesForUTF8(0xEF), 3u);
    EXPECT_EQ(getNumBytesForUTF8(0xF7), 4u);
    EXPECT_EQ(getNumBytesForUTF8(0xFB), 5u);
    EXPECT_EQ(getNumBytesForUTF8(0xFF), 6u);
}

namespace {

// One UTF-16 input with what both converters must do. The stop position counts 16-bit units from
// the start, and the two texts are what has been written by then, even when the result is an
// error.
struct SurrogateCase {
    const char* label;
    std::u16string input;
    ConvertMode mode;
    ConvertResult result;
    long stopsAt;
    std::u32string utf32;
    std::string utf8;
};

}  // namespace

TEST(UnicodeTest, UTF16SurrogatesInBothModes)
{
    // The pair D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate at the very
    // end is truncated in both modes, since its partner may still come. Other lone surrogates stop
    // strict mode, while lenient mode passes them on, in UTF-8 as three bytes.
    const std::vector<SurrogateCase> cases = {
        {"pair", u"\xD83D\xDE00", ConvertMode::Strict, ConvertResult::Ok, 2, U"\x1F600", "\xF0\x9F\x98\x80"},
        {"high surrogate last", {u'a', 0xD83D}, ConvertMode::Strict, ConvertResult::SourceTruncated, 1, U"a", "a"},
        {"high surrogate last", {u'a', 0xD83D}, ConvertMode::Lenient, ConvertResult::SourceTruncated, 1, U"a", "a"},
        {"high surrogate before a letter", {0xD83D, u'a'}, ConvertMode::Strict, ConvertResult::SourceInvalid, 0,
         U"", ""},
        {"high surrogate before a letter", {0xD83D, u'a'}, ConvertMode::Lenient, ConvertResult::Ok, 2,
         {0xD83D, U'a'}, "\xED\xA0\xBD" "a"},
        {"lone low surrogate", {u'x', 0xDE00}, ConvertMode::Strict, ConvertResult::SourceInvalid, 1, U"x", "x"},
        {"lone low surrogate", {u'x', 0xDE00}, ConvertMode::Lenient, ConvertResult::Ok, 2, {U'x', 0xDE00},
         "x\xED\xB8\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ", " + modeName(c.mode));
        const char16_t* const begin = c.input.data();
        const char16_t* const end = begin + c.input.size();
        {
            const char16_t* source = begin;
            char32_t output[8] = {};
            char32_t* target = output;
            EXPECT_EQ(ConvertUTF16toUTF32(source, end, target, output + 8, c.mode), c.result);
            EXPECT_EQ(source - begin, c.stopsAt);
            // Only the part up to the target cursor is compared, so this checks the number of
            // characters written as well as their values.
            EXPECT_EQ(std::u32string(output, target), c.utf32);
        }
        {
            const char16_t* source = begin;
            unsigned char output[16] = {};
            unsigned char* target = output;
            // The same input must stop at the same unit with the same result when the target is
            // UTF-8.
            EXPECT_EQ(ConvertUTF16toUTF8(source, end, target, output + 16, c.mode), c.result);
            EXPECT_EQ(source - begin, c.stopsAt);
            EXPECT_EQ(std::string(output, target), c.utf8);
        }
    }
}

namespace {

// One UTF-32 input with separate results for the two targets, because they do not treat the same
// bad value alike.
struct UTF32Case {
    const char* label;
    std::u32string input;
    ConvertMode mode;
    ConvertResult toUTF8Result;
    std::string utf8;
    ConvertResult toUTF16Result;
    std::u16string utf16;
};

}  // namespace

TEST(UnicodeTest, UTF32OutOfRangeAndSurrogateValues)
{
    // A value above U+10FFFF does not end the conversion: the 'a' behind it is still written
    // although the result may be SourceInvalid. UTF-8 output gets U+FFFD (EF BF BD) in both modes,
    // UTF-16 output only in lenient mode. A surrogate value does stop strict mode; lenient mode
    // encodes it in UTF-8 but replaces it in UTF-16. Literals are split before a letter such as
    // 'a' because a hex escape would take it as another digit.
    const std::vector<UTF32Case> cases = {
        {"above U+10FFFF", {0x110000, U'a'}, ConvertMode::Strict, ConvertResult::SourceInvalid, "\xEF\xBF\xBD" "a",
         ConvertResult::SourceInvalid, u"a"},
        {"above U+10FFFF", {0x110000, U'a'}, ConvertMode::Lenient, ConvertResult::SourceInvalid, "\xEF\xBF\xBD" "a",
         ConvertResult::Ok, u"\xFFFD" "a"},
        {"surrogate value", {U'a', 0xD800, U'b'}, ConvertMode::Strict, ConvertResult::SourceInvalid, "a",
         ConvertResult::SourceInvalid, u"a"},
        {"surrogate value", {U'a', 0xD800, U'b'}, ConvertMode::Lenient, ConvertResult::Ok, "a\xED\xA0\x80" "b",
         ConvertResult::Ok, u"a\xFFFD" "b"},
        {"supplementary plane", {0x1F600}, ConvertMode::Strict, ConvertResult::Ok, "\xF0\x9F\x98\x80",
         ConvertResult::Ok, u"\xD83D\xDE00"},
        {"each length", {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000}, ConvertMode::Strict, ConvertResult::Ok,
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80", ConvertResult::Ok,
         {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0xD800, 0xDC00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ", " + modeName(c.mode));
        const char32_t* const begin = c.input.data();
        const char32_t* const end = begin + c.input.size();
        {
            const char32_t* source = begin;
            unsigned char output[32] = {};
            unsigned char* target = output;
            EXPECT_EQ(ConvertUTF32toUTF8(source, end, target, output + 32, c.mode), c.toUTF8Result);
            // The text matters as much as the result code here, since SourceInvalid may come with
            // output from behind the bad value.
            EXPECT_EQ(std::string(output, target), c.utf8);
        }
        {
            const char32_t* source = begin;
            char16_t output[16] = {};
            char16_t* target = output;
            EXPECT_EQ(ConvertUTF32toUTF16(source, end, target, output + 16, c.mode), c.toUTF16Result);
            EXPECT_EQ(std::u16string(output, target), c.utf16);
        }
    }
}

TEST(UnicodeTest, TargetFullStopsOnTheCharacterThatDoesNotFit)
{
    {
        // 'A' takes one of the two units; U+1F600 needs a surrogate pair, and only one unit is
        // left.
        const char32_t input[] = {U'A', 0x1F600};
        const char32_t* source = input;
        char16_t output[2] = {};
        char16_t* target = output;
        EXPECT_EQ(ConvertUTF32toUTF16(source, input + 2, target, output + 2, ConvertMode::Strict),
                  ConvertResult::TargetFull);
        // The source points at the character that did not fit, so conversion can go on from there
        // with a fresh target.
        EXPECT_EQ(source, input + 1);
        EXPECT_EQ(target, output + 1);
    }
    {
        const auto input = bytesOf("a\xE2\x82\xAC");
        const unsigned char* source = input.data();
        char16_t output[1] = {};
        char16_t* target = output;
        EXPECT_EQ(ConvertUTF8toUTF16(source, input.data() + input.size(), target, output + 1, ConvertMode::Strict),
                  ConvertResult::TargetFull);
        // The source rests on the first byte of the euro sign, not somewhere within its three
        // bytes.
        EXPECT_EQ(source, input.data() + 1);
    }
    {
        const auto input = bytesOf("\xF0\x9F\x98\x80");
        const unsigned char* source = input.data();
        char16_t output[1] = {};
        char16_t* target = output;
        EXPECT_EQ(ConvertUTF8toUTF16(source, input.data() + input.size(), target, output + 1, ConvertMode::Strict),
                  ConvertResult::TargetFull);
        // One free unit could hold half a pair, but a pair is written whole or not at all, so
        // neither cursor moves.
        EXPECT_EQ(source, input.data());
        EXPECT_EQ(target, output);
    }
    {
        const char16_t input[] = {u'a', 0xD83D, 0xDE00};
        const char16_t* source = input;
        // 'a' takes one byte and leaves three, one too few for the four-byte character.
        unsigned char output[4] = {};
        unsigned char* target = output;
        EXPECT_EQ(ConvertUTF16toUTF8(source, input + 3, target, output + 4, ConvertMode::Strict),
                  ConvertResult::TargetFull);
        EXPECT_EQ(source, input + 1);  // on the high surrogate, not inside the pair
        EXPECT_EQ(target, output + 1);
    }
}

TEST(UnicodeTest, StringConversionsRoundTripAndKeepOutputOnFailure)
{
    // One character for each UTF-8 length, 1 to 4 bytes. The last one needs a surrogate pair, so
    // the text is five units in UTF-16 and four in UTF-32.
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::u16string utf16 = u"a\u00E9\u20AC\U0001F600";
    const std::u32string utf32 = U"a\u00E9\u20AC\U0001F600";
    namespace su = zcore::StringUtils;

    // The three outputs are reused throughout, so a conversion that appended instead of replacing
    // would show up as doubled text.
    std::u16string out16;
    std::u32string out32;
    std::string out8;
    EXPECT_TRUE(su::UTF8ToUTF16(utf8, out16));
    EXPECT_EQ(out16, utf16);
    EXPECT_TRUE(su::UTF8ToUTF32(utf8, out32));
    EXPECT_EQ(out32, utf32);
    EXPECT_TRUE(su::UTF16ToUTF8(utf16, out8));
    EXPECT_EQ(out8, utf8);
    EXPECT_TRUE(su::UTF16ToUTF32(utf16, out32));
    EXPECT_EQ(out32, utf32);
    EXPECT_TRUE(su::UTF32ToUTF8(utf32, out8));
    EXPECT_EQ(out8, utf8);
    EXPECT_TRUE(su::UTF32ToUTF16(utf32, out16));
    EXPECT_EQ(out16, utf16);

    // Empty input gives an empty output.
    EXPECT_TRUE(su::UTF8ToUTF16("", out16));
    // The output still held the earlier text before this call, so success with empty input must
    // clear it.
    EXPECT_TRUE(out16.empty());
    EXPECT_TRUE(su::UTF32ToUTF8(U"", out8));
    EXPECT_TRUE(out8.empty());

    // Failures leave the output as it was.
    out8 = "keep";
    // Fails at the end of the input, on a high surrogate without its partner; the next call fails
    // on a low surrogate at the start.
    EXPECT_FALSE(su::UTF16ToUTF8(std::u16string{u'a', 0xD800}, out8));
    EXPECT_FALSE(su::UTF16ToUTF8(std::u16string{0xDC00, u'a'}, out8));
    EXPECT_EQ(out8, "keep");
    out16 = u"keep";
    EXPECT_FALSE(su::UTF32ToUTF16(std::u32string{U'a', 0x110000}, out16));
    // The valid "abc" before the cut-off sequence must not reach the output either: the result is
    // all or nothing.
    EXPECT_FALSE(su::UTF8ToUTF16("abc\xE2\x82", out16));
    EXPECT_EQ(out16, u"keep");
    out32 = U"keep";
    EXPECT_FALSE(su::UTF8ToUTF32("\xED\xA0\x80", out32));
    EXPECT_EQ(out32, U"keep");
}

TEST(UnicodeTest, LlvmWrappers)
{
    struct CodePointCase {
        unsigned codePoint;
        bool ok;
        std::string bytes;
    };
    const std::vector<CodePointCase> codePoints = {
        {0x41, true, "A"},           {0xE9, true, "\xC3\xA9"},   {0x20AC, true, "\xE2\x82\xAC"},
        {0x1F600, true, "\xF0\x9F\x98\x80"}, {0xD800, false, ""}, {0xDFFF, false, ""},
        {0x110000, false, ""},
    };
    for (const auto& c : codePoints) {
        SCOPED_TRACE(c.codePoint);
        char buffer[8];
        // Filling the buffer with a marker makes any byte written by a rejected code point
        // visible.
        std::memset(buffer, '#', sizeof(buffer));
        char* cursor = buffer;
        EXPECT_EQ(llvm::ConvertCodePointToUTF8(c.codePoint, cursor), c.ok);
        // The cursor moves by exactly the encoded length, and not at all for surrogates or values
        // above U+10FFFF.
        EXPECT_EQ(std::string(buffer, cursor), c.bytes);
        if (!c.ok) {
            EXPECT_EQ(std::string(buffer, 8), std::string(8, '#'));
        }
    }

    const std::string text = "a\xE2\x82\xAC";
    const unsigned char* error = nullptr;
    {
        // Width 1 means UTF-8 output, so the bytes come out unchanged.
        char buffer[16] = {};
        char* cursor = buffer;
        EXPECT_TRUE(llvm::ConvertUTF8toWide(1, text, cursor, error));
        EXPECT_EQ(std::string(buffer, cursor), text);
    }
    {
        // The converter fills this char buffer with 16-bit units, hence the alignment.
        alignas(char16_t) char buffer[32] = {};
        char* cursor = buffer;
        EXPECT_TRUE(llvm::ConvertUTF8toWide(2, text, cursor, error));
        // The cursor counts bytes, not characters: two units of two bytes each.
        ASSERT_EQ(cursor - buffer, 4);
        char16_t units[2];
        // Copying the units out avoids reading a char array through a pointer of another type.
        std::memcpy(units, buffer, sizeof(units));
        EXPECT_EQ(units[0], u'a');
        EXPECT_EQ(units[1], 0x20AC);
    }
    {
        alignas(char32_t) char buffer[64] = {};
        char* cursor = buffer;
        EXPECT_TRUE(llvm::ConvertUTF8toWide(4, text, cursor, error));
        // Two characters of four bytes each.
        EXPECT_EQ(cursor - buffer, 8);
    }
    {
        char buffer[4] = {};
        char* cursor = buffer;
        // A width other than 1, 2 or 4 returns true but writes nothing, so callers have to look at
        // the cursor as well as the result.
        EXPECT_TRUE(llvm::ConvertUTF8toWide(3, text, cursor, error));
        EXPECT_EQ(cursor, buffer);
    }
    const std::string bad = "ab\xC0\x80";
    for (unsigned width : {1u, 2u, 4u}) {
        SCOPED_TRACE(width);
        alignas(char32_t) char buffer[64] = {};
        char* cursor = buffer;
        // Cleared on each round, so that the pointer checked below must come from this call.
        error = nullptr;
        EXPECT_FALSE(llvm::ConvertUTF8toWide(width, bad, cursor, error));
        // The error pointer leads into the caller's own text, to the bad lead byte at offset 2.
        EXPECT_EQ(error, reinterpret_cast<const unsigned char*>(bad.data()) + 2);
        // The cursor stays at the start although "ab" was valid, unlike the target of the
        // pointer-based converters.
        EXPECT_EQ(cursor, buffer);
    }

    EXPECT_TRUE(llvm::hasUTF16ByteOrderMark("\xFF\xFE", 2));
    EXPECT_TRUE(llvm::hasUTF16ByteOrderMark("\xFE\xFFxyz", 5));
    // The second mark byte lies beyond the given length of 1, so it does not count.
    EXPECT_FALSE(llvm::hasUTF16ByteOrderMark("\xFF\xFE", 1));
    EXPECT_FALSE(llvm::hasUTF16ByteOrderMark("\xFF\xFF", 2));

    std::string out = "untouched";
    EXPECT_TRUE(llvm::convertUTF16ToUTF8String(u"", out));
    // Empty input succeeds without touching the output, so old contents survive; a lone byte order
    // mark, tested below, does clear it.
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(llvm::convertUTF16ToUTF8String(u"\xFEFF" "a\u20AC", out));
    // The byte order mark steers the conversion and does not appear in the result.
    EXPECT_EQ(out, "a\xE2\x82\xAC");
    // A swapped byte order mark: the units are swapped back first.
    EXPECT_TRUE(llvm::convertUTF16ToUTF8String(std::u16string{0xFFFE, 0x6100, 0xAC20}, out));
    // Swapping the bytes turns 0x6100 into 0x61 and 0xAC20 into 0x20AC, the same text as before.
    EXPECT_EQ(out, "a\xE2\x82\xAC");
    EXPECT_TRUE(llvm::convertUTF16ToUTF8String(u"\xFEFF", out));
    EXPECT_EQ(out, "");
    out = "old";
    EXPECT_FALSE(llvm::convertUTF16ToUTF8String(std::u16string{u'a', 0xDC00}, out));
    // Here a failure empties the output, whereas UTF16ToUTF8 in StringUtils keeps the old text.
    EXPECT_EQ(out, "");
}

TEST(UnicodeTest, SpaceAndCJKClassesHaveExactBounds)
{
    namespace su = zcore::StringUtils;
    // Values are picked at the edges of each range, such as 0x200A inside and 0x200B just outside.
    // The zero-width 0x200B and 0xFEFF do not count as spaces.
    const std::vector<std::pair<char32_t, bool>> spaces = {
        {0x08, false},   {0x09, true},    {0x0D, true},    {0x0E, false},   {0x20, true},    {0x21, false},
        {0x85, true},    {0xA0, true},    {0x1680, true},  {0x1FFF, false}, {0x2000, true},  {0x200A, true},
        {0x200B, false}, {0x2028, true},  {0x2029, true},  {0x202F, true},  {0x205F, true},  {0x3000, true},
        {0xFEFF, false},
    };
    for (const auto& [ch, expected] : spaces) {
        SCOPED_TRACE(static_cast<unsigned>(ch));
        EXPECT_EQ(su::isUnicodeSpace(ch), expected);
        // The older function takes 16 bits; every value in this table fits, so the cast loses
        // nothing.
        EXPECT_EQ(zcore::isspace_unicode(static_cast<unsigned short>(ch)), expected);
    }
    // The class has gaps, for example 0x2FE0 between two accepted blocks, and reaches past
    // ideographs: it takes in Hangul syllables from 0xAC00 to 0xD7AF and the range 0x1F004 to
    // 0x1F682. Some values need more than 16 bits, so the older function is checked on its own
    // below.
    const std::vector<std::pair<char32_t, bool>> cjk = {
        {0x2E7F, false}, {0x2E80, true},  {0x2FDF, true},  {0x2FE0, false},  {0x2FF0, true},   {0x4DFF, true},
        {0x4E00, true},  {0x9FBF, true},  {0x9FC0, false}, {0xABFF, false},  {0xAC00, true},   {0xD7AF, true},
        {0xD7B0, false}, {0xF900, true},  {0xFAFF, true},  {0xFE2F, false},  {0xFE30, true},   {0xFE4F, true},
        {0xFE50, false}, {0x1F003, false}, {0x1F004, true}, {0x1F682, true}, {0x1F683, false}, {0x41, false},
    };
    for (const auto& [ch, expected] : cjk) {
        SCOPED_TRACE(static_cast<unsigned>(ch));
        EXPECT_EQ(su::isCJKUnicode(ch), expected);
    }
    EXPECT_TRUE(zcore::iscjk_unicode(0x4E00));
}

TEST(UnicodeTest, TrimRemovesOnlyTheTrailingRunOfSpaces)
{
    namespace su = zcore::StringUtils;
    // Leading and inner spaces stay, ideographic spaces (0x3000) are trimmed like ordinary ones,
    // and a text of nothing but spaces becomes empty.
    const std::vector<std::pair<std::vector<char16_t>, std::vector<char16_t>>> cases = {
        {{u'a', 0x3000, 0x20}, {u'a'}},
        {{0x20, u'a'}, {0x20, u'a'}},
        {{0x20, u'a', 0x20, u'b', 0x09}, {0x20, u'a', 0x20, u'b'}},
        {{0x20, 0x3000, 0x0A}, {}},
        {{}, {}},
        {{u'a', u'b'}, {u'a', u'b'}},
    };
    for (const auto& [input, expected] : cases) {
        // Trimming works in place, so each round edits a copy and leaves the table alone.
        std::vector<char16_t> units = input;
        su::trimUTF16Vector(units);
        EXPECT_EQ(units, expected);

        // The table holds no surrogates, so each unit widens to one code point and the same
        // expectation serves all three functions.
        std::vector<char32_t> wide(input.begin(), input.end());
        su::trimUTF32Vector(wide);
        EXPECT_EQ(wide, std::vector<char32_t>(expected.begin(), expected.end()));

        std::vector<unsigned short> older(input.begin(), input.end());
        zcore::zc_utf8_trim_ws(&older);
        EXPECT_EQ(older, std::vector<unsigned short>(expected.begin(), expected.end()));
    }
    // A null vector pointer is accepted and nothing happens.
    zcore::zc_utf8_trim_ws(nullptr);

    // The result is the index of the last unit that differs from the given one, here 'b' at 1; -1
    // means that no such unit exists, which includes an empty vector.
    EXPECT_EQ(su::getIndexOfLastNotChar16({u'a', u'b', u' ', u' '}, u' '), 1);
    EXPECT_EQ(su::getIndexOfLastNotChar16({u' ', u' '}, u' '), -1);
    EXPECT_EQ(su::getIndexOfLastNotChar16({}, u' '), -1);
    EXPECT_EQ(zcore::zc_utf8_find_last_not_char({'x', 'y', 'y'}, 'y'), 0);
    EXPECT_EQ(su::getChar16VectorFromUTF16String(u"ab"), (std::vector<char16_t>{u'a', u'b'}));
}

TEST(UnicodeTest, StringUTF8EditsWholeCharactersWithinBounds)
{
    StringUTF8 text("a\xC3\xA9\xE2\x82\xAC");
    // Length counts characters, so six bytes give 3; each element keeps the bytes of one
    // character.
    ASSERT_EQ(text.length(), 3u);
    EXPECT_EQ(text.getString()[0]._char.size(), 1u);
    EXPECT_EQ(text.getString()[1]._char.size(), 2u);
    EXPECT_EQ(text.getString()[2]._char.size(), 3u);

    EXPECT_TRUE(text.insert(3, "!"));  // at the length: appends
    EXPECT_EQ(text.getAsCharSequence(), "a\xC3\xA9\xE2\x82\xAC!");
    // Insertion accepts positions 0 to the length, which is now 4, so 5 is refused.
    EXPECT_FALSE(text.insert(5, "?"));
    // Deletion needs an existing character, so the length itself, a valid place to insert, is
    // already out of range.
    EXPECT_FALSE(text.deleteChar(4));
    EXPECT_EQ(text.length(), 4u);

    EXPECT_TRUE(text.deleteChar(1));  // the two-byte letter goes whole
    EXPECT_EQ(text.getAsCharSequence(), "a\xE2\x82\xAC!");
    EXPECT_TRUE(text.insert(0, StringUTF8("\xF0\x9F\x98\x80")));
    EXPECT_EQ(text.getAsCharSequence(), "\xF0\x9F\x98\x80" "a\xE2\x82\xAC!");

    // Ill-formed text inserts nothing, but the position test still decides the result.
    EXPECT_TRUE(text.insert(1, "\xC0\x80"));
    EXPECT_FALSE(text.insert(9, "\xC0\x80"));
    EXPECT_EQ(text.length(), 4u);

    // Source and target are the same object, so the characters to insert must be the ones from
    // before the call. The four characters go in at position 2, which gives eight.
    EXPECT_TRUE(text.insert(2, text));
    EXPECT_EQ(text.getAsCharSequence(),
              "\xF0\x9F\x98\x80" "a" "\xF0\x9F\x98\x80" "a\xE2\x82\xAC!" "\xE2\x82\xAC!");

    text.replace("\xE2\x82");  // cut off
    // Replacing with ill-formed text drops the old contents too and leaves the string empty,
    // unlike the conversions, which keep their output.
    EXPECT_EQ(text.length(), 0u);
    EXPECT_FALSE(text.deleteChar(0));
    EXPECT_TRUE(text.insert(0, "x"));
    // The explicit size of 5 keeps the embedded zero byte in the argument; the text still ends
    // there.
    text.replace(std::string("ab\0cd", 5));
    EXPECT_EQ(text.getAsCharSequence(), "ab");
    EXPECT_EQ(StringUTF8().length(), 0u);
}

TEST(UnicodeTest, FormatIsBoundedByItsBuffer)
{
    namespace su = zcore::StringUtils;
    EXPECT_EQ(su::format("%d-%s-%.2f", 7, "x", 1.5), "7-x-1.50");
    const std::string longText(200000, 'x');
    // Longer results are cut without an error: 102399 characters and the terminator fill 102400
    // bytes.
    EXPECT_EQ(su::format("%s", longText.c_str()).size(), 102399u);
    // The longest text that still fits comes through whole.
    EXPECT_EQ(su::format("%s", std::string(102399, 'y').c_str()).size(), 102399u);
}

TEST(UnicodeTest, OlderFreeFunctions)
{
    // Null gives -1, which keeps it apart from the length 0 of an empty text.
    EXPECT_EQ(zcore::zc_wcslen(nullptr), -1);
    const unsigned short units[] = {0x61, 0x20AC, 0};
    EXPECT_EQ(zcore::zc_wcslen(units), 2);
    EXPECT_EQ(zcore::zc_utf8_strlen(nullptr, 10), -1);
    EXPECT_EQ(zcore::zc_utf8_strlen("a\xE2\x82\xAC", 1), 2);  // the maximum is not used
    EXPECT_EQ(zcore::zc_utf16_vec_from_utf16_str(units), (std::vector<unsigned short>{0x61, 0x20AC}));
    EXPECT_TRUE(zcore::zc_utf16_vec_from_utf16_str(nullptr).empty());

    // An unlikely starting value shows whether a call wrote the length.
    int length = -7;
    unsigned short* converted = zcore::zc_utf8_to_utf16("a\xE2\x82\xAC", -1, &length);
    // An ASSERT, because the lines below would read through a null pointer if the test went on.
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(converted[0], 0x61);
    EXPECT_EQ(converted[1], 0x20AC);
    // The result ends with a zero unit that the reported length leaves out.
    EXPECT_EQ(converted[2], 0);
    // The caller owns the returned array and must release it with delete[].
    delete[] converted;

    // A length of 1 takes just the 'a'; the shorter result is terminated as well.
    converted = zcore::zc_utf8_to_utf16("a\xE2\x82\xAC", 1, &length);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(converted[1], 0);
    delete[] converted;

    // Any negative length reads up to the terminator.
    converted = zcore::zc_utf8_to_utf16("ab", -5, &length);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(length, 2);
    delete[] converted;

    length = -7;
    EXPECT_EQ(zcore::zc_utf8_to_utf16("a\xE2\x82", -1, &length), nullptr);
    // A failed call returns null and leaves the length as it was, so callers must test the pointer
    // before using the length.
    EXPECT_EQ(length, -7);
    EXPECT_EQ(zcore::zc_utf8_to_utf16(nullptr, -1, &length), nullptr);

    // Both optional count pointers may be null, and the call further down leaves them out
    // altogether.
    char* utf8 = zcore::zc_utf16_to_utf8(units, -1, nullptr, nullptr);
    ASSERT_NE(utf8, nullptr);
    EXPECT_STREQ(utf8, "a\xE2\x82\xAC");
    delete[] utf8;
    utf8 = zcore::zc_utf16_to_utf8(units, 1);
    ASSERT_NE(utf8, nullptr);
    EXPECT_STREQ(utf8, "a");
    delete[] utf8;
    // A high surrogate followed by a letter: the conversion is refused as in strict mode, and the
    // null result leaves nothing to delete.
    const unsigned short lone[] = {0xD800, 0x61, 0};
    EXPECT_EQ(zcore::zc_utf16_to_utf8(lone), nullptr);
    EXPECT_EQ(zcore::zc_utf16_to_utf8(nullptr), nullptr);
}
