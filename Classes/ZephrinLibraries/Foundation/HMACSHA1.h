#pragma once

#include <cstddef>
#include <cstdint>

// SHA-1 (FIPS 180-1) and HMAC-SHA1 (RFC 2104). Kept in a namespace with C++
// linkage: libcrypto exports SHA1_Init and friends under the same plain names.
namespace zpcrypto {

constexpr std::size_t kSHA1DigestLength = 20;
constexpr std::size_t kSHA1BlockLength = 64;

struct SHA1_CTX {
    std::uint32_t state[5];    // chaining words
    std::uint32_t count[2];    // message length in bits, low word first
    unsigned char buffer[64];  // the block being filled
};

void SHA1_Init(SHA1_CTX* context);
void SHA1_Update(SHA1_CTX* context, const unsigned char* data, std::size_t length);
// Writes the 20-byte digest and wipes the context.
void SHA1_Final(unsigned char digest[20], SHA1_CTX* context);
// One compression of a 64-byte block into the chaining words.
void SHA1_Transform(SHA1_CTX* context, const unsigned char block[64]);

// HMAC-SHA1 of the data under the key. On entry *outLength is the room in out;
// the first min(room, 20) bytes of the MAC are written and *outLength is set
// to that count.
void hmac_sha1(const unsigned char* key, std::size_t keyLength,
               const unsigned char* data, std::size_t dataLength,
               unsigned char* out, std::size_t* outLength);

}  // namespace zpcrypto
