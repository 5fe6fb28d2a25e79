/*
 * Decides whether a text holds blocked language by plain substring search in lists read from
 * bundle files. A check lower-cases the text, tries the fragment list with its excusing words,
 * then the word list. The three list accessors share one loader, which fills a static vector while
 * it is empty and returns a reference to it, so a change made through that reference affects later
 * checks.
 */
#include "Platform/ZPProfanityFilter.h"

#include <cctype>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Foundation/ZPServiceHooks.h"

std::vector<std::string> ZPProfanityFilter::ZPProfanityWordSet;
std::vector<std::string> ZPProfanityFilter::ZPProfanityScanSet;
std::vector<std::string> ZPProfanityFilter::ZPProfanityWhitelistSet;
std::string ZPProfanityFilter::langCode = "EN";

namespace {

// One entry per line. A blank line would occur in every text and block every name, and
// a list saved with Windows line endings would match nothing, so blank lines are skipped
// and a carriage return before the line feed is dropped.
std::vector<std::string> readList(const std::string& contents)
{
    std::vector<std::string> entries;
    for (std::string& line : ZPString::splitString(contents, '\n')) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Tested after the carriage return is dropped, so a line holding nothing else counts as
        // blank too.
        if (!line.empty())
            entries.push_back(std::move(line));
    }
    return entries;
}

std::vector<std::string>& loadList(std::vector<std::string>& list, const char* fileName)
{
    if (ZPProfanityFilter::langCode != "EN")
        ZPLogMessage("ZPProfanityFilter: wordSet: Unsupported Language Code");
    if (list.empty()) {
        const std::shared_ptr<ZPFilePathsHook> paths = ZPFilePathsHook::registeredHook();
        const std::string path = paths ? paths->bundlePathForFile(fileName) : std::string();
        if (!paths)
            ZPLogMessage(std::string("ZPProfanityFilter: no file paths are registered; ") + fileName + " is not read");
        zcore::FileUtils* utils = zcore::FileUtils::getInstance();
        if (utils)
            list = readList(utils->getStringFromFile(path));
    }
    return list;
}

bool occursIn(const std::string& text, const std::string& entry)
{
    return text.find(entry) != std::string::npos;
}

}  // namespace

std::vector<std::string>& ZPProfanityFilter::wordSet()
{
    return loadList(ZPProfanityWordSet, "ProfanityWordList_EN.txt");
}

std::vector<std::string>& ZPProfanityFilter::scanSet()
{
    return loadList(ZPProfanityScanSet, "ProfanityScanList_EN.txt");
}

std::vector<std::string>& ZPProfanityFilter::whitelistSet()
{
    return loadList(ZPProfanityWhitelistSet, "ProfanityWhiteList_EN.txt");
}

void ZPProfanityFilter::setLanguageCode(std::string code)
{
    langCode = std::move(code);
}

bool ZPProfanityFilter::checkForProfanity(std::string text)
{
    // The cast to unsigned char matters: passing tolower a negative char other than EOF is
    // undefined.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (filteredScanWordsInString(text))
        return true;
    // An excused fragment ends only the scan stage; the word list can still block the text.
    return filteredWordsInString(text);
}

bool ZPProfanityFilter::filteredWordsInString(std::string text)
{
    for (const std::string& word : wordSet()) {
        if (occursIn(text, word))
            return true;
    }
    return false;
}

bool ZPProfanityFilter::filteredScanWordsInString(std::string text)
{
    const std::vector<std::string>& scan = scanSet();
    const std::vector<std::string>& allowed = whitelistSet();
    for (const std::string& fragment : scan) {
        if (!occursIn(text, fragment))
            continue;
        // The first fragment found decides, excused or not.
        for (const std::string& word : allowed) {
            // If the lists held the fragment "hell" and the allowed word "shell", "a shell" would
            // be excused here, while "hell" alone would match no allowed word and be reported.
            // Allowed words that do not contain the fragment never excuse it.
            if (occursIn(word, fragment) && occursIn(text, word))
                return false;
        }
        return true;
    }
    return false;
}
