#include "Foundation/ZPCrypto.h"

#include <utility>

#include "Foundation/HMACSHA1.h"
#include "Foundation/MD5.h"

std::string ZPCrypto::MD5(std::string text)
{
    return md5(std::move(text));
}

std::string ZPCrypto::HMACSHA1(std::string data, std::string key)
{
    // Full lengths: a MAC that stopped at a zero byte would leave the rest of
    // the message unsigned.
    unsigned char mac[zpcrypto::kSHA1DigestLength];
    std::size_t length = sizeof(mac);
    zpcrypto::hmac_sha1(reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                        reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &length);
    if (length != sizeof(mac))
        return std::string();

    static const char digits[] = "0123456789abcdef";
    std::string text(2 * sizeof(mac), '0');
    for (std::size_t i = 0; i < sizeof(mac); ++i) {
        text[2 * i] = digits[mac[i] >> 4];
        text[2 * i + 1] = digits[mac[i] & 0x0f];
    }
    return text;
}
