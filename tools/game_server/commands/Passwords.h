#pragma once

// The account area's random values and password digests, for the other areas that keep
// passwords or one-time values.
#include <cstddef>
#include <string>

namespace zpgameserver {
class PlayerStore;
struct RunSecrets;
}

namespace zpgameserver::passwords {

// Lower-case hex of the bytes.
std::string hexOf(const unsigned char* bytes, std::size_t count);
// `bytes` (at most 32) from the system's random source as hex; throws when it fails.
std::string randomHex(std::size_t bytes);
// PBKDF2-HMAC-SHA256 of the password under the salt, as hex.
std::string passwordDigest(const std::string& password, const std::string& salt);
// Keeps what the next password change's authorisation code is checked by (the keyed digest of
// the password the player has now): set with the address's first password and on every change.
void rememberChangeDigest(PlayerStore& store, const std::string& playerID, const std::string& password,
                          const RunSecrets& secrets);

}  // namespace zpgameserver::passwords
