#pragma once

// The account area's random values and password digests, for the other areas that keep
// passwords or one-time values.
#include <cstddef>
#include <string>

namespace zpgameserver::passwords {

// Lower-case hex of the bytes.
std::string hexOf(const unsigned char* bytes, std::size_t count);
// `bytes` (at most 32) from the system's random source as hex; throws when it fails.
std::string randomHex(std::size_t bytes);
// PBKDF2-HMAC-SHA256 of the password under the salt, as hex.
std::string passwordDigest(const std::string& password, const std::string& salt);

}  // namespace zpgameserver::passwords
