#pragma once

#include <string>

// Replacing a whole file so that a crash, a full disk or a failed write never leaves it
// half-written.
namespace ZPFileWrite {

enum class Result {
    Written,
    CannotCreate,  // the temporary file could not be made
    CannotWrite,   // writing, syncing or renaming it failed; the old file is untouched
};

// Writes the bytes to a new temporary file beside path ("<path>.tmp-" and six random
// characters, made with mkostemp) with the given mode, checks every write, fsyncs it,
// renames it over path and fsyncs the folder. On failure the temporary file is removed and
// error (when given) says why.
Result replaceFile(const std::string& path, const std::string& bytes, unsigned mode = 0600,
                   std::string* error = nullptr);

}  // namespace ZPFileWrite
