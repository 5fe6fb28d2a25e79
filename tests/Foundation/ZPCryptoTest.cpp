// OpenSSL's own low-level SHA-1 is called below on purpose, to show it still
// resolves to libcrypto next to the engine's functions of the same names.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include "Foundation/HMACSHA1.h"
#include "Foundation/MD5.h"
#include "Foundation/ZPCrypto.h"

namespace {

// The pointer refers to the string's own storage. Passing a temporary is fine within one
// expression, as in hex(rawBytesOf(engineSHA1(x)), 20), but the pointer must not be kept beyond
// it.
const unsigned char* rawBytesOf(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Writes two lowercase digits per byte, high half first, so 0xa9 becomes "a9".
std::string hex(const unsigned char* bytes, std::size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

// Reads the digits in pairs and leaves out an odd one at the end. A pair that does not start with
// a hex digit makes std::stoi throw.
std::string fromHex(const std::string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

// Runs the engine's context through Init, Update and Final, and returns the 20 raw bytes, not hex
// text. The length is passed explicitly because a digest may contain zero bytes.
std::string engineSHA1(const std::string& message)
{
    zpcrypto::SHA1_CTX context;
    zpcrypto::SHA1_Init(&context);
    zpcrypto::SHA1_Update(&context, rawBytesOf(message), message.size());
    unsigned char digest[20];
    zpcrypto::SHA1_Final(digest, &context);
    return std::string(reinterpret_cast<const char*>(digest), sizeof(digest));
}

// Returns hex text. The key comes first here, whereas ZPCrypto::HMACSHA1 takes the data first.
std::string opensslHMAC(const std::string& key, const std::string& data)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), rawBytesOf(data), data.size(), mac, &length);
    return hex(mac, length);
}

// RFC 2104 written out over the engine's SHA-1: an independent reference for the MAC.
std::string referenceHMAC(std::string key, const std::string& data)
{
    // A long key shrinks to its 20-byte digest, which the next step then pads with zeros to a full
    // block like any short key.
    if (key.size() > 64)
        key = engineSHA1(key);
    key.resize(64, '\0');
    std::string inner(64, '\0');
    std::string outer(64, '\0');
    for (int i = 0; i < 64; ++i) {
        inner[i] = static_cast<char>(key[i] ^ 0x36);
        outer[i] = static_cast<char>(key[i] ^ 0x5c);
    }
    // The inner digest goes into the outer hash as raw bytes; hashing its hex form would give a
    // different MAC.
    return hex(rawBytesOf(engineSHA1(outer + engineSHA1(inner + data))), 20);
}

// Builds repeatable test data: the same length and seed give the same bytes. The i * 131 part
// alone repeats every 256 bytes, and the slower i >> 3 part shifts the values between those
// rounds.
std::string patterned(std::size_t length, unsigned seed)
{
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 3)) & 0xff);
    return text;
}

// ---- MD5 -------------------------------------------------------------------

struct DigestVector {
    std::string message;
    const char* digest;
};

// The table is built on the first call and then kept, so the returned reference stays valid for
// the loops that use it.
const std::vector<DigestVector>& md5Vectors()
{
    static const std::vector<DigestVector> vectors = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    return vectors;
}

TEST(ZPCryptoTest, MD5MatchesRFC1321Vectors)
{
    for (const auto& v : md5Vectors()) {
        SCOPED_TRACE(v.message);
        // Three ways to the same digest: the ZPCrypto function, the free function and the class
        // built directly from a string, which is already finalised after construction.
        EXPECT_EQ(ZPCrypto::MD5(v.message), v.digest);
        EXPECT_EQ(md5(v.message), v.digest);
        EXPECT_EQ(MD5(v.message).hexdigest(), v.digest);

        // Streaming in uneven pieces gives the same digest.
        for (unsigned int piece : {1u, 3u, 63u, 64u, 65u}) {
            // Pieces of 63 and 65 bytes leave a partial block to carry over, while 64 fills a
            // block exactly. The empty message never enters the loop, so finalize has to work
            // without any update.
            MD5 streamed;
            for (std::size_t at = 0; at < v.message.size(); at += piece) {
                // The last piece may be shorter: 80 bytes in pieces of 63 arrive as 63 and then
                // 17.
                const std::size_t length = std::min<std::size_t>(piece, v.message.size() - at);
                streamed.update(v.message.data() + at, static_cast<unsigned int>(length));
            }
            EXPECT_EQ(streamed.finalize().hexdigest(), v.digest) << "piece " << piece;
        }
    }
}

