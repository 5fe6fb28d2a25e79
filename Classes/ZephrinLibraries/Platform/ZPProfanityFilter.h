#pragma once

#include <string>
#include <vector>

// Decides whether user-entered text (player names, clan, trade and contest texts) holds
// blocked language. Three lists from the bundle, loaded on first use and kept: blocked
// words, blocked fragments (the scan list) and the allowed words that excuse a fragment
// (the white list). Entries are lower case, one per line.
//
// No lock: the lists are filled by whichever thread asks first, so the first calls must
// not race.
class ZPProfanityFilter {
public:
    ZPProfanityFilter() = delete;

    // Each list in file order, duplicates kept. An empty list is loaded again on the next
    // call that needs it.
    static std::vector<std::string> ZPProfanityWordSet;
    static std::vector<std::string> ZPProfanityScanSet;
    static std::vector<std::string> ZPProfanityWhitelistSet;
    // Only "EN" has lists; any other code logs and still uses them.
    static std::string langCode;

    static std::vector<std::string>& wordSet();
    static std::vector<std::string>& scanSet();
    static std::vector<std::string>& whitelistSet();

    static void setLanguageCode(std::string code);

    // Lower-cases the text, then asks the scan list and the word list.
    static bool checkForProfanity(std::string text);
    // These two expect lower-cased text. A scan entry found in the text is profane unless
    // a white-list entry containing it is found too; the first scan entry found decides.
    static bool filteredScanWordsInString(std::string text);
    // True when any word-list entry occurs anywhere in the text.
    static bool filteredWordsInString(std::string text);
};
