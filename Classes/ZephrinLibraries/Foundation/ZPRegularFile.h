#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct stat;

// Reading a file that came from outside the program: only a regular file is read (a pipe or
// a device could block or stream forever), and only up to a size cap.
namespace zpfile {

enum class ReadResult {
    Ok,
    Missing,     // no such file
    NotRegular,  // a folder, pipe, device or socket
    TooLarge,    // more than maxBytes
    ReadError,   // could not be opened or read
};

// The whole file into out (replaced only on Ok). Never blocks on a pipe, even one that
// takes the file's place between the check and the read.
ReadResult readRegularFile(const std::string& path, std::size_t maxBytes, std::string& out);

// A file's bytes as read, without the zero-fill of a string's room (a large image file is read
// only to be decoded).
struct FileBytes {
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
};
// The same checks and read into bytes (replaced only on Ok).
ReadResult readRegularFile(const std::string& path, std::size_t maxBytes, FileBytes& out);

// What a cache of a file's contents checks before using what it kept: the file itself (a file
// put in its place by a rename is another), its size and modification time, read with one stat.
struct FileStamp {
    std::uintmax_t device = 0;
    std::uintmax_t inode = 0;
    std::uintmax_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};
// False (stamp unchanged) when path is no regular file.
bool readFileStamp(const std::string& path, FileStamp& stamp);

// While one is open on this thread (they nest), the status of a path is asked of the system
// once: loading a package looks at its few files from several places, and nothing in it writes
// them. Closing the outermost forgets every answer, so the next load looks again.
class StatusScope {
public:
    StatusScope();
    ~StatusScope();
    StatusScope(const StatusScope&) = delete;
    StatusScope& operator=(const StatusScope&) = delete;
    static bool isOpen();
    // Changes each time an outermost scope opens; 0 while none is open.
    static std::uint64_t serial();
};

// stat (followLinks) or lstat of path: true with info filled when the call succeeds. Inside a
// StatusScope a path asked before is answered from that answer.
bool statusOf(const std::string& path, bool followLinks, struct stat& info);

// A short reason for a failed read ("no such file", "not a regular file", ...).
std::string describe(ReadResult result, std::size_t maxBytes);

}  // namespace zpfile