// The digest covers every byte, zero bytes and bytes past 64-byte blocks included.
TEST(ZPCryptoTest, MD5DigestsWholeStringAgainstOpenSSL)
{
    // The length is given explicitly, because a string built from the bare literal would end at
    // the zero byte.
    const std::string withZero("ab\0cd", 5);
    EXPECT_NE(ZPCrypto::MD5(withZero), ZPCrypto::MD5("ab"));

    // Padding needs one byte for the end mark and eight for the length. A message of 55 bytes just
    // fits one block, 55 + 1 + 8 = 64, while 56 spills into a second; 119 and 120 repeat this one
    // block later.
    for (std::size_t length : {5u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
        SCOPED_TRACE(length);
        const std::string message = length == 5 ? withZero : patterned(length, 3);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int digestLength = 0;
        ASSERT_TRUE(EVP_Digest(message.data(), message.size(), digest, &digestLength, EVP_md5(), nullptr));
        EXPECT_EQ(ZPCrypto::MD5(message), hex(digest, digestLength));
    }
}

TEST(ZPCryptoTest, MD5FinalizeRules)
{
    const std::string abc = "900150983cd24fb0d6963f7d28e17f72";

    MD5 digest;
    // Until finalize has run, hexdigest returns an empty string instead of a partial result.
    EXPECT_EQ(digest.hexdigest(), "");
    digest.update("abc", 3);
    EXPECT_EQ(digest.hexdigest(), "") << "updated only";

    // A copy taken before finalising goes on by itself.
    MD5 fork = digest;
    // The copy has its own state, so "d" must not reach the digest of the original, which is
    // finalised as "abc" below.
    fork.update("d", 1);

    EXPECT_EQ(digest.finalize().hexdigest(), abc);
    // Once finalised, the object keeps its result: further calls to finalize or update change
    // nothing until init is called.
    EXPECT_EQ(digest.finalize().hexdigest(), abc) << "second finalize";
    digest.update("more", 4);
    EXPECT_EQ(digest.finalize().hexdigest(), abc) << "update after finalize";

    EXPECT_EQ(fork.finalize().hexdigest(), ZPCrypto::MD5("abcd"));

    std::ostringstream out;
    // Streaming writes the hex digest, so an object that is not finalised adds nothing after the
    // bar.
    out << digest << "|" << MD5();
    EXPECT_EQ(out.str(), abc + "|");

    // init drops the stored result and starts over, so finalising at once gives the digest of an
    // empty message.
    digest.init();
    EXPECT_EQ(digest.hexdigest(), "");
    EXPECT_EQ(digest.finalize().hexdigest(), "d41d8cd98f00b204e9800998ecf8427e");

    // fork was finalised above, so the finished digest has to travel with the move.
    MD5 moved = std::move(fork);
    EXPECT_EQ(moved.hexdigest(), ZPCrypto::MD5("abcd"));
    MD5 assigned;
    assigned.update("x", 1);
    // Assignment replaces both the pending "x" and the state of being unfinished.
    assigned = moved;
    EXPECT_EQ(assigned.hexdigest(), ZPCrypto::MD5("abcd"));

    // The overload for unsigned bytes must digest 0x00, 0xff and 0x80 exactly as the same bytes
    // held in a string.
    const unsigned char raw[] = {0x00, 0xff, 0x80};
    MD5 unsignedBytes;
    unsignedBytes.update(raw, 3);
    EXPECT_EQ(unsignedBytes.finalize().hexdigest(), ZPCrypto::MD5(std::string("\x00\xff\x80", 3)));
}

// ---- HMAC-SHA1 --------------------------------------------------------------

TEST(ZPCryptoTest, HMACSHA1MatchesRFC2202Vectors)
{
    struct Case {
        std::string key;
        std::string data;
        const char* mac;
    };
    // The keys cover both sides of the block size: those of 4, 20 and 25 bytes are padded, and the
    // ones of 80 bytes are hashed first.
    const std::vector<Case> cases = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::string(80, '\xaa'),
         "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(ZPCrypto::HMACSHA1(c.data, c.key), c.mac);
        // The reference is held to the published values too, which is what allows the next test to
        // rely on it for other key lengths.
        EXPECT_EQ(referenceHMAC(c.key, c.data), c.mac);
    }
    // Data first, key second.
    EXPECT_NE(ZPCrypto::HMACSHA1("Jefe", "what do ya want for nothing?"), cases[1].mac);
}

