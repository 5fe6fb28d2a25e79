/*
 * Reads whole regular files under a size cap, and answers questions about a path's status,
 * optionally from a memory kept per thread. Both readRegularFile forms run one template, which
 * checks the path, opens it, checks the open descriptor again and then reads; each form lends it a
 * buffer and hands the result over only after Ok. statusOf asks the system directly unless a
 * StatusScope is open on the thread, in which case it looks through the kept answers first.
 * readFileStamp goes through statusOf and so may repeat an earlier answer, while the reads never
 * use that memory.
 */
#include "Foundation/ZPRegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zpfile {

namespace {

struct RegularFileDescriptor {
    // Below zero means nothing was opened, so the early returns before and after the open need no
    // cleanup of their own.
    int fd = -1;
    ~RegularFileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The checks and the read shared by both forms; allocate(n) gives room for n bytes, and filled
// is how many were read.
template <typename Allocate>
ReadResult readRegularFileInto(const std::string& path, std::size_t maxBytes, Allocate allocate, std::size_t& filled)
{
    if (path.empty())
        return ReadResult::Missing;
    struct stat info {};
    // Asked before the open, so that a pipe or device already at this path is turned away without
    // being opened at all.
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::ReadError;
    if (!S_ISREG(info.st_mode))
        return ReadResult::NotRegular;
    if (static_cast<unsigned long long>(info.st_size) > maxBytes)
        return ReadResult::TooLarge;

    // Non-blocking, so a pipe put in the file's place after the check cannot hold the open.
    RegularFileDescriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::ReadError;
    // This asks about the file actually opened, so a swap of the path since the first check is
    // caught here. It also overwrites info, and the buffer is sized from this newer answer.
    if (::fstat(file.fd, &info) != 0)
        return ReadResult::ReadError;
    if (!S_ISREG(info.st_mode))
        return ReadResult::NotRegular;
    if (static_cast<unsigned long long>(info.st_size) > maxBytes)
        return ReadResult::TooLarge;

    // One byte past the size, to see a file that grew since it was measured.
    const std::size_t capacity = static_cast<std::size_t>(info.st_size) + 1;
    // A 10-byte file gets room for 11: one read brings 10 bytes, the next returns 0 and filled
    // stays 10. If the cap is 10 and the file has grown, the 11th byte makes filled exceed the cap
    // and the result is TooLarge.
    char* data = allocate(capacity);
    filled = 0;
    while (filled < capacity) {
        const ssize_t got = ::read(file.fd, data + filled, capacity - filled);
        if (got < 0) {
            // A signal came before any byte was read; filled has not moved, so the retry continues
            // at the same place.
            if (errno == EINTR)
                continue;
            return ReadResult::ReadError;
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
        if (filled > maxBytes)
            return ReadResult::TooLarge;
    }
    return ReadResult::Ok;
}

}  // namespace

ReadResult readRegularFile(const std::string& path, std::size_t maxBytes, std::string& out)
{
    std::string text;
    std::size_t filled = 0;
    const ReadResult result = readRegularFileInto(
        path, maxBytes,
        [&text](std::size_t size) {
            text.resize(size);
            return text.data();
        },
        filled);
    if (result != ReadResult::Ok)
        return result;
    // Drops the spare byte, and any more if the file shrank, so that the text's length is what was
    // really read.
    text.resize(filled);
    out = std::move(text);
    return ReadResult::Ok;
}

ReadResult readRegularFile(const std::string& path, std::size_t maxBytes, FileBytes& out)
{
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t filled = 0;
    const ReadResult result = readRegularFileInto(
        path, maxBytes,
        [&bytes](std::size_t size) {
            // Plain new[] leaves the bytes unset, so only the first filled of them may be used.
            bytes.reset(new unsigned char[size]);
            return reinterpret_cast<char*>(bytes.get());
        },
        filled);
    if (result != ReadResult::Ok)
        return result;
    out.data = std::move(bytes);
    // The array can be longer than this, since it had room for the spare byte.
    out.size = filled;
    return ReadResult::Ok;
}

std::string describe(ReadResult result, std::size_t maxBytes)
{
    switch (result) {
    case ReadResult::Ok:
        return "read";
    case ReadResult::Missing:
        return "no such file";
    case ReadResult::NotRegular:
        return "not a regular file";
    case ReadResult::TooLarge:
        return "larger than " + std::to_string(maxBytes) + " bytes";
    case ReadResult::ReadError:
        break;
    }
    return "cannot be read";
}

namespace zpfile_status_detail {

// What one call said about a path. A failed call is kept too, with found false, so a missing file
// is also asked about only once per scope.
struct Answer {
    std::string path;
    bool followLinks = true;
    bool found = false;
    struct stat info {};
};

struct Scope {
    int depth = 0;
    std::uint64_t serial = 0;
    // Outlives the closing of a scope, so a thread does not reuse a number: its first outermost
    // scope gets 1, the next 2, with serial back at 0 in between. Each thread counts for itself,
    // so equal numbers from two threads mean nothing.
    std::uint64_t lastSerial = 0;
    std::vector<Answer> answers;
};

// A package load asks about a handful of files; a scope that asks about more keeps the first.
constexpr std::size_t kMostAnswers = 64;

Scope& scope()
{
    // One per thread, which is why none of the code using it takes a lock.
    thread_local Scope open;
    return open;
}

}  // namespace zpfile_status_detail

StatusScope::StatusScope()
{
    zpfile_status_detail::Scope& open = zpfile_status_detail::scope();
    // The old depth decides: a nested scope finds it above 0 and shares the answers and serial of
    // the outermost one.
    if (open.depth++ == 0)
        open.serial = ++open.lastSerial;
}

StatusScope::~StatusScope()
{
    zpfile_status_detail::Scope& open = zpfile_status_detail::scope();
    if (--open.depth == 0) {
        open.answers.clear();
        open.serial = 0;
    }
}

bool StatusScope::isOpen()
{
    return zpfile_status_detail::scope().depth > 0;
}

std::uint64_t StatusScope::serial()
{
    return zpfile_status_detail::scope().serial;
}

bool statusOf(const std::string& path, bool followLinks, struct stat& info)
{
    zpfile_status_detail::Scope& open = zpfile_status_detail::scope();
    if (open.depth == 0)
        return (followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) == 0;
    for (const zpfile_status_detail::Answer& answer : open.answers) {
        if (answer.path != path)
            continue;
        // A name that is no link has the status of what it names.
        const bool serves = answer.followLinks == followLinks ||
                            (!answer.followLinks && answer.found && !S_ISLNK(answer.info.st_mode));
        // An lstat answer for an ordinary file also serves a later stat. An lstat answer for a
        // link does not, nor does a stat answer serve an lstat, because it cannot tell whether the
        // name was a link.
        if (serves) {
            info = answer.info;
            return answer.found;
        }
    }
    zpfile_status_detail::Answer answer;
    answer.path = path;
    answer.followLinks = followLinks;
    answer.found = (followLinks ? ::stat(path.c_str(), &answer.info) : ::lstat(path.c_str(), &answer.info)) == 0;
    // Assigned even when the call failed, so callers must go by the returned value before using
    // info.
    info = answer.info;
    const bool found = answer.found;
    if (open.answers.size() < zpfile_status_detail::kMostAnswers)
        open.answers.push_back(std::move(answer));
    return found;
}

bool readFileStamp(const std::string& path, FileStamp& stamp)
{
    struct stat info {};
    // Links are followed, so the stamp of a link is that of the file it leads to.
    if (!statusOf(path, true, info) || !S_ISREG(info.st_mode))
        return false;
    stamp.device = static_cast<std::uintmax_t>(info.st_dev);
    stamp.inode = static_cast<std::uintmax_t>(info.st_ino);
    stamp.size = static_cast<std::uintmax_t>(info.st_size);
    stamp.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return true;
}

}  // namespace zpfile
