#pragma once

#include <cstddef>
#include <memory>
#include <string>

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

// A short reason for a failed read ("no such file", "not a regular file", ...).
std::string describe(ReadResult result, std::size_t maxBytes);

}  // namespace zpfile
