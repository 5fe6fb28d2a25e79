/*
 * Points the app's home variables at a new temporary folder for the life of an object and puts the
 * earlier values back when it ends. One such object, kept in a static slot, serves the whole
 * process; makeProcessHome must run before processHome, which needs the slot filled.
 */
#include "TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace zptest {

namespace {
std::string makeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kalovex-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("TempHome: mkdtemp failed for " + pattern);
    return pattern;
}

// The flag tells a variable that was unset from one that was set to nothing.
void restore(const char* name, bool had, const std::string& value)
{
    if (had)
        setenv(name, value.c_str(), 1);
    else
        unsetenv(name);
}
}  // namespace

// The folder comes first: if it cannot be made, the exception leaves the environment untouched.
TempHome::TempHome() : path_(makeTempDir())
{
    if (const char* home = std::getenv("KALOVEX_HOME")) {
        hadHome_ = true;
        previousHome_ = home;
    }
    if (const char* group = std::getenv("KALOVEX_APP_GROUP_DIR")) {
        hadGroup_ = true;
        previousGroup_ = group;
    }
    setenv("KALOVEX_HOME", path_.c_str(), 1);
    std::filesystem::create_directories(path_ + "/AppGroup");
    setenv("KALOVEX_APP_GROUP_DIR", (path_ + "/AppGroup").c_str(), 1);
}

TempHome::~TempHome()
{
    restore("KALOVEX_HOME", hadHome_, previousHome_);
    restore("KALOVEX_APP_GROUP_DIR", hadGroup_, previousGroup_);
    // With an error_code, remove_all reports file errors here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempHome::file(const std::string& relative) const
{
    return path_ + "/" + relative;
}

// Here rather than in the test main, so that a program with a main of its own (a benchmark) can
// link the helpers that use the process home.
namespace temp_home_detail {
std::unique_ptr<TempHome>& processHomeSlot()
{
    static std::unique_ptr<TempHome> home;
    return home;
}
}  // namespace temp_home_detail

const TempHome& processHome()
{
    return *temp_home_detail::processHomeSlot();
}

void makeProcessHome()
{
    temp_home_detail::processHomeSlot() = std::make_unique<TempHome>();
}

void removeProcessHome()
{
    temp_home_detail::processHomeSlot().reset();
}

}  // namespace zptest
