/*
 * Reads and writes whole files for tests and inspects them. Checks on the file system use gtest
 * expectations, which fail the test but let the function go on to return a value.
 * forEachProductSource builds on readFile, and freshFolder needs the process home to exist
 * already.
 */
#include "TestFiles.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TempHome.h"
#include "TestPaths.h"

namespace zptest {

void writeFile(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // The mask drops the file type: 0100644 becomes 0644.
    return info.st_mode & 07777;
}

std::size_t forEachProductSource(const std::function<void(const std::string& name, const std::string& text)>& visit)
{
    namespace fs = std::filesystem;
    std::size_t visited = 0;
    for (const char* folder : {"Classes", "StickerExtension"}) {
        const fs::path root = fs::path(sourceDir()) / folder;
        EXPECT_TRUE(fs::is_directory(root)) << root;
        // EXPECT_TRUE does not leave the function, and the iterator would throw on a missing
        // folder.
        if (!fs::is_directory(root))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file())
                continue;
            const std::string text = readFile(entry.path().string());
            // Pictures, sounds and other binary files hold no text.
            if (text.find('\0') != std::string::npos)
                continue;
            ++visited;
            visit(fs::relative(entry.path(), sourceDir()).string(), text);
        }
    }
    return visited;
}

std::string freshFolder(const std::string& name)
{
    std::string pattern = processHome().file(name + "-XXXXXX");
    // mkdtemp puts the folder's real name into pattern.
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
    return pattern;
}

std::pair<int, int> pngSize(const std::string& bytes)
{
    // Width and height end at byte 24: 8 of signature, 8 of chunk length and type, then 4 each.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return {0, 0};
    // Big-endian; the casts to uint8_t keep a byte of 0x80 or more from being sign-extended. Bytes
    // 0, 0, 1, 0 give 256.
    auto word = [&bytes](std::size_t at) {
        return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint8_t(bytes[at + 3]);
    };
    return {static_cast<int>(word(16)), static_cast<int>(word(20))};
}

}  // namespace zptest
