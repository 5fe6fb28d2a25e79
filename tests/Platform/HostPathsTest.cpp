/*
 * Checks where the host folders are placed and that they are created with mode 0700. Each test
 * that depends on environment variables holds an Environment, which takes a snapshot of them and
 * restores it when the scope ends, so one test's settings do not reach the next. The tests change
 * process-wide state, the environment and the umask, so they rely on running one at a time. Real
 * folders are made below freshFolder() and inspected on disk afterwards.
 */
#include <gtest/gtest.h>

#include "TestPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Host/HostPaths.h"
#include "TempHome.h"
#include "TestFiles.h"

using zptest::freshFolder;
using zptest::modeOf;

namespace {

namespace fs = std::filesystem;
using zhost::HostPaths;

// Sets or clears the variables that decide the folders, and puts them back afterwards.
class Environment {
public:
    Environment()
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // The value is copied because the pointer getenv() returns may stop being valid after
            // a later setenv(). An unset variable is kept as nullopt, so it is not confused with
            // one set to an empty text.
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    ~Environment()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // A nullopt removes the variable, while "" leaves it present but empty; the precedence test
    // depends on that difference.
    void set(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Only these names are saved and restored. A test that sets another variable through set()
    // must add it here, or the change outlives the test.
    static constexpr const char* kNames[] = {"KALOVEX_HOME", "XDG_DATA_HOME", "HOME", "KALOVEX_APP_GROUP_DIR",
                                             "KALOVEX_BUNDLE"};
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(HostPaths, HomeTakesKalovexHomeThenXdgDataHomeThenTheUsersHome)
{
    const std::string base = freshFolder("precedence");
    using Maybe = std::optional<std::string>;
    struct Case {
        const char* what;
        Maybe kalovexHome;
        Maybe xdgDataHome;
        Maybe home;
        std::string expected;
    };
    // A folder named by KALOVEX_HOME is used as it is, less its trailing slash, while the
    // fallbacks append their own part: "/xdg" becomes "/xdg/kalovex".
    const std::vector<Case> cases = {
        {"explicit home wins", base + "/app/", base + "/xdg", base + "/user", base + "/app"},
        {"then the data home", std::nullopt, base + "/xdg", base + "/user", base + "/xdg/kalovex"},
        {"an empty variable counts as unset", "", base + "/xdg", base + "/user", base + "/xdg/kalovex"},
        {"a relative data home is ignored", std::nullopt, "relative/xdg", base + "/user",
         base + "/user/.local/share/kalovex"},
        {"then the user's home", std::nullopt, std::nullopt, base + "/user", base + "/user/.local/share/kalovex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so the three set() calls start from the process's own values
        // and are undone before the next case.
        Environment environment;
        environment.set("KALOVEX_HOME", c.kalovexHome);
        environment.set("XDG_DATA_HOME", c.xdgDataHome);
        environment.set("HOME", c.home);
        EXPECT_EQ(HostPaths::home(), c.expected);
    }
}

TEST(HostPaths, FoldersLiveUnderHomeAndArePrivate)
{
    Environment environment;
    // The last part does not exist yet, so the calls below have to create the home as well as the
    // folder asked for.
    const std::string home = freshFolder("home") + "/not-yet-made";
    environment.set("KALOVEX_HOME", home);

    struct Case {
        const char* what;
        std::string path;
        std::string expected;
    };
    // Building this list is what calls HostPaths, so all six folders have been asked for before
    // the first check runs.
    const std::vector<Case> cases = {
        {"documents", HostPaths::documents(), home + "/Documents"},
        {"assets", HostPaths::assets(), home + "/Library/com.kalovex.game/Assets"},
        {"caches", HostPaths::caches(), home + "/Library/Caches"},
        {"logs", HostPaths::logs(), home + "/Logs"},
        {"keychain", HostPaths::keychain(), home + "/Keychain"},
        {"outbox", HostPaths::outbox(), home + "/Outbox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.path, c.expected);
        EXPECT_TRUE(fs::is_directory(c.path));
        EXPECT_EQ(modeOf(c.path), 0700u);
    }
    // The folders created on the way count too; "" stands for the home itself.
    for (const char* parent : {"", "/Library", "/Library/com.kalovex.game"}) {
        SCOPED_TRACE(parent);
        EXPECT_EQ(modeOf(home + parent), 0700u);
    }
}

TEST(HostPaths, AppGroupTakesItsVariableThenTheDataHome)
{
    Environment environment;
    const std::string base = freshFolder("group");

    environment.set("KALOVEX_APP_GROUP_DIR", base + "/shared/");
    EXPECT_EQ(HostPaths::appGroup(), base + "/shared");
    EXPECT_TRUE(fs::is_directory(base + "/shared"));
    EXPECT_EQ(modeOf(base + "/shared"), 0700u);

    // With its variable gone, the group folder sits directly in the data home, beside and not
    // inside the "kalovex" folder.
    environment.set("KALOVEX_APP_GROUP_DIR", std::nullopt);
    environment.set("XDG_DATA_HOME", base + "/xdg");
    EXPECT_EQ(HostPaths::appGroup(), base + "/xdg/group.com.kalovex.game");
    EXPECT_EQ(modeOf(base + "/xdg/group.com.kalovex.game"), 0700u);
}

TEST(HostPaths, PrivateFolderModeDoesNotDependOnTheUmask)
{
    const std::string base = freshFolder("umask");
    // This mask strips every permission bit from a new folder, so 0700 can only come from setting
    // the mode after creation. It is put back before the first assertion, since a failed ASSERT
    // leaves the function at once.
    const mode_t previous = ::umask(0777);
    const bool made = HostPaths::makePrivateFolder(base + "/x/y");
    ::umask(previous);
    ASSERT_TRUE(made);
    EXPECT_EQ(modeOf(base + "/x"), 0700u);
    EXPECT_EQ(modeOf(base + "/x/y"), 0700u);

    ::chmod(base.c_str(), 0755);
    EXPECT_TRUE(HostPaths::makePrivateFolder(base + "//x/z/"));
    EXPECT_EQ(modeOf(base), 0755u);  // an existing folder keeps its mode

    { std::ofstream(base + "/file") << "x"; }
    // A regular file is refused both as the folder itself and as a parent of it.
    EXPECT_FALSE(HostPaths::makePrivateFolder(base + "/file"));
    EXPECT_FALSE(HostPaths::makePrivateFolder(base + "/file/below"));
    EXPECT_FALSE(HostPaths::makePrivateFolder(""));
}

TEST(HostPaths, BundleTakesItsVariableElseResourcesBesideTheProgramOrInTheSources)
{
    Environment environment;
    environment.set("KALOVEX_BUNDLE", "/some/where/Resources//");
    EXPECT_EQ(HostPaths::bundle(), "/some/where/Resources");

    environment.set("KALOVEX_BUNDLE", std::nullopt);
    const std::string beside = (fs::read_symlink("/proc/self/exe").parent_path() / "Resources").string();
    const std::string inSources = (fs::path(zptest::sourceDir()) / "Resources").string();
    const std::string found = HostPaths::bundle();
    // Which of the two is found depends on where the test program was built, so both are accepted
    // here; the check below is exact when only the source folder exists.
    EXPECT_TRUE(found == beside || found == inSources) << found;
    if (!fs::is_directory(beside) && fs::is_directory(inSources)) {
        EXPECT_EQ(found, inSources);
    }
}

}  // namespace