// Around the 64-byte block: up to 64 bytes the key is used as it is, past it
// the key is replaced by its SHA-1 digest.
TEST(ZPCryptoTest, HMACSHA1KeyLengths)
{
    const std::string data = "payload";
    for (std::size_t length : {0u, 1u, 20u, 63u, 64u, 65u, 80u, 200u}) {
        SCOPED_TRACE(length);
        const std::string key = patterned(length, 7);
        // Two references are used because they fail differently: referenceHMAC shares the engine's
        // SHA-1, while OpenSSL's result shares no code with it.
        EXPECT_EQ(ZPCrypto::HMACSHA1(data, key), referenceHMAC(key, data));
        EXPECT_EQ(ZPCrypto::HMACSHA1(data, key), opensslHMAC(key, data));
    }

    EXPECT_EQ(ZPCrypto::HMACSHA1(data, ""), ZPCrypto::HMACSHA1(data, std::string(64, '\0')))
        << "an empty key is an all-zero key block";

    const std::string key64 = patterned(64, 9);
    // A key of exactly 64 bytes is used as it stands, so hashing it beforehand changes the MAC.
    // One byte more and the engine does the hashing itself, which makes both calls equal.
    EXPECT_NE(ZPCrypto::HMACSHA1(data, key64), ZPCrypto::HMACSHA1(data, engineSHA1(key64)));
    const std::string key65 = patterned(65, 9);
    EXPECT_EQ(ZPCrypto::HMACSHA1(data, key65), ZPCrypto::HMACSHA1(data, engineSHA1(key65)));
}

// A zero byte is part of the text: the MAC covers what follows it, in data and key.
TEST(ZPCryptoTest, HMACSHA1CoversZeroBytes)
{
    const std::string data("ab\0cd", 5);
    EXPECT_NE(ZPCrypto::HMACSHA1(data, "key"), ZPCrypto::HMACSHA1("ab", "key"));
    // The two texts differ only after the zero byte, so a version that stopped there would give
    // both the same MAC.
    EXPECT_NE(ZPCrypto::HMACSHA1(data, "key"), ZPCrypto::HMACSHA1(std::string("ab\0ce", 5), "key"));
    EXPECT_EQ(ZPCrypto::HMACSHA1(data, "key"), opensslHMAC("key", data));

    const std::string key("k\0x", 3);
    EXPECT_NE(ZPCrypto::HMACSHA1("msg", key), ZPCrypto::HMACSHA1("msg", "k"));
    EXPECT_EQ(ZPCrypto::HMACSHA1("msg", key), opensslHMAC(key, "msg"));
}

