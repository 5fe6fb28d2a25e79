/*
 * Checks the Linux file utilities on real files: path lookup in the resource bundle, the writable
 * folder, creating and removing directories, and reading property lists into Value trees. The
 * fixture gives each test its own numbered folder, points KALOVEX_BUNDLE at a Resources folder
 * inside it and then rebuilds the FileUtils singleton. Small encoder functions assemble a binary
 * property list byte by byte, so the same expectations can run over XML and binary input. Reading
 * turns dates into None values, which the compaction calls then remove.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/Core/Value.h"
#include "Platform/Host/FileUtilsLinux.h"
#include "TempHome.h"
#include "TestFiles.h"

using zptest::modeOf;

namespace {

namespace fs = std::filesystem;
using zcore::FileUtils;
using zcore::Value;
using Type = zcore::Value::Type;

// Creates the missing parent folders first, since an ofstream does not make them. Binary mode
// keeps the bytes as given, and an existing file is replaced.
void put(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

class FileUtilsLinuxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static, so it keeps counting across the fixture objects of one run: the first test gets
        // linux-1, the next linux-2, and their files do not mix.
        static int counter = 0;
        root_ = zptest::processHome().file("linux-" + std::to_string(++counter));
        bundle_ = root_ + "/Resources";
        fs::create_directories(bundle_);
        // Set with a trailing slash, while getBundle is expected to answer without one. The last
        // argument replaces a value already in the environment.
        setenv("KALOVEX_BUNDLE", (bundle_ + "/").c_str(), 1);
        // The singleton outlives a single test, so it is dropped here, after the variable is set,
        // and the next getInstance call builds one for this test's bundle.
        FileUtils::destroyInstance();
        // The cast gives null when getInstance returns another class. The fatal check below then
        // ends SetUp, and googletest skips the test body instead of using a null pointer.
        utils_ = dynamic_cast<zcore::FileUtilsLinux*>(FileUtils::getInstance());
        ASSERT_NE(utils_, nullptr);
    }

    void TearDown() override
    {
        // Leaves no instance behind that still refers to this test's folder. The singleton owns
        // the object, so utils_ must not be used after this.
        FileUtils::destroyInstance();
        unsetenv("KALOVEX_BUNDLE");
    }

    std::string inBundle(const std::string& name) const { return bundle_ + "/" + name; }
    std::string inRoot(const std::string& name) const { return root_ + "/" + name; }

    std::string root_;
    std::string bundle_;
    zcore::FileUtilsLinux* utils_ = nullptr;
};

TEST_F(FileUtilsLinuxTest, WritablePathIsThePrivateDocumentsFolderUntilOneIsSet)
{
    // This folder lies in the home shared by the whole process, not in the numbered folder of the
    // test.
    const std::string documents = zptest::processHome().path() + "/Documents";
    EXPECT_EQ(utils_->getWritablePath(), documents + "/");
    EXPECT_TRUE(fs::is_directory(documents));
    EXPECT_EQ(modeOf(documents), 0700u);

    utils_->setWritablePath("/elsewhere/");
    EXPECT_EQ(utils_->getWritablePath(), "/elsewhere/");
    utils_->setWritablePath("");
    EXPECT_EQ(utils_->getWritablePath(), documents + "/");
}

TEST_F(FileUtilsLinuxTest, RelativeNamesAreResourcesOfTheBundle)
{
    EXPECT_EQ(utils_->getBundle(), bundle_);
    put(inBundle("shaders/sprite.json"), "{}");
    put(inBundle("top.txt"), "t");
    // The link itself exists but its target does not. Lookup has to follow the link, so broken.txt
    // counts as missing both by relative name and by absolute path.
    fs::create_symlink(inBundle("nowhere"), inBundle("broken.txt"));

    struct Case {
        std::string name;
        std::string fullPath;
    };
    // A full path is given for files and for folders alike; a name that leads nowhere gives an
    // empty path.
    const std::vector<Case> cases = {
        {"shaders/sprite.json", inBundle("shaders/sprite.json")},
        {"top.txt", inBundle("top.txt")},
        {"shaders", inBundle("shaders")},
        {"broken.txt", ""},
        {"shaders/missing.json", ""},
        {"../linux-outside.txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utils_->fullPathForFilename(c.name), c.fullPath);
        // The two calls must agree: a name exists exactly when it has a full path.
        EXPECT_EQ(utils_->isFileExist(c.name), !c.fullPath.empty());
    }
    EXPECT_TRUE(utils_->isFileExist(bundle_));  // an absolute directory exists
    EXPECT_FALSE(utils_->isFileExist(inBundle("broken.txt")));

    // Another bundle answers from then on; nothing cached from the first one survives.
    const std::string other = inRoot("Other");
    // The name top.txt is in both bundles and sprite.json only in the first. An answer remembered
    // from the lookups above would show up in one of the two checks below.
    put(other + "/top.txt", "o");
    utils_->setBundle(other + "/");
    EXPECT_EQ(utils_->fullPathForFilename("top.txt"), other + "/top.txt");
    EXPECT_EQ(utils_->fullPathForFilename("shaders/sprite.json"), "");
}

TEST_F(FileUtilsLinuxTest, CreateDirectoryMakesPrivateParentsAndAcceptsExistingOnes)
{
    // None of the three levels exists yet, so one call has to make them all.
    const std::string nested = inRoot("made/a/b");
    EXPECT_TRUE(utils_->createDirectory(nested));
    for (const char* folder : {"made", "made/a", "made/a/b"}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(fs::is_directory(inRoot(folder)));
        EXPECT_EQ(modeOf(inRoot(folder)), 0700u);
    }
    ::chmod(inRoot("made").c_str(), 0755);
    // The whole path now exists, which still counts as success.
    EXPECT_TRUE(utils_->createDirectory(nested));
    EXPECT_EQ(modeOf(inRoot("made")), 0755u);  // existing folders are left alone

    put(inRoot("plain.txt"), "x");
    // A plain file can be neither a parent nor the directory itself, so both calls fail.
    EXPECT_FALSE(utils_->createDirectory(inRoot("plain.txt/sub")));
    EXPECT_FALSE(utils_->createDirectory(inRoot("plain.txt")));
}

TEST_F(FileUtilsLinuxTest, RemoveDirectoryRemovesTheTreeButNotWhatLinksPointAt)
{
    put(inRoot("keep/precious.txt"), "keep me");
    put(inRoot("tree/a/b/file.txt"), "x");
    put(inRoot("tree/top.txt"), "x");
    // The tree now holds a link to a folder outside it. A removal that walked through the link
    // would delete precious.txt too.
    fs::create_directory_symlink(inRoot("keep"), inRoot("tree/a/link"));

    EXPECT_FALSE(utils_->removeDirectory(""));
    EXPECT_TRUE(utils_->removeDirectory(inRoot("tree")));
    EXPECT_FALSE(fs::exists(inRoot("tree")));
    EXPECT_TRUE(fs::exists(inRoot("keep/precious.txt")));
    // The tree is already gone, and removing a missing directory reports failure, not success.
    EXPECT_FALSE(utils_->removeDirectory(inRoot("tree")));
}

// --- Property lists --------------------------------------------------------------------

// A binary property list from encoded objects (at most 255, one-byte references); object 0
// is the root.
std::string binaryPlist(const std::vector<std::string>& objects)
{
    // The parts follow one another: an 8-byte header, the objects, a table with one offset per
    // object, and a trailer through which a reader finds the table.
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    for (const std::string& object : objects) {
        // Offsets count from the start of the file, so object 0 starts at 8, right after the
        // header. The table stores each in a single byte, so every object must start below 256; in
        // binarySample the last one starts at 172.
        offsets.push_back(out.size());
        out += object;
    }
    const std::size_t tableOffset = out.size();
    for (std::size_t offset : offsets)
        out += static_cast<char>(offset);
    // Fills the buffer from the last byte to the first, taking the low byte each time: 28 becomes
    // seven zero bytes and then 0x1C.
    auto bigEndian8 = [](std::uint64_t value) {
        std::string bytes(8, '\0');
        for (int i = 7; i >= 0; --i, value >>= 8)
            bytes[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xff);
        return bytes;
    };
    // The trailer is 32 bytes: 6 zeros, the two size bytes and three 8-byte numbers. Those are the
    // object count, the index of the root object and the position of the offset table, and their
    // order is fixed.
    out += std::string(6, '\0');
    out += '\x01';  // offset size
    out += '\x01';  // reference size
    out += bigEndian8(objects.size());
    out += bigEndian8(0);
    out += bigEndian8(tableOffset);
    return out;
}

std::string bpString(const std::string& text)
{
    // The length shares the marker byte, so "name" starts with 0x54. This holds for texts of up to
    // 14 characters; longer ones need a separate length, which is not written here.
    return static_cast<char>(0x50 | text.size()) + text;
}

std::string bpInt(std::int64_t value)
{
    // The marker announces an 8-byte integer, so all eight bytes are written even for small
    // values. Going through the unsigned type gives the two's complement form: -5 ends in 0xFB
    // after seven 0xFF bytes.
    std::string bytes = "\x13";
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += static_cast<char>((static_cast<std::uint64_t>(value) >> shift) & 0xff);
    return bytes;
}

template <typename Real>
std::string bpReal(Real value, char marker)
{
    // Copies the bytes of the number and writes them in reverse, which gives the big-endian order
    // of the format on a little-endian host. The marker must fit the size of Real: 0x22 for a
    // float, 0x23 or 0x33 for a double.
    unsigned char raw[sizeof(Real)];
    std::memcpy(raw, &value, sizeof(Real));
    std::string bytes(1, marker);
    // The index is unsigned, so the test comes before the decrement; a loop on i >= 0 would not
    // end.
    for (std::size_t i = sizeof(Real); i-- > 0;)
        bytes += static_cast<char>(raw[i]);
    return bytes;
}

// The count is passed apart from the references because a dictionary has two references per entry.
// It shares the marker byte and must stay below 15.
std::string bpContainer(char marker, const std::vector<int>& references, std::size_t count)
{
    std::string bytes(1, static_cast<char>(marker | static_cast<char>(count)));
    for (int reference : references)
        bytes += static_cast<char>(reference);
    return bytes;
}

std::string bpArray(const std::vector<int>& elements)
{
    return bpContainer('\xA0', elements, elements.size());
}

std::string bpDict(std::vector<int> keys, const std::vector<int>& values)
{
    // Taken before the values are appended, as the marker counts pairs. Keys 19, 20 with values
    // 21, 22 give 0xD2 and then 19, 20, 21, 22.
    const std::size_t count = keys.size();
    keys.insert(keys.end(), values.begin(), values.end());
    return bpContainer('\xD0', keys, count);
}

// The same content in both formats: scalars of every kind, a date, a nested map holding a
// date, and an array holding a date.
std::string xmlSample()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>name</key><string>Kalovex</string>
  <key>big</key><integer>4294967296</integer>
  <key>neg</key><integer>-5</integer>
  <key>half</key><real>0.5</real>
  <key>yes</key><true/>
  <key>no</key><false/>
  <key>when</key><date>2020-01-01T00:00:00Z</date>
  <key>inner</key><dict><key>n</key><integer>7</integer><key>d</key><date>2020-01-01T00:00:00Z</date></dict>
  <key>list</key><array><string>a</string><date>2020-01-01T00:00:00Z</date><integer>2</integer></array>
</dict></plist>
)";
}

std::string binarySample()
{
    // Zero seconds is the start of 2001 in this format, not the 2020 date of the XML. The tests
    // don't notice, because a date reads as None whatever its value.
    const std::string date = bpReal<double>(0.0, '\x33');
    // The numbers are positions in this list, so an object inserted in the middle shifts all
    // references after it. Keys pair with values by place: key 1 "name" with 10 "Kalovex", and key
    // 27 "single" with 26, an entry the XML sample does not have.
    return binaryPlist({
        bpDict({1, 2, 3, 4, 5, 6, 7, 8, 9, 27}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 26}),  // 0: root
        bpString("name"), bpString("big"), bpString("neg"), bpString("half"), bpString("yes"),  // 1-5
        bpString("no"), bpString("when"), bpString("inner"), bpString("list"),                   // 6-9
        bpString("Kalovex"), bpInt(4294967296LL), bpInt(-5), bpReal<double>(0.5, '\x23'),       // 10-13
        std::string("\x09"), std::string("\x08"), date,                                          // 14-16
        bpDict({19, 20}, {21, 22}), bpArray({23, 24, 25}),                                        // 17-18
        bpString("n"), bpString("d"), bpInt(7), date,                                             // 19-22
        bpString("a"), date, bpInt(2),                                                            // 23-25
        bpReal<float>(0.25f, '\x22'), bpString("single"),                                        // 26-27
    });
}

TEST_F(FileUtilsLinuxTest, PropertyListValuesInBothFormats)
{
    struct Case {
        const char* format;
        std::string bytes;
    };
    const std::vector<Case> cases = {{"xml", xmlSample()}, {"binary", binarySample()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        zcore::ValueMap map = utils_->getValueMapFromData(c.bytes.data(), static_cast<int>(c.bytes.size()));
        ASSERT_FALSE(map.empty());

        EXPECT_EQ(map["name"].getType(), Type::String);
        EXPECT_EQ(map["name"].asString(), "Kalovex");
        EXPECT_EQ(map["big"].getType(), Type::Integer);
        // 4294967296 is 2 to the power 32, so its low 32 bits are all zero.
        EXPECT_EQ(map["big"].asInt(), 0);  // cut to 32 bits
        EXPECT_EQ(map["neg"].getType(), Type::Integer);
        EXPECT_EQ(map["neg"].asInt(), -5);
        EXPECT_EQ(map["half"].getType(), Type::Double);
        EXPECT_EQ(map["half"].asDouble(), 0.5);
        EXPECT_EQ(map["yes"].getType(), Type::Boolean);
        EXPECT_TRUE(map["yes"].asBool());
        EXPECT_EQ(map["no"].getType(), Type::Boolean);
        EXPECT_FALSE(map["no"].asBool());
        // Checked before the lookup, because map["when"] would itself add a None value for a
        // missing key and the type check would pass.
        ASSERT_EQ(map.count("when"), 1u);
        EXPECT_EQ(map["when"].getType(), Type::None);

        ASSERT_EQ(map["inner"].getType(), Type::Map);
        EXPECT_EQ(map["inner"].asValueMap().at("n").asInt(), 7);
        EXPECT_EQ(map["inner"].asValueMap().at("d").getType(), Type::None);
        ASSERT_EQ(map["list"].getType(), Type::Vector);
        ASSERT_EQ(map["list"].asValueVector().size(), 3u);
        EXPECT_EQ(map["list"].asValueVector()[1].getType(), Type::None);

        // Dates are gone after compaction, at every depth; everything else stays.
        const std::size_t before = map.size();
        utils_->valueMapCompact(map);
        EXPECT_EQ(map.count("when"), 0u);
        // One top-level entry goes: the XML map shrinks from 9 to 8 and the binary one from 10 to
        // 9.
        EXPECT_EQ(map.size(), before - 1);
        EXPECT_EQ(map["inner"].asValueMap().count("d"), 0u);
        EXPECT_EQ(map["inner"].asValueMap().size(), 1u);
        // The date was in the middle, so the integer 2 moves from index 2 to index 1.
        ASSERT_EQ(map["list"].asValueVector().size(), 2u);
        EXPECT_EQ(map["list"].asValueVector()[0].asString(), "a");
        EXPECT_EQ(map["list"].asValueVector()[1].asInt(), 2);
    }
}

TEST_F(FileUtilsLinuxTest, SinglePrecisionRealOfABinaryListReadsAsDouble)
{
    const std::string bytes = binarySample();
    zcore::ValueMap map = utils_->getValueMapFromData(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_EQ(map.count("single"), 1u);
    EXPECT_EQ(map["single"].getType(), Type::Double);
    // 0.25 is exact in both float and double, so widening changes nothing and an exact comparison
    // is right.
    EXPECT_EQ(map["single"].asDouble(), 0.25);
}

TEST_F(FileUtilsLinuxTest, ArrayRootsReadAsVectorsOnly)
{
    const std::string array = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><string>one</string><integer>2</integer><true/></array></plist>
)";
    put(inBundle("list.plist"), array);
    put(inBundle("map.plist"), xmlSample());

    // The root decides which reader gives content: a map reader finds nothing in an array, and a
    // vector reader finds nothing in a map.
    EXPECT_TRUE(utils_->getValueMapFromData(array.data(), static_cast<int>(array.size())).empty());
    EXPECT_TRUE(utils_->getValueMapFromFile("list.plist").empty());

    const zcore::ValueVector vector = utils_->getValueVectorFromFile("list.plist");
    ASSERT_EQ(vector.size(), 3u);
    EXPECT_EQ(vector[0].asString(), "one");
    EXPECT_EQ(vector[1].asInt(), 2);
    EXPECT_EQ(vector[2].getType(), Type::Boolean);

    EXPECT_TRUE(utils_->getValueVectorFromFile("map.plist").empty());
    EXPECT_TRUE(utils_->getValueVectorFromFile("missing.plist").empty());
    EXPECT_EQ(utils_->getValueMapFromFile("map.plist").at("name").asString(), "Kalovex");
}

TEST_F(FileUtilsLinuxTest, UnreadablePropertyListsGiveEmptyResults)
{
    // 40 of 239 bytes: the header and the root dictionary remain, but the offset table and the
    // trailer are cut off.
    const std::string truncated = binarySample().substr(0, 40);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"text", "not a property list at all"},
        {"truncated binary", truncated},
        {"broken xml", "<?xml version=\"1.0\"?><plist><dict><key>a</key>"},
        {"json", "{\"a\": 1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(utils_->getValueMapFromData(c.bytes.data(), static_cast<int>(c.bytes.size())).empty());
    }
    // Neither a null pointer nor a negative size may reach a parser; both give an empty map.
    EXPECT_TRUE(utils_->getValueMapFromData(nullptr, 0).empty());
    EXPECT_TRUE(utils_->getValueMapFromData("x", -1).empty());
    EXPECT_TRUE(utils_->getValueMapFromFile("missing.plist").empty());
}

TEST_F(FileUtilsLinuxTest, VectorCompactionWalksNestedContainers)
{
    // None values stand at three depths: in the vector itself, in a nested vector and in a nested
    // map. Compaction drops them all and leaves the containers, so four elements become three and
    // each remaining one moves down by one index.
    zcore::ValueVector vector = {Value(), Value(1),
                                 Value(zcore::ValueVector{Value(), Value("keep")}),
                                 Value(zcore::ValueMap{{"gone", Value()}, {"kept", Value(true)}})};
    utils_->valueVectorCompact(vector);
    ASSERT_EQ(vector.size(), 3u);
    EXPECT_EQ(vector[0].asInt(), 1);
    ASSERT_EQ(vector[1].asValueVector().size(), 1u);
    EXPECT_EQ(vector[1].asValueVector()[0].asString(), "keep");
    EXPECT_EQ(vector[2].asValueMap().size(), 1u);
    EXPECT_EQ(vector[2].asValueMap().count("kept"), 1u);
}

}  // namespace
