/*
 * Vets a downloaded zip through minizip, unpacks it into a folder and hashes files with OpenSSL.
 * Unpacking starts with the full listing pass, so a refused archive leaves the folder untouched;
 * after that each entry is inflated to memory, compared with its listed size and written as a new
 * file. The name rule applied while listing is what lets unpacking join folder and name without
 * further checks. No state is kept between calls, and failures come back as false with a reason,
 * or as an empty digest.
 */
#include "ObjectStore/ZPPackageArchive.h"

#include <minizip/unzip.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "Foundation/Core/FileUtils.h"

namespace package_archive_detail {

constexpr std::size_t kMaxNameBytes = 200;
constexpr unsigned kUnixHost = 3;
constexpr unsigned long kDosDirectoryAttribute = 0x10;

// Lets a unique_ptr own the minizip handle, so each early return while listing closes the archive.
struct ArchiveCloser {
    void operator()(void* archive) const { unzClose(archive); }
};

bool writeWholeFile(const std::string& path, const unsigned char* bytes, std::size_t size)
{
    // A new file only, never through a link: the folder is private, but be sure.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < size) {
        // A write may take fewer bytes than asked, so the loop goes on from what was accepted.
        // With a size of 0 it never runs and an empty file is made.
        const ssize_t wrote = ::write(fd, bytes + done, size - done);
        if (wrote <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    // The result of close counts too, since some file systems report a failed write only there.
    return ::close(fd) == 0;
}

}  // namespace package_archive_detail

bool ZPPackageArchive::isPackageFileName(const std::string& name)
{
    if (name.empty() || name.size() > package_archive_detail::kMaxNameBytes || name[0] == '.')
        return false;
    // Refused anywhere in the name, not just as a whole component: "a..b" fails as well.
    if (name.find("..") != std::string::npos)
        return false;
    // The bytes are read as unsigned because where char is signed, UTF-8 bytes from 0x80 up would
    // be negative and fail the control character test. "+" is refused because it separates type,
    // key and file in the file table's keys: "type+key+a+b.png" would be taken for the file
    // "b.png".
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == '+' || c == ':')
            return false;
    return true;
}

bool ZPPackageArchive::listEntries(const std::string& archivePath, const Limits& limits, std::vector<Entry>& entries,
                                   std::string& error)
{
    using namespace package_archive_detail;
    // The list is filled as the walk goes on, so after a false result it may hold the entries
    // accepted before the refusal; use it only on true.
    entries.clear();
    std::unique_ptr<void, ArchiveCloser> archive(unzOpen64(archivePath.c_str()));
    if (!archive) {
        error = "not a readable zip archive";
        return false;
    }
    unz_global_info64 global {};
    if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK) {
        error = "not a readable zip archive";
        return false;
    }
    if (global.number_entry > limits.maxEntries) {
        error = "more than " + std::to_string(limits.maxEntries) + " entries";
        return false;
    }

    std::unordered_set<std::string> names;
    std::uint64_t total = 0;
    int status = unzGoToFirstFile(archive.get());
    while (status == UNZ_OK) {
        // The count tested above is the archive's own claim, so the entries really walked are
        // counted as well.
        if (entries.size() >= limits.maxEntries) {
            error = "more than " + std::to_string(limits.maxEntries) + " entries";
            return false;
        }
        unz_file_info64 info {};
        // Zeroed, and one byte larger than the size passed on, so the name is terminated even when
        // it is cut off.
        char nameBuffer[512] = {};
        if (unzGetCurrentFileInfo64(archive.get(), &info, nameBuffer, sizeof nameBuffer - 1, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            error = "an entry cannot be read";
            return false;
        }
        // The name's own length: an embedded NUL would hide the rest of it.
        const std::string name(nameBuffer, std::min<std::size_t>(info.size_filename, sizeof nameBuffer - 1));
        if (info.size_filename >= sizeof nameBuffer - 1 || std::strlen(nameBuffer) != name.size() ||
            !isPackageFileName(name)) {
            error = "the entry name \"" + std::string(nameBuffer) + "\" is not a plain package file name";
            return false;
        }
        // The high byte of the version tells which system made the entry; only for Unix do the
        // upper 16 bits of the attributes hold a file mode. The DOS folder bit is tested whatever
        // the host.
        const unsigned host = static_cast<unsigned>(info.version >> 8);
        const unsigned long mode = info.external_fa >> 16;
        if ((info.external_fa & kDosDirectoryAttribute) ||
            (host == kUnixHost && ((mode & S_IFMT) == S_IFDIR || (mode & S_IFMT) == S_IFLNK))) {
            error = "the entry " + name + " is a folder or a link";
            return false;
        }
        if (info.flag & 1u) {
            error = "the entry " + name + " is encrypted";
            return false;
        }
        if (!names.insert(name).second) {
            error = "the entry " + name + " appears twice";
            return false;
        }
        if (info.uncompressed_size > limits.maxEntryBytes) {
            error = "the entry " + name + " is larger than " + std::to_string(limits.maxEntryBytes) + " bytes";
            return false;
        }
        // The division drops the remainder: 2 MiB packed into 10 KiB gives 204 and is refused
        // under the default of 200, while exactly 200 passes. The max with 1 avoids dividing by a
        // packed size of zero.
        if (info.uncompressed_size > limits.ratioFloorBytes &&
            info.uncompressed_size / std::max<std::uint64_t>(info.compressed_size, 1) > limits.maxRatio) {
            error = "the entry " + name + " inflates more than " + std::to_string(limits.maxRatio) + " times";
            return false;
        }
        // The sum cannot wrap under the default limits: it was at most maxTotalBytes before, and
        // the entry is at most maxEntryBytes. Eight entries of 64 MiB reach 512 MiB exactly and
        // still pass.
        total += info.uncompressed_size;
        if (total > limits.maxTotalBytes) {
            error = "the entries are larger than " + std::to_string(limits.maxTotalBytes) + " bytes together";
            return false;
        }
        entries.push_back({name, info.compressed_size, info.uncompressed_size});
        status = unzGoToNextFile(archive.get());
    }
    // The loop also stops on a read error, so only the end-of-list status means that every entry
    // was seen.
    if (status != UNZ_END_OF_LIST_OF_FILE) {
        error = "the list of entries is damaged";
        return false;
    }
    return true;
}

