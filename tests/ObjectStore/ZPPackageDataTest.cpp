#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPYAML.h"
#include "ObjectStore/ZPPackageData.h"
#include "PackageTestSupport.h"
#include "PeakMemory.h"

namespace {

using nlohmann::json;
using zptest::packagetest::nestedYAML;
using zptest::packagetest::writeFile;
namespace fs = std::filesystem;

std::string fixturePackage(const std::string& name)
{
    return zptest::fixturesDir() + "/packages-scan/Packages/" + name;
}

// Package data must read exactly as the engine's own YAML reader reads it.
TEST(ZPPackageData, ReadsDocumentsAsTheEngineReaderDoes)
{
    const std::vector<std::string> documents = {
        "StartupCluster: Main\nAutoRunAction: Intro\n",
        "flags: [yes, No, TRUE, n, y]\nnumbers: [12, -3.5, 1e3, 0.25]\nforced: 007%S\ntext: \"12 apples\"\n",
        "empty:\nnothing: ~\nnull_word: null\n",
        "1: one\n2.5: two\nyes: key\n",
        "base: &base {Type: Sprite, Scale: 2}\nfirst: *base\nsecond: [*base, *base]\n",
        "Clusters:\n  Main:\n    Type: Node\n    Children:\n      - {Type: Sprite, Name: Logo}\n      - Type: Label\n",
        "repeated: 1\nrepeated: 2\n",
        "- a\n- [b, c]\n- {d: e}\n",
        "just text\n",
        "first: document\n---\nsecond: document\n",
    };
    for (const std::string& text : documents) {
        json bounded;
        std::string error;
        ASSERT_TRUE(ZPPackageData::parseText(text, bounded, &error)) << text << ": " << error;
        EXPECT_EQ(bounded, ZPYAML::readYAMLString(text)) << text;
    }
}

TEST(ZPPackageData, EmptyTextIsNull)
{
    json out = json::object();
    ASSERT_TRUE(ZPPackageData::parseText("", out));
    EXPECT_TRUE(out.is_null());
    ASSERT_TRUE(ZPPackageData::parseText("# only a comment\n", out));
    EXPECT_TRUE(out.is_null());
}

TEST(ZPPackageData, RefusesHostileTextQuicklyAndLeavesTheOutputAlone)
{
    struct Case {
        std::string name;
        std::string text;
        std::string reason;  // part of the error text
    };
    const std::vector<Case> cases = {
        {"too deep", nestedYAML(200), "deeper"},
        {"alias inside its own anchor", "a: &a [x, *a]\n", "encloses"},
        {"map as a key", "? [a, b]\n: c\n", "key"},
        {"number beyond a double", "x: 1e999\n", "range"},
        {"not YAML", "a: [b\n", ""},
    };
    for (const Case& c : cases) {
        json out = {{"untouched", true}};
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ZPPackageData::parseText(c.text, out, &error)) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
        EXPECT_EQ(out, json({{"untouched", true}})) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ZPPackageData, AliasBombFixtureIsRefusedWithinAMoment)
{
    json out;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ZPPackageData::loadFile(fixturePackage("KaloMenu+BombScreen+Data.yaml"), out, &error));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(error.find("expands to more than"), std::string::npos) << error;

    EXPECT_FALSE(ZPPackageData::loadFile(fixturePackage("KaloMenu+DeepScreen+Data.yaml"), out, &error));
    EXPECT_NE(error.find("deeper than 128"), std::string::npos) << error;
}

TEST(ZPPackageData, LimitsHoldAtTheirBoundary)
{
    ZPPackageData::Limits limits;
    limits.maxDepth = 5;  // the map of the document is level 1
    json out;
    EXPECT_TRUE(ZPPackageData::parseText(nestedYAML(4), out, nullptr, limits));
    EXPECT_FALSE(ZPPackageData::parseText(nestedYAML(5), out, nullptr, limits));
    // An alias counts with the depth of what it brings in.
    EXPECT_TRUE(ZPPackageData::parseText("a: &x [[[1]]]\n", out, nullptr, limits));
    EXPECT_FALSE(ZPPackageData::parseText("a: &x [[[1]]]\nb: [*x]\n", out, nullptr, limits));

    ZPPackageData::Limits values;
    values.maxNodes = 10;  // the root map, the list, its items
    EXPECT_TRUE(ZPPackageData::parseText("a: &x [1, 2, 3]\n", out, nullptr, values));
    EXPECT_FALSE(ZPPackageData::parseText("a: &x [1, 2, 3]\nb: *x\nc: *x\n", out, nullptr, values));

    ZPPackageData::Limits text;
    text.maxTextBytes = 40;
    EXPECT_TRUE(ZPPackageData::parseText("k: &x 0123456789012345678901234567\n", out, nullptr, text));
    EXPECT_FALSE(ZPPackageData::parseText("k: &x 0123456789012345678901234567\nj: *x\n", out, nullptr, text));
}

