/*
 * Checks the Base64 encoder and decoder against fixed pairs of plain and encoded text, then
 * against foreign bytes, cut groups, misplaced padding and null arguments. The decode helper runs
 * the allocating decoder, copies the bytes out, frees the buffer and notes whether there was one,
 * which is how the tests tell an empty result from an error. The low-level functions that write
 * into a caller's buffer are called directly. Tests that can provoke a decoding error capture
 * stdout and stderr around the call, because the decoder reports on both.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/Core/Base64.h"

namespace {

const unsigned char* bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

struct Decoded {
    unsigned int length;
    bool nullBuffer;
    std::string data;
};

Decoded decode(const std::string& text)
{
    unsigned char* out = nullptr;
    const unsigned int length = zcore::base64Decode(bytes(text), static_cast<unsigned int>(text.size()), &out);
    // The null check has to be kept apart from the length: 0 bytes is the answer both for empty
    // input and for an error.
    Decoded result{length, out == nullptr, ""};
    if (out != nullptr) {
        // Copied by length, since decoded data may hold zero bytes, as the binary row of the first
        // test does.
        result.data.assign(reinterpret_cast<const char*>(out), length);
        std::free(out);
    }
    return result;
}

}  // namespace

TEST(Base64Test, EncodesAndDecodesTheRfc4648Vectors)
{
    // The last row gives its length of 4 explicitly; built from the bare literal, the string would
    // end at the leading zero byte.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {std::string("\x00\xFF\xFE\x03", 4), "AP/+Aw=="},
    };
    for (const auto& [plain, text] : cases) {
        SCOPED_TRACE(text);
        char* encoded = nullptr;
        const unsigned int length =
            zcore::base64Encode(bytes(plain), static_cast<unsigned int>(plain.size()), &encoded);
        ASSERT_NE(encoded, nullptr);
        EXPECT_EQ(length, text.size());
        EXPECT_EQ(std::string(encoded), text);
        std::free(encoded);

        // One byte more than the text, for the terminator. The '#' fill makes sure that the
        // terminator comes from the encoder; a zeroed buffer would hide a missing one.
        std::vector<char> raw(text.size() + 1, '#');
        zcore::_base64Encode(bytes(plain), static_cast<unsigned int>(plain.size()), raw.data());
        EXPECT_EQ(std::string(raw.data()), text);

        const Decoded back = decode(text);
        EXPECT_FALSE(back.nullBuffer);
        EXPECT_EQ(back.length, plain.size());
        EXPECT_EQ(back.data, plain);
    }
    EXPECT_EQ(std::strlen(zcore::alphabet), 64u);
    EXPECT_EQ(zcore::alphabet[0], 'A');
    EXPECT_EQ(zcore::alphabet[63], '/');
}

TEST(Base64Test, DecodingSkipsForeignBytesAndStopsAtTheFirstPadding)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"YW Jj", "abc"},
        {"YW\nJj\r\n", "abc"},
        {std::string("YWJj\0YWJj", 9), "abcabc"},
        {"*YW-J.j", "abc"},
        {"YWJjYQ", "abc"},   // a group without padding is dropped, without an error
        {"YWJjY", "abc"},
        {"YQ==YWJj", "a"},   // nothing after the first "=" counts
        {"YWI=YWJj", "ab"},
        {"YWJj=QQ==", "abc"},
        {"====", ""},
        {"", ""},
    };
    for (const auto& [text, plain] : cases) {
        SCOPED_TRACE(text);
        const Decoded result = decode(text);
        EXPECT_FALSE(result.nullBuffer);
        EXPECT_EQ(result.data, plain);
    }
}

TEST(Base64Test, ASingleDigitBeforePaddingIsAnError)
{
    // One digit carries 6 bits, 2 short of a byte, hence the wording of the message. In the last
    // text the blanks are skipped, so a single digit is still pending at the "=".
    for (const std::string text : {"Y=", "YWJjY=", "Y===", "YWJj Y ="}) {
        SCOPED_TRACE(text);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const Decoded result = decode(text);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result.length, 0u);
        EXPECT_TRUE(result.nullBuffer);
        EXPECT_EQ(err, "base64Decode: encoding incomplete: at least 2 bits missing");
        EXPECT_EQ(out, "Base64Utils: error decoding");
    }

    // The low-level decoder keeps the bytes it already wrote and reports one error.
    const std::string text = "YWJjY=";
    unsigned char output[8] = {};
    // 99 is a marker: it shows that the decoder sets the length itself, to 3 after the error and
    // to 0 for empty input.
    unsigned int length = 99;
    testing::internal::CaptureStderr();
    EXPECT_EQ(zcore::_base64Decode(bytes(text), static_cast<unsigned int>(text.size()), output, &length), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(output), 3), "abc");

    length = 99;
    EXPECT_EQ(zcore::_base64Decode(bytes(text), 0, output, &length), 0);
    EXPECT_EQ(length, 0u);
}

TEST(Base64Test, DecodeBufferAlwaysHoldsTheOutput)
{
    // Every digit count, padded and not: the length follows the pending digits,
    // and AddressSanitizer checks the writes stay inside inLength / 4 * 3 + 1 bytes.
    for (unsigned int digits = 0; digits <= 13; ++digits) {
        for (const bool padded : {false, true}) {
            std::string text(digits, 'Q');
            if (padded) {
                text += '=';
            }
            SCOPED_TRACE(text);
            // Digits left over after the full groups: 13 digits make 3 groups, or 9 bytes, with 1
            // pending.
            const unsigned int pending = digits % 4;
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const Decoded result = decode(text);
            testing::internal::GetCapturedStderr();
            testing::internal::GetCapturedStdout();
            if (padded && pending == 1) {
                EXPECT_TRUE(result.nullBuffer);
                continue;
            }
            unsigned int expected = digits / 4 * 3;
            if (padded && pending >= 2) {
                // Two pending digits hold one whole byte and three hold two, so six digits and "="
                // give 3 + 1 = 4 bytes.
                expected += pending - 1;
            }
            EXPECT_EQ(result.length, expected);
            // The bound can be met exactly: "QQ=" has size 3, so 3 / 4 * 3 + 1 = 1, and one byte
            // is decoded.
            EXPECT_LE(result.length, text.size() / 4 * 3 + 1);
        }
    }
}

TEST(Base64Test, NullArgumentsAreRefused)
{
    EXPECT_EQ(zcore::base64Decode(bytes("YWJj"), 4, nullptr), 0u);
    EXPECT_EQ(zcore::base64Encode(bytes("abc"), 3, nullptr), 0u);
    // A non-null start value, so that the check below proves that the encoder resets the pointer
    // when it refuses.
    char* encoded = reinterpret_cast<char*>(1);
    EXPECT_EQ(zcore::base64Encode(nullptr, 3, &encoded), 0u);
    EXPECT_EQ(encoded, nullptr);

    unsigned char* decoded = nullptr;
    EXPECT_EQ(zcore::base64Decode(nullptr, 4, &decoded), 0u);
    EXPECT_NE(decoded, nullptr);  // an empty result, not an error
    std::free(decoded);
}
