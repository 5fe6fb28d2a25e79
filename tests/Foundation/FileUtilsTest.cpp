#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Core/AsyncTaskPool.h"
#include "Foundation/Core/Data.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/Core/Value.h"
#include "TempHome.h"

namespace {

namespace fs = std::filesystem;
using zcore::FileUtils;
using Status = zcore::FileUtils::ContentsStatus;

void put(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> asSet(const std::vector<std::string>& entries)
{
    return std::set<std::string>(entries.begin(), entries.end());
}

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// A bundle folder and a scratch folder of its own inside the test process's home; the
// file utilities are made afresh over that bundle.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        const std::string root = zptest::processHome().file("fileutils-" + std::to_string(++counter));
        bundle_ = root + "/bundle";
        scratch_ = root + "/scratch";
        fs::create_directories(bundle_);
        fs::create_directories(scratch_);
        setenv("KALOVEX_BUNDLE", bundle_.c_str(), 1);
        FileUtils::destroyInstance();
        utils_ = FileUtils::getInstance();
        ASSERT_NE(utils_, nullptr);
    }

    void TearDown() override
    {
        FileUtils::destroyInstance();
        unsetenv("KALOVEX_BUNDLE");
    }

    std::string inBundle(const std::string& name) const { return bundle_ + "/" + name; }
    std::string inScratch(const std::string& name) const { return scratch_ + "/" + name; }

    std::string bundle_;
    std::string scratch_;
    FileUtils* utils_ = nullptr;
};

// --- Lookup and cache ------------------------------------------------------------------

using FileUtilsLookup = FileUtilsTest;

TEST_F(FileUtilsLookup, FoundNameStaysCachedAfterItsFileIsDeletedUntilPurge)
{
    put(inBundle("ui/bg.png"), "png");
    ASSERT_EQ(utils_->fullPathForFilename("ui/bg.png"), inBundle("ui/bg.png"));

    fs::remove(inBundle("ui/bg.png"));
    EXPECT_EQ(utils_->fullPathForFilename("ui/bg.png"), inBundle("ui/bg.png"));
    EXPECT_TRUE(utils_->isFileExist("ui/bg.png"));

    utils_->purgeCachedEntries();
    EXPECT_EQ(utils_->fullPathForFilename("ui/bg.png"), "");
    EXPECT_FALSE(utils_->isFileExist("ui/bg.png"));
}

TEST_F(FileUtilsLookup, MissesAreProbedAgainOnEveryRequest)
{
    EXPECT_EQ(utils_->fullPathForFilename("late.txt"), "");
    put(inBundle("late.txt"), "now here");
    EXPECT_EQ(utils_->fullPathForFilename("late.txt"), inBundle("late.txt"));
    EXPECT_EQ(utils_->getStringFromFile("late.txt"), "now here");
}

TEST_F(FileUtilsLookup, LookupDictionaryHitIsCachedUnderTheRequestedName)
{
    put(inBundle("b.png"), "b");
    utils_->setFilenameLookupDictionary({{"a.png", zcore::Value("b.png")}});
    EXPECT_EQ(utils_->getNewFilename("a.png"), "b.png");
    EXPECT_EQ(utils_->getNewFilename("c.png"), "c.png");
    ASSERT_EQ(utils_->fullPathForFilename("a.png"), inBundle("b.png"));

    // With the file gone, only the requested name still answers from the cache.
    fs::remove(inBundle("b.png"));
    EXPECT_EQ(utils_->fullPathForFilename("a.png"), inBundle("b.png"));
    EXPECT_EQ(utils_->fullPathForFilename("b.png"), "");

    // A new dictionary empties the cache.
    utils_->setFilenameLookupDictionary({});
    EXPECT_EQ(utils_->fullPathForFilename("a.png"), "");
}

TEST_F(FileUtilsLookup, AbsoluteAndEmptyNames)
{
    put(inScratch("real.txt"), "x");
    struct Case {
        std::string name;
        std::string fullPath;
        bool exists;
    };
    const std::vector<Case> cases = {
        {"", "", false},
        {"/no/such/file.txt", "/no/such/file.txt", false},
        {inScratch("real.txt"), inScratch("real.txt"), true},
        {scratch_, scratch_, true},  // a directory exists too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utils_->fullPathForFilename(c.name), c.fullPath);
        EXPECT_EQ(utils_->isFileExist(c.name), c.exists);
    }
    EXPECT_TRUE(utils_->isAbsolutePath("/a"));
    EXPECT_FALSE(utils_->isAbsolutePath("a/b"));
    EXPECT_FALSE(utils_->isAbsolutePath(""));
}

