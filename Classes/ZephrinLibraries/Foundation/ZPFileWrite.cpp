/*
 * Replaces a file by writing a temporary one in the same folder and renaming it over the target.
 * Keeping both in one folder keeps them on one file system, which rename() needs. The data is
 * synced before the rename, so the new name never points at bytes still waiting to be written.
 */
#include "Foundation/ZPFileWrite.h"

#include "Foundation/ZPStorageTrouble.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ZPFileWrite {

namespace {

std::string folderOf(const std::string& path)
{
    // "a/b.json" gives "a", "/b.json" gives "/" and a bare "b.json" gives ".".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        // A short write is not an error: the loop goes on from the first unwritten byte.
        if (count <= 0)
            return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace

Result replaceFile(const std::string& path, const std::string& bytes, unsigned mode, std::string* error)
{
    auto fail = [error](Result result, const std::string& what) {
        ZPStorageTrouble::noteErrno(errno);
        if (error)
            *error = what + ": " + std::strerror(errno);
        return result;
    };
    // A new file of a name nobody can guess: a fixed name could be a link or a hard link
    // planted to make the write truncate another file.
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(Result::CannotCreate, "cannot create a temporary file for " + path);
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // A successful close may still change errno, so the failed step's value is put back for the
    // message.
    const int savedErrno = errno;
    if (::close(fd) != 0)
        ok = false;
    else
        errno = savedErrno;
    if (!ok) {
        // Reported before the unlink, which could overwrite errno.
        fail(Result::CannotWrite, "cannot write " + temporary);
        ::unlink(temporary.c_str());
        return Result::CannotWrite;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        fail(Result::CannotWrite, "cannot replace " + path);
        ::unlink(temporary.c_str());
        return Result::CannotWrite;
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return Result::Written;
}

}  // namespace ZPFileWrite
