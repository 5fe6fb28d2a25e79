#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPYAML.h"
#include "Foundation/ZPSecureDictionary.h"
#include "Networking/ZPCrashReportHelper.h"
#include "ObjectStore/ZPFileManager.h"
#include "PeakMemory.h"
#include "Platform/ZPPlatform.h"
#include "TempHome.h"

using nlohmann::json;

namespace {

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The value of "v" in a one-line mapping.
json valueOf(const std::string& yamlValue)
{
    return ZPYAML::readYAMLString("v: " + yamlValue)["v"];
}

struct ScalarCase {
    std::string yaml;  // as written after "v: "
    json expected;
};

}  // namespace

TEST(ZPYAML, ScalarsAreTypedByTheEngineRules)
{
    const std::vector<ScalarCase> cases = {
        // Boolean words in any case; no others.
        {"yes", true},
        {"Yes", true},
        {"Y", true},
        {"true", true},
        {"yEs", true},
        {"\"yes\"", true},  // quoted scalars are typed alike
        {"no", false},
        {"n", false},
        {"FALSE", false},
        {"on", "on"},
        {"OFF", "OFF"},
        // Numbers: every one a double, the leading number only.
        {"42", 42.0},
        {"-3.5", -3.5},
        {"1e3", 1000.0},
        {"\"123\"", 123.0},
        {"0123", 123.0},
        {"2019-05-12", 2019.0},
        {"1.2.3", 1.2},
        {"1-2", 1.0},
        {"1e", 1.0},
        {"-.5", -0.5},
        {"4.9e-324", 4.9e-324},  // the smallest double still reads
        {"1E3", "1E3"},
        {"+5", "+5"},
        {"0x1F", "0x1F"},
        {"12 apples", "12 apples"},
        {"e5", "e5"},
        {"--5", "--5"},
        {"\"-\"", "-"},
        {".", "."},
        // Forced strings.
        {"15%S", "15"},
        {"\"-1.5%S\"", "-1.5"},
        {"\"%S\"", ""},
        {"15%", "15%"},
        {"15%PX", "15%PX"},
        {"15%s", "15%s"},
        {"a15%S", "a15%S"},
        {"15%SS", "15%SS"},
        // YAML nulls become the text "null"; a quoted tilde is only a tilde.
        {"~", "null"},
        {"null", "null"},
        {"", "null"},
        {"\"~\"", "~"},
        // Text keeps its case.
        {"Hello World", "Hello World"},
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE("v: " + c.yaml);
        const json value = valueOf(c.yaml);
        EXPECT_EQ(value, c.expected) << value.dump();
        if (c.expected.is_number()) {
            EXPECT_TRUE(value.is_number_float()) << "numbers are never integers";
        }
    }
}

TEST(ZPYAML, PlacesScalarsIntoObjectsAndArrays)
{
    json object = {{"k", "old"}};
    ZPYAML::convertToNumberIfNeeded("7", object, "k", false);
    EXPECT_EQ(object, json({{"k", 7.0}}));

    // A text that is not a number is placed once, not also as a failed number.
    json array = json::array();
    ZPYAML::convertToNumberIfNeeded("-", array, "ignored", true);
    ZPYAML::convertToNumberIfNeeded(".", array, "ignored", true);
    ZPYAML::convertToNumberIfNeeded("2", array, "ignored", true);
    EXPECT_EQ(array, json::parse(R"(["-", ".", 2.0])"));
}

TEST(ZPYAML, ConvertsNestedMapsAndSequences)
{
    const std::string text =
        "name: Barrel\n"
        "size: 3\n"
        "tags: [a, 2, yes]\n"
        "parts:\n"
        "  - id: 1\n"
        "    ratio: 15%S\n"
        "  - id: 2\n"
        "    empty:\n"
        "nulls:\n"
        "  - ~\n"
        "  -\n"
        "odd:\n"
        "  - '-'\n"
        "  - '.'\n"
        "inner: {x: {y: [[1], []]}, z: {}}\n";
    const json expected = json::parse(R"({
        "name": "Barrel",
        "size": 3.0,
        "tags": ["a", 2.0, true],
        "parts": [{"id": 1.0, "ratio": "15"}, {"id": 2.0, "empty": "null"}],
        "nulls": ["null", "null"],
        "odd": ["-", "."],
        "inner": {"x": {"y": [[1.0], []]}, "z": {}}
    })");
    EXPECT_EQ(ZPYAML::readYAMLString(text), expected);
}

TEST(ZPYAML, RepeatedKeyKeepsTheLastValue)
{
    const json doc = ZPYAML::readYAMLString("a: 1\nb: 2\na: [3]\n");
    EXPECT_EQ(doc, json::parse(R"({"a": [3.0], "b": 2.0})"));
}

