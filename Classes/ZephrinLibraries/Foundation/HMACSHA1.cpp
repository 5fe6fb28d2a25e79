/*
 * Hashes data with a local SHA-1 and computes HMAC-SHA1 through OpenSSL. A digest needs SHA1_Init
 * first, then zero or more SHA1_Update calls, then SHA1_Final. SHA1_Update compresses whole blocks
 * straight from the input and parks the remainder in the context, and SHA1_Final sends its padding
 * through the same path. The MAC uses the local hash only to shorten keys whose length does not
 * fit an int.
 */
#include "Foundation/HMACSHA1.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace zpcrypto {

namespace {

inline std::uint32_t rotl(std::uint32_t value, int bits)
{
    // bits must lie in 1..31: with 0 the right shift would be by 32, which is undefined for a
    // 32-bit value. The callers pass 1, 5 and 30.
    return (value << bits) | (value >> (32 - bits));
}

inline std::uint32_t loadBigEndian(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

inline void storeBigEndian(unsigned char* p, std::uint32_t value)
{
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

const EVP_MD* sha1Algorithm()
{
    // Fetched once: an implicit fetch on every MAC costs a provider lookup.
    static EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    // When no provider supplies the fetched algorithm, the built-in SHA-1 handle stands in.
    return fetched ? fetched : EVP_sha1();
}

}  // namespace

void SHA1_Init(SHA1_CTX* context)
{
    context->state[0] = 0x67452301u;
    context->state[1] = 0xEFCDAB89u;
    context->state[2] = 0x98BADCFEu;
    context->state[3] = 0x10325476u;
    context->state[4] = 0xC3D2E1F0u;
    context->count[0] = 0;
    context->count[1] = 0;
}

void SHA1_Transform(SHA1_CTX* context, const unsigned char block[64])
{
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = loadBigEndian(block + 4 * i);
    for (int i = 16; i < 80; ++i)
        w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    std::uint32_t a = context->state[0];
    std::uint32_t b = context->state[1];
    std::uint32_t c = context->state[2];
    std::uint32_t d = context->state[3];
    std::uint32_t e = context->state[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f;
        std::uint32_t k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    // The block's result is added to the previous chaining words, not stored over them; this links
    // each block to those before it.
    context->state[0] += a;
    context->state[1] += b;
    context->state[2] += c;
    context->state[3] += d;
    context->state[4] += e;
    // The schedule holds the message words themselves. OPENSSL_cleanse is used because a plain
    // memset of a dying local may be optimised away.
    OPENSSL_cleanse(w, sizeof(w));
}

void SHA1_Update(SHA1_CTX* context, const unsigned char* data, std::size_t length)
{
    if (length == 0)
        return;
    // The count is in bits, so shifting by 3 gives bytes and the mask gives the buffer's fill: 800
    // bits are 100 bytes, of which 36 are waiting.
    std::size_t used = (context->count[0] >> 3) & 63;
    // Adding in 64 bits carries an overflow of the low word into the high one.
    const std::uint64_t bits =
        ((std::uint64_t(context->count[1]) << 32) | context->count[0]) + (std::uint64_t(length) << 3);
    context->count[0] = static_cast<std::uint32_t>(bits);
    context->count[1] = static_cast<std::uint32_t>(bits >> 32);

    // A partial block is topped up first. With 36 bytes waiting and 100 arriving, 28 complete the
    // block, 64 are compressed directly and 8 are left for the buffer.
    if (used != 0) {
        const std::size_t take = std::min(length, 64 - used);
        std::memcpy(context->buffer + used, data, take);
        data += take;
        length -= take;
        used += take;
        if (used < 64)
            return;
        SHA1_Transform(context, context->buffer);
    }
    for (; length >= 64; data += 64, length -= 64)
        SHA1_Transform(context, data);
    if (length != 0)
        std::memcpy(context->buffer, data, length);
}

void SHA1_Final(unsigned char digest[20], SHA1_CTX* context)
{
    unsigned char lengthBytes[8];
    // The length is saved before padding, because SHA1_Update counts the padding bytes too.
    storeBigEndian(lengthBytes, context->count[1]);
    storeBigEndian(lengthBytes + 4, context->count[0]);

    static const unsigned char padding[64] = {0x80};
    const std::size_t used = (context->count[0] >> 3) & 63;
    // Padding must end 8 bytes short of a block boundary. With 36 bytes used it takes 20 (36 + 20
    // + 8 = 64); with 60 used there is no room for the length, so it takes 60 and fills a second
    // block.
    const std::size_t padLength = used < 56 ? 56 - used : 120 - used;
    SHA1_Update(context, padding, padLength);
    SHA1_Update(context, lengthBytes, 8);

    for (int i = 0; i < 5; ++i)
        storeBigEndian(digest + 4 * i, context->state[i]);
    OPENSSL_cleanse(context, sizeof(*context));
}

void hmac_sha1(const unsigned char* key, std::size_t keyLength,
               const unsigned char* data, std::size_t dataLength,
               unsigned char* out, std::size_t* outLength)
{
    if (!outLength)
        return;
    // A null out counts as no room, so the reported length is then 0.
    const std::size_t room = out ? *outLength : 0;
    *outLength = 0;

    static const unsigned char empty = 0;
    if (!key || keyLength == 0) {
        key = &empty;
        keyLength = 0;
    }
    if (!data) {
        data = &empty;
        dataLength = 0;
    }

    // HMAC replaces a key longer than the block by its digest anyway; doing it
    // here keeps huge keys within the int length OpenSSL takes.
    unsigned char hashedKey[kSHA1DigestLength];
    if (keyLength > INT_MAX) {
        SHA1_CTX context;
        SHA1_Init(&context);
        SHA1_Update(&context, key, keyLength);
        SHA1_Final(hashedKey, &context);
        key = hashedKey;
        keyLength = sizeof(hashedKey);
    }

    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    const bool ok = HMAC(sha1Algorithm(), key, static_cast<int>(keyLength), data, dataLength, mac,
                         &macLength) != nullptr &&
                    macLength == kSHA1DigestLength;
    // On failure out is untouched and *outLength keeps the 0 set above.
    if (ok) {
        const std::size_t written = std::min(room, kSHA1DigestLength);
        if (written != 0)
            std::memcpy(out, mac, written);
        *outLength = written;
    }
    OPENSSL_cleanse(mac, sizeof(mac));
    OPENSSL_cleanse(hashedKey, sizeof(hashedKey));
}

}  // namespace zpcrypto