bool ZPPackageArchive::extractInto(const std::string& archivePath, const std::string& folder, const Limits& limits,
                                   std::vector<std::string>& written, std::string& error)
{
    std::vector<Entry> entries;
    if (!listEntries(archivePath, limits, entries, error))
        return false;
    zcore::FileUtils* files = zcore::FileUtils::getInstance();
    std::uint64_t total = 0;
    for (const Entry& entry : entries) {
        // The reader inflates no more than the size the entry claims (checked above) and
        // refuses a member that is longer than it claims or fails its checksum.
        ssize_t size = 0;
        // The buffer belongs to this loop, and each way out below has to release it with
        // std::free.
        unsigned char* bytes = files->getFileDataFromZip(archivePath, entry.name, &size);
        if (!bytes || size < 0 || static_cast<std::uint64_t>(size) != entry.bytes) {
            std::free(bytes);
            error = "the entry " + entry.name + " is damaged (its size or checksum does not match)";
            return false;
        }
        total += static_cast<std::uint64_t>(size);
        if (total > limits.maxTotalBytes) {
            std::free(bytes);
            error = "the entries are larger than " + std::to_string(limits.maxTotalBytes) + " bytes together";
            return false;
        }
        const std::string path = folder + "/" + entry.name;
        const bool ok = package_archive_detail::writeWholeFile(path, bytes, static_cast<std::size_t>(size));
        std::free(bytes);
        if (!ok) {
            error = "the entry " + entry.name + " could not be written";
            return false;
        }
        written.push_back(entry.name);
    }
    return true;
}

std::string ZPPackageArchive::sha256OfFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return "";
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    unsigned char buffer[1 << 16];
    while (ok) {
        const std::size_t read = std::fread(buffer, 1, sizeof buffer, file);
        if (read > 0 && EVP_DigestUpdate(context, buffer, read) != 1)
            ok = false;
        // A short read means the end of the file or an error, and ferror tells which, so a partly
        // read file never yields a digest. A file of exactly 65536 bytes takes a second read of 0
        // bytes to end the loop.
        if (read < sizeof buffer) {
            ok = ok && !std::ferror(file);
            break;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    ok = ok && EVP_DigestFinal_ex(context, digest, &length) == 1;
    EVP_MD_CTX_free(context);
    std::fclose(file);
    if (!ok)
        return "";
    static const char hex[] = "0123456789abcdef";
    std::string text;
    // High half first: the byte 0xaf gives "a", then "f". The 32 bytes of a SHA-256 become 64
    // characters.
    for (unsigned i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}
