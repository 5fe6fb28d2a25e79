/*
 * Makes opening files fail for an object's lifetime by lowering the process's descriptor limit to
 * 0, and lists temporary files left beside a path.
 */
#include "NoNewFiles.h"

#include <sys/resource.h>

#include <filesystem>

namespace zptest {

NoNewFiles::NoNewFiles()
{
    rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    previous_ = limit.rlim_cur;
    // Only the soft limit drops: descriptors already open keep working, and the destructor can
    // raise it again without privileges.
    limit.rlim_cur = 0;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

NoNewFiles::~NoNewFiles()
{
    rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = previous_;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::vector<std::string> temporaryFilesBeside(const std::string& path)
{
    const std::filesystem::path file(path);
    const std::string prefix = file.filename().string() + ".tmp";
    std::vector<std::string> found;
    std::error_code error;
    // With the error code, an unreadable folder gives an empty list, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            found.push_back(entry.path().string());
    }
    return found;
}

}  // namespace zptest
