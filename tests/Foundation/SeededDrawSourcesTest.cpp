// Every draw the game makes for look and play comes from the host's seeded source
// (Foundation/HostRandom), so a headless run with one --seed plays the same way every time. No
// product source outside it reaches for the system's random device or the C library's generator:
// `random_device`, `std::rand`, `rand()` and `srand` are found wherever they stand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "TestPaths.h"

namespace seeded_draw_sources_test {

// The files that may: the source itself, and the WebSocket client's upgrade keys and frame
// masks, which must not be predictable (the system's source stands in should OpenSSL's fail).
const std::set<std::string> kAllowed = {
    "Classes/ZephrinLibraries/Foundation/HostRandom.h",
    "Classes/ZephrinLibraries/Foundation/HostRandom.cpp",
    "Classes/ZephrinLibraries/Networking/WebSocket.cpp",
};

bool isIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// "file:line" for each use of the system's or the C library's randomness in the text.
std::vector<std::string> drawPlaces(const std::string& text, const std::string& file)
{
    std::vector<std::string> places;
    int line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            continue;
        }
        if (!isIdentifierChar(text[i]) || (i > 0 && isIdentifierChar(text[i - 1])))
            continue;
        std::size_t end = i;
        while (end < text.size() && isIdentifierChar(text[end]))
            ++end;
        const std::string word = text.substr(i, end - i);
        bool found = word == "random_device" || word == "srand";
        if (word == "rand") {
            const bool qualified = i >= 5 && text.compare(i - 5, 5, "std::") == 0;
            std::size_t next = end;
            while (next < text.size() && (text[next] == ' ' || text[next] == '\t'))
                ++next;
            bool emptyCall = next < text.size() && text[next] == '(';
            if (emptyCall) {
                ++next;
                while (next < text.size() && (text[next] == ' ' || text[next] == '\t'))
                    ++next;
                emptyCall = next < text.size() && text[next] == ')';
            }
            found = qualified || emptyCall;
        }
        if (found)
            places.push_back(file + ":" + std::to_string(line));
        i = end - 1;
    }
    return places;
}

}  // namespace seeded_draw_sources_test

using namespace seeded_draw_sources_test;

TEST(SeededDrawSourcesTest, TheSearchFindsEachFormAndOnlyThose)
{
    struct Case {
        const char* text;
        std::vector<std::string> places;
    };
    const Case cases[] = {
        {"std::mt19937 g{std::random_device{}()};", {"f:1"}},
        {"random_device device;", {"f:1"}},
        {"x\nreturn std::rand() / 2147483648.0;", {"f:2"}},
        {"int r = rand ( );", {"f:1"}},
        {"auto draw = &std::rand;", {"f:1"}},
        {"\n\nsrand(3928427);", {"f:3"}},
        {"::srand(time(nullptr));", {"f:1"}},
        // A function of its own named rand with a seed, and words that only contain the letters.
        {"float rand(std::uint32_t seed);\nrand(base + 13u);", {}},
        {"operand(); brand(); grand_total(); randFloat(); HostRandom::next(); my_random_devices;", {}},
        {"ZPMath::randSeed(7); ZPMath::randFloat();", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawPlaces(c.text, "f"), c.places) << c.text;
}

TEST(SeededDrawSourcesTest, NoProductSourceDrawsPastTheHostsSeededSource)
{
    namespace fs = std::filesystem;
    std::vector<std::string> places;
    const std::size_t read = zptest::forEachProductSource([&places](const std::string& name, const std::string& text) {
        const std::string extension = fs::path(name).extension().string();
        const bool code = extension == ".cpp" || extension == ".h" || extension == ".mm" || extension == ".c" ||
                          extension == ".hpp";
        if (!code || kAllowed.count(name))
            return;
        for (const std::string& place : drawPlaces(text, name))
            places.push_back(place);
    });
    EXPECT_GT(read, 500u) << "the source tree was found";
    for (const std::string& allowed : kAllowed)
        EXPECT_TRUE(fs::is_regular_file(fs::path(zptest::sourceDir()) / allowed)) << "a stale exception: " << allowed;
    std::sort(places.begin(), places.end());
    std::string listed;
    for (const std::string& place : places)
        listed += "\n  " + place;
    EXPECT_TRUE(places.empty()) << places.size()
                                << " places draw past Foundation/HostRandom (use zhost::HostRandom):" << listed;
}
