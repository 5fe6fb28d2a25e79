/*
 * Builds zip archives entry by entry with minizip, including ones whose headers misstate an
 * entry's size. Normal entries let minizip compress and measure the content; an entry with a
 * claimedSize is packed here first and written raw, so that size and CRC can be given by hand. The
 * ASSERT macros return from writeZip at the first failure, leaving the remaining entries
 * unwritten.
 */
#include "TestZip.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <sys/stat.h>

namespace zptest {

namespace test_zip_detail {

// Raw deflate (no zlib header), as zip entries hold it.
std::string rawDeflate(const std::string& input)
{
    z_stream stream {};
    // A negative window size makes zlib leave out its header and trailer.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound covers the worst case, so the single Z_FINISH call below can complete.
    std::string out(deflateBound(&stream, input.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace test_zip_detail

void writeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr) << path;
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info {};
        const unsigned mode = entry.kind == ZipEntry::Kind::Symlink ? (S_IFLNK | 0777u) : (S_IFREG | 0644u);
        // Unix modes sit in the upper 16 bits of the external attributes.
        info.external_fa = static_cast<uLong>(mode) << 16;
        const bool raw = entry.claimedSize != 0;
        const int method = entry.stored ? 0 : Z_DEFLATED;
        // Upper byte 3 stands for Unix, lower byte 20 for zip version 2.0. The host byte tells
        // readers that the external attributes hold a Unix mode.
        const uLong madeByUnix = (3u << 8) | 20u;
        ASSERT_EQ(zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                          Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                          nullptr, 0, madeByUnix, 0, 0),
                  ZIP_OK)
            << entry.name;
        if (raw) {
            const std::string packed = entry.stored ? entry.content : test_zip_detail::rawDeflate(entry.content);
            ASSERT_EQ(zipWriteInFileInZip(zip, packed.data(), static_cast<unsigned>(packed.size())), ZIP_OK);
            const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(entry.content.data()),
                                    static_cast<uInt>(entry.content.size()));
            ASSERT_EQ(zipCloseFileInZipRaw64(zip, entry.claimedSize, crc), ZIP_OK);
        } else {
            if (!entry.content.empty()) {
                ASSERT_EQ(zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size())),
                          ZIP_OK);
            }
            ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
        }
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

std::string incompressibleBytes(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    // Adding 1 gives seed 0 a starting state of 1; from state 0 the xor shifts would yield zeros
    // only.
    std::uint32_t state = seed * 2654435761u + 1u;
    for (char& c : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state & 0xff);
    }
    return bytes;
}

}  // namespace zptest
