#include "Foundation/Core/Base64.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace zcore {

const char alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

struct DecodeTables {
    bool inAlphabet[256];
    unsigned char digit[256];
};

// Built at compile time: the tables never change, so concurrent decodes share them safely.
constexpr DecodeTables makeDecodeTables()
{
    DecodeTables tables{};
    constexpr const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned char i = 0; i < 64; ++i) {
        const auto c = static_cast<unsigned char>(digits[i]);
        tables.inAlphabet[c] = true;
        tables.digit[c] = i;
    }
    return tables;
}

constexpr DecodeTables kDecodeTables = makeDecodeTables();

constexpr std::uint64_t encodedLength(unsigned int length)
{
    return (static_cast<std::uint64_t>(length) + 2) / 3 * 4;
}

}  // namespace

void _base64Encode(const unsigned char* input, unsigned int length, char* output)
{
    unsigned int i = 0;
    unsigned int o = 0;
    for (; length - i >= 3; i += 3) {
        const std::uint32_t group = (std::uint32_t(input[i]) << 16) | (std::uint32_t(input[i + 1]) << 8) | input[i + 2];
        output[o++] = alphabet[(group >> 18) & 0x3F];
        output[o++] = alphabet[(group >> 12) & 0x3F];
        output[o++] = alphabet[(group >> 6) & 0x3F];
        output[o++] = alphabet[group & 0x3F];
    }
    const unsigned int left = length - i;
    if (left == 1) {
        output[o++] = alphabet[input[i] >> 2];
        output[o++] = alphabet[(input[i] & 0x03) << 4];
        output[o++] = '=';
        output[o++] = '=';
    } else if (left == 2) {
        const std::uint32_t group = (std::uint32_t(input[i]) << 10) | (std::uint32_t(input[i + 1]) << 2);
        output[o++] = alphabet[(group >> 12) & 0x3F];
        output[o++] = alphabet[(group >> 6) & 0x3F];
        output[o++] = alphabet[group & 0x3F];
        output[o++] = '=';
    }
    output[o] = '\0';
}

int _base64Decode(const unsigned char* input, unsigned int length, unsigned char* output,
                  unsigned int* outputLength)
{
    unsigned int written = 0;
    int errors = 0;
    if (input != nullptr && length > 0) {
        std::uint32_t accumulator = 0;
        int pending = 0;
        bool padded = false;
        for (unsigned int i = 0; i < length; ++i) {
            const unsigned char c = input[i];
            if (c == '=') {
                padded = true;
                break;
            }
            if (!kDecodeTables.inAlphabet[c]) {
                continue;
            }
            accumulator += kDecodeTables.digit[c];
            if (++pending == 4) {
                output[written++] = static_cast<unsigned char>(accumulator >> 16);
                output[written++] = static_cast<unsigned char>(accumulator >> 8);
                output[written++] = static_cast<unsigned char>(accumulator);
                accumulator = 0;
                pending = 0;
            } else {
                accumulator <<= 6;
            }
        }
        // Without padding a partial group is dropped.
        if (padded) {
            switch (pending) {
                case 1:
                    std::fputs("base64Decode: encoding incomplete: at least 2 bits missing", stderr);
                    errors = 1;
                    break;
                case 2: output[written++] = static_cast<unsigned char>(accumulator >> 10); break;
                case 3:
                    output[written++] = static_cast<unsigned char>(accumulator >> 16);
                    output[written++] = static_cast<unsigned char>(accumulator >> 8);
                    break;
                default: break;
            }
        }
    }
    if (outputLength != nullptr) {
        *outputLength = written;
    }
    return errors;
}

unsigned int base64Encode(const unsigned char* in, unsigned int inLength, char** out)
{
    if (out == nullptr) {
        return 0;
    }
    if (in == nullptr && inLength > 0) {
        *out = nullptr;
        return 0;
    }
    const std::uint64_t textLength = encodedLength(inLength);
    // A text whose length does not fit the result cannot be described to the caller.
    if (textLength >= std::numeric_limits<unsigned int>::max()) {
        *out = nullptr;
        return 0;
    }
    *out = static_cast<char*>(std::malloc(textLength + 1));
    if (*out != nullptr) {
        _base64Encode(in, inLength, *out);
    }
    return static_cast<unsigned int>(textLength);
}

unsigned int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    if (out == nullptr) {
        return 0;
    }
    *out = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(inLength / 4) * 3 + 1));
    if (*out == nullptr) {
        return 0;
    }
    unsigned int outLength = 0;
    if (_base64Decode(in, inLength, *out, &outLength) > 0) {
        std::fputs("Base64Utils: error decoding", stdout);
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    return outLength;
}

}  // namespace zcore
