#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zptest {

// One entry of a zip archive written by writeZip.
struct ZipEntry {
    enum class Kind { File, Symlink };
    std::string name;
    std::string content;  // for a link: its target
    Kind kind = Kind::File;
    // Not 0: the size the archive claims for the entry instead of the real one (the CRC stays
    // that of the real content), for archives that lie about their sizes.
    std::uint64_t claimedSize = 0;
    bool stored = false;  // no compression
};

// Writes a zip archive of the entries with minizip, as a Unix packer would (modes in the
// external attributes). Fails the current test when it cannot.
void writeZip(const std::string& path, const std::vector<ZipEntry>& entries);

// Bytes that do not compress (a fixed pseudo-random sequence), for archives of a real size.
std::string incompressibleBytes(std::size_t size, std::uint32_t seed = 1);

}  // namespace zptest
