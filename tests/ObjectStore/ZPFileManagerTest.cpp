/*
 * Checks how file names and resource IDs become paths in the bundle, backed-up and no-backup
 * folders, and how the file table decides which package files count. A package file is found when
 * it has a row and exists on disk; its path is computed from the row's location code and full
 * name. Names or links that lead out of a folder give an empty path. The store tests record files
 * through the fixture, then look them up, swap them for links or remove them. The last tests
 * handle names alone, without store or disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Foundation/Core/FileUtils.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "TempHome.h"

namespace {

namespace fs = std::filesystem;

// Makes missing parent folders first, since an ofstream does not create them, and replaces earlier
// content.
void put(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// The file manager reads its folders once per process, so every test of this program
// shares one bundle inside the process's home, named with a trailing "/" on purpose.
const std::string& bundleFolder()
{
    // The static initializer runs once per process, so the later calls cost nothing and cannot
    // change the folder.
    static const std::string folder = [] {
        const std::string path = zptest::processHome().file("Bundle");
        fs::create_directories(path);
        setenv("KALOVEX_BUNDLE", (path + "/").c_str(), 1);
        // Comes after setenv: a FileUtils instance built earlier would not have seen the variable,
        // so it is dropped and the next one starts with it set.
        zcore::FileUtils::destroyInstance();
        // Without the trailing "/" given to the environment, since this is the form getBundlePath
        // is expected to return.
        return path;
    }();
    return folder;
}

TEST(ZPFileManager, BundlePathIsTheResourcesFolderWithoutATrailingSeparator)
{
    // The folder first: the order in which a call's arguments are evaluated is the compiler's.
    const std::string bundle = bundleFolder();
    EXPECT_EQ(ZPFileManager::getBundlePath(), bundle);
}

// A name outside the bundle and a name that does not exist give the same answer, an empty path.
TEST(ZPFileManager, BundlePathForFileOnlyForResourcesThatExist)
{
    const std::string bundle = bundleFolder();
    put(bundle + "/ZephrinObjectConfig.yaml", "Stages: {}\n");
    put(bundle + "/words/ProfanityWordList_EN.txt", "a\n");
    // Really exists beside the bundle, so the two cases that name it are refused for where it lies
    // and not because it is missing.
    put(zptest::processHome().file("outside.txt"), "not a resource");

    struct Case {
        std::string name;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"ZephrinObjectConfig.yaml", bundle + "/ZephrinObjectConfig.yaml"},
        {"words/ProfanityWordList_EN.txt", bundle + "/words/ProfanityWordList_EN.txt"},
        {"missing.png", ""},
        {"", ""},
        {"../outside.txt", ""},
        {zptest::processHome().file("outside.txt"), ""},  // a device file is not a resource
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZPFileManager::getBundlePathForFile(c.name), c.path);
    }
}

TEST(ZPFileManager, BackedUpStorageIsThePrivateDocumentsFolder)
{
    // Called for its effect: the environment has to be in place before the manager reads and keeps
    // its folders.
    bundleFolder();
    const std::string documents = zptest::processHome().path() + "/Documents";
    const std::string path = ZPFileManager::getBackedUpStoragePathForFile("Persistent_data_store-SecureDict.json");
    EXPECT_EQ(path, documents + "/Persistent_data_store-SecureDict.json");
    EXPECT_TRUE(fs::is_directory(documents));
    struct stat info {};
    // An ASSERT, because the mode checked next means nothing if stat failed.
    ASSERT_EQ(::stat(documents.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permission, set-ID and sticky bits, so the
    // folder must be open to its owner and to nobody else.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_FALSE(fs::exists(path));  // the file itself is neither made nor checked

    // Once read, the folder is kept even when it is removed underneath.
    fs::remove_all(documents);
    EXPECT_EQ(ZPFileManager::getBackedUpStoragePathForFile("x"), documents + "/x");
}

// Unlike bundle lookups, storage paths are given for files that do not exist yet, so the name
// alone has to decide.
TEST(ZPFileManager, StorageNamesCannotLeaveTheFolder)
{
    bundleFolder();
    const std::string documents = zptest::processHome().path() + "/Documents";
    struct Case {
        std::string name;
        std::string path;
    };
    // What counts is a whole ".." part, with the backslash taken as a separator too. In
    // sub/../../escape.json the first ".." cancels sub and the second leaves the folder. A name
    // that merely begins with two dots is fine, and so is a real subfolder.
    const std::vector<Case> cases = {
        {"..", ""},
        {"../escape.json", ""},
        {"sub/../../escape.json", ""},
        {"sub\\..\\..\\escape.json", ""},
        {"..hidden-but-fine", documents + "/..hidden-but-fine"},
        {"sub/file.json", documents + "/sub/file.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZPFileManager::getBackedUpStoragePathForFile(c.name), c.path);
    }
}

}  // namespace

// ---- Package files, the file table and resource IDs ----

namespace {

// Gives each test an empty file table and a way to record files. The bundle folder is prepared
// before the file manager is used, because the manager keeps the folders it reads first.
class ZPFileManagerStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bundleFolder();
        store = fixture.store();
        // Each test normally has a process of its own; this keeps a shared run clean too.
        if (store->itemCountForType("ZPFileTable") > 0) {
            // An ASSERT in SetUp stops the test body from running, so no test counts rows left by
            // another.
            ASSERT_TRUE(store->reopenFromTemplate());
        }
        // The no-backup folder, spelled out here so that the manager's own answer can be compared
        // with it.
        storage = zptest::processHome().path() + "/Library/com.kalovex.game/Assets";
    }

    // Records the package file and puts it on disk at its computed path.
    std::string installFile(const std::string& type, const std::string& key, const std::string& file,
                            bool backedUp = false)
    {
        // The full name serves twice, as the key of the row and as the file name on disk: KaloGun,
        // Pistol and Preview.png give KaloGun+Pistol+Preview.png.
        const std::string fullName = type + "+" + key + "+" + file;
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(ZPFileManager::addFileForBaseResourceID(type + "+" + key, backedUp, fullName));
        const std::string path = backedUp ? ZPFileManager::getBackedUpStoragePathForFile(fullName)
                                          : ZPFileManager::getStoragePathForFile(fullName);
        // The row is written without a file being there; this makes the file, so a test may also
        // leave either half out.
        put(path, "file " + fullName);
        return path;
    }

    zptest::ObjectStoreFixture fixture;
    // Borrowed from the fixture, which has to outlive its use.
    ZPZephrinObjectManager* store = nullptr;
    std::string storage;
};

TEST_F(ZPFileManagerStoreTest, StorageAndPreviewFoldersAreTheNoBackupFolder)
{
    EXPECT_EQ(ZPFileManager::getStoragePathForFile("a+b+c.png"), storage + "/a+b+c.png");
    // Previews have no folder of their own: both calls lead to the same place.
    EXPECT_EQ(ZPFileManager::getPreviewPathForFile("p.png"), storage + "/p.png");
    EXPECT_EQ(ZPFileManager::getStoragePathForFile("../escape"), "");
    EXPECT_EQ(ZPFileManager::getPreviewPathForFile("a/../../escape"), "");
}

// Sets up files with a row, a file or both, so that the table of cases can show that one half
// alone is not enough.
TEST_F(ZPFileManagerStoreTest, RecordedFilesAreFoundByTheirResourceID)
{
    const std::string stored = installFile("KaloGun", "Pistol", "Preview.png");
    const std::string backedUp = installFile("KaloGun", "Pistol", "Design.json", true);
    // Belongs to the package named Default of the same type, which is asked when the named package
    // has no such file.
    const std::string fallback = installFile("KaloGun", "Default", "Shell.png");
    // A row without a file.
    ZPFileManager::addFileForBaseResourceID("KaloGun+Pistol", false, "KaloGun+Pistol+NotOnDisk.png");
    // A file without a row.
    put(ZPFileManager::getStoragePathForFile("KaloGun+Pistol+Unrecorded.png"), "x");
    const std::string bundleFile = bundleFolder() + "/Sprites.json";
    put(bundleFile, "{}");
    const std::string outside = zptest::processHome().file("outside.txt");
    put(outside, "secret");
    // The link needs its parent folder, whichever files were installed before.
    fs::create_directories(storage);
    fs::create_symlink(outside, storage + "/link-out.txt");

    struct Case {
        std::string id;
        std::string path;
    };
    // An ID is taken as a package file, a bundle resource or an absolute path. Three steps up from
    // the storage folder lead through com.kalovex.game and Library to the home folder, where
    // outside.txt exists, so that case too is refused for its place. The link lies inside the
    // folder but is judged by its target.
    const std::vector<Case> cases = {
        {"", ""},
        {"KaloGun+Pistol+Preview.png", stored},
        {"KaloGun+Pistol+Design.json", backedUp},
        {"KaloGun+Pistol+Shell.png", fallback},       // the type's default package
        {"KaloGun+Pistol+NotOnDisk.png", ""},         // recorded, but the file is gone
        {"KaloGun+Pistol+Unrecorded.png", ""},        // on disk, but not recorded
        {"KaloGun+Rifle+Preview.png", ""},
        {"Sprites.json", bundleFile},                  // a bundle resource
        {"KaloGun+Pistol+Preview", ""},                // no extension: not a package file
        {stored, stored},                              // absolute paths inside the app's folders
        {bundleFile, bundleFile},
        {outside, ""},                                 // ... and nowhere else
        {"/etc/passwd", ""},
        {storage + "/../../../outside.txt", ""},
        {storage + "/link-out.txt", ""},               // a link out of the folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ZPFileManager::getPathForResourceID(c.id), c.path);
    }
    EXPECT_EQ(ZPFileManager::getPathForFile("Preview.png", "KaloGun+Pistol"), stored);
    // Both spellings of the package, joined or as type and key, must agree.
    EXPECT_EQ(ZPFileManager::getPathForFile("Preview.png", "KaloGun", "Pistol"), stored);
    // The base ID must have exactly two parts; the extra one is not ignored.
    EXPECT_EQ(ZPFileManager::getPathForFile("Preview.png", "KaloGun+Pistol+Extra"), "");
    EXPECT_EQ(ZPFileManager::getPathForFile("../Preview.png", "KaloGun", "Pistol"), "");
}

// A recorded file replaced by a link is followed only while the link stays in its folder.
TEST_F(ZPFileManagerStoreTest, RecordedFilesReplacedByLinksOutAreRefused)
{
    // Lies in the home folder, outside both the storage and the documents folder.
    const std::string outside = zptest::processHome().file("secret.txt");
    put(outside, "secret");
    // Installed normally first, so the rows stay valid and the lookup gets as far as the file on
    // disk.
    const std::string planted = installFile("KaloGun", "Pistol", "Preview.png");
    const std::string plantedBackedUp = installFile("KaloGun", "Pistol", "Design.json", true);
    const std::string sibling = installFile("KaloGun", "Pistol", "Real.png");
    const std::string linkedInside = installFile("KaloGun", "Pistol", "Alias.png");
    const std::string folderLink = installFile("KaloGun", "Pistol", "Folder.png");
    for (const std::string& path : {planted, plantedBackedUp, linkedInside, folderLink})
        fs::remove(path);
    // Possible only because the loop above removed the files: create_symlink fails on a path that
    // is taken.
    fs::create_symlink(outside, planted);
    fs::create_symlink(outside, plantedBackedUp);
    fs::create_symlink(sibling, linkedInside);
    // Points at a folder, not a file, and one that lies above the storage folder.
    fs::create_symlink(zptest::processHome().path(), folderLink);

    struct Case {
        const char* file;
        std::string path;
    };
    // An accepted link gives its own path: Alias.png answers with the path of the link and not
    // with that of Real.png.
    const std::vector<Case> cases = {
        {"Preview.png", ""},
        {"Design.json", ""},
        {"Folder.png", ""},
        {"Real.png", sibling},
        {"Alias.png", linkedInside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ZPFileManager::getPathForFile(c.file, "KaloGun", "Pistol"), c.path);
        // The full resource ID takes another entry point and must refuse the same links.
        EXPECT_EQ(ZPFileManager::getPathForResourceID(std::string("KaloGun+Pistol+") + c.file), c.path);
    }
}

// The location code chooses the folder and the row's key gives the name; the fileName column has
// no say in the path.
TEST_F(ZPFileManagerStoreTest, PathsComeFromTheLocationNotFromStoredText)
{
    // Rows written by hand (the server cannot write this table) with odd contents.
    ASSERT_TRUE(store->setRowValue(ZPRow("ZPFileTable", {{"fileKey", "KaloGun+A+x.png"}, {"fileName", "/etc/passwd"},
                                                         {"packageType", "KaloGun"}, {"packageKey", "A"}, {"location", "S"}})));
    // Here the location column holds a path instead of a code.
    ASSERT_TRUE(store->setRowValue(ZPRow("ZPFileTable", {{"fileKey", "KaloGun+A+y.png"}, {"fileName", "y.png"},
                                                         {"packageType", "KaloGun"}, {"packageKey", "A"}, {"location", "/tmp"}})));
    // Both files exist, so an empty answer below cannot come from a missing file.
    put(storage + "/KaloGun+A+x.png", "x");
    put(storage + "/KaloGun+A+y.png", "y");
    EXPECT_EQ(ZPFileManager::getPathForFile("x.png", "KaloGun", "A"), storage + "/KaloGun+A+x.png");
    EXPECT_EQ(ZPFileManager::getPathForFile("y.png", "KaloGun", "A"), "");  // unknown location code
    // The name must be plain; a separator is refused even where it would stay inside the folder.
    EXPECT_EQ(ZPFileManager::pathForLocation("S", "a/b"), "");
    // Nothing was put there in this test: the path is computed without a look at the disk.
    EXPECT_EQ(ZPFileManager::pathForLocation("B", "KaloGun+A+x.png"), bundleFolder() + "/Packages/KaloGun+A+x.png");
}

// Covers both accepted spellings of the file name, then the refused IDs, and ends by counting rows
// to show that refusals write nothing.
TEST_F(ZPFileManagerStoreTest, AddingFilesNeedsATwoPartID)
{
    EXPECT_TRUE(ZPFileManager::addFileForBaseResourceID("KaloGun+Pistol", false, "KaloGun+Pistol+PreviewTAGLoadout.png"));
    const ZPRow row = store->getPackageForType("ZPFileTable", "KaloGun+Pistol+PreviewTAGLoadout.png");
    ASSERT_TRUE(row.exists);
    // The package prefix is taken off for this column, while the row's key keeps it.
    EXPECT_EQ(row["fileName"], "PreviewTAGLoadout.png");
    EXPECT_EQ(row["packageType"], "KaloGun");
    EXPECT_EQ(row["packageKey"], "Pistol");
    EXPECT_EQ(row["location"], "S");
    // SQL column names ignore case, so filename finds the fileName column.
    EXPECT_EQ(store->getPackagesForTypeWhere("ZPFileTable", "filename LIKE('%PreviewTAGLoadout%')").size(), 1u);

    // A bare file name gets the package prefix added, and the backed-up flag turns the location
    // from S into D.
    EXPECT_TRUE(ZPFileManager::addFileForBaseResourceID("KaloGun+Pistol", true, "Other.json"));
    EXPECT_EQ(store->getPackageForType("ZPFileTable", "KaloGun+Pistol+Other.json")["location"], "D");

    // In turn: one part, three parts, an empty type, an empty key, and a separator inside the
    // type.
    for (const char* id : {"KaloGun", "KaloGun+Pistol+Extra", "+Pistol", "KaloGun+", "Kalo/Gun+Pistol"})
        EXPECT_FALSE(ZPFileManager::addFileForBaseResourceID(id, false, "x+y+file.png")) << id;
    // The prefix is right, but no file name follows it.
    EXPECT_FALSE(ZPFileManager::addFileForBaseResourceID("KaloGun+Pistol", false, "KaloGun+Pistol+"));
    EXPECT_EQ(store->itemCountForType("ZPFileTable"), 2);
}

TEST_F(ZPFileManagerStoreTest, RemovingOneFileRemovesItsRowAndItsFile)
{
    const std::string keep = installFile("KaloGun", "Pistol", "Keep.png");
    const std::string gone = installFile("KaloGun", "Pistol", "Gone.png");
    EXPECT_TRUE(ZPFileManager::removeFileForFullName("KaloGun+Pistol+Gone.png"));
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_FALSE(store->getPackageForType("ZPFileTable", "KaloGun+Pistol+Gone.png").exists);
    EXPECT_TRUE(fs::exists(keep));
    // One part, two parts, and a file part holding a separator: a removal needs a complete and
    // plain full name.
    for (const char* name : {"Gone.png", "KaloGun+Gone.png", "KaloGun+Pistol+../Keep.png"})
        EXPECT_FALSE(ZPFileManager::removeFileForFullName(name)) << name;
    EXPECT_TRUE(fs::exists(keep));
}

// removeAllFilesForPackageKey takes the key first and the type second, while installFile takes the
// type first.
TEST_F(ZPFileManagerStoreTest, RemovingAPackageTakesOnlyItsFiles)
{
    // Type and key swapped between the two packages, to catch a swapped argument order.
    const std::vector<std::string> mine = {installFile("KaloGun", "KaloPattern", "a.png"),
                                           installFile("KaloGun", "KaloPattern", "b.png", true)};
    const std::string swapped = installFile("KaloPattern", "KaloGun", "a.png");
    // Shares the key but not the type, so matching by key alone would delete it.
    const std::string sameKey = installFile("KaloMenu", "KaloPattern", "a.png");
    EXPECT_TRUE(ZPFileManager::removeAllFilesForPackageKey("KaloPattern", "KaloGun", nullptr));
    for (const std::string& path : mine)
        EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::exists(swapped));
    EXPECT_TRUE(fs::exists(sameKey));
    // Four files were recorded and two are removed, one from each storage folder.
    EXPECT_EQ(store->itemCountForType("ZPFileTable"), 2);
    EXPECT_TRUE(store->getPackageForType("ZPFileTable", "KaloPattern+KaloGun+a.png").exists);
}

// Tries both ways of removing, by package and by full name, on a row with location B.
TEST_F(ZPFileManagerStoreTest, FilesOfTheBundleAreNeverDeletedOnlyForgotten)
{
    const std::string fullName = "KaloGun+Pistol+Shipped.png";
    const std::string shipped = ZPFileManager::getBundlePath() + "/Packages/" + fullName;
    put(shipped, "shipped with the app");
    // Written by hand, since addFileForBaseResourceID records the locations S and D, as its own
    // test shows.
    ASSERT_TRUE(store->setRowValue(ZPRow("ZPFileTable", {{"fileKey", fullName}, {"fileName", "Shipped.png"},
                                                          {"packageType", "KaloGun"}, {"packageKey", "Pistol"},
                                                          {"location", "B"}})));
    EXPECT_TRUE(ZPFileManager::removeAllFilesForPackageKey("Pistol", "KaloGun", nullptr));
    EXPECT_TRUE(fs::exists(shipped));
    EXPECT_FALSE(store->getPackageForType("ZPFileTable", fullName).exists);

    // The first removal deleted the row, so it is written again for the second one.
    ASSERT_TRUE(store->setRowValue(ZPRow("ZPFileTable", {{"fileKey", fullName}, {"fileName", "Shipped.png"},
                                                          {"packageType", "KaloGun"}, {"packageKey", "Pistol"},
                                                          {"location", "B"}})));
    EXPECT_TRUE(ZPFileManager::removeFileForFullName(fullName));
    EXPECT_TRUE(fs::exists(shipped));
    EXPECT_FALSE(store->getPackageForType("ZPFileTable", fullName).exists);
}

// A tag is "@ZP", digits and "X" just before the extension. A multiplier is added or changed on
// .png names only, while removing and reading a tag also work on .json.
TEST(ZPFileManagerNames, ResolutionTags)
{
    struct Case {
        std::string id;
        int multiplier;
        std::string added;
        std::string removed;
        // 0 when there is no tag or its number cannot be used.
        int resolution;
    };
    const std::vector<Case> cases = {
        {"KaloGun+Pistol+Sheet.png", 2, "KaloGun+Pistol+Sheet@ZP2X.png", "KaloGun+Pistol+Sheet.png", 0},
        {"Sheet@ZP4X.png", 1, "Sheet@ZP1X.png", "Sheet.png", 4},
        {"Sheet@ZP16X.png", 8, "Sheet@ZP8X.png", "Sheet.png", 16},
        {"Sheet@ZP0X.png", 2, "Sheet@ZP2X.png", "Sheet.png", 0},
        {"Sheet.json", 2, "Sheet.json", "Sheet.json", 0},
        {"Sheet@ZP2X.json", 4, "Sheet@ZP2X.json", "Sheet.json", 2},
        {"Sheet@ZPX.png", 2, "Sheet@ZPX@ZP2X.png", "Sheet@ZPX.png", 0},
        {"Sheet@ZP99999999999X.png", 2, "Sheet@ZP2X.png", "Sheet.png", 0},
        {".png", 2, "@ZP2X.png", ".png", 0},
        {"", 2, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ZPFileManager::addOrChangeResolutionForResourceID(c.id, c.multiplier), c.added);
        EXPECT_EQ(ZPFileManager::removeResolutionSpecifyerForResourceID(c.id), c.removed);
        EXPECT_EQ(ZPFileManager::getResolutionOfResourceID(c.id), c.resolution);
    }
}

TEST(ZPFileManagerNames, PlainFileNames)
{
    for (const char* name : {"a.png", "KaloGun+Pistol+a.png", "..hidden", "a b"})
        EXPECT_TRUE(ZPFileManager::isPlainFileName(name)) << name;
    // The length 3 keeps the zero byte inside the text; built from the bare literal it would end
    // after "a". The last name has 256 characters, one more than common file systems allow.
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                    std::string("a\\b"), std::string("a\0b", 3), std::string(256, 'a')})
        EXPECT_FALSE(ZPFileManager::isPlainFileName(name)) << name;
}

}  // namespace
