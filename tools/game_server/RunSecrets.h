#pragma once

#include <cstddef>
#include <string>

namespace zpgameserver {

// Letters and digits from the system's CSPRNG, every character equally likely.
std::string randomPhrase(std::size_t length);

// Texts the game shares with its services that a deployment keeps out of the code, made fresh
// for every run of the local server and handed to the game in the descriptor only. None of
// them is ever logged.
struct RunSecrets {
    static constexpr std::size_t kMatchSigningLength = 19;      // the range match's signing text
    static constexpr std::size_t kLevelSaltLength = 12;         // appended to a level file before hashing
    static constexpr std::size_t kChatIntegrityLength = 34;     // clan chat frame tags
    std::string matchSigningText;
    std::string levelHashSalt;
    std::string clanChatIntegrityText;
    // The trivia reply hides the right answer's position with these two.
    double triviaAnswerFactor = 0.0;  // in [1, 10), nine decimals
    int triviaAnswerAddend = 0;       // 1 to 99
    // The password of the run's demo account ("accountSettings"/"demoEmail" of the content),
    // which "Login" accepts; letters and digits.
    static constexpr std::size_t kDemoPasswordLength = 16;
    std::string demoAccountPassword;
    // The two salts of the password change's authorisation code; letters and digits.
    static constexpr std::size_t kPasswordSaltLength = 20;
    std::string passwordSalt1;
    std::string passwordSalt2;
    // The development store's receipt key: it signs each purchase's receipt and the server
    // checks the signature before it grants anything. Letters and digits.
    static constexpr std::size_t kStoreReceiptKeyLength = 32;
    std::string storeReceiptKey;

    static RunSecrets random();
    bool valid() const;
};

}  // namespace zpgameserver