TEST(ZPCryptoTest, HMACWritesOnlyTheRoomGiven)
{
    const std::string key = "Jefe";
    const std::string data = "what do ya want for nothing?";
    const std::string full = "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79";
    // The sizes cover no room at all, a cut-off MAC, the exact 20 bytes and more room than needed.
    for (std::size_t room : {0u, 1u, 8u, 19u, 20u, 32u}) {
        SCOPED_TRACE(room);
        unsigned char out[40];
        // Filling the buffer with a known byte makes each write beyond the permitted length
        // visible in the loop below.
        std::memset(out, 0xee, sizeof(out));
        // Goes in as the room available and comes back as the number of bytes written: 8 stays 8,
        // while 32 comes back as 20.
        std::size_t length = room;
        zpcrypto::hmac_sha1(rawBytesOf(key), key.size(), rawBytesOf(data), data.size(), out, &length);
        const std::size_t written = std::min<std::size_t>(room, 20);
        EXPECT_EQ(length, written);
        // A shortened MAC consists of the first bytes of the full one, two hex digits for each
        // byte.
        EXPECT_EQ(hex(out, written), full.substr(0, 2 * written));
        for (std::size_t i = written; i < sizeof(out); ++i)
            EXPECT_EQ(out[i], 0xee) << "byte " << i << " past the room";
    }

    std::size_t length = 20;
    zpcrypto::hmac_sha1(rawBytesOf(key), key.size(), rawBytesOf(data), data.size(), nullptr, &length);
    EXPECT_EQ(length, 0u) << "no buffer, no bytes";
    // With neither a buffer nor a length there is nothing to report; the call only has to return
    // without touching either pointer.
    zpcrypto::hmac_sha1(rawBytesOf(key), key.size(), rawBytesOf(data), data.size(), nullptr, nullptr);
}

// ---- SHA-1 -------------------------------------------------------------------

