/*
 * Runs package installs end to end against a loopback HTTPS server and checks what they leave
 * behind. A test puts rows into the object store, serves zip archives at the matching addresses,
 * starts an install, and pumps the main thread until the callbacks have run. It then compares
 * rows, file table, storage folder, server requests, screen calls and log with what it expects.
 * Rows and archives have to be in place before the install starts, because some outcomes are
 * decided before that call returns. The two tests at the end do without the shared fixture and
 * check extraction limits, file names and archive addresses directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeInstallProgressScreen.h"
#include "FakeServices.h"
#include "MainThreadPump.h"
#include "Networking/ZPDownloadManager.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPPackageArchive.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "PackageTestSupport.h"
#include "Platform/Host/HostServices.h"
#include "TestHttpsServer.h"
#include "TestZip.h"

namespace {

using namespace zptest::packagetest;
using namespace std::chrono_literals;
using zptest::ZipEntry;
using zptest::readFile;

// Two package types served from the loopback server; KaloGun rows may name their archives'
// checksums.
const char* const kInstallerConfig = R"(SchemaVersion: 1
CurrentStage: prod
Stages:
  prod:
    CommandEndpoint: "https://api.test.example/command"
    CDNPath: "CDN_PATH"
    WebImageResourcePath: "https://img.test.example/web/"
Tables:
  ZPFileTable:
    PrimaryKey: fileKey
    Local: true
    Columns: [fileKey, fileName, packageType, packageKey, location]
  DeleteTimes:
    PrimaryKey: tableName
    Local: true
    Columns: [tableName, deleteTime]
  KaloMenu:
    PrimaryKey: key
    HasPackage: true
    Columns: [key, name, dateModified, isActive, productTarget, versionAvailable, versionInstalled, installedResolutions, pixelsPerMillimeter, widthInMM, heightInMM, dependencies]
  KaloGun:
    PrimaryKey: key
    HasPackage: true
    Columns: [key, name, dateModified, isActive, productTarget, versionAvailable, versionInstalled, installedResolutions, pixelsPerMillimeter, widthInMM, heightInMM, dependencies, packageChecksums]
)";

// The archives of one package version: resolution -> entries.
using InstallerArchives = std::map<int, std::vector<ZipEntry>>;

// How one call ended.
struct InstallOutcome {
    // Successes and failures are counted rather than flagged, so a callback that fires twice, or a
    // success followed by a failure, shows up in the checks.
    int successes = 0;
    int failures = 0;
    std::string message;
    // Starts true and is combined with &= in the callbacks, so a single callback on another thread
    // leaves it false for good.
    bool onMainThread = true;
    bool ended() const { return successes + failures > 0; }
};

// Holds what an installer test shares: a fresh server, a message box that records, a snapshot of
// the storage folder, and helpers to serve archives, start installs and wait for them. GoogleTest
// builds a new object for each test, so request counts start at zero and can be compared with
// absolute numbers.
class ZPPackageDependencyInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Downloads have to accept the loopback server's certificate, so its CA file is set before
        // any test can start one.
        ZPNetworkThread::setCAFile(server.caFile());
        std::string config = kInstallerConfig;
        // The server's address is known only at run time, so the placeholder, 8 characters long,
        // is swapped for it here. The trailing slash matters: archive names are appended straight
        // after it, which gives the paths that archivePath builds.
        config.replace(config.find("CDN_PATH"), 8, server.url("/packages/"));
        zptest::ObjectStoreFixture::withConfigText(config);
        useDeviceMemory(2048);
        clearStore();
        zhost::Services services;
        services.messageBox = messageBox;
        zhost::installForTest(std::move(services));
        // Taken last, so whatever the set-up itself put into the storage folder does not count as
        // left by an install.
        storageBefore = storageEntries();
    }

    void TearDown() override
    {
        // The screen is registered statically, not on the fixture, so without this reset one
        // test's fake would still receive the calls of the next test.
        ZPPackageDependencyInstaller::setProgressScreen(nullptr);
        ZPPlatform::setAvailableMemoryForTesting(-1);
    }

    // Asks where a file called x would be stored and takes the parent folder; no such file has to
    // exist.
    static std::string storageFolder() { return fs::path(ZPFileManager::getStoragePathForFile("x")).parent_path(); }

    // Every name directly in the storage folder (files and folders).
    static std::set<std::string> storageEntries()
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(storageFolder()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Names present now but not when SetUp ended. It reports additions only: a file that
    // disappeared, or one rewritten under its old name, does not show here.
    std::set<std::string> newStorageEntries() const
    {
        std::set<std::string> added;
        for (const std::string& name : storageEntries())
            if (!storageBefore.count(name))
                added.insert(name);
        return added;
    }

    static std::string archivePath(const std::string& id, const std::string& version, int n)
    {
        return "/packages/" + id + "+PackageV" + version + "@ZP" + std::to_string(n) + "X.zip";
    }

    // Writes the archives and serves them under their addresses.
    void serve(const std::string& id, const std::string& version, const InstallerArchives& archives,
               zptest::TestHttpsServer::FileOptions options = {})
    {
        for (const auto& [n, entries] : archives) {
            // The running number gives every archive its own file on disk, so serving the same
            // address again, as the loop over refused archives does, does not overwrite a zip
            // written earlier.
            const std::string file = server.folder() + "/archive" + std::to_string(servedCount++) + ".zip";
            zptest::writeZip(file, entries);
            server.serveFile(archivePath(id, version, n), file, options);
        }
    }

    // A gun at density 8 (multiplier 2 at 16 pixels per millimetre) with version 3 offered.
    static void putGun(const std::string& key, std::unordered_map<std::string, std::string> columns = {})
    {
        // emplace leaves an existing key alone, so a version or density passed in by the test wins
        // over these defaults.
        columns.emplace("versionAvailable", "3.000000");
        columns.emplace("pixelsPerMillimeter", "8");
        putRow("KaloGun", key, std::move(columns));
    }

    // Archives for the usual gun: 0 holds the data file, 2 the sprite sheet for density 2X. The
    // tag is appended to the text files, so a test can tell freshly fetched content from older
    // content.
    static InstallerArchives gunArchives(const std::string& tag = "")
    {
        return {{0, {{"Data.yaml", "SpriteSheet: SpriteMap.png\n" + tag}}},
                {2, {{"SpriteMap@ZP2X.png", zptest::incompressibleBytes(20000)}, {"SpriteMap.json", "{}" + tag}}}};
    }

    // Starts an install and returns its outcome, which may already be ended when nothing is
    // missing or the request fails at once. The default of 16 pixels per millimetre against a
    // gun's 8 asks for 2X. The callbacks hold the shared pointer too, so one that arrives late
    // still writes to live memory.
    std::shared_ptr<InstallOutcome> installTree(const std::string& id, bool showProgress = false, bool raise = false,
                                         float ppm = 16.0f)
    {
        auto outcome = std::make_shared<InstallOutcome>();
        // Remembered by value here, on the calling thread, because the callbacks can run after
        // this function has returned.
        const std::thread::id mainThread = std::this_thread::get_id();
        ZPPackageDependencyInstaller::verifyOrInstallDependencyTreeForBaseResourceID(
            id, ppm, showProgress, raise,
            [outcome, mainThread](const nlohmann::json& value) {
                EXPECT_TRUE(value.is_null());
                outcome->onMainThread &= std::this_thread::get_id() == mainThread;
                ++outcome->successes;
            },
            [outcome, mainThread](const nlohmann::json& value, const std::string& message) {
                EXPECT_TRUE(value.is_null());
                outcome->onMainThread &= std::this_thread::get_id() == mainThread;
                ++outcome->failures;
                outcome->message = message;
            });
        return outcome;
    }

    // Pumps until every outcome has ended and the installer is idle, for at most 10 seconds; false
    // means the time ran out. The further 100 ms give a surplus callback the chance to arrive and
    // be counted, which is why the tests can expect exact numbers afterwards.
    static bool pumpUntilEnded(const std::vector<std::shared_ptr<InstallOutcome>>& outcomes)
    {
        const bool ended = zptest::pumpMainThreadUntil(
            [&] {
                for (const auto& outcome : outcomes)
                    if (!outcome->ended())
                        return false;
                // An install that is still counted as active keeps the pump going even after its
                // callbacks have run, so the checks look at a finished state.
                return ZPPackageDependencyInstaller::activeInstallCount() == 0;
            },
            10s);
        zptest::pumpMainThreadFor(100ms);  // nothing more may arrive
        return ended;
    }

    // Collects the file keys recorded for one package by filtering the whole file table on type
    // and key. It also checks the location of each matching row, so a call is a test in itself and
    // not just a lookup.
    static std::set<std::string> fileTableKeys(const std::string& type, const std::string& key)
    {
        std::set<std::string> keys;
        for (const ZPRow& row : store()->getPackagesForType("ZPFileTable"))
            if (row["packageType"] == type && row["packageKey"] == key) {
                keys.insert(row["fileKey"]);
                EXPECT_EQ(row["location"], "S") << row["fileKey"];
            }
        return keys;
    }

    // Looks the row up at each call, because an install changes it and a row fetched earlier could
    // be out of date.
    static ZPRow gunRow(const std::string& key) { return store()->getPackageForType("KaloGun", key); }

    // Everything a failed install of the gun must leave untouched.
    void expectNothingInstalled(const std::string& key, const std::string& versionInstalled = "NULL")
    {
        // A gun put without an installed version reads back as the text NULL, hence the default; a
        // test that starts from an installed version passes that one instead.
        EXPECT_EQ(gunRow(key)["versionInstalled"], versionInstalled);
        EXPECT_TRUE(fileTableKeys("KaloGun", key).empty());
        // This compares the folder itself, so it also catches downloaded archives and unpacking
        // folders that have no entry in the file table.
        EXPECT_EQ(newStorageEntries(), std::set<std::string>());
    }

    zptest::TestHttpsServer server;
    // The same object is handed to the platform services in SetUp, so what the installer shows can
    // be read from here.
    std::shared_ptr<zptest::FakeMessageBox> messageBox = std::make_shared<zptest::FakeMessageBox>();
    std::set<std::string> storageBefore;
    // Numbers the zip files written by serve within one test.
    int servedCount = 0;
};

TEST_F(ZPPackageDependencyInstallerTest, InstallsMissingPackageFromTheServer)
{
    putGun("Pistol");
    serve("KaloGun+Pistol", "3", gunArchives());

    auto outcome = installTree("KaloGun+Pistol");
    EXPECT_FALSE(outcome->ended());  // fetching takes a while: never before the call returns
    ASSERT_TRUE(pumpUntilEnded({outcome}));
    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(outcome->failures, 0);
    EXPECT_TRUE(outcome->onMainThread);

    const ZPRow row = gunRow("Pistol");
    // The row takes over the offered version as written, 3.000000, while the archive was requested
    // under the short form 3.
    EXPECT_EQ(row["versionInstalled"], "3.000000");
    // installedResolutions is a sum of density bits: 2X alone is 2, and adding 4X further down
    // makes it 6.
    EXPECT_EQ(row["installedResolutions"], "2");
    // Stored names are the resource ID, a plus sign and the entry's name in the archive, which
    // keeps the Data.yaml of different packages apart in one folder.
    const std::set<std::string> files = {"KaloGun+Pistol+Data.yaml", "KaloGun+Pistol+SpriteMap@ZP2X.png",
                                         "KaloGun+Pistol+SpriteMap.json"};
    EXPECT_EQ(fileTableKeys("KaloGun", "Pistol"), files);
    // The files are in place, and neither the archives nor the unpacking folder are left.
    EXPECT_EQ(newStorageEntries(), files);
    EXPECT_EQ(readFile(ZPFileManager::getPathForFile("Data.yaml", "KaloGun+Pistol")), "SpriteSheet: SpriteMap.png\n");
    EXPECT_EQ(readFile(ZPFileManager::getPathForFile("SpriteMap@ZP2X.png", "KaloGun+Pistol")),
              zptest::incompressibleBytes(20000));
    EXPECT_EQ(server.requestCount(archivePath("KaloGun+Pistol", "3", 0)), 1u);
    EXPECT_EQ(server.requestCount(archivePath("KaloGun+Pistol", "3", 2)), 1u);

    // Installed now: the next request succeeds before it returns, without the server.
    const std::size_t requests = server.requestCount();
    auto again = installTree("KaloGun+Pistol");
    // There is no pumping between the call and this check, so the success must have come from
    // within the call.
    EXPECT_EQ(again->successes, 1);
    // Another resolution of an installed version fetches only that resolution's archive.
    serve("KaloGun+Pistol", "3", {{4, {{"SpriteMap@ZP4X.png", "four"}}}});
    // 32 pixels per millimetre against the gun's 8 is a multiplier of 4, so 4X is wanted while 2X
    // is installed.
    auto higher = installTree("KaloGun+Pistol", false, false, 32.0f);
    ASSERT_TRUE(pumpUntilEnded({higher}));
    EXPECT_EQ(higher->successes, 1);
    // Exactly one more request: the archive for resolution 0 came with the first install and is
    // not fetched again for a new density.
    EXPECT_EQ(server.requestCount(), requests + 1);
    EXPECT_EQ(gunRow("Pistol")["installedResolutions"], "6");
    EXPECT_EQ(fileTableKeys("KaloGun", "Pistol").count("KaloGun+Pistol+SpriteMap@ZP4X.png"), 1u);
}

TEST_F(ZPPackageDependencyInstallerTest, NothingMissingSucceedsBeforeReturning)
{
    // The installed 3 and the offered 3.000000 differ as text but count as the same version. 31 is
    // 1 + 2 + 4 + 8 + 16, so the wanted 2X is among the installed densities.
    putGun("Installed", {{"versionInstalled", "3"}, {"installedResolutions", "31"}});
    auto screen = std::make_shared<zptest::FakeInstallProgressScreen>();
    ZPPackageDependencyInstaller::setProgressScreen(screen);

    auto outcome = installTree("KaloGun+Installed", true, true);
    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(outcome->failures, 0);
    zptest::pumpMainThreadFor(100ms);
    EXPECT_EQ(outcome->successes, 1);
    // Progress was asked for, yet with nothing to fetch the screen is not even shown.
    EXPECT_TRUE(screen->calls.empty());
    EXPECT_EQ(server.requestCount(), 0u);

    // The list form removes repeats first: the same entry twice is still nothing to do.
    auto info = std::make_shared<ZPBaseResourceInfo>("KaloGun+Installed");
    std::vector<ZPPackageDependency> list = {{info, 2, true}, {info, 2, true}};
    int successes = 0;
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        list, false, false, [&](const nlohmann::json&) { ++successes; },
        [](const nlohmann::json&, const std::string& message) { ADD_FAILURE() << message; });
    EXPECT_EQ(successes, 1);
    // Repeats are removed from the caller's own list, which shrinks from two entries to one.
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(ZPPackageDependencyInstallerTest, UnknownResourcesAndDependenciesFailAtOnce)
{
    // The dependency column holds a JSON list as text. It names a row that no one has put, so the
    // gun exists but its dependency does not.
    putGun("Orphan", {{"dependencies", R"(["KaloMenu+Nowhere"])"}});

    auto missing = installTree("KaloGun+Nothing");
    EXPECT_EQ(missing->failures, 1);
    EXPECT_EQ(missing->message, "Missing_Resource");
    auto orphan = installTree("KaloGun+Orphan");
    EXPECT_EQ(orphan->failures, 1);
    EXPECT_EQ(orphan->message, "Missing_Dependency");

    // One message box per failed request, in the order of the calls; an unknown resource and an
    // unknown dependency get different texts.
    ASSERT_EQ(messageBox->shown.size(), 2u);
    EXPECT_EQ(messageBox->shown[0].title, "Error");
    EXPECT_EQ(messageBox->shown[0].message, "The resource KaloGun+Nothing you were attempting to use does not exist. "
                                            "Please try again or contact support");
    EXPECT_EQ(messageBox->shown[1].title, "Error");
    EXPECT_EQ(messageBox->shown[1].message, "The dependencies for KaloGun+Orphan appear to be missing");

    // Both requests failed inside their calls; pumping now would bring out a second callback
    // queued for later.
    zptest::pumpMainThreadFor(100ms);
    EXPECT_EQ(missing->successes + missing->failures, 1);
    EXPECT_EQ(orphan->successes + orphan->failures, 1);
    EXPECT_EQ(server.requestCount(), 0u);
    expectNothingInstalled("Orphan");
}

TEST_F(ZPPackageDependencyInstallerTest, DependenciesAreInstalledWithTheResource)
{
    putGun("Rifle", {{"dependencies", R"(["KaloMenu+Scope"])"}});
    // Density 16 at 16 pixels per millimetre needs multiplier 1, while the gun at 8 needs 2. The
    // resolution is thus worked out per package, and the menu's archives are 0 and 1.
    putRow("KaloMenu", "Scope", {{"versionAvailable", "7"}, {"pixelsPerMillimeter", "16"}});
    serve("KaloGun+Rifle", "3", gunArchives());
    serve("KaloMenu+Scope", "7", {{0, {{"Data.yaml", "Nodes: {}\n"}}}, {1, {{"SpriteMap@ZP1X.png", "scope"}}}});

    auto outcome = installTree("KaloGun+Rifle");
    ASSERT_TRUE(pumpUntilEnded({outcome}));
    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(store()->getPackageForType("KaloMenu", "Scope")["versionInstalled"], "7");
    EXPECT_EQ(store()->getPackageForType("KaloMenu", "Scope")["installedResolutions"], "1");
    // The dependency's files are recorded under its own type and key, not under those of the gun
    // that pulled it in.
    EXPECT_EQ(fileTableKeys("KaloMenu", "Scope"),
              (std::set<std::string>{"KaloMenu+Scope+Data.yaml", "KaloMenu+Scope+SpriteMap@ZP1X.png"}));
    EXPECT_EQ(gunRow("Rifle")["versionInstalled"], "3.000000");
}

TEST_F(ZPPackageDependencyInstallerTest, OutdatedInstallationIsFlushedAndFetchedAgain)
{
    // The wanted 2X is already marked as installed, so the older version is the one thing that
    // makes a download necessary.
    putGun("Old", {{"versionInstalled", "2"}, {"installedResolutions", "2"}});
    putStoredFile("KaloGun", "Old", "Data.yaml", "old data");
    // A file that version 3 no longer contains: overwriting by name would leave it behind, so it
    // shows whether the old files are really removed.
    putStoredFile("KaloGun", "Old", "Obsolete.png", "only in version 2");
    serve("KaloGun+Old", "3", gunArchives("# v3\n"));

    auto outcome = installTree("KaloGun+Old");
    ASSERT_TRUE(pumpUntilEnded({outcome}));
    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(gunRow("Old")["versionInstalled"], "3.000000");
    EXPECT_EQ(readFile(ZPFileManager::getPathForFile("Data.yaml", "KaloGun+Old")),
              "SpriteSheet: SpriteMap.png\n# v3\n");
    // The old version's files went with the flush.
    EXPECT_EQ(fileTableKeys("KaloGun", "Old").count("KaloGun+Old+Obsolete.png"), 0u);
    // The table entry and the file on disk are checked separately, since removing one does not
    // prove that the other is gone.
    EXPECT_FALSE(fs::exists(ZPFileManager::getStoragePathForFile("KaloGun+Old+Obsolete.png")));
}

TEST_F(ZPPackageDependencyInstallerTest, FailedDownloadLeavesNothingAndHidesProgress)
{
    putGun("Broken");
    // The shared archive arrives; the resolution's archive is missing on the server.
    serve("KaloGun+Broken", "3", {{0, {{"Data.yaml", "x: 1\n"}}}});
    auto screen = std::make_shared<zptest::FakeInstallProgressScreen>();
    ZPPackageDependencyInstaller::setProgressScreen(screen);

    auto outcome = installTree("KaloGun+Broken", true);
    ASSERT_TRUE(pumpUntilEnded({outcome}));
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->successes, 0);
    // This text marks a failed transfer; an archive that arrives but is refused ends with "Failed
    // to install package" instead.
    EXPECT_EQ(outcome->message, "Failed to download file");
    EXPECT_TRUE(outcome->onMainThread);
    // The archive for resolution 0 did arrive, but a package is recorded complete or not at all,
    // so its Data.yaml must not be found either.
    expectNothingInstalled("Broken");
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"show Downloading", "hide"}));
    EXPECT_EQ(screen->percents.front(), 0.0f);
}

// A density the server does not have, of a version installed at a lower one (a bundled package
// asked for at 4X on a bigger screen): the installed density serves and the install succeeds, so
// the player is not told of a failure each time; without a lower density it still fails.
TEST_F(ZPPackageDependencyInstallerTest, AMissingHigherDensityFallsBackToTheInstalledOne)
{
    struct Case {
        const char* key;
        const char* installed;  // installedResolutions of version 3
        bool succeeds;
    };
    // The wanted density is 2X. With 1X installed there is a lower one to fall back on; with just
    // 4X there is none below, so the same missing archive makes the install fail.
    for (const Case& c : {Case{"LowOnly", "1", true}, Case{"NoneBelow", "4", false}}) {
        SCOPED_TRACE(c.key);
        putGun(c.key, {{"versionInstalled", "3"}, {"installedResolutions", c.installed}});
        // Nothing served: the 2X archive is a 404.
        std::shared_ptr<InstallOutcome> outcome;
        const std::string log = zptest::capturedStdout([&] {
            outcome = installTree(std::string("KaloGun+") + c.key);
            // A failing ASSERT leaves just this lambda, so the checks below still run; the outcome
            // is assigned before it and is not null there.
            ASSERT_TRUE(pumpUntilEnded({outcome}));
        });
        EXPECT_EQ(outcome->successes, c.succeeds ? 1 : 0);
        EXPECT_EQ(outcome->failures, c.succeeds ? 0 : 1);
        if (c.succeeds)
            EXPECT_NE(log.find("could not be downloaded; the installed 1X is used"), std::string::npos) << log;
        else
            EXPECT_EQ(outcome->message, "Failed to download file");
        // The fallback counts as success for the caller but does not add the 2X bit, so the row
        // goes on telling which files are really there.
        EXPECT_EQ(gunRow(c.key)["installedResolutions"], c.installed) << "nothing is recorded as installed";
    }
}

TEST_F(ZPPackageDependencyInstallerTest, ProgressRisesAndHidesWithPickUp)
{
    putGun("Big");
    InstallerArchives archives = gunArchives();
    // 3 MiB of bytes that do not compress make the download large enough for progress to be
    // reported along the way.
    archives[2].push_back({"Large.png", zptest::incompressibleBytes(3 << 20, 7), ZipEntry::Kind::File, 0, true});
    serve("KaloGun+Big", "3", archives, {.delayMs = 150});
    auto screen = std::make_shared<zptest::FakeInstallProgressScreen>();
    ZPPackageDependencyInstaller::setProgressScreen(screen);

    auto outcome = installTree("KaloGun+Big", true);
    // The screen is up before the call returns, before any pumping.
    EXPECT_EQ(screen->calls, std::vector<std::string>{"show Downloading"});
    ASSERT_TRUE(pumpUntilEnded({outcome}));
    EXPECT_EQ(outcome->successes, 1);
    // A successful end hides the screen with PickUp, whereas a failed install hides it without a
    // name.
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"show Downloading", "hide PickUp"}));
    ASSERT_GE(screen->percents.size(), 2u);
    EXPECT_EQ(screen->percents.front(), 0.0f);
    EXPECT_EQ(screen->percents.back(), 1.0f);
    // Neighbouring values may be equal but may not fall, even though two archives are fetched for
    // one bar.
    for (std::size_t i = 1; i < screen->percents.size(); ++i)
        EXPECT_GE(screen->percents[i], screen->percents[i - 1]);
}

TEST_F(ZPPackageDependencyInstallerTest, WithoutAScreenTheInstallRunsAndSaysSoOnce)
{
    putGun("Quiet");
    serve("KaloGun+Quiet", "3", gunArchives());
    std::shared_ptr<InstallOutcome> outcome;
    const std::string log = capturedStdout([&] {
        // Progress is asked for while no screen is registered: the log carries one line about it
        // and the install goes on.
        outcome = installTree("KaloGun+Quiet", true);
        ASSERT_TRUE(pumpUntilEnded({outcome}));
    });
    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(countOf(log, "no progress screen is registered"), 1u);
}

TEST_F(ZPPackageDependencyInstallerTest, OverlappingInstallsFetchAndRecordOnce)
{
    putGun("Shared");
    serve("KaloGun+Shared", "3", gunArchives(), {.delayMs = 100});

    std::shared_ptr<InstallOutcome> first;
    std::shared_ptr<InstallOutcome> second;
    const std::string log = capturedStdout([&] {
        first = installTree("KaloGun+Shared");
        // The first install still waits for replies delayed by 100 ms when this one starts, so the
        // two really overlap. They also differ in the raise flag, which must not lead to a second
        // fetch.
        second = installTree("KaloGun+Shared", false, true);
        ASSERT_TRUE(pumpUntilEnded({first, second}));
    });
    EXPECT_EQ(first->successes, 1);
    EXPECT_EQ(second->successes, 1);
    EXPECT_EQ(server.requestCount(archivePath("KaloGun+Shared", "3", 0)), 1u);
    EXPECT_EQ(server.requestCount(archivePath("KaloGun+Shared", "3", 2)), 1u);
    // Both callers get their success, but the package is recorded once: one log line, and three
    // files in the table.
    EXPECT_EQ(countOf(log, "installed KaloGun+Shared"), 1u);
    EXPECT_EQ(fileTableKeys("KaloGun", "Shared").size(), 3u);
}

TEST_F(ZPPackageDependencyInstallerTest, CancelStopsTheRemainingDownloads)
{
    // Two packages, four archives: two fetched at a time, so two still wait when cancelled.
    putGun("Slow", {{"dependencies", R"(["KaloMenu+Slower"])"}});
    // Density 8 makes this a 2X package as well, so each of the two packages needs archives 0 and
    // 2, four in all.
    putRow("KaloMenu", "Slower", {{"versionAvailable", "1"}, {"pixelsPerMillimeter", "8"}});
    // The long delay keeps both download slots busy until well after the cancel.
    serve("KaloGun+Slow", "3", gunArchives(), {.delayMs = 1500});
    serve("KaloMenu+Slower", "1", {{0, {{"Data.yaml", "a: 1\n"}}}, {2, {{"SpriteMap@ZP2X.png", "s"}}}},
          {.delayMs = 1500});
    auto screen = std::make_shared<zptest::FakeInstallProgressScreen>();
    ZPPackageDependencyInstaller::setProgressScreen(screen);

    auto outcome = installTree("KaloGun+Slow", true);
    zptest::pumpMainThreadUntil([&] { return server.requestCount() >= 2; }, 5s);
    // Cancelling calls the failure callback directly; the next checks come without any pumping.
    screen->cancel();
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->message, "Cancelled");
    // 2.5 seconds outlast the 1.5 second replies. The two transfers under way have time to end,
    // and if the waiting archives were still queued, they would be requested now.
    zptest::pumpMainThreadFor(2500ms);
    EXPECT_EQ(outcome->successes + outcome->failures, 1);
    EXPECT_EQ(server.requestCount(), 2u);  // the waiting archives were never asked for
    EXPECT_EQ(ZPPackageDependencyInstaller::activeInstallCount(), 0u);
    expectNothingInstalled("Slow");
    EXPECT_EQ(store()->getPackageForType("KaloMenu", "Slower")["versionInstalled"], "NULL");
    // The popup hid itself; the installer does not hide it again.
    EXPECT_EQ(screen->calls, std::vector<std::string>{"show Downloading"});
}

TEST_F(ZPPackageDependencyInstallerTest, EitherFlagRaisesThePriority)
{
    struct Case {
        bool showProgress;
        bool raise;
        bool archivesFirst;
    };
    // Without a flag the files requested earlier go first; either flag alone, or both, puts the
    // archives ahead of them.
    const std::vector<Case> cases = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        // A new gun per case, because one installed by an earlier case would need no download.
        const std::string key = "Gun" + std::to_string(index);
        putGun(key);
        // Every reply waits a little, so the two files started together are both asked for
        // before either ends and frees its slot.
        serve("KaloGun+" + key, "3", gunArchives(), {.delayMs = 300});
        // The server lives through all cases, so this case's requests are found by their offset
        // from here.
        const std::size_t before = server.requestCount();

        // Two other files wait at priority 5000 while downloads are paused.
        ZPDownloadManager::sharedManager()->requestDownloadPause();
        std::vector<std::string> others;
        for (int i = 0; i < 2; ++i) {
            const std::string path = "/other" + std::to_string(index) + "-" + std::to_string(i);
            const std::string file = server.folder() + path;
            writeFile(file, "other");
            server.serveFile(path, file, {.delayMs = 300});
            others.push_back(server.url(path));
        }
        int othersDone = 0;
        ZPDownloadManager::sharedManager()->downloadFilesAtURL(
            others, 5000, [&](const nlohmann::json&) { ++othersDone; }, [&](const nlohmann::json&, const std::string&) {});
        auto outcome = installTree("KaloGun+" + key, c.showProgress, c.raise);
        ZPDownloadManager::sharedManager()->restartDownload();
        ASSERT_TRUE(pumpUntilEnded({outcome}));
        // The two files share one completion callback, hence 1 and not 2. Waiting for it also
        // ensures that their requests are in the server's list before it is read.
        ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return othersDone == 1; }));
        EXPECT_EQ(outcome->successes, 1);

        const auto requests = server.requests();
        // Two archives of the gun and two other files make four.
        ASSERT_EQ(requests.size(), before + 4);
        // Both of the first two requests must be archives, as two downloads run at a time; a mixed
        // pair counts as not first.
        const bool archivesFirst = requests[before].path.find("/packages/") == 0 &&
                                   requests[before + 1].path.find("/packages/") == 0;
        EXPECT_EQ(archivesFirst, c.archivesFirst);
        // These downloads are no part of a package, so the test removes them from storage itself.
        for (const std::string& url : others)
            fs::remove(ZPDownloadManager::storagePathForURL(url));
        ++index;
    }
}

// Archives that must be refused whole: each leaves nothing behind and fails the install once.
TEST_F(ZPPackageDependencyInstallerTest, HostileOrDamagedArchivesAreRefusedWhole)
{
    const std::string good = "SpriteSheet: SpriteMap.png\n";
    std::vector<ZipEntry> manyEntries;
    // 4100 tiny entries with harmless names, so that their number is the one reason to refuse the
    // archive.
    for (int i = 0; i < 4100; ++i)
        manyEntries.push_back({"f" + std::to_string(i) + ".txt", "x"});
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
    };
    // Where a good Data.yaml stands beside the bad entry, the case also shows that the good part
    // is not kept. The lying entry holds 4 MiB but declares 100 bytes, and the 8 MiB of zeros
    // shrink to almost nothing, so neither the stated size nor the size of the archive tells what
    // comes out.
    const std::vector<Case> cases = {
        {"parent folder", {{"Data.yaml", good}, {"../escape.txt", "out"}}},
        {"sub folder", {{"Data.yaml", good}, {"sub/file.txt", "in"}}},
        {"absolute path", {{"/tmp/absolute.txt", "abs"}}},
        {"backslash", {{"..\\escape.txt", "out"}}},
        {"drive path", {{"C:escape.txt", "out"}}},
        {"hidden file", {{".profile", "x"}}},
        {"plus in name", {{"KaloGun+Other+Data.yaml", "x"}}},
        {"folder entry", {{"Data.yaml", good}, {"folder/", ""}}},
        {"symbolic link", {{"Data.yaml", good}, {"link.png", "/etc/passwd", ZipEntry::Kind::Symlink}}},
        {"twice the same name", {{"Data.yaml", good}, {"Data.yaml", "again"}}},
        {"size that lies", {{"Data.yaml", good}, {"bomb.png", std::string(4 << 20, 'z'), ZipEntry::Kind::File, 100}}},
        {"inflates too far", {{"Data.yaml", good}, {"bomb.png", std::string(8 << 20, '\0')}}},
        {"too many entries", manyEntries},
    };
    // One gun serves all cases: a refused install leaves its row as it was, so every case starts
    // from the same state.
    putGun("Hostile");
    auto screen = std::make_shared<zptest::FakeInstallProgressScreen>();
    ZPPackageDependencyInstaller::setProgressScreen(screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screen->calls.clear();
        // The 2X archive is a good one throughout, so a refusal is due to archive 0, and the valid
        // half must not be installed alone.
        serve("KaloGun+Hostile", "3", {{0, c.entries}, {2, {{"SpriteMap@ZP2X.png", "fine"}}}});
        auto outcome = installTree("KaloGun+Hostile", true);
        ASSERT_TRUE(pumpUntilEnded({outcome}));
        EXPECT_EQ(outcome->failures, 1);
        EXPECT_EQ(outcome->successes, 0);
        EXPECT_EQ(outcome->message, "Failed to install package");
        EXPECT_EQ(screen->calls, (std::vector<std::string>{"show Downloading", "hide"}));
        expectNothingInstalled("Hostile");
    }
    // The storage check sees names inside the folder only, so files written outside it have to be
    // looked for separately.
    EXPECT_FALSE(fs::exists(storageFolder() + "/../escape.txt"));
    EXPECT_FALSE(fs::exists("/tmp/absolute.txt"));
}

TEST_F(ZPPackageDependencyInstallerTest, DamagedArchivesAndWrongChecksumsAreRefused)
{
    const std::string work = server.folder() + "/damaged";
    fs::create_directories(work);
    zptest::writeZip(work + "/whole.zip", {{"Frames.json", std::string(3000, 'd') + "end"},
                                           {"SpriteMap@ZP2X.png", zptest::incompressibleBytes(5000), ZipEntry::Kind::File, 0, true}});
    const std::string whole = readFile(work + "/whole.zip");
    std::string flipped = whole;
    // The first match of the name is in the entry's local header, right before its data. Skipping
    // the 18 characters of the name and 100 bytes more lands within the 5000 bytes of content. XOR
    // with a value other than zero is sure to change the byte.
    flipped[whole.find("SpriteMap@ZP2X.png") + 18 + 100] ^= 0x5a;  // inside the stored bytes: the CRC fails

    struct Case {
        const char* what;
        std::string archive;
        std::string checksums;  // the row's packageChecksums
    };
    // The truncated archive loses its end, where a zip keeps its directory of entries. The wrong
    // checksum is paired with the intact archive, so nothing but the checksum can be the reason
    // for that refusal. The key "2" in the map is the resolution whose archive it describes.
    const std::vector<Case> cases = {
        {"cut short", whole.substr(0, whole.size() * 2 / 3), ""},
        {"changed byte", flipped, ""},
        {"not a zip", "<html>maintenance</html>", ""},
        {"wrong checksum", whole, R"({"2": "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"})"},
        {"checksum not a map", flipped, "[1, 2]"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string key = "Damaged" + std::to_string(index++);
        putGun(key, {{"packageChecksums", c.checksums}});
        const std::string file = work + "/" + key + ".zip";
        // The bytes are written as they are, since writeZip would build a valid archive.
        writeFile(file, c.archive);
        // Archive 0 is good in each case, so the refusal comes from the 2X archive.
        serve("KaloGun+" + key, "3", {{0, {{"Data.yaml", "a: 1\n"}}}});
        server.serveFile(archivePath("KaloGun+" + key, "3", 2), file);
        auto outcome = installTree("KaloGun+" + key);
        ASSERT_TRUE(pumpUntilEnded({outcome}));
        EXPECT_EQ(outcome->failures, 1);
        EXPECT_EQ(outcome->message, "Failed to install package");
        expectNothingInstalled(key);
    }

    // The right checksum (upper-case hex too) lets the same archive in.
    putGun("Checked", {{"packageChecksums", R"({"2": ")" + [&] {
                            // The hash is computed from the very file that is served below, then
                            // turned to upper case to show that the comparison ignores case.
                            std::string hex = ZPPackageArchive::sha256OfFile(work + "/whole.zip");
                            for (char& ch : hex)
                                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                            return hex;
                        }() + R"("})"}});
    // No checksum is listed for resolution 0, and that archive is still accepted: a map may cover
    // some of the archives.
    serve("KaloGun+Checked", "3", {{0, {{"Data.yaml", "a: 1\n"}}}});
    server.serveFile(archivePath("KaloGun+Checked", "3", 2), work + "/whole.zip");
    auto outcome = installTree("KaloGun+Checked");
    ASSERT_TRUE(pumpUntilEnded({outcome}));
    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(gunRow("Checked")["versionInstalled"], "3.000000");
}

TEST(ZPPackageArchiveTest, LimitsHoldForWhatIsInflated)
{
    zptest::TempHome home;
    const std::string archive = home.file("limits.zip");
    // The contents add up to 3000 + 3000 + 2000 = 8000 bytes, and the limits below lie right at or
    // next to these sizes.
    zptest::writeZip(archive, {{"a.txt", std::string(3000, 'a')}, {"b.txt", std::string(3000, 'b')},
                               {"c.png", zptest::incompressibleBytes(2000)}});
    struct Case {
        const char* what;
        ZPPackageArchive::Limits limits;
        bool accepted;
    };
    ZPPackageArchive::Limits loose;
    // Limits not named in a case keep their defaults. 2 entries, 2999 bytes per entry and 7999 in
    // total each fall one short, while 8000 just fits. A run of 3000 equal letters shrinks far
    // beyond 5 to 1: a floor of 1000 bytes puts it under the ratio rule, a floor of 4000 leaves it
    // out.
    const std::vector<Case> cases = {
        {"defaults", loose, true},
        {"entry count", {.maxEntries = 2}, false},
        {"entry size", {.maxEntryBytes = 2999}, false},
        {"total size", {.maxTotalBytes = 7999}, false},
        {"total size fits", {.maxTotalBytes = 8000}, true},
        {"ratio", {.maxRatio = 5, .ratioFloorBytes = 1000}, false},
        {"ratio below the floor", {.maxRatio = 5, .ratioFloorBytes = 4000}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate folder per case, so that files from an accepted case cannot meet those of the
        // next.
        const std::string folder = home.file(std::string("out-") + c.what);
        fs::create_directories(folder);
        std::vector<std::string> written;
        std::string error;
        EXPECT_EQ(ZPPackageArchive::extractInto(archive, folder, c.limits, written, error), c.accepted) << error;
        // The list of written files is filled on success only; after a refusal it is empty, even
        // if the limit was passed at a later entry.
        EXPECT_EQ(written.size(), c.accepted ? 3u : 0u);
    }

    // Names: the package file-name rule.
    for (const char* name : {"Data.yaml", "SpriteMap@ZP2X.png", "a-b_c.json"})
        EXPECT_TRUE(ZPPackageArchive::isPackageFileName(name)) << name;
    // The plus sign is refused because stored names use it to join resource ID and file name;
    // separators, leading dots and double dots could point away from the folder or hide the file.
    for (const char* name : {"", ".", "..", "a..b", ".hidden", "a/b", "a\\b", "a+b", "C:x", "tab\tname"})
        EXPECT_FALSE(ZPPackageArchive::isPackageFileName(name)) << name;
    // The length is given because a plain C string would end at the zero byte and leave "nul", a
    // harmless name that tests nothing.
    EXPECT_FALSE(ZPPackageArchive::isPackageFileName(std::string("nul\0name", 8)));
    EXPECT_FALSE(ZPPackageArchive::isPackageFileName(std::string(201, 'n')));
}

TEST(ZPPackageArchiveURLTest, AddressOfAnArchive)
{
    const zptest::ObjectStoreFixture fixture;  // CDN "https://sandbox-cdn.test.kalovex.example/packages/"
    const std::string cdn = "https://sandbox-cdn.test.kalovex.example/packages/";
    struct Case {
        std::string type, key, version;
        int n;
        std::string expected;
    };
    // Trailing zeros of the version go (3.000000 becomes 3) but 3.5 stays. The key is
    // percent-encoded, so a slash, question mark or hash in it cannot change the path or start a
    // query, while the joining plus signs stay as they are. Without a version, empty or NULL,
    // there is no address and the result is empty.
    const std::vector<Case> cases = {
        {"KaloGun", "Pistol", "3.000000", 2, cdn + "KaloGun+Pistol+PackageV3@ZP2X.zip"},
        {"KaloGun", "Pistol", "3", 0, cdn + "KaloGun+Pistol+PackageV3@ZP0X.zip"},
        {"KaloGun", "Pistol", "3.5", 1, cdn + "KaloGun+Pistol+PackageV3.5@ZP1X.zip"},
        {"KaloGun", "a b/../c?d#e", "1", 1, cdn + "KaloGun+a%20b%2F..%2Fc%3Fd%23e+PackageV1@ZP1X.zip"},
        {"KaloGun", "Pistol", "", 1, ""},
        {"KaloGun", "Pistol", "NULL", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPPackageDependencyInstaller::packageArchiveURL(c.type, c.key, c.version, c.n), c.expected)
            << c.key << " " << c.version;
}

}  // namespace
