/*
 * Checks reading a regular file under a size cap, and the scope that remembers file status
 * answers. The read test runs the text form and the bytes form over the same cases and compares
 * them with each other. The scope test changes files while a scope is open and expects the old
 * answers until the outermost scope closes. Both tests create their files through a temporary home
 * object of their own.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/ZPRegularFile.h"
#include "TempHome.h"
#include "TestFiles.h"

namespace zp_regular_file_test {

// Passing the size keeps NUL bytes in the result, where a conversion that looks for the terminator
// would stop at the first one.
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
    // The literal contains NULs, so its length is given by hand: 1 + 3 + 2 + 1 + 2 = 9 bytes. With
    // the 70000 filler bytes the file has 70009, the size that the cap rows probe.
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
    // The cap is inclusive: 70009 bytes pass a cap of 70009 and fail one of 70008. An empty file
    // is a successful read of nothing, not a missing one.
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
        // Both outputs start out as "kept", so a refusal that clears or partly fills one of them
        // is noticed.
        std::string text = "kept";
        EXPECT_EQ(zpfile::readRegularFile(c.path, c.maxBytes, text), c.expected);
        zpfile::FileBytes bytes;
        bytes.data.reset(new unsigned char[4]);
        std::memcpy(bytes.data.get(), "kept", 4);
        bytes.size = 4;
        EXPECT_EQ(zpfile::readRegularFile(c.path, c.maxBytes, bytes), c.expected);
        if (c.expected == zpfile::ReadResult::Ok) {
            EXPECT_EQ(zp_regular_file_test::textOf(bytes), text);
            // The two forms could cut a file short in the same way and still agree; the size on
            // disk rules that out.
            EXPECT_EQ(bytes.size, std::filesystem::file_size(c.path));
        } else {
            EXPECT_EQ(zp_regular_file_test::textOf(bytes), "kept");
            EXPECT_EQ(text, "kept");
        }
    }
}

namespace zp_regular_file_test {

// What one status call found: its result and, when it succeeded, the kind and size.
std::string statusText(const std::string& path, bool followLinks)
{
    // With links followed, the status describes the target, so "link" can appear only when
    // followLinks is false. The size is widened to long long, since the type of st_size varies
    // between platforms.
    struct stat info {};
    if (!zpfile::statusOf(path, followLinks, info))
        return "none";
    const char* kind = S_ISREG(info.st_mode) ? "file" : S_ISLNK(info.st_mode) ? "link" : "other";
    return std::string(kind) + " " + std::to_string(static_cast<long long>(info.st_size));
}

}  // namespace zp_regular_file_test

// Inside a scope each name is asked once: an answer stands even when the file changes, a
// link's own status never stands in for what it leads to, and closing the outermost scope
// forgets it all, so the next scope sees the change.
TEST(ZPRegularFile, AStatusScopeAnswersEachNameOnceUntilItCloses)
{
    using zp_regular_file_test::statusText;
    const zptest::TempHome home;
    const std::string file = home.file("file.txt");
    zptest::writeFile(file, "1234");
    const std::string link = home.file("link.txt");
    std::filesystem::create_symlink(file, link);
    const std::string missing = home.file("missing.txt");

    EXPECT_FALSE(zpfile::StatusScope::isOpen());
    // Serial 0 means that no scope is open. An outermost scope gets a number other than 0, a
    // nested one shares it, and the next outermost scope gets a different one.
    EXPECT_EQ(zpfile::StatusScope::serial(), 0u);
    std::uint64_t firstSerial = 0;
    {
        const zpfile::StatusScope outer;
        firstSerial = zpfile::StatusScope::serial();
        EXPECT_NE(firstSerial, 0u);
        struct Case {
            const char* name;
            std::string path;
            bool followLinks;
            std::string expected;
        };
        // The order of the rows matters. The first one asks for the file's own status, which can
        // answer the second as the file is no link. The link's own status must not answer the
        // fourth. A link's size is the length of the path it holds, hence file.size() on the path
        // string.
        const std::vector<Case> cases = {
            {"a file's own status", file, false, "file 4"},
            {"the file followed: its own status serves", file, true, "file 4"},
            {"a link's own status", link, false, "link " + std::to_string(file.size())},
            {"the link followed: asked afresh", link, true, "file 4"},
            {"missing", missing, true, "none"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(statusText(c.path, c.followLinks), c.expected);
        }
        // The file grows from 4 to 9 bytes and the missing one appears, yet the checks below
        // expect the earlier answers. "none" is remembered just like a size.
        zptest::writeFile(file, "123456789");
        zptest::writeFile(missing, "now");
        {
            const zpfile::StatusScope inner;
            EXPECT_EQ(zpfile::StatusScope::serial(), firstSerial) << "a nested scope is the outer one";
            EXPECT_EQ(statusText(file, true), "file 4");
            EXPECT_EQ(statusText(link, true), "file 4");
            EXPECT_EQ(statusText(missing, true), "none");
        }
        // Closing the inner scope must neither close the outer one nor drop its answers.
        EXPECT_TRUE(zpfile::StatusScope::isOpen());
        EXPECT_EQ(statusText(file, false), "file 4");
    }
    EXPECT_FALSE(zpfile::StatusScope::isOpen());
    EXPECT_EQ(statusText(file, true), "file 9") << "no scope: the system is asked";
    // This scope stays open to the end of the test, so the remaining calls run inside it.
    const zpfile::StatusScope next;
    EXPECT_NE(zpfile::StatusScope::serial(), firstSerial);
    EXPECT_EQ(statusText(file, true), "file 9");
    EXPECT_EQ(statusText(link, true), "file 9");
    // "now" has three bytes; the remembered "none" is gone.
    EXPECT_EQ(statusText(missing, true), "file 3");
    zpfile::FileStamp stamp;
    EXPECT_TRUE(zpfile::readFileStamp(file, stamp));
    EXPECT_EQ(stamp.size, 9u);
}
