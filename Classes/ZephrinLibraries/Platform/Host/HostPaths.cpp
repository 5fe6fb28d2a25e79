#include "Platform/Host/HostPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Foundation/ZPString.h"

namespace zhost {

const std::string& HostPaths::storeProductPrefix()
{
    static const std::string prefix = [] {
        std::string identifier = kBundleIdentifier;
        ZPString::toLowercase(identifier);
        return identifier + ".";
    }();
    return prefix;
}

namespace {

std::string pathEnvText(const char* name)
{
    const char* text = std::getenv(name);
    return text ? std::string(text) : std::string();
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The user's home folder: $HOME, else the password database.
std::string userHome()
{
    if (std::string home = pathEnvText("HOME"); !home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return ".";
}

// $XDG_DATA_HOME when it is absolute (the base-directory rules ignore a relative one),
// else ~/.local/share.
std::string dataHome()
{
    std::string data = pathEnvText("XDG_DATA_HOME");
    if (!data.empty() && data.front() == '/')
        return withoutTrailingSlashes(data);
    return withoutTrailingSlashes(userHome()) + "/.local/share";
}

bool isDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder under HOME, made private when missing.
std::string homeFolder(const std::string& relative)
{
    const std::string path = HostPaths::home() + "/" + relative;
    if (!isDirectory(path))
        HostPaths::makePrivateFolder(path);
    return path;
}

}  // namespace

std::string HostPaths::home()
{
    if (std::string home = pathEnvText("KALOVEX_HOME"); !home.empty())
        return withoutTrailingSlashes(home);
    return dataHome() + "/kalovex";
}

std::string HostPaths::bundle()
{
    if (std::string bundle = pathEnvText("KALOVEX_BUNDLE"); !bundle.empty())
        return withoutTrailingSlashes(bundle);

    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty())
        return "Resources";
    const std::string besideProgram = (program.parent_path() / "Resources").string();
    if (isDirectory(besideProgram))
        return besideProgram;

    // A program run from its build tree finds the resources of the sources it was built
    // from. This file's name is absolute, or relative to the build folder, which holds the
    // program somewhere below it.
    const std::filesystem::path source(__FILE__);
    std::vector<std::filesystem::path> candidates;
    if (source.is_absolute()) {
        candidates.push_back(source);
    } else {
        for (std::filesystem::path folder = program.parent_path(); folder.has_relative_path();
             folder = folder.parent_path())
            candidates.push_back(folder / source);
    }
    for (const std::filesystem::path& candidate : candidates) {
        if (!std::filesystem::exists(candidate, error))
            continue;
        // Platform/Host/HostPaths.cpp below Classes/ZephrinLibraries of the source root.
        const std::filesystem::path root =
            candidate.parent_path().parent_path().parent_path().parent_path().parent_path();
        const std::string inSourceTree = (root / "Resources").lexically_normal().string();
        if (isDirectory(inSourceTree))
            return withoutTrailingSlashes(inSourceTree);
        break;
    }
    return besideProgram;
}

std::string HostPaths::documents()
{
    return homeFolder("Documents");
}

std::string HostPaths::assets()
{
    return homeFolder(std::string("Library/") + kBundleIdentifier + "/Assets");
}

std::string HostPaths::caches()
{
    return homeFolder("Library/Caches");
}

std::string HostPaths::logs()
{
    return homeFolder("Logs");
}

std::string HostPaths::keychain()
{
    return homeFolder("Keychain");
}

std::string HostPaths::outbox()
{
    return homeFolder("Outbox");
}

std::string HostPaths::appGroup()
{
    std::string path = pathEnvText("KALOVEX_APP_GROUP_DIR");
    path = path.empty() ? dataHome() + "/" + kAppGroupIdentifier : withoutTrailingSlashes(path);
    if (!isDirectory(path))
        makePrivateFolder(path);
    return path;
}

bool HostPaths::makePrivateFolder(const std::string& path)
{
    if (path.empty())
        return false;
    // Grow a prefix one component at a time; only the components made here get 0700, so a
    // shared parent such as ~/.local/share keeps its own mode.
    std::string prefix;
    std::size_t position = 0;
    while (position < path.size()) {
        std::size_t slash = path.find('/', position);
        if (slash == std::string::npos)
            slash = path.size();
        prefix = path.substr(0, slash);
        position = slash + 1;
        if (prefix.empty() || prefix.back() == '/')
            continue;  // the root, or a doubled "/"
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            // mkdir honours the umask; the folder must be usable by the app whatever it is.
            ::chmod(prefix.c_str(), 0700);
        } else if (errno != EEXIST) {
            return false;
        }
    }
    return isDirectory(path);
}

}  // namespace zhost