TEST(ZPCryptoTest, SHA1MatchesFIPSVectors)
{
    const std::vector<DigestVector> vectors = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
         "mnopqrstnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.message);
        EXPECT_EQ(hex(rawBytesOf(engineSHA1(v.message)), 20), v.digest);
    }

    // A million 'a', fed in pieces that never line up with the blocks.
    zpcrypto::SHA1_CTX context;
    zpcrypto::SHA1_Init(&context);
    const std::string piece(997, 'a');
    std::size_t left = 1000000;
    while (left != 0) {
        // The last piece is shorter: 1003 pieces of 997 bytes make 999,991, which leaves 9.
        const std::size_t length = std::min(left, piece.size());
        zpcrypto::SHA1_Update(&context, rawBytesOf(piece), length);
        left -= length;
    }
    unsigned char digest[20];
    zpcrypto::SHA1_Final(digest, &context);
    EXPECT_EQ(hex(digest, 20), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(ZPCryptoTest, SHA1ContextRules)
{
    // The length is counted in bits, low word first.
    zpcrypto::SHA1_CTX context;
    zpcrypto::SHA1_Init(&context);
    const std::string message = patterned(100, 1);
    zpcrypto::SHA1_Update(&context, rawBytesOf(message), message.size());
    // 100 bytes are 800 bits. The high word stays 0 until the low word overflows.
    EXPECT_EQ(context.count[0], 800u);
    EXPECT_EQ(context.count[1], 0u);

    // Final wipes the context.
    unsigned char digest[20];
    zpcrypto::SHA1_Final(digest, &context);
    // Looks at the context as plain bytes, so the check covers the whole object and not just
    // selected fields.
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(&context);
    for (std::size_t i = 0; i < sizeof(context); ++i)
        ASSERT_EQ(raw[i], 0) << "byte " << i << " left after Final";

    // One transform of the padded block of "abc" gives its digest in the chaining words.
    unsigned char block[64] = {'a', 'b', 'c', 0x80};
    // The message is 3 bytes, or 24 bits. The length sits at the end of the block with its highest
    // byte first, so 24 fits in the last byte and the others stay 0. The 0x80 after "abc" marks
    // the end of the text.
    block[63] = 24;
    // The context was wiped above, so Init has to set the starting chaining words again before it
    // can be reused.
    zpcrypto::SHA1_Init(&context);
    zpcrypto::SHA1_Transform(&context, block);
    // The same digest as for "abc" in the vector test, read as five 32-bit words with the high
    // byte first.
    const std::uint32_t expected[5] = {0xa9993e36u, 0x4706816au, 0xba3e2571u, 0x7850c26cu, 0x9cd0d89du};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(context.state[i], expected[i]) << "word " << i;
}

// The engine's SHA-1 and OpenSSL's live in one program without either taking
// the other's place, and agree on every length around the block edges.
TEST(ZPCryptoTest, SHA1AgreesWithOpenSSLInTheSameProgram)
{
    for (std::size_t length : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
        SCOPED_TRACE(length);
        const std::string message = patterned(length, 5);

        unsigned char oneShot[SHA_DIGEST_LENGTH];
        SHA1(rawBytesOf(message), message.size(), oneShot);

        unsigned char evp[EVP_MAX_MD_SIZE];
        unsigned int evpLength = 0;
        ASSERT_TRUE(EVP_Digest(message.data(), message.size(), evp, &evpLength, EVP_sha1(), nullptr));

        // The leading :: selects OpenSSL's functions and context, and zpcrypto:: the engine's.
        // Without the qualifiers the two sets would be easy to confuse, as their names are the
        // same.
        SHA_CTX opensslContext;
        ::SHA1_Init(&opensslContext);
        ::SHA1_Update(&opensslContext, message.data(), message.size());
        unsigned char lowLevel[SHA_DIGEST_LENGTH];
        ::SHA1_Final(lowLevel, &opensslContext);

        // The engine's, streamed a byte at a time.
        zpcrypto::SHA1_CTX context;
        zpcrypto::SHA1_Init(&context);
        // Single bytes make the engine buffer up to each block edge by itself, in contrast to the
        // other three, which receive the message in one call.
        for (char c : message)
            zpcrypto::SHA1_Update(&context, reinterpret_cast<const unsigned char*>(&c), 1);
        unsigned char engine[20];
        zpcrypto::SHA1_Final(engine, &context);

        EXPECT_EQ(hex(engine, 20), hex(oneShot, SHA_DIGEST_LENGTH));
        EXPECT_EQ(hex(engine, 20), hex(evp, evpLength));
        EXPECT_EQ(hex(engine, 20), hex(lowLevel, SHA_DIGEST_LENGTH));
    }
}

// The engine library exports none of libcrypto's SHA-1 names. Looked up from the
// engine library's own handle, which searches the library before its dependencies.
TEST(ZPCryptoTest, EngineLibraryDoesNotExportSHA1Names)
{
    // dladdr tells which loaded file contains an address. A function known to belong to the engine
    // therefore reveals the path of its library.
    Dl_info engine{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&ZPCrypto::HMACSHA1), &engine), 0);
    ASSERT_NE(engine.dli_fname, nullptr);
    const std::string engineFile = engine.dli_fname;
    // RTLD_NOLOAD returns a handle only if the library is already loaded, so the test examines the
    // copy in use. It still adds a reference, which dlclose gives back at the end.
    void* handle = dlopen(engineFile.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << engineFile;

    for (const char* name : {"SHA1_Init", "SHA1_Update", "SHA1_Final", "SHA1_Transform", "hmac_sha1"}) {
        SCOPED_TRACE(name);
        // The first scope searches the engine library and then its dependencies; RTLD_DEFAULT uses
        // the program's normal search order. A name found by either must come from another file.
        for (void* scope : {handle, RTLD_DEFAULT}) {
            void* symbol = dlsym(scope, name);
            // A name that is not found at all satisfies the rule, so there is no owner to check.
            if (!symbol)
                continue;
            Dl_info owner{};
            ASSERT_NE(dladdr(symbol, &owner), 0);
            EXPECT_NE(std::string(owner.dli_fname ? owner.dli_fname : ""), engineFile);
        }
    }
    // Unlike the SHA-1 names, this one must not turn up in the engine library or in any of its
    // dependencies.
    EXPECT_EQ(dlsym(handle, "hmac_sha1"), nullptr);
    EXPECT_NE(dlsym(handle, "SHA1_Init"), nullptr) << "libcrypto's own is still reachable";
    dlclose(handle);
}

}  // namespace