TEST(ZPPackageData, NestedAnchorsShareTheirSubtreeAndAreChargedWhereUsed)
{
    // 127 anchored sequences nested around one 256 KiB scalar: each anchor used to keep a
    // copy of everything inside it, 32 MiB for a file of 256 KiB (1 GiB for the 8 MiB a
    // package file may have). Shared, it costs about its own size.
    const std::size_t scalarBytes = 256u << 10;
    std::string nested;
    for (int level = 1; level <= 127; ++level)
        nested += "&a" + std::to_string(level) + " [";
    nested += std::string(scalarBytes, 'x') + std::string(127, ']');

    const auto start = std::chrono::steady_clock::now();
    const zptest::MeasuredRun run = zptest::runMeasuringMemory([&] {
        json out;
        return ZPPackageData::parseText(nested, out) ? 0 : 1;
    });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_LT(run.peakGrowthBytes, 16u << 20);

    json out;
    ASSERT_TRUE(ZPPackageData::parseText(nested, out));
    const json* inner = &out;
    for (int level = 1; level < 127; ++level) {
        ASSERT_TRUE(inner->is_array() && inner->size() == 1u) << level;
        inner = &(*inner)[0];
    }
    ASSERT_TRUE(inner->is_array());
    EXPECT_EQ((*inner)[0].get_ref<const std::string&>().size(), scalarBytes);

    // Used through aliases, the shared text counts at every use: 300 uses pass 64 MiB.
    std::string reused = "a: " + nested + "\n";
    for (int i = 0; i < 300; ++i)
        reused += "b" + std::to_string(i) + ": *a2\n";  // one level in, so each use fits the depth
    std::string error;
    const auto reusedStart = std::chrono::steady_clock::now();
    EXPECT_FALSE(ZPPackageData::parseText(reused, out, &error));
    EXPECT_LT(std::chrono::steady_clock::now() - reusedStart, std::chrono::seconds(1));
    EXPECT_NE(error.find("bytes of text"), std::string::npos) << error;
}

TEST(ZPPackageData, TextThatIsNotUTF8IsRefused)
{
    for (const std::string text : {"Dependencies: [ZPFont+Caf\xe9]\n", "Row: {tags: [a, \"\xff\"]}\n",
                                   "\xe9t\xe9: 1\n"}) {
        json out = {{"untouched", true}};
        std::string error;
        EXPECT_FALSE(ZPPackageData::parseText(text, out, &error)) << text;
        EXPECT_NE(error.find("not UTF-8"), std::string::npos) << error;
        EXPECT_EQ(out, json({{"untouched", true}}));
    }
}

TEST(ZPPackageData, LoadFileRefusesWhatIsNotASmallRegularFile)
{
    const std::string folder = zptest::processHome().file("package-data");
    fs::create_directories(folder);

    // Over the default cap: refused from its size, before any parsing.
    const std::string huge = folder + "/huge.yaml";
    {
        std::ofstream out(huge, std::ios::binary);
        const std::string line = "key: value\n";
        for (std::size_t written = 0; written <= (8u << 20); written += line.size())
            out << line;
    }
    const std::string pipe = folder + "/pipe.yaml";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    struct Case {
        std::string path;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {huge, "larger than"},
        {pipe, "not a regular file"},  // reading it would wait for a writer forever
        {"/dev/zero", "not a regular file"},
        {folder, "not a regular file"},
        {folder + "/missing.yaml", "no such file"},
    };
    for (const Case& c : cases) {
        json out = {{"untouched", true}};
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ZPPackageData::loadFile(c.path, out, &error)) << c.path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
        EXPECT_EQ(out, json({{"untouched", true}})) << c.path;
    }

    ZPPackageData::Limits small;
    small.maxFileBytes = 20;
    writeFile(folder + "/twenty.yaml", "a: 1234567890123456\n");  // exactly 20 bytes
    writeFile(folder + "/twentyone.yaml", "a: 12345678901234567\n");
    json out;
    EXPECT_TRUE(ZPPackageData::loadFile(folder + "/twenty.yaml", out, nullptr, small));
    EXPECT_FALSE(ZPPackageData::loadFile(folder + "/twentyone.yaml", out, nullptr, small));
}

