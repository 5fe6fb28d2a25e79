/*
 * Computes MD5 digests through OpenSSL's EVP interface. The running context is made lazily, by the
 * first update() with bytes or by finalize(), and is freed once the digest stands in digest_, from
 * which hexdigest() writes its text. Once an OpenSSL call fails the object stays failed: it
 * ignores further input and gives an empty text until init() or an assignment replaces its state.
 */
#include "Foundation/MD5.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <ostream>
#include <utility>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

const EVP_MD* md5Algorithm()
{
    // Fetched once: an implicit fetch on every digest costs a provider lookup.
    static EVP_MD* fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return fetched ? fetched : EVP_md5();
}

}  // namespace

MD5::MD5() = default;

MD5::MD5(const std::string& text)
{
    // update() counts in 32 bits; feed longer texts in pieces so every byte counts.
    const char* bytes = text.data();
    std::size_t left = text.size();
    do {
        // With a 32-bit unsigned int, a text of 5,000,000,000 bytes goes in as pieces of
        // 4,294,967,295 and 705,032,705 bytes.
        const unsigned int piece = static_cast<unsigned int>(std::min<std::size_t>(left, UINT_MAX));
        update(bytes, piece);
        bytes += piece;
        left -= piece;
    } while (left != 0);
    finalize();
}

MD5::MD5(const MD5& other)
    : finalized_(other.finalized_), failed_(other.failed_)
{
    std::memcpy(digest_, other.digest_, sizeof(digest_));
    // A source that is finalised or has had no bytes yet holds no context, so the flags and digest
    // are its whole state. A running context is duplicated, so both objects can go on with
    // different bytes.
    if (other.context_) {
        context_ = EVP_MD_CTX_new();
        if (!context_ || !EVP_MD_CTX_copy_ex(context_, other.context_)) {
            releaseContext();
            failed_ = true;
        }
    }
}

MD5::MD5(MD5&& other) noexcept
    : context_(std::exchange(other.context_, nullptr)),
      finalized_(other.finalized_),
      failed_(other.failed_)
{
    std::memcpy(digest_, other.digest_, sizeof(digest_));
}

MD5& MD5::operator=(const MD5& other)
{
    if (this != &other) {
        // The copy is complete before the old state is released. If duplicating the context
        // failed, the failed flag moves in with it.
        MD5 copy(other);
        *this = std::move(copy);
    }
    return *this;
}

MD5& MD5::operator=(MD5&& other) noexcept
{
    if (this != &other) {
        releaseContext();
        context_ = std::exchange(other.context_, nullptr);
        std::memcpy(digest_, other.digest_, sizeof(digest_));
        finalized_ = other.finalized_;
        failed_ = other.failed_;
    }
    return *this;
}

MD5::~MD5()
{
    releaseContext();
}

void MD5::releaseContext()
{
    EVP_MD_CTX_free(context_);
    context_ = nullptr;
}

bool MD5::ensureContext()
{
    if (failed_)
        return false;
    if (context_)
        return true;
    context_ = EVP_MD_CTX_new();
    if (!context_ || !EVP_DigestInit_ex2(context_, md5Algorithm(), nullptr)) {
        releaseContext();
        failed_ = true;
        return false;
    }
    return true;
}

void MD5::init()
{
    releaseContext();
    std::memset(digest_, 0, sizeof(digest_));
    finalized_ = false;
    failed_ = false;
}

void MD5::update(const unsigned char* bytes, unsigned int length)
{
    if (finalized_ || length == 0 || !bytes)
        return;
    if (!ensureContext())
        return;
    if (!EVP_DigestUpdate(context_, bytes, length)) {
        releaseContext();
        failed_ = true;
    }
}

void MD5::update(const char* bytes, unsigned int length)
{
    update(reinterpret_cast<const unsigned char*>(bytes), length);
}

MD5& MD5::finalize()
{
    // Without any earlier update() this makes a fresh context, so an empty input still gets its
    // proper digest.
    if (finalized_ || !ensureContext())
        return *this;
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_, digest_, &length) && length == sizeof(digest_))
        finalized_ = true;
    else
        failed_ = true;
    releaseContext();
    return *this;
}

std::string MD5::hexdigest() const
{
    if (!finalized_)
        return std::string();
    static const char digits[] = "0123456789abcdef";
    std::string text(2 * sizeof(digest_), '0');
    for (std::size_t i = 0; i < sizeof(digest_); ++i) {
        // High half first: the byte 0x3a becomes "3" and then "a".
        text[2 * i] = digits[digest_[i] >> 4];
        text[2 * i + 1] = digits[digest_[i] & 0x0f];
    }
    return text;
}

std::ostream& operator<<(std::ostream& out, MD5 md5)
{
    return out << md5.hexdigest();
}

std::string md5(std::string text)
{
    return MD5(text).hexdigest();
}