TEST(ZPYAML, DocumentRootsOfEveryKind)
{
    EXPECT_EQ(ZPYAML::readYAMLString(""), json("null"));
    EXPECT_EQ(ZPYAML::readYAMLString("# only a comment\n"), json("null"));
    EXPECT_EQ(ZPYAML::readYAMLString("12"), json(12.0));
    EXPECT_EQ(ZPYAML::readYAMLString("- no\n- x\n"), json::parse(R"([false, "x"])"));
}

TEST(ZPYAML, LibraryAndRangeErrorsReachTheCaller)
{
    const std::vector<std::string> bad = {
        "a: [1, 2",           // unterminated flow sequence
        "a: b: c\n",          // a mapping inside a plain scalar
        "[a, b]: 1\n",        // a key that is not a scalar
        "{a: 1",              // unterminated flow mapping
        "a: 'x' y\n",         // text after a quoted scalar
        "k: \"\\q\"\n",        // unknown escape
        "a: *nope\n",         // alias without an anchor
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ZPYAML::readYAMLString(text), std::runtime_error);
    }
    for (const char* number : {"1e400", "-1e400", "1e-400"}) {
        SCOPED_TRACE(number);
        EXPECT_THROW(ZPYAML::readYAMLString(std::string("v: ") + number), std::out_of_range);
    }
}

TEST(ZPYAML, SelfReferringAliasFailsInsteadOfRecursingForever)
{
    EXPECT_THROW(ZPYAML::readYAMLString("&a [*a]"), std::runtime_error);
    EXPECT_THROW(ZPYAML::readYAMLString("a: &x {b: *x}"), std::runtime_error);
    // Shared, non-recursive aliases are fine.
    EXPECT_EQ(ZPYAML::readYAMLString("a: &x [1]\nb: *x\n"), json::parse(R"({"a": [1.0], "b": [1.0]})"));
}

TEST(ZPYAML, AliasExpansionIsBounded)
{
    // Eight levels of ten aliases each would expand to 10^8 nodes.
    std::string text = "l0: &l0 [x, x, x, x, x, x, x, x, x, x]\n";
    for (int level = 1; level < 8; ++level) {
        const std::string previous = "*l" + std::to_string(level - 1);
        text += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " [";
        for (int i = 0; i < 10; ++i)
            text += (i ? ", " : "") + previous;
        text += "]\n";
    }
    EXPECT_THROW(ZPYAML::readYAMLString(text), std::runtime_error);
}

TEST(ZPYAML, ReadsAFileAtAPath)
{
    const std::string path = zptest::processHome().file("config.yaml");
    writeFile(path, "shader: preview\nscale: 0.5\nflags: [Y, N]\n");
    EXPECT_EQ(ZPYAML::readYAMLFileAtPath(path),
              json::parse(R"({"shader": "preview", "scale": 0.5, "flags": [true, false]})"));
}

TEST(ZPYAML, BadFileAtAPathIsRecordedAndRaisedAsAPlainException)
{
    const std::string malformed = zptest::processHome().file("bad.yaml");
    writeFile(malformed, "a: [1, 2\n");
    const std::string selfReferring = zptest::processHome().file("loop.yaml");
    writeFile(selfReferring, "&a [*a]\n");
    const std::vector<std::string> paths = {
        zptest::processHome().file("missing.yaml"),
        malformed,
        selfReferring,
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStdout();
        bool thrown = false;
        try {
            ZPYAML::readYAMLFileAtPath(path);
        } catch (const std::exception& error) {
            thrown = true;
            // Plain: no text of its own, nothing more specific to catch.
            EXPECT_EQ(typeid(error), typeid(std::exception));
        }
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(thrown);
        EXPECT_NE(log.find("Crash_BadYAML"), std::string::npos) << log;
        EXPECT_NE(log.find("\"YAML_file_path\": " + json(path).dump()), std::string::npos) << log;
        EXPECT_NE(log.find("\"exception\": "), std::string::npos) << log;
        // The record is kept for the next start, which sends it.
        const json stored = ZPSecureDictionary::LoadSecureDictionaryWithKey(ZPCrashReportHelper::kStoreKey);
        EXPECT_EQ(stored.value("key", ""), "Crash_BadYAML");
        EXPECT_EQ(stored["crash"].value("YAML_file_path", ""), path);
    }
}

namespace {

// Points the bundle at a folder for the life of the object.
class BundleOverride {
public:
    explicit BundleOverride(const std::string& folder)
    {
        if (const char* previous = std::getenv("KALOVEX_BUNDLE"))
            previous_ = previous;
        setenv("KALOVEX_BUNDLE", folder.c_str(), 1);
        zcore::FileUtils::destroyInstance();
    }
    ~BundleOverride()
    {
        if (previous_.empty())
            unsetenv("KALOVEX_BUNDLE");
        else
            setenv("KALOVEX_BUNDLE", previous_.c_str(), 1);
        zcore::FileUtils::destroyInstance();
    }

private:
    std::string previous_;
};

}  // namespace

