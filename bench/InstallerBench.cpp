// 20 packages of about 2 MB (50 entries each) from a loopback HTTPS server: installed through
// the package installer, beside the download manager alone fetching the same archives
// followed by a plain minizip extraction loop over them, in the same run.
//
// The loopback server and the zip writer come from the test support library (tests/support).
// Everything is written inside a temp app home.
#include <benchmark/benchmark.h>

#include <minizip/unzip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/FileUtils.h"
#include "MainThreadPump.h"
#include "Networking/ZPDownloadManager.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TempHome.h"
#include "TestHttpsServer.h"
#include "TestZip.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPackages = 20;
constexpr int kEntries = 50;
// A package has 49 parts of this size, 1960 KiB or about 2 MB, and one small Data.yaml as its 50th
// entry.
constexpr std::size_t kEntryBytes = 40 * 1024;

// CDN_PATH is a placeholder: Fixture puts the loopback server's packages address there, which is
// known only once the server exists. The KaloGun columns have to include each one that resetRows
// writes.
const char* const kBenchConfig = R"(SchemaVersion: 1
CurrentStage: prod
Stages:
  prod: {CommandEndpoint: "https://api.bench.example/command", CDNPath: "CDN_PATH", WebImageResourcePath: "https://img.bench.example/"}
Tables:
  ZPFileTable: {PrimaryKey: fileKey, Local: true, Columns: [fileKey, fileName, packageType, packageKey, location]}
  DeleteTimes: {PrimaryKey: tableName, Local: true, Columns: [tableName, deleteTime]}
  KaloGun:
    PrimaryKey: key
    HasPackage: true
    Columns: [key, versionAvailable, versionInstalled, installedResolutions, pixelsPerMillimeter, dependencies]
)";