// A file read again is not parsed again, so a rewritten file must never give its old content:
// same size, written at once, and then under a tighter limit that it no longer meets.
TEST(ZPPackageData, AFileReadAgainGivesItsCurrentContent)
{
    const std::string folder = zptest::processHome().file("package-data-again");
    fs::create_directories(folder);
    const std::string path = folder + "/Data.yaml";
    json out;

    writeFile(path, "StartupCluster: Main\nDepth: {a: {b: 1}}\n");
    ASSERT_TRUE(ZPPackageData::loadFile(path, out));
    ASSERT_TRUE(ZPPackageData::loadFile(path, out));
    EXPECT_EQ(out, json::parse(R"({"StartupCluster": "Main", "Depth": {"a": {"b": 1}}})"));

    writeFile(path, "StartupCluster: Back\nDepth: {a: {b: 2}}\n");
    ASSERT_TRUE(ZPPackageData::loadFile(path, out));
    EXPECT_EQ(out, json::parse(R"({"StartupCluster": "Back", "Depth": {"a": {"b": 2}}})"));

    ZPPackageData::Limits shallow;
    shallow.maxDepth = 2;
    json refused = {{"untouched", true}};
    EXPECT_FALSE(ZPPackageData::loadFile(path, refused, nullptr, shallow));
    EXPECT_EQ(refused, json({{"untouched", true}}));

    // A file that became unreadable is refused, not answered from what it held before.
    fs::remove(path);
    EXPECT_FALSE(ZPPackageData::loadFile(path, refused));
}

// Packages share the kept document instead of copying it: a copy handed to one caller and
// changed there never reaches the others, and a document already handed out keeps its content
// when the file is rewritten, while the next read gives the new one.
TEST(ZPPackageData, ASharedDocumentIsNeverChangedUnderItsReaders)
{
    const std::string folder = zptest::processHome().file("package-data-shared");
    fs::create_directories(folder);
    const std::string path = folder + "/Data.yaml";
    writeFile(path, "StartupCluster: Main\n");

    std::shared_ptr<const json> first;
    ASSERT_TRUE(ZPPackageData::loadSharedFile(path, first));
    json copy;
    ASSERT_TRUE(ZPPackageData::loadFile(path, copy));
    copy["StartupCluster"] = "Changed";
    std::shared_ptr<const json> second;
    ASSERT_TRUE(ZPPackageData::loadSharedFile(path, second));
    EXPECT_EQ(second.get(), first.get()) << "the same bytes share one parsed document";
    EXPECT_EQ(*second, json({{"StartupCluster", "Main"}}));

    writeFile(path, "StartupCluster: Back\n");
    std::shared_ptr<const json> rewritten;
    ASSERT_TRUE(ZPPackageData::loadSharedFile(path, rewritten));
    EXPECT_EQ(*rewritten, json({{"StartupCluster", "Back"}}));
    EXPECT_EQ(*first, json({{"StartupCluster", "Main"}}));
}

