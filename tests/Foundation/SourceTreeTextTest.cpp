// Every link between the game's areas leads to a screen that is built and installed: no text in
// the product's sources (log line or comment) still says that a target "is not built yet". The
// words are matched across line breaks, comment markers and split string literals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "TestPaths.h"

namespace source_tree_text_test {

struct Word {
    std::string text;
    int line;
};

// The words of a text (letters only, lower case), each with the line it starts on.
std::vector<Word> wordsOf(const std::string& text)
{
    std::vector<Word> words;
    int line = 1;
    std::string current;
    int currentLine = 1;
    for (const char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            if (current.empty())
                currentLine = line;
            current.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            continue;
        }
        if (!current.empty())
            words.push_back({current, currentLine});
        current.clear();
        if (c == '\n')
            ++line;
    }
    if (!current.empty())
        words.push_back({current, currentLine});
    return words;
}

// "file:line" for each "is/are not built yet" in the text.
std::vector<std::string> unbuiltPlaces(const std::string& text, const std::string& file)
{
    std::vector<std::string> places;
    const std::vector<Word> words = wordsOf(text);
    for (std::size_t i = 0; i + 3 < words.size(); ++i)
        if ((words[i].text == "is" || words[i].text == "are") && words[i + 1].text == "not" &&
            words[i + 2].text == "built" && words[i + 3].text == "yet")
            places.push_back(file + ":" + std::to_string(words[i].line));
    return places;
}

}  // namespace source_tree_text_test

using namespace source_tree_text_test;

TEST(SourceTreeTextTest, TheMatchFindsThePhraseHoweverItIsWrapped)
{
    struct Case {
        const char* text;
        std::vector<std::string> places;
    };
    const Case cases[] = {
        {"ZPLogMessage(\"A: the store is not built yet; nothing happens.\");", {"f:1"}},
        {"x\n// the screens that are not\n// built yet", {"f:2"}},
        {"ZPLogMessage(\"A: the store is not built \"\n             \"yet\");", {"f:1"}},
        {"// Is Not Built Yet", {"f:1"}},
        {"\"A: no store link is installed; nothing happens.\"", {}},
        {"the store is built; not yet shown", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unbuiltPlaces(c.text, "f"), c.places) << c.text;
}

TEST(SourceTreeTextTest, NoProductSourceSaysATargetIsNotBuiltYet)
{
    std::vector<std::string> places;
    const std::size_t read = zptest::forEachProductSource([&places](const std::string& name, const std::string& text) {
        for (const std::string& place : unbuiltPlaces(text, name))
            places.push_back(place);
    });
    EXPECT_GT(read, 500u) << "the source tree was found";
    std::sort(places.begin(), places.end());
    std::string listed;
    for (const std::string& place : places)
        listed += "\n  " + place;
    EXPECT_TRUE(places.empty()) << places.size() << " places still say a target is not built yet:" << listed;
}