TEST_F(FileUtilsLookup, RelativeNamesCannotClimbOutOfTheBundle)
{
    put(inBundle("top.txt"), "inside");
    put(inBundle("ui/x.txt"), "inside");
    put(fs::path(bundle_).parent_path().string() + "/outside.txt", "secret");

    EXPECT_EQ(utils_->fullPathForFilename("ui/../top.txt"), inBundle("ui/../top.txt"));
    for (const char* name : {"../outside.txt", "ui/../../outside.txt", "./../outside.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(utils_->fullPathForFilename(name), "");
        EXPECT_FALSE(utils_->isFileExist(name));
        EXPECT_EQ(utils_->getStringFromFile(name), "");
    }
}

TEST_F(FileUtilsLookup, ResolutionDirectorySitsAfterTheNamesOwnFolder)
{
    put(inBundle("ui/bg.png"), "sd");
    put(inBundle("ui/hd/bg.png"), "hd");
    utils_->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(utils_->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", ""}));
    EXPECT_EQ(utils_->fullPathForFilename("ui/bg.png"), inBundle("ui/hd/bg.png"));

    // The same list again differs from the stored one, so it is rebuilt and the cache emptied.
    fs::remove(inBundle("ui/hd/bg.png"));
    utils_->setSearchResolutionsOrder({"hd", "sd"});
    EXPECT_EQ(utils_->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", "sd/", ""}));
    EXPECT_EQ(utils_->fullPathForFilename("ui/bg.png"), inBundle("ui/bg.png"));

    utils_->setSearchResolutionsOrder({"", "sd"});
    EXPECT_EQ(utils_->getSearchResolutionsOrder(), (std::vector<std::string>{"", "sd/"}));
}

TEST_F(FileUtilsLookup, SearchPathsGetTheRootAndATrailingSlash)
{
    EXPECT_EQ(utils_->getSearchPaths(), (std::vector<std::string>{""}));
    EXPECT_TRUE(utils_->getOriginalSearchPaths().empty());

    utils_->setSearchPaths({"a", "/abs"});
    EXPECT_EQ(utils_->getSearchPaths(), (std::vector<std::string>{"a/", "/abs/", ""}));
    EXPECT_EQ(utils_->getOriginalSearchPaths(), (std::vector<std::string>{"a", "/abs"}));

    utils_->setSearchPaths({""});
    EXPECT_EQ(utils_->getSearchPaths(), (std::vector<std::string>{""}));

    utils_->addSearchPath("b");
    EXPECT_EQ(utils_->getSearchPaths(), (std::vector<std::string>{"b/", ""}));
    utils_->addSearchPath("/first", true);
    EXPECT_EQ(utils_->getSearchPaths(), (std::vector<std::string>{"/first/", "b/", ""}));

    // The new root prefixes the relative entries (the empty one included) and is added last.
    utils_->setDefaultResourceRootPath("res");
    EXPECT_EQ(utils_->getDefaultResourceRootPath(), "res/");
    EXPECT_EQ(utils_->getSearchPaths(), (std::vector<std::string>{"/first/", "res/", "res/b/", "res/"}));
}

TEST_F(FileUtilsLookup, SearchPathFindsResourcesInItsFolder)
{
    put(inBundle("pack/icon.png"), "icon");
    utils_->setSearchPaths({"pack"});
    EXPECT_EQ(utils_->fullPathForFilename("icon.png"), inBundle("pack/icon.png"));
}

TEST_F(FileUtilsLookup, DirectoriesOfTheBundleAndOfTheDisk)
{
    fs::create_directories(inBundle("ui/icons"));
    put(inBundle("file.txt"), "x");
    struct Case {
        std::string path;
        bool isDirectory;
    };
    const std::vector<Case> cases = {
        {"ui", true}, {"ui/icons", true}, {"missing", false}, {"file.txt", false},
        {"", false},  {scratch_, true},   {inBundle("file.txt"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(utils_->isDirectoryExist(c.path), c.isDirectory);
    }
}

TEST_F(FileUtilsLookup, FileSizeOfResolvedMissingAndAbsoluteNames)
{
    put(inBundle("five.txt"), "12345");
    EXPECT_EQ(utils_->getFileSize("five.txt"), 5);
    EXPECT_EQ(utils_->getFileSize(inBundle("five.txt")), 5);
    EXPECT_EQ(utils_->getFileSize("unknown.txt"), 0);
    EXPECT_EQ(utils_->getFileSize(inScratch("unknown.txt")), -1);
}

TEST_F(FileUtilsLookup, FileExtensionIsLowerCasedFromTheLastDot)
{
    struct Case {
        const char* path;
        const char* extension;
    };
    const std::vector<Case> cases = {
        {"archive.tar.GZ", ".gz"},
        {"Image.PNG", ".png"},
        {"dir.old/file", ".old/file"},
        {"noextension", ""},
        {"", ""},
        {"trailing.", "."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utils_->getFileExtension(c.path), c.extension) << c.path;
}

TEST_F(FileUtilsLookup, FullPathFromRelativeFileKeepsTheFolderOfTheRelativeFile)
{
    utils_->setFilenameLookupDictionary({{"old.png", zcore::Value("new.png")}});
    EXPECT_EQ(utils_->fullPathFromRelativeFile("b.png", "/x/y/a.plist"), "/x/y/b.png");
    EXPECT_EQ(utils_->fullPathFromRelativeFile("old.png", "ui/a.plist"), "ui/new.png");
    EXPECT_EQ(utils_->fullPathFromRelativeFile("b.png", "noslash"), "b.png");
}

TEST_F(FileUtilsLookup, LookupDictionaryFileNeedsVersionOneMetadata)
{
    auto plist = [](const std::string& metadata) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<plist version=\"1.0\"><dict>" +
               metadata +
               "<key>filenames</key><dict><key>a.png</key><string>b.png</string></dict>"
               "</dict></plist>\n";
    };
    put(inBundle("b.png"), "b");
    struct Case {
        const char* what;
        std::string content;
        bool applied;
    };
    const std::vector<Case> cases = {
        {"version 2", plist("<key>metadata</key><dict><key>version</key><integer>2</integer></dict>"), false},
        {"no metadata", plist(""), false},
        {"metadata not a map", plist("<key>metadata</key><string>1</string>"), false},
        {"version 1", plist("<key>metadata</key><dict><key>version</key><integer>1</integer></dict>"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(inBundle("lookup.plist"), c.content);
        utils_->loadFilenameLookupDictionaryFromFile("lookup.plist");
        EXPECT_EQ(utils_->fullPathForFilename("a.png"), c.applied ? inBundle("b.png") : "");
    }
}

TEST_F(FileUtilsLookup, SetDelegateWithTheCurrentInstanceKeepsIt)
{
    FileUtils::setDelegate(utils_);
    EXPECT_EQ(FileUtils::getInstance(), utils_);
    EXPECT_EQ(utils_->fullPathForFilename("/abs"), "/abs");  // still a live object
    FileUtils::setDelegate(nullptr);
    FileUtils* fresh = FileUtils::getInstance();
    ASSERT_NE(fresh, nullptr);
    utils_ = fresh;
}

// --- Whole-file reads ------------------------------------------------------------------

using FileUtilsContents = FileUtilsTest;

// A unix socket exists on disk but cannot be opened as a file, even by root.
class SocketFile {
public:
    explicit SocketFile(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        bound_ = fd_ >= 0 && path.size() < sizeof(address.sun_path) &&
                 ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~SocketFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

TEST_F(FileUtilsContents, StatusesForMissingUnopenableEmptyAndDirectoryNames)
{
    put(inBundle("empty.txt"), "");
    SocketFile socket(inBundle("sock"));
    ASSERT_TRUE(socket.bound());
    fs::create_directories(inBundle("folder"));

    struct Case {
        std::string name;
        Status status;
    };
    const std::vector<Case> cases = {
        {"", Status::NotFound},
        {"missing.txt", Status::NotFound},
        {"sock", Status::CannotOpen},
        {inScratch("absent.txt"), Status::CannotOpen},  // absolute: no existence check first
        {"empty.txt", Status::Success},
        {"folder", Status::ReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "";
        zcore::ResizableBufferAdapter<std::string> textBuffer(&text);
        EXPECT_EQ(utils_->getContents(c.name, &textBuffer), c.status);
        EXPECT_EQ(text, "");

        zcore::Data data;
        zcore::ResizableBufferAdapter<zcore::Data> dataBuffer(&data);
        EXPECT_EQ(utils_->getContents(c.name, &dataBuffer), c.status);
        EXPECT_TRUE(data.isNull());
    }
}

TEST_F(FileUtilsContents, StringDataAndRawBlockHoldTheWholeFile)
{
    const std::string bytes("a\0b\nc\xff", 6);
    put(inBundle("bin.dat"), bytes);

    EXPECT_EQ(utils_->getStringFromFile("bin.dat"), bytes);
    const zcore::Data data = utils_->getDataFromFile("bin.dat");
    ASSERT_EQ(data.getSize(), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.getBytes()), 6), bytes);

    ssize_t size = -7;
    unsigned char* block = utils_->getFileData("bin.dat", "rb", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), 6), bytes);
    std::free(block);

    size = -7;
    EXPECT_EQ(utils_->getFileData("missing.dat", "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(utils_->getStringFromFile("missing.dat"), "");
    EXPECT_TRUE(utils_->getDataFromFile("missing.dat").isNull());
}

// --- Writing and file operations -------------------------------------------------------

using FileUtilsWrite = FileUtilsTest;

TEST_F(FileUtilsWrite, WritesCreateOrReplaceTheWholeFileAndReportFailure)
{
    put(inScratch("existing.txt"), "a much longer old content");
    fs::create_directories(inScratch("a-folder"));
    struct Case {
        const char* what;
        std::string path;
        std::string text;
        bool ok;
        const char* contentAfter;  // null: the path must not exist afterwards
    };
    const std::vector<Case> cases = {
        {"new file", inScratch("new.txt"), "fresh", true, "fresh"},
        {"shorter replacement", inScratch("existing.txt"), "short", true, "short"},
        {"empty string truncates", inScratch("existing.txt"), "", true, ""},
        {"empty string creates", inScratch("empty.txt"), "", true, ""},
        {"missing folder", inScratch("no-folder/x.txt"), "x", false, nullptr},
        {"a directory", inScratch("a-folder"), "x", false, nullptr},
        {"empty path", "", "x", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utils_->writeStringToFile(c.text, c.path), c.ok);
        if (c.contentAfter) {
            EXPECT_EQ(slurp(c.path), c.contentAfter);
        } else if (!c.path.empty() && !fs::is_directory(c.path)) {
            EXPECT_FALSE(fs::exists(c.path));
        }
    }
    EXPECT_FALSE(fs::exists(inScratch("no-folder")));
}

TEST_F(FileUtilsWrite, ShortWriteToAFullDeviceIsAFailure)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(utils_->writeStringToFile("bytes that never land", "/dev/full"));
    zcore::Data data;
    data.copy(reinterpret_cast<const unsigned char*>("xyz"), 3);
    EXPECT_FALSE(utils_->writeDataToFile(data, "/dev/full"));
    // The device is written in place, never replaced.
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// A write cut short by the file-size limit fails and leaves the old content and no
// temporary file behind.
TEST_F(FileUtilsWrite, FailedReplacementKeepsTheOldFile)
{
    const std::string target = inScratch("settings.json");
    put(target, "{\"old\":true}");

    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = utils_->writeStringToFile(std::string(64 * 1024, 'n'), target);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(slurp(target), "{\"old\":true}");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(scratch_))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"settings.json"});
}

TEST_F(FileUtilsWrite, NewFilesArePrivateAndReplacedFilesKeepTheirMode)
{
    ASSERT_TRUE(utils_->writeStringToFile("x", inScratch("new.txt")));
    EXPECT_EQ(modeOf(inScratch("new.txt")), 0600u);

    put(inScratch("shared.txt"), "old");
    ::chmod(inScratch("shared.txt").c_str(), 0644);
    ASSERT_TRUE(utils_->writeStringToFile("new", inScratch("shared.txt")));
    EXPECT_EQ(modeOf(inScratch("shared.txt")), 0644u);
}

TEST_F(FileUtilsWrite, WritingThroughALinkReplacesItsTargetAndKeepsTheLink)
{
    put(inScratch("real.txt"), "old");
    fs::create_symlink(inScratch("real.txt"), inScratch("link.txt"));
    ASSERT_TRUE(utils_->writeStringToFile("new", inScratch("link.txt")));
    EXPECT_TRUE(fs::is_symlink(inScratch("link.txt")));
    EXPECT_EQ(slurp(inScratch("real.txt")), "new");
}

TEST_F(FileUtilsWrite, DataRoundTripAndPropertyListsAreNeverWritten)
{
    const unsigned char bytes[] = {0, 1, 2, 0xff, 0, 7};
    zcore::Data data;
    data.copy(bytes, sizeof bytes);
    ASSERT_TRUE(utils_->writeDataToFile(data, inScratch("blob.bin")));
    EXPECT_EQ(slurp(inScratch("blob.bin")), std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));

    ASSERT_TRUE(utils_->writeDataToFile(zcore::Data(), inScratch("blob.bin")));
    EXPECT_EQ(fs::file_size(inScratch("blob.bin")), 0u);

    EXPECT_FALSE(utils_->writeToFile({{"k", zcore::Value(1)}}, inScratch("dict.plist")));
    EXPECT_FALSE(fs::exists(inScratch("dict.plist")));
}

TEST_F(FileUtilsWrite, RemoveAndRenameFiles)
{
    EXPECT_FALSE(utils_->removeFile(inScratch("missing.txt")));
    put(inScratch("gone.txt"), "x");
    EXPECT_TRUE(utils_->removeFile(inScratch("gone.txt")));
    EXPECT_FALSE(fs::exists(inScratch("gone.txt")));

    put(inScratch("old.txt"), "moved");
    EXPECT_TRUE(utils_->renameFile(scratch_ + "/", "old.txt", "new.txt"));
    EXPECT_EQ(slurp(inScratch("new.txt")), "moved");
    EXPECT_FALSE(fs::exists(inScratch("old.txt")));

    put(inScratch("other.txt"), "winner");
    EXPECT_TRUE(utils_->renameFile(inScratch("other.txt"), inScratch("new.txt")));
    EXPECT_EQ(slurp(inScratch("new.txt")), "winner");
    EXPECT_FALSE(utils_->renameFile(inScratch("absent.txt"), inScratch("new.txt")));
    EXPECT_EQ(slurp(inScratch("new.txt")), "winner");
}

// The generic directory operations, as a platform without its own would use them.
class StatFileUtils : public FileUtils {
public:
    StatFileUtils() { init(); }
    std::string getWritablePath() const override { return "/tmp/"; }

protected:
    bool isFileExistInternal(const std::string& path) const override
    {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0;
    }
};

TEST_F(FileUtilsWrite, GenericDirectoryCreationAndRemoval)
{
    StatFileUtils plain;
    const std::string nested = inScratch("a/b/c");
    EXPECT_TRUE(plain.createDirectory(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_EQ(modeOf(inScratch("a")), 0700u);
    EXPECT_TRUE(plain.createDirectory(nested + "/"));  // already there

    put(inScratch("a/b/file.txt"), "x");
    EXPECT_FALSE(plain.createDirectory(inScratch("a/b/file.txt/d")));

    EXPECT_FALSE(plain.removeDirectory(""));
    EXPECT_TRUE(plain.removeDirectory(inScratch("a")));
    EXPECT_FALSE(fs::exists(inScratch("a")));
    EXPECT_FALSE(plain.removeDirectory(inScratch("a")));
}

// --- Listings --------------------------------------------------------------------------

using FileUtilsListing = FileUtilsTest;

TEST_F(FileUtilsListing, ListingIncludesDotEntriesAndMarksDirectories)
{
    put(inScratch("dir/file.txt"), "x");
    fs::create_directories(inScratch("dir/sub"));
    const std::string dir = inScratch("dir");
    const std::set<std::string> expected = {dir + "/./", dir + "/../", dir + "/file.txt", dir + "/sub/"};

    EXPECT_EQ(asSet(utils_->listFiles(dir)), expected);
    EXPECT_EQ(asSet(utils_->listFiles(dir + "///")), expected);
    EXPECT_EQ(utils_->listFiles(dir).size(), 4u);

    EXPECT_TRUE(utils_->listFiles(inScratch("dir/file.txt")).empty());
    EXPECT_TRUE(utils_->listFiles(inScratch("missing")).empty());
    EXPECT_TRUE(utils_->listFiles("").empty());
}

TEST_F(FileUtilsListing, RelativeNamesListBundleFolders)
{
    put(inBundle("sounds/a.wav"), "a");
    EXPECT_EQ(asSet(utils_->listFiles("sounds")),
              (std::set<std::string>{inBundle("sounds/./"), inBundle("sounds/../"), inBundle("sounds/a.wav")}));
}

TEST_F(FileUtilsListing, RecursiveListingAppendsDirectoriesBeforeTheirContents)
{
    put(inScratch("tree/top.txt"), "x");
    put(inScratch("tree/sub/inner.txt"), "x");
    put(inScratch("tree/sub/deeper/leaf.txt"), "x");
    const std::string tree = inScratch("tree");

    std::vector<std::string> files = {"kept"};
    utils_->listFilesRecursively(tree, &files);

    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front(), "kept");
    EXPECT_EQ(asSet(files), (std::set<std::string>{"kept", tree + "/top.txt", tree + "/sub/", tree + "/sub/inner.txt",
                                                   tree + "/sub/deeper/", tree + "/sub/deeper/leaf.txt"}));
    auto at = [&](const std::string& path) { return std::find(files.begin(), files.end(), path) - files.begin(); };
    EXPECT_LT(at(tree + "/sub/"), at(tree + "/sub/inner.txt"));
    EXPECT_LT(at(tree + "/sub/"), at(tree + "/sub/deeper/"));
    EXPECT_LT(at(tree + "/sub/deeper/"), at(tree + "/sub/deeper/leaf.txt"));
}

TEST_F(FileUtilsListing, LinkedDirectoryIsListedButNotEnteredSoALoopEnds)
{
    put(inScratch("loop/file.txt"), "x");
    fs::create_directory_symlink("..", inScratch("loop/up"));
    std::vector<std::string> files;
    utils_->listFilesRecursively(inScratch("loop"), &files);
    EXPECT_EQ(asSet(files), (std::set<std::string>{inScratch("loop/file.txt"), inScratch("loop/up/")}));
}

TEST_F(FileUtilsListing, EntryThatCannotBeExaminedEndsTheListing)
{
    const std::string dir = inScratch("dangling");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        put(dir + "/" + name, "x");
    fs::create_symlink(inScratch("nowhere"), dir + "/broken");

    // The entries the platform yields before the broken link, in its order.
    std::vector<std::string> before;
    DIR* handle = ::opendir(dir.c_str());
    ASSERT_NE(handle, nullptr);
    while (const dirent* entry = ::readdir(handle)) {
        const std::string name = entry->d_name;
        if (name == "broken")
            break;
        before.push_back(name == "." || name == ".." ? dir + "/" + name + "/" : dir + "/" + name);
    }
    ::closedir(handle);

    EXPECT_EQ(utils_->listFiles(dir), before);
}

TEST_F(FileUtilsListing, DirectoryReaderLimits)
{
    zcore::tinydir_dir dir;
    errno = 0;
    EXPECT_EQ(zcore::tinydir_open(&dir, ""), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(zcore::tinydir_open(&dir, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    const std::string tooLong(4096, 'a');
    EXPECT_EQ(zcore::tinydir_open(&dir, ("/" + tooLong).c_str()), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(zcore::tinydir_open(&dir, inScratch("missing").c_str()), -1);
    EXPECT_EQ(dir._handle, nullptr);

    put(inScratch("r/only.txt"), "x");
    ASSERT_EQ(zcore::tinydir_open(&dir, (inScratch("r") + "//").c_str()), 0);
    EXPECT_EQ(dir.path, inScratch("r"));
    std::vector<std::string> names;
    while (dir.has_next) {
        zcore::tinydir_file file;
        ASSERT_EQ(zcore::tinydir_readfile(&dir, &file), 0);
        names.push_back(file.name);
        if (file.name == "only.txt") {
            EXPECT_EQ(file.extension, "txt");
            EXPECT_TRUE(file.is_reg);
            EXPECT_FALSE(file.is_dir);
        }
        zcore::tinydir_next(&dir);
    }
    zcore::tinydir_file file;
    errno = 0;
    EXPECT_EQ(zcore::tinydir_readfile(&dir, &file), -1);
    EXPECT_EQ(errno, ENOENT);
    zcore::tinydir_close(&dir);
    EXPECT_EQ(asSet(names), (std::set<std::string>{".", "..", "only.txt"}));
}

// --- Off-thread forms ------------------------------------------------------------------

class FileUtilsOffThread : public FileUtilsTest {
protected:
    void SetUp() override
    {
        FileUtilsTest::SetUp();
        director_ = zcore::Director::getInstance();
        ASSERT_NE(director_, nullptr);
        mainThread_ = std::this_thread::get_id();
    }

    void TearDown() override
    {
        zcore::AsyncTaskPool::destroyInstance();
        if (zcore::s_SharedDirector)
            zcore::s_SharedDirector->release();
        FileUtilsTest::TearDown();
    }

    // Records one delivery, checking it arrives on the main thread.
    void delivered(const std::string& what)
    {
        EXPECT_EQ(std::this_thread::get_id(), mainThread_) << what;
        order_.push_back(what);
    }

    // Director frames until the expected number of callbacks arrived (or a time limit).
    void pumpUntil(std::size_t count)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (order_.size() < count && std::chrono::steady_clock::now() < limit) {
            director_->mainLoop(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    zcore::Director* director_ = nullptr;
    std::thread::id mainThread_;
    std::vector<std::string> order_;
};

TEST_F(FileUtilsOffThread, ResultsArriveOnTheMainThreadAtADirectorPassInOrder)
{
    put(inBundle("hello.txt"), "hello");
    fs::create_directories(inScratch("list/sub"));

    std::string missingText = "unset";
    std::string helloText;
    bool written = false;
    long size = -2;
    std::vector<std::string> listing;
    bool exists = false;

    utils_->getStringFromFile("missing.txt", [&](std::string text) {
        missingText = text;
        delivered("missing");
    });
    utils_->getStringFromFile("hello.txt", [&](std::string text) {
        helloText = text;
        delivered("hello");
    });
    utils_->writeStringToFile("written", inScratch("out.txt"), [&](bool ok) {
        written = ok;
        delivered("write");
    });
    utils_->getFileSize("hello.txt", [&](long bytes) {
        size = bytes;
        delivered("size");
    });
    utils_->listFilesAsync(inScratch("list"), [&](std::vector<std::string> files) {
        listing = files;
        delivered("list");
    });
    utils_->isFileExist("hello.txt", [&](bool found) {
        exists = found;
        delivered("exists");
    });

    // The work finishes on the worker, but nothing is delivered without a scheduler pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(order_.empty());

    pumpUntil(6);
    EXPECT_EQ(order_, (std::vector<std::string>{"missing", "hello", "write", "size", "list", "exists"}));
    EXPECT_EQ(missingText, "");
    EXPECT_EQ(helloText, "hello");
    EXPECT_TRUE(written);
    EXPECT_EQ(slurp(inScratch("out.txt")), "written");
    EXPECT_EQ(size, 5);
    EXPECT_EQ(asSet(listing), (std::set<std::string>{inScratch("list/./"), inScratch("list/../"),
                                                     inScratch("list/sub/")}));
    EXPECT_TRUE(exists);
}

TEST_F(FileUtilsOffThread, DirectoryFormsAndRenamesDeliverTheirResults)
{
    put(inScratch("r/a.txt"), "a");
    std::vector<bool> results;
    auto record = [&](const char* what) {
        return [&, what](bool ok) {
            results.push_back(ok);
            delivered(what);
        };
    };
    utils_->createDirectory(inScratch("made/inner"), record("create"));
    utils_->isDirectoryExist(inScratch("made/inner"), record("isDir"));
    utils_->renameFile(inScratch("r/"), "a.txt", "b.txt", record("rename3"));
    utils_->renameFile(inScratch("r/b.txt"), inScratch("r/c.txt"), record("rename2"));
    utils_->removeFile(inScratch("r/c.txt"), record("removeFile"));
    utils_->removeDirectory(inScratch("made"), record("removeDir"));
    utils_->removeFile(inScratch("r/c.txt"), record("removeAgain"));

    std::vector<std::string> tree;
    utils_->listFilesRecursivelyAsync(inScratch("r"), [&](std::vector<std::string> files) {
        tree = files;
        delivered("tree");
    });
    zcore::Data blob;
    blob.copy(reinterpret_cast<const unsigned char*>("ab"), 2);
    utils_->writeDataToFile(blob, inScratch("blob"), record("writeData"));
    zcore::Data readBack;
    utils_->getDataFromFile(inScratch("blob"), [&](zcore::Data data) {
        readBack = data;
        delivered("readData");
    });

    pumpUntil(10);
    ASSERT_EQ(order_.size(), 10u);
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, true, true, true, false, true}));
    EXPECT_TRUE(tree.empty());
    EXPECT_FALSE(fs::exists(inScratch("made")));
    ASSERT_EQ(readBack.getSize(), 2);
    EXPECT_EQ(std::memcmp(readBack.getBytes(), "ab", 2), 0);
}

// --- Zip members -----------------------------------------------------------------------

// An archive with a stored member, a member deflated with dynamic codes ("sub/Words.txt"),
// one with fixed codes and an empty one.
const unsigned char kArchive[] = {
    0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00, 0x04, 0x41,
    0x10, 0x3e, 0x0c, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x73, 0x74,
    0x6f, 0x72, 0x65, 0x64, 0x2e, 0x74, 0x78, 0x74, 0x70, 0x6c, 0x61, 0x69, 0x6e, 0x20, 0x62, 0x79,
    0x74, 0x65, 0x73, 0x0a, 0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
    0x21, 0x00, 0x37, 0x8b, 0x2e, 0x79, 0x7d, 0x00, 0x00, 0x00, 0x08, 0x07, 0x00, 0x00, 0x0d, 0x00,
    0x00, 0x00, 0x73, 0x75, 0x62, 0x2f, 0x57, 0x6f, 0x72, 0x64, 0x73, 0x2e, 0x74, 0x78, 0x74, 0xed,
    0x92, 0x41, 0x0e, 0x80, 0x20, 0x0c, 0x04, 0xef, 0x7d, 0x45, 0xbf, 0xd6, 0x20, 0x09, 0x68, 0x23,
    0xc6, 0xe0, 0xff, 0x55, 0x28, 0x37, 0x12, 0xb3, 0xf1, 0xda, 0x0b, 0x81, 0x02, 0xcb, 0x00, 0x23,
    0x7a, 0x24, 0xe1, 0x2d, 0x6b, 0xe1, 0xbc, 0x2f, 0x59, 0x38, 0x95, 0x1a, 0xd5, 0xda, 0x5e, 0x69,
    0x93, 0xd2, 0xd6, 0xc5, 0x90, 0x0a, 0xad, 0x97, 0xe6, 0x58, 0x39, 0x24, 0x39, 0x9f, 0x0e, 0xdb,
    0xf0, 0x9d, 0xb2, 0x55, 0xf3, 0x34, 0x9a, 0xa6, 0xf1, 0x57, 0x1a, 0x21, 0x6c, 0xb6, 0x9d, 0x50,
    0xb6, 0x5e, 0x21, 0x94, 0xad, 0xa5, 0x11, 0xc6, 0x36, 0xd2, 0x08, 0x63, 0xeb, 0x47, 0xa1, 0x6c,
    0x76, 0x2f, 0x94, 0x6d, 0x3c, 0x23, 0xc2, 0x66, 0xbf, 0x85, 0xb2, 0x99, 0x1b, 0x30, 0x5b, 0x57,
    0x51, 0xdc, 0x5e, 0xb7, 0xd7, 0xed, 0x75, 0x7b, 0x7f, 0xdb, 0x7b, 0x03, 0x50, 0x4b, 0x03, 0x04,
    0x14, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x21, 0x00, 0x34, 0x2a, 0x6e, 0x5a, 0x07, 0x00,
    0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x66, 0x69, 0x78, 0x65, 0x64, 0x2e,
    0x74, 0x78, 0x74, 0x4b, 0x4c, 0x4a, 0x4e, 0x84, 0x21, 0x00, 0x50, 0x4b, 0x03, 0x04, 0x14, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x65, 0x6d, 0x70, 0x74, 0x79, 0x2e, 0x74, 0x78,
    0x74, 0x50, 0x4b, 0x01, 0x02, 0x14, 0x03, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21,
    0x00, 0x04, 0x41, 0x10, 0x3e, 0x0c, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x73,
    0x74, 0x6f, 0x72, 0x65, 0x64, 0x2e, 0x74, 0x78, 0x74, 0x50, 0x4b, 0x01, 0x02, 0x14, 0x03, 0x14,
    0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x21, 0x00, 0x37, 0x8b, 0x2e, 0x79, 0x7d, 0x00, 0x00,
    0x00, 0x08, 0x07, 0x00, 0x00, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x80, 0x01, 0x34, 0x00, 0x00, 0x00, 0x73, 0x75, 0x62, 0x2f, 0x57, 0x6f, 0x72, 0x64, 0x73,
    0x2e, 0x74, 0x78, 0x74, 0x50, 0x4b, 0x01, 0x02, 0x14, 0x03, 0x14, 0x00, 0x00, 0x00, 0x08, 0x00,
    0x00, 0x00, 0x21, 0x00, 0x34, 0x2a, 0x6e, 0x5a, 0x07, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00,
    0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x01, 0xdc, 0x00,
    0x00, 0x00, 0x66, 0x69, 0x78, 0x65, 0x64, 0x2e, 0x74, 0x78, 0x74, 0x50, 0x4b, 0x01, 0x02, 0x14,
    0x03, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x80, 0x01, 0x0a, 0x01, 0x00, 0x00, 0x65, 0x6d, 0x70, 0x74, 0x79, 0x2e, 0x74,
    0x78, 0x74, 0x50, 0x4b, 0x05, 0x06, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0xe1, 0x00,
    0x00, 0x00, 0x31, 0x01, 0x00, 0x00, 0x00, 0x00,
};

// The text of "sub/Words.txt".
std::string wordsText()
{
    static const char* const words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf",
                                        "hotel", "india", "juliet",  "kilo", "lima",    "mike"};
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += words[(i * i * 7 + i * 3) % 13];
        text += i % 9 == 8 ? '\n' : ' ';
    }
    return text;
}

using FileUtilsZip = FileUtilsTest;

TEST_F(FileUtilsZip, MembersAreFoundByExactNameAndUnpacked)
{
    const std::string archive = inScratch("pack.zip");
    put(archive, std::string(reinterpret_cast<const char*>(kArchive), sizeof kArchive));

    struct Case {
        std::string member;
        bool found;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"stored.txt", true, "plain bytes\n"},
        {"sub/Words.txt", true, wordsText()},
        {"fixed.txt", true, "abcabcabcabc"},
        {"empty.txt", true, ""},
        {"sub/words.txt", false, ""},  // names are case-sensitive
        {"missing.txt", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        ssize_t size = -1;
        unsigned char* bytes = utils_->getFileDataFromZip(archive, c.member, &size);
        EXPECT_EQ(bytes != nullptr, c.found);
        EXPECT_EQ(size, static_cast<ssize_t>(c.content.size()));
        if (bytes && size > 0) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)), c.content);
        }
        std::free(bytes);
    }
}

// A zip archive of one deflated member whose header records `recordedSize` as its
// unpacked size.
std::string deflatedArchive(const std::string& name, const std::string& content, uLong recordedSize)
{
    z_stream stream {};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string packed(deflateBound(&stream, content.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));

    auto le = [](std::string& out, uLong value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    auto common = [&](std::string& out) {
        le(out, 20, 2);  // version needed
        le(out, 0, 2);   // flags
        le(out, 8, 2);   // deflated
        le(out, 0, 2);   // time
        le(out, 0x21, 2);  // date
        le(out, crc, 4);
        le(out, packed.size(), 4);
        le(out, recordedSize, 4);
        le(out, name.size(), 2);
        le(out, 0, 2);  // extra field
    };
    std::string zip;
    le(zip, 0x04034b50, 4);
    common(zip);
    zip += name + packed;
    const std::size_t directoryStart = zip.size();
    le(zip, 0x02014b50, 4);
    le(zip, 20, 2);  // made by
    common(zip);
    le(zip, 0, 2);   // comment
    le(zip, 0, 2);   // disk
    le(zip, 0, 2);   // internal attributes
    le(zip, 0, 4);   // external attributes
    le(zip, 0, 4);   // local header at the start
    zip += name;
    const std::size_t directorySize = zip.size() - directoryStart;
    le(zip, 0x06054b50, 4);
    le(zip, 0, 4);
    le(zip, 1, 2);
    le(zip, 1, 2);
    le(zip, directorySize, 4);
    le(zip, directoryStart, 4);
    le(zip, 0, 2);
    return zip;
}

// A small archive may not unpack into a huge block: members above 32 MiB are refused, as
// are members whose recorded size is not what they unpack to.
TEST_F(FileUtilsZip, MembersAreCappedAndMustMatchTheirRecordedSize)
{
    constexpr std::size_t kCap = std::size_t(32) << 20;
    struct Case {
        const char* what;
        std::size_t length;
        std::size_t recorded;
        bool read;
    };
    const std::vector<Case> cases = {
        {"at the cap", kCap, kCap, true},
        {"above the cap", kCap + 1, kCap + 1, false},
        {"claims more than it holds", 1000, 100000, false},
        {"claims less than it holds", 100000, 1000, false},
        {"claims to be empty", 1000, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = deflatedArchive("zeros.bin", std::string(c.length, '\0'), c.recorded);
        EXPECT_LT(archive.size(), c.length / 500 + 1000);
        put(inScratch("bomb.zip"), archive);
        ssize_t size = -1;
        unsigned char* bytes = utils_->getFileDataFromZip(inScratch("bomb.zip"), "zeros.bin", &size);
        EXPECT_EQ(bytes != nullptr, c.read);
        EXPECT_EQ(size, c.read ? static_cast<ssize_t>(c.length) : 0);
        std::free(bytes);
    }
}

TEST_F(FileUtilsZip, DamagedOrMissingArchivesGiveNothing)
{
    const std::string whole(reinterpret_cast<const char*>(kArchive), sizeof kArchive);
    std::string flipped = whole;
    const std::size_t deflated = whole.find("sub/Words.txt") + 13;  // the member's packed bytes
    flipped[deflated + 40] = static_cast<char>(flipped[deflated + 40] ^ 0x5a);
    std::string badStored = whole;
    badStored[whole.find("plain")] = 'P';  // the checksum no longer matches

    struct Case {
        const char* what;
        std::string content;
        const char* member;
    };
    const std::vector<Case> cases = {
        {"flipped packed byte", flipped, "sub/Words.txt"},
        {"stored bytes changed", badStored, "stored.txt"},
        {"cut short", whole.substr(0, whole.size() / 2), "stored.txt"},
        {"not an archive", "just some text, no archive here", "stored.txt"},
        {"empty file", "", "stored.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(inScratch("bad.zip"), c.content);
        ssize_t size = -1;
        unsigned char* bytes = utils_->getFileDataFromZip(inScratch("bad.zip"), c.member, &size);
        EXPECT_EQ(bytes, nullptr);
        EXPECT_EQ(size, 0);
        std::free(bytes);
    }

    ssize_t size = -1;
    EXPECT_EQ(utils_->getFileDataFromZip("", "stored.txt", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(utils_->getFileDataFromZip(inScratch("absent.zip"), "stored.txt", &size), nullptr);
}

}  // namespace