TEST(ZPYAML, ReadsAResourceOfTheBundle)
{
    const std::string bundle = zptest::processHome().file("yaml-bundle");
    std::filesystem::create_directories(bundle);
    writeFile(bundle + "/defaults.yaml", "volume: 0.75\nmusic: yes\n");
    BundleOverride override(bundle);
    // The bundle folder is read once per process (each test runs in its own under ctest).
    if (ZPFileManager::getBundlePath() != std::filesystem::absolute(bundle).string())
        GTEST_SKIP() << "the bundle folder was fixed earlier in this process";

    EXPECT_EQ(ZPYAML::readYAMLFile("defaults.yaml"), json::parse(R"({"volume": 0.75, "music": true})"));
    // A name that is not in the bundle reads as an empty document.
    EXPECT_EQ(ZPYAML::readYAMLFile("absent.yaml"), json("null"));
}

namespace {

// One scalar of scalarBytes behind `levels` levels of ten aliases each.
std::string aliasedScalar(std::size_t scalarBytes, int levels)
{
    std::string text = "l0: &l0 " + std::string(scalarBytes, 'x') + "\n";
    for (int level = 1; level <= levels; ++level) {
        const std::string previous = "*l" + std::to_string(level - 1);
        text += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " [";
        for (int i = 0; i < 10; ++i)
            text += (i ? ", " : "") + previous;
        text += "]\n";
    }
    return text;
}

}  // namespace

TEST(ZPYAML, TextBehindAliasesCountsAgainstTheBudgetOfEveryReader)
{
    // A 128 KiB file that would become more than a gigabyte of JSON.
    const std::string text = aliasedScalar(128u << 10, 4);
    const std::string path = zptest::processHome().file("expanding.yaml");
    writeFile(path, text);

    struct Case {
        const char* name;
        std::function<json()> read;
    };
    const std::vector<Case> readers = {
        {"text", [&] { return ZPYAML::readYAMLString(text); }},
        {"file at a path", [&] { return ZPYAML::readYAMLFileAtPath(path); }},
        {"loaded node",
         [&] {
             YAML::Node node = ZPPlatform::loadYAMLFile(path);
             return convertNodeToJSON(node);
         }},
    };
    for (const Case& c : readers) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const zptest::MeasuredRun run = zptest::runMeasuringMemory([&] {
            try {
                c.read();
                return 0;
            } catch (const std::exception&) {
                return 1;
            }
        });
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_LT(run.peakGrowthBytes, 64u << 20);
    }

    // Two levels (111 copies of the scalar) are within the budget.
    const json two = ZPYAML::readYAMLString(aliasedScalar(128u << 10, 2));
    ASSERT_EQ(two["l2"].size(), 10u);
    ASSERT_EQ(two["l2"][9].size(), 10u);
    EXPECT_EQ(two["l2"][9][9].get_ref<const std::string&>().size(), 128u << 10);
    // The refusal names the reason.
    try {
        ZPYAML::readYAMLString(text);
        ADD_FAILURE() << "the expanding text was read";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("bytes of text"), std::string::npos) << error.what();
    }
}

TEST(ZPYAML, TextThatIsNotUTF8IsRefused)
{
    const std::vector<std::string> bad = {
        "name: caf\xe9\n",                 // Latin-1
        "caf\xe9: 1\n",                    // in a key
        "list: [ok, \"\xc3\x28\"]\n",      // a lead byte without its continuation
        "v: \xc0\xaf\n",                   // an overlong form
        "v: \xed\xa0\x80\n",               // a UTF-16 surrogate
        "v: \xf4\x90\x80\x80\n",           // past U+10FFFF
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        try {
            ZPYAML::readYAMLString(text);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("not UTF-8"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(ZPYAML::readYAMLString("name: caf\xc3\xa9 \xf0\x9f\x8e\xb2\n"),
              json({{"name", "caf\xc3\xa9 \xf0\x9f\x8e\xb2"}}));
}

TEST(ZPYAML, FileAtAPathMustBeARegularFile)
{
    const std::string pipe = zptest::processHome().file("pipe.yaml");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {pipe, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        const auto start = std::chrono::steady_clock::now();
        testing::internal::CaptureStdout();
        EXPECT_THROW(ZPYAML::readYAMLFileAtPath(path), std::exception);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_NE(log.find("not a regular file"), std::string::npos) << log;
    }
}
