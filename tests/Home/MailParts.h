#pragma once

// Reading the mails the host's outbox writes (RFC 5322 files with base64 parts).

#include <cstdlib>
#include <string>

#include "Foundation/Core/Base64.h"

namespace app_settings_kit {

// The decoded base64 part of a mail that follows the first line holding the marker.
inline std::string mailPart(const std::string& eml, const std::string& marker)
{
    const std::size_t at = eml.find(marker);
    if (at == std::string::npos)
        return "";
    const std::size_t start = eml.find("\r\n\r\n", at) + 4;
    const std::size_t end = eml.find("\r\n--", start);
    std::string base64;
    for (char ch : eml.substr(start, end - start))
        if (ch != '\r' && ch != '\n')
            base64 += ch;
    unsigned char* out = nullptr;
    const unsigned int length = zcore::base64Decode(reinterpret_cast<const unsigned char*>(base64.data()),
                                                    static_cast<unsigned int>(base64.size()), &out);
    std::string bytes = out ? std::string(reinterpret_cast<const char*>(out), length) : std::string();
    free(out);
    return bytes;
}

}  // namespace app_settings_kit
