#pragma once

#include <iosfwd>
#include <string>

struct evp_md_ctx_st;

// Streaming MD5 (RFC 1321). Feed bytes with update(), close with finalize(),
// read the digest with hexdigest().
class MD5 {
public:
    MD5();
    // Digests every byte of the text and finalises.
    explicit MD5(const std::string& text);
    MD5(const MD5& other);
    MD5(MD5&& other) noexcept;
    MD5& operator=(const MD5& other);
    MD5& operator=(MD5&& other) noexcept;
    ~MD5();

    // Back to the empty, unfinalised state.
    void init();
    // Adds bytes. A finalised digest is closed: call init() to start again.
    void update(const unsigned char* bytes, unsigned int length);
    void update(const char* bytes, unsigned int length);
    // Pads, stores the digest and releases the running state; a second call
    // does nothing.
    MD5& finalize();
    // 32 lower-case hexadecimal digits, or "" while not finalised.
    std::string hexdigest() const;

private:
    void releaseContext();
    bool ensureContext();

    evp_md_ctx_st* context_ = nullptr;
    unsigned char digest_[16] = {};
    bool finalized_ = false;
    bool failed_ = false;  // the running state was lost; no digest will be given
};

std::ostream& operator<<(std::ostream& out, MD5 md5);

// MD5(text).hexdigest()
std::string md5(std::string text);
