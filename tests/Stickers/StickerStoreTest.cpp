/*
 * Exercises the user sticker store on real files in the app group folder. The tests share one
 * StickerManager singleton, so each begins with a StoreTestEnv that points it at a fresh bundle, a
 * recorded log and a clock that stands still. addUserSticker copies an image into the UserStickers
 * folder and appends an entry to UserStickers.json; setupStickers then loads that index together
 * with the stock list, and the tests call it before they ask the getters. Two tests fork, one to
 * bound a load that might never end, the other to write while the parent reads.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Collection/GunCardScreen.h"
#include "Shared/AppGroup.h"
#include "Shared/StickerManager.h"
#include "Stickers/StickerStoreBridge.h"
#include "TestFiles.h"

namespace {

// The stock list of a small bundle: "Empty" is ordered but has no member.
const char* const kStoreTestStock = R"({"OrderedKeys": ["Pistols", "Empty", "Rifles", "Other"],
  "Pistols": {"header_text": "PISTOLS", "stickers": [{"file_name": "p1.png", "display_name": "P1"}]},
  "Rifles": {"stickers": [{"file_name": "r1.png", "display_name": "R1"}]},
  "Other": {"header_text": "OTHER", "stickers": [{"file_name": "o1.png", "display_name": "O1"}]}})";

// The constructor gives the singleton two lambdas that capture this, the log sink and the clock.
// Keep the object in place, and alive for as long as the test calls into the store.
struct StoreTestEnv {
    std::vector<std::string> logLines;
    std::string bundle;
    // Read once, in the constructor. A test that redirects the container afterwards has to build
    // its own path, because index() still looks here.
    std::string group;
    // Moves only when a test adds to it. Until then, stickers added one after another all fall
    // within the same second.
    std::time_t now = 1700000000;

    StoreTestEnv()
    {
        AppGroup::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        bundle = zptest::freshFolder("StickerBundle");
        zptest::writeFile(bundle + "/StockStickers.json", kStoreTestStock);
        group = AppGroup::containerPath();
        StickerManager& store = StickerManager::sharedStickerManager();
        store.setBundlePath(bundle);
        store.setClock([this] { return now; });
    }
    std::string image(const std::string& name, const std::string& bytes)
    {
        const std::string path = bundle + "/" + name;
        zptest::writeFile(path, bytes);
        return path;
    }
    // Parses the file afresh on each call, so it shows what is on disk and not what the store
    // holds in memory. The parse throws on text that is not JSON, which fails the calling test.
    nlohmann::json index() const
    {
        return nlohmann::json::parse(zptest::readFile(group + "/UserStickers/UserStickers.json"));
    }
    bool logged(const std::string& part) const
    {
        for (const std::string& line : logLines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
};

// Null entries give an empty list, and count is capped at the number of entries. Asking for more
// than expected therefore also exposes surplus entries: 5 asked for with 2 present returns 2
// names.
std::vector<std::string> storeTestNames(const nlohmann::json* entries, std::size_t count)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; entries && i < count && i < entries->size(); ++i)
        names.push_back((*entries)[i].value("display_name", ""));
    return names;
}

}  // namespace

TEST(StickerStoreTest, UserStickersComeFirstNewestFirstAndOnlyUnderTheirFilter)
{
    StoreTestEnv env;
    StickerManager& store = StickerManager::sharedStickerManager();
    store.addUserSticker(env.image("a.png", "A"), "A", "Pistols");
    env.now += 1;
    store.addUserSticker(env.image("b.png", "B"), "B", "Shotguns");
    env.now += 1;
    store.addUserSticker(env.image("c.png", "C"), "", "Other");
    store.setupStickers();

    const nlohmann::json index = env.index();
    // The raw data list is the only top-level member. Its entries stand in the order they were
    // added, A, B, user, while the filters below list them in reverse; the empty display name was
    // stored as "user".
    ASSERT_EQ(index.size(), 1u);
    ASSERT_EQ(index["user_stickers_raw_data"].size(), 3u);
    EXPECT_EQ(storeTestNames(&index["user_stickers_raw_data"], 3), (std::vector<std::string>{"A", "B", "user"}));
    // rfind with position 0 can match only at the very start, so a result of 0 means the name has
    // this prefix. The rest of the file name is left open.
    EXPECT_EQ(index["user_stickers_raw_data"][2]["file_name"].get<std::string>().rfind("Sticker+user_", 0), 0u);
    EXPECT_EQ(index["user_stickers_raw_data"][0]["is_user_sticker"], 1);

    // User stickers come newest first, then the stock ones in the order of OrderedKeys. B is
    // listed here although the stock list has no "Shotguns" key; under its own type it counts as 0
    // below.
    EXPECT_EQ(storeTestNames(store.getStickerInfoForType("All"), 6),
              (std::vector<std::string>{"user", "B", "A", "P1", "R1", "O1"}));
    EXPECT_EQ(storeTestNames(store.getStickerInfoForType("Pistols"), 5), (std::vector<std::string>{"A", "P1"}));
    EXPECT_EQ(storeTestNames(store.getStickerInfoForType("Other"), 5), (std::vector<std::string>{"user", "O1"}));
    EXPECT_EQ(store.getNumStickersOfType("Shotguns"), 0u);
    EXPECT_EQ(store.getNumStickersOfType("Empty"), 0u);

    // Keys and headers pair up; the key without a member is in neither, a missing header is the key.
    EXPECT_EQ(store.filterTitles(), (std::vector<std::string>{"Pistols", "Rifles", "Other"}));
    EXPECT_EQ(store.filterHeaders(), (std::vector<std::string>{"PISTOLS", "Rifles", "OTHER"}));
    EXPECT_EQ(store.defaultFilter(), "Pistols");

    // The mask keeps the nine permission bits. The folder, the index and the copied image must be
    // open to their owner alone.
    EXPECT_EQ(zptest::modeOf(env.group + "/UserStickers") & 0777, 0700u);
    EXPECT_EQ(zptest::modeOf(env.group + "/UserStickers/UserStickers.json") & 0777, 0600u);
    const std::string firstImage = env.group + "/UserStickers/" + index["user_stickers_raw_data"][0]["file_name"].get<std::string>();
    EXPECT_EQ(zptest::modeOf(firstImage) & 0777, 0600u);
    EXPECT_EQ(zptest::readFile(firstImage), "A");
}

TEST(StickerStoreTest, FileNamesAreSafeAndUniqueAndAFailedCopyAddsNothing)
{
    StoreTestEnv env;
    StickerManager& store = StickerManager::sharedStickerManager();
    struct Case {
        const char* label;
        std::string name;
        std::string bytes;
        const char* expectedPrefix;
    };
    // In "a/../b\c" both slashes, the backslash and the second of the two dots each become an
    // underscore, which gives "a_.__b_c", so no ".." survives. The string with the NUL needs its
    // explicit length of 5: built from the bare literal it would end at the NUL, after "y".
    const std::vector<Case> cases = {
        {"plain", "Glock", "1", "Sticker+Glock_"},
        {"same-second twin", "Glock", "2", "Sticker+Glock_"},
        {"slashes", "a/../b\\c", "3", "Sticker+a_.__b_c_"},
        {"control and NUL", std::string("x\ny\0z", 5), "4", "Sticker+x_y_z_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The bytes also name the source image, so each case copies a different file and the
        // contents show which copy is which. The clock is not moved, so the two Glocks meet in the
        // same second.
        store.addUserSticker(env.image(std::string("in-") + c.bytes + ".png", c.bytes), c.name, "Pistols");
    }
    store.addUserSticker(env.bundle + "/missing.png", "Ghost", "Pistols");

    const nlohmann::json entries = env.index()["user_stickers_raw_data"];
    // Four cases and four entries: the sticker whose image is missing left no entry behind.
    ASSERT_EQ(entries.size(), cases.size());
    std::vector<std::string> files;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        const std::string file = entries[i]["file_name"];
        EXPECT_EQ(file.rfind(cases[i].expectedPrefix, 0), 0u) << file;
        EXPECT_EQ(file.find('/'), std::string::npos);
        EXPECT_EQ(zptest::readFile(env.group + "/UserStickers/" + file), cases[i].bytes);
        files.push_back(file);
    }
    // Dropping the last 4 characters removes ".png". The twin keeps the first file's whole stem
    // and gets "-2" before the extension, so the first picture is not overwritten.
    EXPECT_EQ(files[1], files[0].substr(0, files[0].size() - 4) + "-2.png");
    EXPECT_TRUE(env.logged("Ghost not added"));
}

TEST(StickerStoreTest, ACopiedStickerLogsNoErrorAndAFailedOneSaysWhy)
{
    StoreTestEnv env;
    StickerManager& store = StickerManager::sharedStickerManager();
    store.addUserSticker(env.image("fine.png", "F"), "Fine", "Pistols");
    EXPECT_EQ(env.logLines, std::vector<std::string>());
    store.addUserSticker(env.bundle + "/absent.png", "Absent", "Pistols");
    ASSERT_EQ(env.logLines.size(), 1u);
    // The reason after the last colon comes from the failed read and is not compared; the
    // sticker's name and the full source path are.
    EXPECT_TRUE(env.logged("Absent not added, its image was not copied (cannot read " + env.bundle + "/absent.png: "))
        << env.logLines[0];
}

TEST(StickerStoreTest, TheAnswerSaysWhetherTheStickerWasAddedAndAFreshAccountGetsItsFolders)
{
    StoreTestEnv env;
    StickerManager& store = StickerManager::sharedStickerManager();
    EXPECT_TRUE(store.addUserSticker(env.image("yes.png", "Y"), "Yes", "Pistols"));
    EXPECT_FALSE(store.addUserSticker(env.bundle + "/absent.png", "Absent", "Pistols"));

    // A new account has no ~/.local/share: the container and its parents are made, so the
    // sticker is added instead of failing for a lock file that could not be opened.
    const std::string data = zptest::freshFolder("StickerDataHome") + "/not/yet/made";
    const char* group = std::getenv("KALOVEX_APP_GROUP_DIR");
    // Copied at once, because the pointer from getenv may no longer be valid after the setenv and
    // unsetenv calls below.
    const std::string savedGroup = group ? group : "";
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::string savedXdg = xdg ? xdg : "";
    unsetenv("KALOVEX_APP_GROUP_DIR");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // Drops the line logged for "Absent", so the later check for an empty log covers only the add
    // into the new container.
    env.logLines.clear();
    const bool added = store.addUserSticker(env.image("fresh.png", "F"), "AK-47", "Rifles");
    // Read by its full path while the redirected environment is still set: without the group
    // variable, the container lies under XDG_DATA_HOME in a folder named by the default
    // identifier.
    const std::string index = zptest::readFile(data + "/" + AppGroup::kDefaultIdentifier + "/UserStickers/UserStickers.json");
    setenv("KALOVEX_APP_GROUP_DIR", savedGroup.c_str(), 1);
    // A variable that was absent is removed again, since an empty value is not the same as none.
    if (xdg)
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(added);
    EXPECT_EQ(env.logLines, std::vector<std::string>());
    EXPECT_NE(index.find("AK-47"), std::string::npos) << index;
}

TEST(StickerStoreTest, AnUnreadableIndexIsKeptAsideNotOverwritten)
{
    StoreTestEnv env;
    StickerManager& store = StickerManager::sharedStickerManager();
    const std::string folder = store.getURLPathToUserStickersFolder();
    zptest::writeFile(folder + "/UserStickers.json", "{\"user_stickers_raw_data\": [truncated");

    store.setupStickers();
    EXPECT_EQ(store.getNumStickersOfType("All"), 3u);
    store.addUserSticker(env.image("n.png", "N"), "New", "Rifles");

    EXPECT_EQ(env.index()["user_stickers_raw_data"].size(), 1u);
    std::vector<std::string> aside;
    // The test knows only the start of the set-aside file's name, so it scans the folder for the
    // prefix. The load and the add together must leave exactly one such file, with the damaged
    // text unchanged.
    DIR* directory = opendir(folder.c_str());
    ASSERT_NE(directory, nullptr);
    while (const dirent* item = readdir(directory))
        if (std::string(item->d_name).rfind("UserStickers.json.bad-", 0) == 0)
            aside.push_back(item->d_name);
    closedir(directory);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(zptest::readFile(folder + "/" + aside[0]), "{\"user_stickers_raw_data\": [truncated");
}

namespace {

// Whether fn ends on its own in a child process: a read that blocks is ended by the alarm and
// one without bound by the memory limit, instead of holding or exhausting the test.
bool storeTestFinishesInAChild(const std::function<void()>& fn)
{
    // Only the ending is judged. Whatever fn loads, logs or checks stays in the child's copy of
    // memory, and a failed fork counts as not finishing.
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::alarm(10);
        const rlimit memory{512u << 20, 512u << 20};
        ::setrlimit(RLIMIT_AS, &memory);
        fn();
        // _exit leaves without exit handlers or a flush of stdio buffers copied from the parent,
        // and keeps the child from running on into the rest of the tests.
        _exit(0);
    }
    int status = 0;
    // A child killed by a signal, as by the alarm after 10 seconds, makes WIFEXITED false, so it
    // counts as not finished.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The index in the shared folder may be anything: a document nested 100,000 deep, a pipe
// nobody writes, a link to an endless device. Loading lists the stock stickers without it;
// adding never writes over what it cannot read.
TEST(StickerStoreTest, AnIndexThatNestsTooDeepOrIsNoPlainFileIsNotRead)
{
    struct Case {
        const char* name;
        // Must return void, because the ASSERT macros inside the lambdas use a plain return. That
        // return leaves only the lambda, not the test.
        std::function<void(const std::string&)> make;
        const char* loadLog;
        bool added;  // a deep document is moved aside and the sticker added
    };
    const std::vector<Case> cases = {
        {"nested 100,000 deep",
         [](const std::string& path) {
             zptest::writeFile(path, "{\"user_stickers_raw_data\": " + std::string(100000, '[') +
                                         std::string(100000, ']') + "}");
         },
         "JSON nested deeper than 256 levels refused", true},
        {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "the index is not a regular file", false},
        {"a link to /dev/zero", [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); },
         "the index is not a regular file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreTestEnv env;
        StickerManager& store = StickerManager::sharedStickerManager();
        const std::string index = store.getURLPathToUserStickersFolder() + "/UserStickers.json";
        ::unlink(index.c_str());
        // The path has to be free by now: mkfifo and symlink both fail on an existing name, hence
        // the unlink before and after each case.
        c.make(index);
        // The child goes first, so a load that would hang fails here before the parent tries it.
        // The parent then loads again, since the child's stickers and log lines ended with it.
        ASSERT_TRUE(storeTestFinishesInAChild([&store] { store.setupStickers(); }));
        store.setupStickers();
        EXPECT_EQ(store.getNumStickersOfType("All"), 3u) << "the stock stickers";
        // The index's own member name works as a type and counts the user stickers alone.
        EXPECT_EQ(store.getNumStickersOfType("user_stickers_raw_data"), 0u);
        EXPECT_TRUE(env.logged(c.loadLog));

        EXPECT_EQ(store.addUserSticker(env.image("n.png", "N"), "New", "Rifles"), c.added);
        struct stat info {};
        // lstat describes the link itself and does not follow it to the device, so a link replaced
        // by a plain file would be noticed.
        ASSERT_EQ(::lstat(index.c_str(), &info), 0);
        if (c.added)
            EXPECT_EQ(env.index()["user_stickers_raw_data"].size(), 1u);
        else
            EXPECT_FALSE(S_ISREG(info.st_mode)) << "left as it was";
        ::unlink(index.c_str());
    }
}

TEST(StickerStoreTest, AMissingStockListGivesAnEmptyStore)
{
    StoreTestEnv env;
    StickerManager& store = StickerManager::sharedStickerManager();
    store.setBundlePath(zptest::freshFolder("NoStock"));
    store.setupStickers();
    // "All" is the fallback filter even though the title list is empty.
    EXPECT_EQ(store.defaultFilter(), "All");
    EXPECT_TRUE(store.filterTitles().empty());
    EXPECT_TRUE(store.filterHeaders().empty());
    EXPECT_EQ(store.getNumStickersOfType("All"), 0u);
    EXPECT_TRUE(env.logged("no stock stickers"));
    EXPECT_TRUE(env.logged("ERROR: unable to load user sticker JSON file (at "));
}

// The game adds while the extension reloads: the reader never sees a torn index.
TEST(StickerStoreTest, AReaderInAnotherProcessNeverSeesATornIndex)
{
    StoreTestEnv env;
    StickerManager& store = StickerManager::sharedStickerManager();
    const std::string image = env.image("big.png", std::string(20000, 'x'));
    store.getURLPathToUserStickersFolder();
    constexpr int kAdded = 40;

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0; i < kAdded; ++i)
            StickerManager::sharedStickerManager().addUserSticker(image, "S" + std::to_string(i), "Pistols");
        _exit(0);
    }
    std::size_t last = 0;
    int status = 0;
    bool done = false;
    int reads = 0;
    while (!done) {
        // Checked before the load, not after it: WNOHANG returns 0 while the child runs, and once
        // it has ended the loop still does one more load. That last pass is sure to see all 40
        // stickers.
        done = waitpid(child, &status, WNOHANG) == child;
        // Emptied for each pass, so a "not JSON" line can only come from the load that follows.
        env.logLines.clear();
        store.setupStickers();
        ++reads;
        const std::size_t users = store.getNumStickersOfType("user_stickers_raw_data");
        ASSERT_FALSE(env.logged("not JSON")) << "read " << reads;
        ASSERT_GE(users, last);
        last = users;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(last, static_cast<std::size_t>(kAdded));
    // The 40 added stickers plus the one stock pistol, P1, make 41.
    EXPECT_EQ(store.getNumStickersOfType("Pistols"), static_cast<std::size_t>(kAdded) + 1);
}

TEST(StickerStoreTest, TheGunCardsStickerShareAddsThroughTheBridge)
{
    StoreTestEnv env;
    // Installed after env, whose constructor sets a log sink of its own; this test looks for the
    // store's lines on stdout and not in logLines.
    StickerStoreBridge::install();
    ASSERT_TRUE(GunCardScreen::links().addUserSticker);
    const std::string log = zptest::capturedStdout([&] {
        GunCardScreen::links().addUserSticker(env.image("card.png", "CARD"), "Desert Eagle", "Pistols");
        GunCardScreen::links().addUserSticker(env.bundle + "/gone.png", "Lost", "Pistols");
    });
    const nlohmann::json entries = env.index()["user_stickers_raw_data"];
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["display_name"], "Desert Eagle");
    EXPECT_EQ(entries[0]["sticker_type"], "Pistols");
    EXPECT_NE(log.find("Lost not added"), std::string::npos) << "the store's lines reach the game's log";
}