// A file left alone since its last read is answered without reading it again; any write to
// it (even one of the same size that puts the modification time back), a purge of the file
// lookups or a forget makes the next load read it again.
TEST(ZPPackageData, AnUnchangedFileIsNotReadAgainAndAChangedOneIs)
{
    const std::string folder = zptest::processHome().file("package-data-unchanged");
    fs::create_directories(folder);
    const std::string path = folder + "/Data.yaml";
    writeFile(path, "StartupCluster: Main\n");
    // A stamp is trusted only for a file whose last write lies a moment back.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));

    std::shared_ptr<const json> first;
    ASSERT_TRUE(ZPPackageData::loadSharedFile(path, first));
    const std::size_t reads = ZPPackageData::readFileCount();
    std::shared_ptr<const json> again;
    ASSERT_TRUE(ZPPackageData::loadSharedFile(path, again));
    EXPECT_EQ(ZPPackageData::readFileCount(), reads) << "an unchanged file is read again";
    EXPECT_EQ(again.get(), first.get());

    // A purge of the file lookups and an explicit forget each read the file once more.
    zcore::FileUtils::getInstance()->purgeCachedEntries();
    ASSERT_TRUE(ZPPackageData::loadSharedFile(path, again));
    ASSERT_TRUE(ZPPackageData::loadSharedFile(path, again));
    EXPECT_EQ(ZPPackageData::readFileCount(), reads + 1);
    ZPPackageData::forgetReadFiles();
    ASSERT_TRUE(ZPPackageData::loadSharedFile(path, again));
    ASSERT_TRUE(ZPPackageData::loadSharedFile(path, again));
    EXPECT_EQ(ZPPackageData::readFileCount(), reads + 2);
    EXPECT_EQ(*again, json({{"StartupCluster", "Main"}}));

    const auto written = fs::last_write_time(path);
    writeFile(path, "StartupCluster: Back\n");
    fs::last_write_time(path, written);
    std::shared_ptr<const json> changed;
    ASSERT_TRUE(ZPPackageData::loadSharedFile(path, changed));
    EXPECT_EQ(*changed, json({{"StartupCluster", "Back"}}));
    EXPECT_EQ(ZPPackageData::readFileCount(), reads + 3);

    // Gone, the file is refused rather than answered from the kept parse.
    fs::remove(path);
    EXPECT_FALSE(ZPPackageData::loadSharedFile(path, changed));
}

TEST(ZPPackageData, PixelsPerMillimeterAreClampedToAUsableDensity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        double value;
        float expected;
    };
    for (const Case& c : std::vector<Case>{{8.0, 8.0f}, {0.5, 0.5f}, {0.0, 0.0f}, {-3.0, 0.0f}, {nan, 0.0f},
                                           {inf, 10000.0f}, {-inf, 0.0f}, {1e30, 10000.0f}, {10000.0, 10000.0f}})
        EXPECT_EQ(ZPPackageData::sanitizePixelsPerMillimeter(c.value), c.expected) << c.value;

    struct TextCase {
        std::string text;
        float expected;
    };
    for (const TextCase& c : std::vector<TextCase>{{"12.5", 12.5f},
                                                   {"8.000000", 8.0f},
                                                   {" 8 ", 8.0f},
                                                   {"", 0.0f},
                                                   {"NULL", 0.0f},
                                                   {"12abc", 0.0f},
                                                   {"-4", 0.0f},
                                                   {"1e999", 10000.0f},
                                                   {"1e-999", 0.0f},
                                                   {"-1e999", 0.0f},
                                                   {"nan", 0.0f}})
        EXPECT_EQ(ZPPackageData::parsePixelsPerMillimeter(c.text), c.expected) << "'" << c.text << "'";
}

TEST(ZPPackageData, DependencyListsReadEveryStoredForm)
{
    using List = std::vector<std::string>;
    EXPECT_EQ(ZPPackageData::dependencyList(json::array({"ZPFont+A", 3, "", " ZPFont+B ", nullptr})),
              (List{"ZPFont+A", "ZPFont+B"}));
    EXPECT_EQ(ZPPackageData::dependencyList(json("[\"ZPFont+A\",\"KaloGun+B\"]")), (List{"ZPFont+A", "KaloGun+B"}));
    EXPECT_EQ(ZPPackageData::dependencyList(json::object()), List{});

    struct Case {
        std::string text;
        List expected;
    };
    for (const Case& c : std::vector<Case>{{"[\"ZPFont+A\"]", {"ZPFont+A"}},
                                           {"ZPFont+A, KaloGun+B,,", {"ZPFont+A", "KaloGun+B"}},
                                           {"ZPFont+A", {"ZPFont+A"}},
                                           {"", {}},
                                           {"NULL", {}},
                                           {"null", {}},
                                           {"[not json", {}}})
        EXPECT_EQ(ZPPackageData::dependencyListFromText(c.text), c.expected) << c.text;

    json many = json::array();
    for (int i = 0; i < 5000; ++i)
        many.push_back("ZPFont+F" + std::to_string(i));
    EXPECT_EQ(ZPPackageData::dependencyList(many).size(), ZPPackageData::kMaxDependencies);
}

}  // namespace
