#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A downloaded package archive (a zip of flat package files): checked as a whole before
// anything of it is used, then unpacked into a folder.
//
// Archives come from outside, so an archive is refused whole when any entry is not a plain
// package file name, is a folder or a link, is encrypted, appears twice, or when the
// archive breaks a limit below. The limits hold for the bytes actually inflated, not only
// for the sizes the archive claims.
class ZPPackageArchive {
public:
    struct Limits {
        std::size_t maxEntries = 4096;
        std::uint64_t maxEntryBytes = std::uint64_t(64) << 20;
        std::uint64_t maxTotalBytes = std::uint64_t(512) << 20;
        // Inflated / packed size of an entry, checked for entries above ratioFloorBytes
        // (small text files pack very well and are harmless).
        std::uint64_t maxRatio = 200;
        std::uint64_t ratioFloorBytes = std::uint64_t(1) << 20;
    };

    struct Entry {
        std::string name;
        std::uint64_t packedBytes = 0;
        std::uint64_t bytes = 0;
    };

    // True for a name a package file may have: not empty, at most 200 bytes, no "/", "\\",
    // "+", ":", NUL or other control character, no "..", and no leading dot.
    static bool isPackageFileName(const std::string& name);

    // The entries of the archive, checked against the rules and limits; false with the
    // reason when the archive is refused or cannot be read.
    static bool listEntries(const std::string& archivePath, const Limits& limits, std::vector<Entry>& entries,
                            std::string& error);

    // Checks the archive, then writes each entry into the folder under its own name (new
    // files only: an existing name fails). Each entry's checksum is verified while it is
    // read. The names written are added to `written` as they are, so the caller can remove
    // them on failure. False with the reason on any problem.
    static bool extractInto(const std::string& archivePath, const std::string& folder, const Limits& limits,
                            std::vector<std::string>& written, std::string& error);

    // Lower-case hex SHA-256 of the file; "" when it cannot be read.
    static std::string sha256OfFile(const std::string& path);
};
