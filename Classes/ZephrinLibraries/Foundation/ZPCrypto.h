#pragma once

#include <string>

// The digests the engine signs and checks with, as lower-case hexadecimal texts.
class ZPCrypto {
public:
    ZPCrypto() = delete;

    // MD5 of every byte of the text (zero bytes included): 32 hex digits.
    static std::string MD5(std::string text);
    // HMAC-SHA1 of the data under the key, both taken whole (zero bytes
    // included): 40 hex digits. Note the order: data first, key second.
    static std::string HMACSHA1(std::string data, std::string key);
};