void writeText(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

// Built once by fixture() and kept until the process exits. The archives are written while it is
// built, so making them is never part of a measured time. archiveURLs gets two addresses per
// package, 40 in all.
struct Fixture {
    zptest::TempHome home;
    zptest::TestHttpsServer server;
    std::vector<std::string> archiveURLs;

    Fixture()
    {
        // Set before any download, so that the HTTPS client accepts the loopback server's own
        // certificate.
        ZPNetworkThread::setCAFile(server.caFile());
        const std::string bundle = home.file("Bundle");
        fs::create_directories(bundle);
        std::string config = kBenchConfig;
        // 8 is the length of "CDN_PATH". The placeholder has to stay in kBenchConfig: if find did
        // not meet it, replace would throw out_of_range.
        config.replace(config.find("CDN_PATH"), 8, server.url("/packages/"));
        writeText(bundle + "/" + ZPZephrinObjectConfig::kConfigFileName, config);
        // The order counts: the config file is written, the variable names its folder, and only
        // then are the file utilities and the object config dropped, so that their next use starts
        // from this bundle.
        setenv("KALOVEX_BUNDLE", bundle.c_str(), 1);
        zcore::FileUtils::destroyInstance();
        ZPZephrinObjectConfig::reset();

        for (int p = 0; p < kPackages; ++p) {
            const std::string id = "KaloGun+Bench" + std::to_string(p);
            std::vector<zptest::ZipEntry> shared = {{"Data.yaml", "Nodes: {}\n"}};
            std::vector<zptest::ZipEntry> sized;
            // Starts at 1 because Data.yaml is the first of the 50 entries. The seed differs for
            // every part, as e stays below 100: package 3, part 7 gives 307. Incompressible bytes
            // keep the archives near their full size, so the download is really about 2 MB.
            for (int e = 1; e < kEntries; ++e)
                sized.push_back({"Part" + std::to_string(e) + "@ZP1X.png",
                                 zptest::incompressibleBytes(kEntryBytes, static_cast<std::uint32_t>(p * 100 + e))});
            for (auto& [n, entries] : {std::pair{0, shared}, std::pair{1, sized}}) {
                const std::string name = id + "+PackageV1@ZP" + std::to_string(n) + "X.zip";
                const std::string file = server.folder() + "/" + name;
                zptest::writeZip(file, entries);
                server.serveFile("/packages/" + name, file);
                archiveURLs.push_back(server.url("/packages/" + name));
            }
        }
    }

    // Every package offered at version 1 and not installed.
    static void resetRows()
    {
        // Needed before every run: without it the second iteration would start with the packages
        // of the first one in place and time no real install.
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        for (int p = 0; p < kPackages; ++p) {
            store->removePackageForType("KaloGun", "Bench" + std::to_string(p));
            store->setRowValue(ZPRow("KaloGun", {{"key", "Bench" + std::to_string(p)},
                                                 {"versionAvailable", "1"},
                                                 {"pixelsPerMillimeter", "100"}}));
        }
    }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// Seconds to install every package through the installer; -1 on failure.
double installAll()
{
    // Done before the clock starts, so removing the last run's packages is not counted.
    Fixture::resetRows();
    // Counts successes and failures alike, so a failed package does not keep the pump waiting for
    // its whole 300 seconds.
    int ended = 0;
    int failed = 0;
    const auto start = Clock::now();
    for (int p = 0; p < kPackages; ++p)
        ZPPackageDependencyInstaller::verifyOrInstallDependencyTreeForBaseResourceID(
            "KaloGun+Bench" + std::to_string(p), 1.0f, false, false, [&](const nlohmann::json&) { ++ended; },
            [&](const nlohmann::json&, const std::string&) {
                ++ended;
                ++failed;
            });
    zptest::pumpMainThreadUntil([&] { return ended == kPackages; }, std::chrono::seconds(300));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // All 20 ended with one failed still gives -1, and so does a timeout with fewer than 20 ended.
    return ended == kPackages && failed == 0 ? seconds : -1.0;
}

// Unpacks every entry of the archive into the folder with minizip; false on any error.
bool extractWithMinizip(const std::string& archivePath, const fs::path& folder)
{
    unzFile archive = unzOpen64(archivePath.c_str());
    if (!archive)
        return false;
    bool ok = true;
    // 64 KiB holds a whole 40 KiB part, so a part takes one read with data and a second that
    // returns 0 at its end.
    std::vector<char> buffer(1 << 16);
    for (int status = unzGoToFirstFile(archive); ok && status == UNZ_OK; status = unzGoToNextFile(archive)) {
        // minizip writes no terminator when a name fills the buffer; the zeroed array and the size
        // less one keep the last byte zero.
        char name[256] = {};
        unz_file_info64 info {};
        ok = unzGetCurrentFileInfo64(archive, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) == UNZ_OK &&
             unzOpenCurrentFile(archive) == UNZ_OK;
        if (!ok)
            break;
        std::FILE* out = std::fopen((folder / name).c_str(), "wb");
        ok = out != nullptr;
        int read = 0;
        while (ok && (read = unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
            ok = std::fwrite(buffer.data(), 1, static_cast<std::size_t>(read), out) == static_cast<std::size_t>(read);
        // A read of 0 is the entry's end and a negative one is an error, so leaving the read loop
        // is not enough to count as success.
        ok = ok && read == 0;
        if (out)
            std::fclose(out);
        // The close stands left of && so that it runs even after a failed read or write. It also
        // reports a checksum mismatch of an entry that was read to its end.
        ok = unzCloseCurrentFile(archive) == UNZ_OK && ok;
    }
    unzClose(archive);
    return ok;
}

// Seconds for the download manager alone to fetch the archives, then minizip to unpack
// them; -1 on failure.
double baseline(const Fixture& f)
{
    // done ends the wait on either outcome, while ok is set only on success; a failure or a
    // timeout leaves it false, which skips the unpacking and returns -1.
    bool done = false;
    bool ok = false;
    const auto start = Clock::now();
    ZPDownloadManager::sharedManager()->downloadFilesAtURL(
        f.archiveURLs, 0, [&](const nlohmann::json&) { done = ok = true; },
        [&](const nlohmann::json&, const std::string&) { done = true; });
    zptest::pumpMainThreadUntil([&] { return done; }, std::chrono::seconds(300));
    const fs::path out = fs::path(f.home.path()) / "baseline-out";
    // The packages use the same entry names, so each one writes over the files of the one before;
    // the bytes unpacked are still those of all 20.
    fs::create_directories(out);
    for (const std::string& url : f.archiveURLs)
        ok = ok && extractWithMinizip(ZPDownloadManager::storagePathForURL(url), out);
    // Read before the clean-up, so deleting files is not timed.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    fs::remove_all(out);
    // Removes the fetched archives from the download manager's storage, so the next iteration does
    // not start with them there.
    for (const std::string& url : f.archiveURLs)
        fs::remove(ZPDownloadManager::storagePathForURL(url));
    return ok ? seconds : -1.0;
}

void BM_Install20PackagesOf2MB(benchmark::State& state)
{
    Fixture& f = fixture();
    double installerTotal = 0;
    double baselineTotal = 0;
    for (auto _ : state) {
        // Both run in each iteration, so they meet the same conditions on the machine. Only the
        // installer's seconds become the iteration time; the baseline shows up in the counters
        // alone.
        const double installer = installAll();
        const double plain = baseline(f);
        if (installer < 0 || plain < 0) {
            state.SkipWithError(installer < 0 ? "the installer failed" : "the baseline failed");
            return;
        }
        state.SetIterationTime(installer);
        installerTotal += installer;
        baselineTotal += plain;
    }
    // The first two counters are means per run and the third is a ratio of totals. Totals of 6 s
    // and 4 s over 3 runs give 2.0, 1.33 and 1.5.
    const double runs = static_cast<double>(state.iterations());
    state.counters["installer_s"] = installerTotal / runs;
    state.counters["baseline_s"] = baselineTotal / runs;
    state.counters["installer_over_baseline"] = installerTotal / baselineTotal;
}

}  // namespace

// Manual time is needed because the loop body also holds the baseline and the resetting of rows.
BENCHMARK(BM_Install20PackagesOf2MB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
