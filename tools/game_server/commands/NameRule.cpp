/*
 * Checks chosen names against a length and character rule and then against word lists read from
 * disk. isValidName runs the cheap tests first and calls hasProfanity last. The lists are loaded
 * on the first profanity check and kept for the life of the process, so edits to the files need a
 * restart.
 */
#include "NameRule.h"

#include <cctype>
#include <fstream>
#include <vector>

namespace zpgameserver::name_rule {

namespace {

std::vector<std::string> readWordList(const char* fileName)
{
    std::vector<std::string> entries;
    std::ifstream in(std::string(ZP_GAME_SERVER_WORD_LISTS) + "/" + fileName);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // An empty entry would be found in every text. A file that cannot be opened gives an empty
        // list without an error.
        if (!line.empty())
            entries.push_back(line);
    }
    return entries;
}

}  // namespace

bool hasProfanity(std::string text)
{
    static const std::vector<std::string> words = readWordList("ProfanityWordList_EN.txt");
    static const std::vector<std::string> scan = readWordList("ProfanityScanList_EN.txt");
    static const std::vector<std::string> allowed = readWordList("ProfanityWhiteList_EN.txt");
    // List entries are not lowered, so they must be in lower case to match.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The first fragment found decides the result. With fragment "hell" and allowed word "shell",
    // "Shell game" passes and "hello" is blocked.
    for (const std::string& fragment : scan) {
        if (text.find(fragment) == std::string::npos)
            continue;
        for (const std::string& word : allowed)
            if (word.find(fragment) != std::string::npos && text.find(word) != std::string::npos)
                return false;
        return true;
    }
    for (const std::string& word : words)
        if (text.find(word) != std::string::npos)
            return true;
    return false;
}

bool isValidName(const std::string& name)
{
    if (name.size() < 3 || name.size() > 20)
        return false;
    for (const char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
        if (!allowed)
            return false;
    }
    return !hasProfanity(name);
}

}  // namespace zpgameserver::name_rule
