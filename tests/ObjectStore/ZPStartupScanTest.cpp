/*
 * Exercises the scan that fills the object store at launch, and the recovery of a store whose rows
 * were lost. Two persistent flags decide what a scan does: one installs the bundled packages, the
 * other records again the files found in storage. Each scan test sets the flags, starts
 * initialize(), waits for the background work to finish, then checks rows, file records, log text
 * and the cleared flags. The order matters throughout: rows are committed and moved into the
 * database file before the flags are cleared. The last tests copy or damage database files to
 * check that the recorded file count exposes a loss.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "PackageTestSupport.h"
#include "Platform/ZPEnvironmentManager.h"

namespace {

using namespace zptest::packagetest;
using nlohmann::json;
namespace fs = std::filesystem;

// The flags are independent: the bundle flag governs packages shipped with the program, and the
// storage flag governs files already in the storage folder.
constexpr const char* kBundleFlag = "RescanBundleIsNeeded";
constexpr const char* kStorageFlag = "RescanStorageIsNeeded";

ZPEnvironmentManager* environment()
{
    return ZPEnvironmentManager::sharedManager();
}

// Saved as well as set, so the scan and any newly created environment manager start from the same
// values.
void setFlags(bool bundle, bool storage)
{
    environment()->setData(bundle, kBundleFlag, ZPEnvironmentManagerDataLevel::Persistent);
    environment()->setData(storage, kStorageFlag, ZPEnvironmentManagerDataLevel::Persistent);
    environment()->saveEnvironment();
}

// The initialized mark is cleared after the base set-up, so a successful wait means that this
// test's own scan has finished.
class ZPStartupScan : public PackageStoreTest {
protected:
    void SetUp() override
    {
        PackageStoreTest::SetUp();
        ZPZephrinObjectManager::setInitialized(false);
    }

    // Runs the scan and waits for it (each test process may start it once).
    std::string initializeAndWait()
    {
        // The wait happens inside the capture, so the returned log covers the scan up to its end
        // and can be attached to later failures.
        return capturedStdout([] {
            store()->initialize();
            EXPECT_TRUE(waitForInitialized());
        });
    }
};

TEST_F(ZPStartupScan, InstallsBundledPackagesAndClearsTheRescanFlags)
{
    // Outside input that must not stall or break the scan: a file over the size cap and a
    // pipe nobody writes to, beside the fixture's too-deep and alias-bomb packages.
    {
        std::ofstream huge(bundledPackagePath("KaloMenu+HugeScreen+Data.yaml"), std::ios::binary);
        const std::string line = "key: value\n";
        // Stops just past 8 MiB: each line is 11 bytes, so the last write brings the file to
        // 8,388,611 bytes against 8,388,608. The stream closes at the end of the block, so the
        // whole file is on disk before the scan starts.
        for (std::size_t written = 0; written <= (8u << 20); written += line.size())
            huge << line;
    }
    // Opening a pipe for reading blocks until somebody opens it for writing. A scan that opened
    // this one like a regular file would hang, which the time limit below would show.
    ASSERT_EQ(mkfifo(bundledPackagePath("KaloMenu+PipeScreen+Data.yaml").c_str(), 0600), 0);
    setFlags(true, true);

    const auto start = std::chrono::steady_clock::now();
    const std::string log = initializeAndWait();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));

    const ZPRow intro = store()->getPackageForType("KaloMenu", "IntroScreen");
    ASSERT_TRUE(intro.exists) << log;
    EXPECT_EQ(intro["zpBundled"], "1");
    // Numbers are stored as text with six decimals, so version 3 is compared as "3.000000".
    EXPECT_EQ(intro["versionInstalled"], "3.000000");
    EXPECT_EQ(intro["versionAvailable"], "3.000000");
    // A bit mask of the resolutions present: 1X gives 1 and 2X gives 2, together 3. The font's 31
    // below has all five bits set.
    EXPECT_EQ(intro["installedResolutions"], "3");  // SpriteMap@ZP1X and @ZP2X
    EXPECT_EQ(intro["pixelsPerMillimeter"], "8.000000");
    // The list is kept in one text column as a JSON array of resource identities.
    EXPECT_EQ(intro["dependencies"], R"(["ZPFont+Standard"])");
    EXPECT_EQ(intro["name"], "Intro screen");
    EXPECT_EQ(intro["isActive"], "1");
    EXPECT_EQ(intro["widthInMM"], "70.000000");

    const ZPRow font = store()->getPackageForType("ZPFont", "Standard");
    ASSERT_TRUE(font.exists);
    EXPECT_EQ(font["zpBundled"], "1");
    EXPECT_EQ(font["versionInstalled"], "1.200000");
    EXPECT_EQ(font["installedResolutions"], "31");  // no resolution-specific files: every one

    // Refused packages are reported and left out whole; the others are in.
    for (const std::string key : {"DeepScreen", "BombScreen", "HugeScreen"}) {
        // Being left out whole means no package row and no file record, plus a log line that names
        // the package.
        EXPECT_FALSE(store()->getPackageForType("KaloMenu", key).exists) << key;
        EXPECT_NE(log.find("left out the bundled package KaloMenu+" + key), std::string::npos) << key << "\n" << log;
        EXPECT_EQ(ZPFileManager::getPathForFile("Data.yaml", "KaloMenu", key), "") << key;
    }
    EXPECT_FALSE(store()->getPackageForType("KaloMenu", "PipeScreen").exists);
    EXPECT_TRUE(store()->getPackagesForTypeWhere("ZPFileTable", "packageType = ?", {"NotAType"}).empty());

    // The files are recorded in the bundle's place; the metadata file is not a package file.
    EXPECT_EQ(ZPFileManager::getPathForFile("Data.yaml", "KaloMenu", "IntroScreen"),
              bundledPackagePath("KaloMenu+IntroScreen+Data.yaml"));
    EXPECT_EQ(ZPFileManager::getPathForFile("SpriteMap@ZP2X.png", "KaloMenu", "IntroScreen"),
              bundledPackagePath("KaloMenu+IntroScreen+SpriteMap@ZP2X.png"));
    EXPECT_EQ(ZPFileManager::getPathForFile("FontData.json", "ZPFont+Standard"),
              bundledPackagePath("ZPFont+Standard+FontData.json"));
    // The file table is keyed by the full file name, so this looks for the record of the metadata
    // file itself.
    EXPECT_FALSE(store()->getPackageForType("ZPFileTable", "KaloMenu+IntroScreen+Package.yaml").exists);
    // Both installed packages are marked as bundled, so the list of packages from elsewhere stays
    // empty.
    EXPECT_EQ(store()->getAllNonBundledPackageKeysForType("KaloMenu"), std::set<std::string>{});

    // The flags are cleared and saved: a later launch reads them cleared.
    EXPECT_EQ(environment()->getDataForKey(kBundleFlag), json(false));
    EXPECT_EQ(environment()->getDataForKey(kStorageFlag), json(false));
    // A new manager has to load the saved state, whereas the shared one could answer from memory
    // without anything having been saved.
    ZPEnvironmentManager nextLaunch;
    EXPECT_EQ(nextLaunch.getDataForKey(kBundleFlag), json(false));
    EXPECT_EQ(nextLaunch.getDataForKey(kStorageFlag), json(false));

    // The installed packages are usable through their identities.
    auto info = std::make_shared<ZPBaseResourceInfo>("KaloMenu+IntroScreen");
    EXPECT_EQ(info->getRawPackageData()["StartupCluster"], "Main");
    // A screen of 16 pixels per millimetre needs twice the package's 8, and the 2X file is
    // installed, so the answer is 2.
    EXPECT_EQ(info->getBestDownloadedResolutionForScreenPPM(16), 2);
    // Two entries come back although the row names one dependency, and the font is the second.
    // Nothing is needed because both packages are already installed.
    const auto dependencies = ZPPackageDependency::dependenciesWithBaseResourceID(info, 16, 1, false);
    ASSERT_EQ(dependencies.size(), 2u);
    EXPECT_EQ(dependencies[1].baseResourceInfo->getBaseResourceID(), "ZPFont+Standard");
    EXPECT_TRUE(ZPPackageDependency::neededResourcesFromDependencies(dependencies).empty());
}

TEST_F(ZPStartupScan, APackageWithTextThatIsNotUTF8IsLeftOutAndTheRestInstall)
{
    // Latin-1 where UTF-8 belongs: a dependency name, and a value in a list of a row.
    writeFile(bundledPackagePath("KaloMenu+LatinScreen+Data.yaml"), "Dependencies: [ZPFont+Caf\xe9]\n");
    // A hex escape runs on as long as hex digits follow. The j ends \xe9 here, but a letter from a
    // to f in its place would be absorbed into the escape.
    writeFile(bundledPackagePath("KaloMenu+RowScreen+Package.yaml"),
              "Version: 1\nRow:\n  name: Row screen\n  tags: [menu, \"d\xe9j\xe0\"]\n");
    // This data file is valid, so only the text in the package's row can be the reason for
    // refusing it.
    writeFile(bundledPackagePath("KaloMenu+RowScreen+Data.yaml"), "StartupCluster: Main\n");
    // And in the package's name, which comes from the file name.
    writeFile(bundledPackagePath("KaloMenu+Caf\xe9+Data.yaml"), "StartupCluster: Main\n");
    setFlags(true, false);

    const std::string log = initializeAndWait();

    for (const std::string key : {"LatinScreen", "RowScreen", "Caf\xe9"}) {
        EXPECT_FALSE(store()->getPackageForType("KaloMenu", key).exists) << key;
        EXPECT_NE(log.find("left out the bundled package KaloMenu+" + key), std::string::npos) << key << "\n" << log;
    }
    EXPECT_NE(log.find("not UTF-8"), std::string::npos) << log;
    // A bad package is refused on its own. Were it to fail the scan as a whole, the good packages
    // checked next would be lost with it.
    EXPECT_EQ(log.find("Package scan: failed"), std::string::npos) << log;
    EXPECT_TRUE(store()->getPackageForType("KaloMenu", "IntroScreen").exists) << log;
    EXPECT_TRUE(store()->getPackageForType("ZPFont", "Standard").exists) << log;
    // The flag is cleared even though packages were refused, so they do not cause another scan at
    // every launch.
    EXPECT_EQ(environment()->getDataForKey(kBundleFlag), json(false));
}

TEST_F(ZPStartupScan, InitializedOnlyOnceTheScanHasCommitted)
{
    setFlags(true, false);
    EXPECT_FALSE(ZPZephrinObjectManager::hasInitialized());

    // While another thread holds the store, the scan cannot commit, so it is not done.
    store()->beginTransaction();
    // Started only after the transaction is open, so the scan cannot commit before the store is
    // held.
    store()->initialize();
    // Gives a scan that reports too early time to do so. The check after it would pass trivially
    // if it ran before the scan had begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(ZPZephrinObjectManager::hasInitialized());
    store()->endTransaction();

    ASSERT_TRUE(waitForInitialized());
    EXPECT_TRUE(store()->getPackageForType("KaloMenu", "IntroScreen").exists);
    EXPECT_TRUE(store()->getPackageForType("ZPFont", "Standard").exists);
}

TEST_F(ZPStartupScan, SecondInitializeIsRefusedAndStartsNothing)
{
    setFlags(true, false);
    // The second call arrives while the scan may still be running and the third after it has
    // finished. Both must be refused, hence two messages but one start and one finish.
    const std::string log = capturedStdout([] {
        store()->initialize();
        store()->initialize();
        EXPECT_TRUE(waitForInitialized());
        store()->initialize();
        // Leaves time for a wrongly started scan to print its start line before the capture ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    EXPECT_EQ(countOf(log, "DOUBLE INITIALIZE ATTEMPTED OF ZEPHRIN OBJECT SYSTEM: THIS SHOULD NOT HAPPEN"), 2u) << log;
    EXPECT_EQ(countOf(log, "Package scan: started"), 1u) << log;
    EXPECT_EQ(countOf(log, "Package scan: finished"), 1u) << log;
    EXPECT_TRUE(ZPZephrinObjectManager::hasInitialized());
}

// With nothing to do the store must still report itself initialized, otherwise the wait inside
// initializeAndWait() would fail.
TEST_F(ZPStartupScan, ClearedFlagsScanNothing)
{
    setFlags(false, false);
    const std::string log = initializeAndWait();
    EXPECT_FALSE(store()->getPackageForType("KaloMenu", "IntroScreen").exists);
    EXPECT_EQ(countOf(log, "installed"), 0u) << log;
}

TEST_F(ZPStartupScan, StoredPackageFilesAreRecordedAgain)
{
    setFlags(false, true);
    // Only names of the form type+key+file with a package type are recorded. The others fail for
    // having no parts, an unknown type, the file table as type, a part too many, or a leading dot.
    for (const std::string name : {"KaloGun+Pistol+Data.yaml", "KaloGun+Pistol+SpriteMap@ZP2X.png", "plain.png",
                                   "NotAType+X+file.png", "KaloConfig+Main+notes.txt", "ZPFileTable+x+y.png",
                                   "KaloGun+Pistol+Extra+Part.png", ".KaloGun+Hidden+file.png"})
        writeFile(ZPFileManager::getStoragePathForFile(name), "content");
    // A folder is skipped even though its name has the form of a package file.
    fs::create_directories(ZPFileManager::getStoragePathForFile("KaloGun+Folder+inside"));
    // A file already recorded keeps its record.
    writeFile(ZPFileManager::getBackedUpStoragePathForFile("KaloGun+Pistol+Kept.png"), "kept");
    ASSERT_TRUE(ZPFileManager::addFileForBaseResourceID("KaloGun+Pistol", true, "KaloGun+Pistol+Kept.png"));
    // The same name now exists in both places. The scan must leave the existing record at D and
    // not replace it with S for this copy.
    writeFile(ZPFileManager::getStoragePathForFile("KaloGun+Pistol+Kept.png"), "shadow");

    initializeAndWait();

    std::set<std::string> recorded;
    // Joining key and location lets one set comparison catch missing files, extra files and wrong
    // locations alike.
    for (const ZPRow& row : store()->getPackagesForType("ZPFileTable"))
        recorded.insert(row["fileKey"] + "@" + row["location"]);
    EXPECT_EQ(recorded, (std::set<std::string>{"KaloGun+Pistol+Data.yaml@S", "KaloGun+Pistol+SpriteMap@ZP2X.png@S",
                                               "KaloConfig+Main+notes.txt@S", "KaloGun+Pistol+Kept.png@D"}));
    EXPECT_EQ(ZPFileManager::getPathForFile("Data.yaml", "KaloGun", "Pistol"),
              ZPFileManager::getStoragePathForFile("KaloGun+Pistol+Data.yaml"));
    // Nothing from the bundle: its flag was clear.
    EXPECT_FALSE(store()->getPackageForType("KaloMenu", "IntroScreen").exists);
    EXPECT_EQ(environment()->getDataForKey(kStorageFlag), json(false));
}

TEST_F(ZPStartupScan, DeleteAndRescanRebuildsTheStoreWithTheBundledPackages)
{
    setFlags(true, false);
    initializeAndWait();
    // One row goes into a table the bundle does not fill and one beside a bundled package. Both
    // must vanish, which shows that the tables are emptied and not merely topped up.
    putRow("KaloConfig", "FromServer");
    putRow("KaloMenu", "FromServer");
    ASSERT_TRUE(store()->getPackageForType("KaloConfig", "FromServer").exists);

    store()->deleteAndRescanDatabase();
    EXPECT_TRUE(waitForInitialized());

    EXPECT_FALSE(store()->getPackageForType("KaloConfig", "FromServer").exists);
    EXPECT_FALSE(store()->getPackageForType("KaloMenu", "FromServer").exists);
    EXPECT_EQ(store()->getPackageForType("KaloMenu", "IntroScreen")["zpBundled"], "1");
    EXPECT_EQ(ZPFileManager::getPathForFile("Data.yaml", "KaloMenu", "IntroScreen"),
              bundledPackagePath("KaloMenu+IntroScreen+Data.yaml"));
    EXPECT_EQ(environment()->getDataForKey(kBundleFlag), json(false));
    EXPECT_EQ(environment()->getDataForKey(kStorageFlag), json(false));

    // A second request waits for the first scan rather than racing it.
    store()->deleteAndRescanDatabase();
    // Called at once, while the first rescan may still be running. The single KaloMenu row at the
    // end is the bundled IntroScreen, neither lost nor duplicated.
    store()->deleteAndRescanDatabase();
    EXPECT_TRUE(waitForInitialized());
    EXPECT_EQ(store()->getPackagesForType("KaloMenu").size(), 1u);
}

TEST_F(ZPStartupScan, RemovingABundledPackageKeepsTheBundleFiles)
{
    setFlags(true, false);
    initializeAndWait();
    // A file downloaded later for the same package.
    putStoredFile("KaloMenu", "IntroScreen", "SpriteMap@ZP4X.png", "png");

    // Removal blanks the install state but keeps the row with its available version, so the
    // package stays known. Downloaded files are deleted from storage.
    store()->removePackageForType("KaloMenu", "IntroScreen");

    const ZPRow row = store()->getPackageForType("KaloMenu", "IntroScreen");
    ASSERT_TRUE(row.exists);
    EXPECT_EQ(row["versionInstalled"], "");
    EXPECT_EQ(row["installedResolutions"], "");
    EXPECT_EQ(row["versionAvailable"], "3.000000");
    EXPECT_FALSE(fs::exists(ZPFileManager::getStoragePathForFile("KaloMenu+IntroScreen+SpriteMap@ZP4X.png")));
    // The bundle is read-only: its files stay, only their records go.
    EXPECT_TRUE(fs::exists(bundledPackagePath("KaloMenu+IntroScreen+Data.yaml")));
    EXPECT_TRUE(fs::exists(bundledPackagePath("KaloMenu+IntroScreen+SpriteMap@ZP1X.png")));
    EXPECT_TRUE(store()->getPackagesForTypeWhere("ZPFileTable", "packageKey = ?", {"IntroScreen"}).empty());
    EXPECT_EQ(ZPFileManager::getPathForFile("Data.yaml", "KaloMenu", "IntroScreen"), "");
    // Other packages are untouched.
    EXPECT_NE(ZPFileManager::getPathForFile("FontData.json", "ZPFont", "Standard"), "");

    // Removing a package the store does not know only reports.
    store()->removePackageForType("KaloMenu", "Nothing");
    // An unknown type must be tolerated in the same way as an unknown key.
    store()->removePackageForType("NoSuchType", "Nothing");
    EXPECT_TRUE(store()->getPackageForType("ZPFont", "Standard").exists);
}

}  // namespace

namespace {

// Counts the file records by opening the database directly, bypassing the store. Any failure
// returns -1, which cannot be mistaken for the 0 of an empty table.
long long fileRowsIn(const std::string& path)
{
    sqlite3* db = nullptr;
    long long count = -1;
    // Read-only mode makes a missing file an error, where the default mode would create an empty
    // database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM ZPFileTable", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        // Finalizing a null statement does nothing, so this also covers a failed prepare.
        sqlite3_finalize(statement);
    }
    // Runs after a failed open too, because SQLite may have allocated a handle that still has to
    // be released.
    sqlite3_close(db);
    return count;
}

}  // namespace

// A power cut keeps the database file and may lose the log: the scan's rows must be in the file
// itself before its flags say "already scanned".
TEST_F(ZPStartupScan, TheScannedRowsAreInTheDatabaseFileBeforeTheFlagsAreCleared)
{
    setFlags(true, false);
    initializeAndWait();
    const std::string path = store()->databasePath();
    const long long rows = store()->itemCountForType("ZPFileTable");
    // Without this, two empty tables would compare equal below and the test would prove nothing.
    ASSERT_GT(rows, 0);
    // An empty log means its content has been moved into the database file. file_size() throws
    // when the file is absent, so the log must exist with length zero.
    EXPECT_EQ(fs::file_size(path + "-wal"), 0u);
    // The database file alone, as a power cut would leave it without its log.
    const std::string alone = fs::path(path).parent_path().string() + "/alone.db";
    // The copy has a name of its own with no log beside it, so SQLite can answer only from what
    // the main file holds.
    fs::copy_file(path, alone, fs::copy_options::overwrite_existing);
    EXPECT_EQ(fileRowsIn(alone), rows);
    EXPECT_EQ(environment()->getDataForKey(kBundleFlag), json(false));
    // The record pairs the count with the store's path, so that the count is applied only to the
    // store it was taken from.
    EXPECT_EQ(ZPEnvironmentManager().getDataForKey(ZPZephrinObjectManager::kRecordedFilesKey),
              (json{{"store", path}, {"files", rows}}));
}

// The rows of a store written but still in its log when the log is lost (deleted or garbled):
// the store opens as the empty template. Against the recorded count it is rebuilt and the
// scan asked for again.
TEST_F(ZPStartupScan, AStoreThatLostTheRowsItWasKnownToHoldIsRebuiltAtOpening)
{
    struct Case {
        const char* what;
        // Tells whether the saved count names the store being reopened or a different one.
        bool recordThisStore;
        bool rebuilt;
    };
    int run = 0;
    for (const Case c : {Case{"deleted log", true, true}, Case{"garbled log", true, true},
                         Case{"another store's record", false, false}}) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, cleared first, so a .bak file left by an earlier case or
        // run cannot satisfy the checks.
        const std::string folder = ZPFileManager::getStoragePathForFile("lost-" + std::to_string(++run));
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string written = folder + "/written.db";
        const std::string path = folder + "/primary.db";
        {
            // The writer must stay open while its files are copied. Closing the last connection
            // would move the log into the database and delete it, and nothing would be left to
            // lose.
            ZPZephrinObjectManager writer(written);
            for (const char* file : {"a.png", "b.png", "c.png"})
                ASSERT_TRUE(ZPFileManager::recordFile("KaloMenu", "IntroScreen", file, "B", &writer));
            // The files as a power cut finds them: the rows only in the log.
            fs::copy_file(written, path);
            // SQLite finds the log by name, so the copy must be called like the copied database
            // plus "-wal".
            fs::copy_file(written + "-wal", path + "-wal");
        }
        ASSERT_GT(fs::file_size(path + "-wal"), 0u);
        if (std::string(c.what) == "deleted log") {
            fs::remove(path + "-wal");
        } else {
            // Opening for both reading and writing overwrites in place without truncating. The
            // noise covers the log's header, so SQLite discards the log and opens the database
            // without its rows.
            std::fstream wal(path + "-wal", std::ios::in | std::ios::out | std::ios::binary);
            const std::string noise(4096, '\xA5');
            wal.write(noise.data(), static_cast<std::streamsize>(noise.size()));
        }
        // Both flags start cleared, so finding them set afterwards can only come from the rebuild.
        setFlags(false, false);
        // The count of 3 matches the three files recorded above. In the last case the record names
        // the writer's path, so the reopened store has no evidence of a loss and is left as it is.
        environment()->setData(json{{"store", c.recordThisStore ? path : written}, {"files", 3}},
                               ZPZephrinObjectManager::kRecordedFilesKey, ZPEnvironmentManagerDataLevel::Persistent);
        std::string log = capturedStdout([&] {
            ZPZephrinObjectManager reopened(path);
            EXPECT_EQ(reopened.itemCountForType("ZPFileTable"), 0);
        });
        const std::string line = "rebuilding " + path + " (its file table is empty, though 3 package files were recorded)";
        // The same comparison covers both outcomes: the line must appear when a rebuild is
        // expected and be absent when it is not.
        EXPECT_EQ(log.find(line) != std::string::npos, c.rebuilt) << log;
        // A rebuild leaves a .bak file beside the new store, so its presence must agree with the
        // log line.
        EXPECT_EQ(fs::exists(path + ".bak"), c.rebuilt);
        EXPECT_EQ(environment()->getDataForKey(kBundleFlag), json(c.rebuilt));
        EXPECT_EQ(environment()->getDataForKey(kStorageFlag), json(c.rebuilt));
    }
}
