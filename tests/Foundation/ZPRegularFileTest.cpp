#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/ZPRegularFile.h"
#include "TempHome.h"
#include "TestFiles.h"

namespace zp_regular_file_test {

std::string textOf(const zpfile::FileBytes& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data.get()), bytes.size);
}

}  // namespace zp_regular_file_test

// The bytes form reads what the text form reads, byte for byte, and refuses what it refuses,
// leaving the caller's bytes alone then.
TEST(ZPRegularFile, BytesFormReadsAndRefusesAsTheTextForm)
{
    const zptest::TempHome home;
    const std::string binary = home.file("binary.bin");
    zptest::writeFile(binary, std::string("\x89PNG\0\0\xff\r\n", 9) + std::string(70000, '\x7f'));
    const std::string empty = home.file("empty.bin");
    zptest::writeFile(empty, "");
    const std::string folder = home.file("folder");
    std::filesystem::create_directories(folder);

    struct Case {
        const char* name;
        std::string path;
        std::size_t maxBytes;
        zpfile::ReadResult expected;
    };
    const std::vector<Case> cases = {
        {"binary with NULs", binary, 1u << 20, zpfile::ReadResult::Ok},
        {"exactly the cap", binary, 70009, zpfile::ReadResult::Ok},
        {"one byte over the cap", binary, 70008, zpfile::ReadResult::TooLarge},
        {"empty", empty, 16, zpfile::ReadResult::Ok},
        {"a folder", folder, 16, zpfile::ReadResult::NotRegular},
        {"missing", home.file("missing.bin"), 16, zpfile::ReadResult::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "kept";
        EXPECT_EQ(zpfile::readRegularFile(c.path, c.maxBytes, text), c.expected);
        zpfile::FileBytes bytes;
        bytes.data.reset(new unsigned char[4]);
        std::memcpy(bytes.data.get(), "kept", 4);
        bytes.size = 4;
        EXPECT_EQ(zpfile::readRegularFile(c.path, c.maxBytes, bytes), c.expected);
        if (c.expected == zpfile::ReadResult::Ok) {
            EXPECT_EQ(zp_regular_file_test::textOf(bytes), text);
            EXPECT_EQ(bytes.size, std::filesystem::file_size(c.path));
        } else {
            EXPECT_EQ(zp_regular_file_test::textOf(bytes), "kept");
            EXPECT_EQ(text, "kept");
        }
    }
}
