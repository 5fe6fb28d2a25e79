/*
 * Draws the per-run secrets from OpenSSL's random generator and checks the shape of a set of them.
 * RunSecrets::random fills every field through randomPhrase or randomBelow, both of which throw
 * when the generator fails, so no partly filled set is returned. RunSecrets::valid tests lengths,
 * characters and ranges, and is somewhat wider than what random produces.
 */
#include "RunSecrets.h"

#include <openssl/rand.h>

#include <cstdint>
#include <stdexcept>

namespace zpgameserver {

namespace run_secrets_detail {

// Uniform over 0 to bound - 1; bound must not be 0, since it is a divisor. The same rule on a
// single byte with bound 99 would give limit 255 - 57 = 198, so 0 to 197 are kept and each
// remainder occurs exactly twice.
std::uint64_t randomBelow(std::uint64_t bound)
{
    // Rejection sampling: values past the last whole multiple of bound are drawn again.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    for (;;) {
        std::uint64_t value = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1)
            throw std::runtime_error("game server: no random source");
        if (value < limit)
            return value % bound;
    }
}

bool lettersAndDigits(const std::string& text)
{
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// Bytes above 0x7e fail whether char is signed or not: as negative values they fall below 0x20.
// Blanks pass, and so does an empty text, so callers check the length separately.
bool printable(const std::string& text)
{
    for (char c : text)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

}  // namespace run_secrets_detail

std::string randomPhrase(std::size_t length)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The subtraction leaves out the terminating zero, which must never be picked as a character.
    constexpr unsigned kAlphabetSize = sizeof kAlphabet - 1;  // 62
    std::string phrase;
    while (phrase.size() < length) {
        unsigned char bytes[64];
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            throw std::runtime_error("game server: no random source");
        // Without the cut, bytes 248 to 255 would map to A to H and favour them. Surplus bytes of
        // a block are discarded, and the outer loop draws another block if the phrase is still
        // short.
        for (unsigned char byte : bytes)
            // 248 = 4 * 62: larger bytes are dropped so every character is equally likely.
            if (byte < 248 && phrase.size() < length)
                phrase += kAlphabet[byte % kAlphabetSize];
    }
    return phrase;
}

RunSecrets RunSecrets::random()
{
    using namespace run_secrets_detail;
    RunSecrets secrets;
    secrets.matchSigningText = randomPhrase(kMatchSigningLength);
    secrets.levelHashSalt = randomPhrase(kLevelSaltLength);
    secrets.clanChatIntegrityText = randomPhrase(kChatIntegrityLength);
    // Nine decimals, so the factor's text is long enough to find in a log if it ever leaked.
    secrets.triviaAnswerFactor = static_cast<double>(1000000000u + randomBelow(9000000000u)) / 1e9;
    // randomBelow(99) gives 0 to 98, so the sum covers 1 to 99, the range valid() accepts.
    secrets.triviaAnswerAddend = static_cast<int>(1 + randomBelow(99));
    secrets.demoAccountPassword = randomPhrase(kDemoPasswordLength);
    secrets.passwordSalt1 = randomPhrase(kPasswordSaltLength);
    secrets.passwordSalt2 = randomPhrase(kPasswordSaltLength);
    secrets.storeReceiptKey = randomPhrase(kStoreReceiptKeyLength);
    return secrets;
}

// The first three texts need their exact lengths, while the password, salts and receipt key need
// only a minimum, so a shorter value than random() makes can pass. A default-constructed set fails
// on its empty texts.
bool RunSecrets::valid() const
{
    using namespace run_secrets_detail;
    return matchSigningText.size() == kMatchSigningLength && printable(matchSigningText) &&
           levelHashSalt.size() == kLevelSaltLength && lettersAndDigits(levelHashSalt) &&
           clanChatIntegrityText.size() == kChatIntegrityLength && printable(clanChatIntegrityText) &&
           triviaAnswerFactor >= 1.0 && triviaAnswerFactor < 10.0 && triviaAnswerAddend >= 1 &&
           triviaAnswerAddend <= 99 && demoAccountPassword.size() >= 8 && lettersAndDigits(demoAccountPassword) &&
           passwordSalt1.size() >= 8 && lettersAndDigits(passwordSalt1) && passwordSalt2.size() >= 8 &&
           lettersAndDigits(passwordSalt2) && storeReceiptKey.size() >= 16 && lettersAndDigits(storeReceiptKey);
}

}  // namespace zpgameserver
