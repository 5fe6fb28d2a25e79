// The object store's start-up scan: the packages that come with the app (the bundle's
// "Packages" folder) and the package files left in the storage folder are recorded in the
// store, on one background thread, once per process (and again after a rescan request).

#include "ObjectStore/ZPZephrinObjectManager.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "Foundation/HostHandOver.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPPackageData.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kScanFileTable = ZPZephrinObjectManager::kFileTableName;
// A folder with more entries than this is not one the app made; the rest is left alone.
constexpr std::size_t kMaxFolderEntries = 200000;

std::atomic<bool> initializeRequested{false};

// Whether a scan thread is running. The thread is detached; a new scan (or a rebuild)
// waits for the running one to end. Never destroyed, so a scan still running at exit finds
// it in place.
struct ScanState {
    std::mutex mutex;
    std::condition_variable ended;
    bool running = false;
    unsigned generation = 0;  // of the latest scan: an older scan's end changes nothing
};
ScanState& scanState()
{
    static ScanState* state = new ScanState();
    return *state;
}

// Waits for a running scan; returns with the state's lock held.
std::unique_lock<std::mutex> waitForRunningScan()
{
    ScanState& state = scanState();
    std::unique_lock<std::mutex> lock(state.mutex);
    state.ended.wait(lock, [&state] { return !state.running; });
    return lock;
}

void reportScanFailure(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

void scanLog(const std::string& text)
{
    ZPLogMessage("Package scan: " + text);
}

bool flagIsSet(ZPEnvironmentManager* environment, const char* key)
{
    const json value = environment->getDataForKey(key);
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    return false;
}

// "type+key+file" with three non-empty parts and a plain file name.
bool splitPackageFileName(const std::string& name, std::string& type, std::string& key, std::string& file)
{
    // Counted first: the split reports any other shape as an error, and stray files are not.
    if (!ZPFileManager::isPlainFileName(name) || name[0] == '.' || std::count(name.begin(), name.end(), '+') != 2)
        return false;
    const std::size_t last = name.rfind('+');
    file = name.substr(last + 1);
    return ZPZephrinObjectManager::getPackageKeyAndTypeForBaseResourceID(name.substr(0, last), type, key) &&
           !type.empty() && !key.empty() && !file.empty();
}

// The multiplier n of a "name@ZPnX.ext" file name; 0 when it has no tag.
bool isResolution(unsigned n)
{
    return n == 1 || n == 2 || n == 4 || n == 8 || n == 16;
}

constexpr unsigned kEveryResolution = 1 | 2 | 4 | 8 | 16;

// A version or other scalar of the metadata as the store keeps it.
std::string versionText(const json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number())
        return std::to_string(value.get<double>());
    return "0";
}

// A package's (type, key).
using PackageID = std::pair<std::string, std::string>;

// The package files of a folder, grouped by package, for the configured, server-written
// types only.
std::map<PackageID, std::vector<std::string>> packageFilesIn(const std::string& folder, std::size_t& skipped)
{
    std::map<PackageID, std::vector<std::string>> packages;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return packages;
    std::size_t seen = 0;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error || ++seen > kMaxFolderEntries) {
            scanLog("stopped reading " + folder + (error ? ": " + error.message() : ": too many entries"));
            break;
        }
        const fs::file_status status = it->symlink_status(error);
        if (error || !fs::is_regular_file(status))
            continue;
        const std::string name = it->path().filename().string();
        std::string type, key, file;
        if (!splitPackageFileName(name, type, key, file))
            continue;
        const ZPObjectTableSchema* schema = ZPZephrinObjectConfig::getTable(type);
        if (!schema || schema->local) {
            ++skipped;
            continue;
        }
        packages[{std::move(type), std::move(key)}].push_back(std::move(file));
    }
    return packages;
}

// One transaction of the scan: committed by commit(), abandoned (releasing the store) when
// it ends any other way, so an error can never leave the store held.
class ScanTransaction {
public:
    explicit ScanTransaction(ZPZephrinObjectManager* store) : store_(store) { store_->beginTransaction(); }
    ~ScanTransaction()
    {
        if (!committed_)
            store_->rollbackTransaction();
    }
    ScanTransaction(const ScanTransaction&) = delete;
    ScanTransaction& operator=(const ScanTransaction&) = delete;
    void commit()
    {
        committed_ = true;
        store_->endTransaction();
    }

private:
    ZPZephrinObjectManager* store_;
    bool committed_ = false;
};

// One package of the bundle, read and checked before anything is written.
struct BundledPackage {
    std::string type;
    std::string key;
    std::vector<std::string> files;
    json record;  // the row's columns, as the server path writes them
};

// Reads the metadata and data of a bundled package; false (with the reason) when either is
// refused, so a broken package is left out whole.
bool readBundledPackage(const std::string& folder, BundledPackage& package, std::string& reason)
{
    const std::string prefix = folder + "/" + package.type + "+" + package.key + "+";
    const auto hasFile = [&package](const char* name) {
        return std::find(package.files.begin(), package.files.end(), name) != package.files.end();
    };

    // A file that is present must read as a map (or be empty). Read as shared: a layout's whole
    // tree is not copied for the few keys the scan takes from it.
    const auto empty = std::make_shared<const json>(json::object());
    const auto readMap = [&](const char* name, std::shared_ptr<const json>& out) {
        out = empty;
        if (!hasFile(name))
            return true;
        if (!ZPPackageData::loadSharedFile(prefix + name, out, &reason))
            return false;
        if (out->is_null())
            out = empty;
        if (!out->is_object()) {
            reason = std::string(name) + " is not a map";
            return false;
        }
        return true;
    };
    std::shared_ptr<const json> metadataFile;
    std::shared_ptr<const json> dataFile;
    if (!readMap(ZPPackageData::kMetadataFileName, metadataFile) || !readMap(ZPPackageData::kDataFileName, dataFile))
        return false;
    const json& metadata = *metadataFile;
    const json& data = *dataFile;

    json record = json::object();
    if (auto row = metadata.find(ZPPackageData::kMetaRowKey); row != metadata.end() && row->is_object())
        record = *row;

    const std::string version = metadata.contains(ZPPackageData::kMetaVersionKey)
                                    ? versionText(metadata.at(ZPPackageData::kMetaVersionKey))
                                    : std::string("0");
    if (!record.contains("versionAvailable"))
        record["versionAvailable"] = version;
    record["versionInstalled"] = version;

    unsigned mask = 0;
    if (auto listed = metadata.find(ZPPackageData::kMetaResolutionsKey); listed != metadata.end() && listed->is_array()) {
        for (const json& entry : *listed) {
            // Range-checked before the cast: a negative or huge double does not convert.
            const double value = entry.is_number() ? entry.get<double>() : 0.0;
            if (value >= 1.0 && value <= 16.0 && isResolution(static_cast<unsigned>(value)))
                mask |= static_cast<unsigned>(value);
        }
    } else {
        for (const std::string& file : package.files)
            if (const int tag = ZPFileManager::getResolutionOfResourceID(file); isResolution(static_cast<unsigned>(tag)))
                mask |= static_cast<unsigned>(tag);
    }
    // A package without resolution-specific files serves every resolution.
    record["installedResolutions"] = std::to_string(mask == 0 ? kEveryResolution : mask);

    if (auto ppm = metadata.find(ZPPackageData::kMetaPixelsPerMillimeterKey); ppm != metadata.end()) {
        const float value = ppm->is_number() ? ZPPackageData::sanitizePixelsPerMillimeter(ppm->get<double>())
                            : ppm->is_string() ? ZPPackageData::parsePixelsPerMillimeter(ppm->get<std::string>())
                                               : 0.0f;
        if (value > 0.0f)
            record["pixelsPerMillimeter"] = std::to_string(value);
        else
            scanLog("ignored the pixels per millimetre of " + package.type + "+" + package.key);
    }

    if (data.contains(ZPPackageData::kDependenciesKey))
        record["dependencies"] = json(ZPPackageData::dependencyList(data.at(ZPPackageData::kDependenciesKey))).dump();

    package.record = std::move(record);
    return true;
}

// Writes the row and the file-table rows of a bundled package. Inside the caller's
// transaction.
bool commitBundledPackage(ZPZephrinObjectManager* store, const BundledPackage& package, std::string& reason)
{
    const std::string primaryKey = store->getPrimaryKeyForType(package.type);
    json record = package.record;
    record[primaryKey] = package.key;
    if (!store->setRowValue(record, package.type)) {
        reason = "the row could not be written";
        return false;
    }
    // The server path ignores the bundled marker, so it is set on the stored row.
    ZPRow row = store->getPackageForType(package.type, package.key);
    if (!row.exists) {
        reason = "the row was not stored";
        return false;
    }
    row[ZPZephrinObjectManager::kBundledColumn] = "1";
    // The bundle is the app's own content: its rows of signed tables are signed as installed.
    if (const std::string signature = row.signedColumnsSignature(); !signature.empty())
        row["signature"] = signature;
    if (!store->setRowValue(row)) {
        reason = "the row could not be marked bundled";
        return false;
    }
    for (const std::string& file : package.files) {
        if (file == ZPPackageData::kMetadataFileName)
            continue;
        if (!ZPFileManager::recordFile(package.type, package.key, file, "B", store)) {
            reason = "the file " + file + " could not be recorded";
            return false;
        }
    }
    return true;
}

// The packages of the bundle's "Packages" folder. True when the store holds all of them
// that could be read (a refused package is reported and left out); false when the store
// failed, so the scan is tried again at the next launch.
bool scanBundle(ZPZephrinObjectManager* store)
{
    const std::string folder = ZPFileManager::getBundlePath() + "/" + ZPPackageData::kBundlePackagesFolder;
    std::size_t skipped = 0;
    std::map<PackageID, std::vector<std::string>> found = packageFilesIn(folder, skipped);

    std::vector<BundledPackage> packages;
    for (auto& [id, files] : found) {
        BundledPackage package;
        package.type = id.first;
        package.key = id.second;
        package.files = std::move(files);
        std::string reason;
        bool usable = false;
        try {
            // The row and the names from the file name must also write as JSON text (UTF-8),
            // or they would fail the whole transaction.
            usable = readBundledPackage(folder, package, reason) &&
                     !json::array({package.type, package.key, package.record}).dump().empty();
        } catch (const std::exception& error) {
            reason = error.what();
        }
        if (usable)
            packages.push_back(std::move(package));
        else
            reportScanFailure("Package scan: left out the bundled package " + id.first + "+" + id.second + ": " + reason);
    }

    ScanTransaction transaction(store);
    for (const BundledPackage& package : packages) {
        std::string reason;
        if (!commitBundledPackage(store, package, reason)) {
            reportScanFailure("Package scan: could not install the bundled package " + package.type + "+" + package.key + ": " +
                   reason);
            return false;
        }
    }
    transaction.commit();
    scanLog("installed " + std::to_string(packages.size()) + " bundled packages" +
            (skipped ? ", ignored " + std::to_string(skipped) + " files of unknown types" : ""));
    return true;
}

// Records the package files of the storage folder that the file table lacks (after the
// store was rebuilt, the files are still there).
bool scanStorage(ZPZephrinObjectManager* store)
{
    const std::string folder = ZPPlatform::getNoBackupPath();
    std::size_t skipped = 0;
    const std::map<PackageID, std::vector<std::string>> found = packageFilesIn(folder, skipped);

    std::size_t recorded = 0;
    ScanTransaction transaction(store);
    for (const auto& [id, files] : found) {
        const auto& [type, key] = id;
        const std::string baseResourceID = type + "+" + key;
        for (const std::string& file : files) {
            const std::string fileKey = ZPFileManager::fileKeyFor(type, key, file);
            if (store->getPackageForType(kScanFileTable, fileKey).exists)
                continue;
            if (!ZPFileManager::addFileForBaseResourceID(baseResourceID, false, file, store)) {
                reportScanFailure("Package scan: could not record the stored file " + fileKey);
                return false;
            }
            ++recorded;
        }
    }
    transaction.commit();
    scanLog("recorded " + std::to_string(recorded) + " stored package files");
    return true;
}

// How long a headless run waits for a scan (a whole bundle on a busy machine).
constexpr double kScanHandOverSeconds = 300.0;

// The store is ready; a headless run sees it at the refresh after the scan was asked, so the
// start-up goes on at the same refresh however long the scan took in wall time.
void finishScan(unsigned generation)
{
    std::function<void()> done = [generation] {
        std::lock_guard<std::mutex> lock(scanState().mutex);
        if (scanState().generation == generation)
            ZPZephrinObjectManager::setInitialized(true);
    };
    if (!zhost::HostHandOver::instance().postInScope(done, nullptr))
        done();
}

// A damaged page is looked for here, off the main thread while the splash is up anyway, so
// a damaged store is rebuilt (and scanned below) before anything reads it.
void rebuildIfDamaged(ZPZephrinObjectManager* store)
{
    std::string damage;
    if (!store->openProblem().empty() || store->quickCheck(&damage))
        return;
    ZPLogMessage("ZephrinObjectManager: rebuilding " + store->databasePath() + " (the quick check found: " + damage + ")");
    if (!store->reopenFromTemplate())
        reportScanFailure("Package scan: the damaged store could not be rebuilt");
}

// After the rows are durable: clears the flags of the scans that finished and records how many
// package files the store holds, so that a store found without them later is rebuilt.
void recordDurableScan(ZPZephrinObjectManager* store, const std::vector<const char*>& doneFlags)
{
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    if (!store->checkpoint()) {
        // The flags stay set: the next launch scans again rather than trust rows still in the log.
        scanLog("the rows are not yet on the disk; the next launch scans again");
        return;
    }
    bool changed = false;
    for (const char* flag : doneFlags) {
        environment->setData(false, flag, ZPEnvironmentManagerDataLevel::Persistent);
        changed = true;
    }
    const json recorded = {{"store", store->databasePath()},
                           {"files", store->itemCountForType(ZPZephrinObjectManager::kFileTableName)}};
    if (environment->getDataForKey(ZPZephrinObjectManager::kRecordedFilesKey) != recorded) {
        environment->setData(recorded, ZPZephrinObjectManager::kRecordedFilesKey, ZPEnvironmentManagerDataLevel::Persistent);
        changed = true;
    }
    if (changed)
        environment->saveEnvironment();
}

void runScan(ZPZephrinObjectManager* store, unsigned generation)
{
    scanLog("started");
    rebuildIfDamaged(store);
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    std::vector<const char*> doneFlags;
    for (const auto& [flag, scan] : {std::pair{ZPZephrinObjectManager::kRescanBundleKey, &scanBundle},
                                     std::pair{ZPZephrinObjectManager::kRescanStorageKey, &scanStorage}}) {
        if (!flagIsSet(environment, flag))
            continue;
        bool done = false;
        try {
            done = scan(store);
        } catch (const std::exception& error) {
            reportScanFailure(std::string("Package scan: failed: ") + error.what());
        }
        // A failed scan keeps its flag, so the next launch tries again.
        if (done)
            doneFlags.push_back(flag);
    }
    if (store->openProblem().empty())
        recordDurableScan(store, doneFlags);
    store->addDebugPackages();
    scanLog("finished");
    finishScan(generation);
}

void startScan(ZPZephrinObjectManager* store)
{
    std::unique_lock<std::mutex> lock = waitForRunningScan();
    scanState().running = true;
    const unsigned generation = ++scanState().generation;
    ZPZephrinObjectManager::setInitialized(false);
    zhost::HandOverTicket ticket =
        zhost::HostHandOver::instance().ask(zhost::HostHandOver::Kind::Local, kScanHandOverSeconds);
    std::thread([store, generation, ticket = std::move(ticket)]() mutable {
        {
            const zhost::HandOverScope scope(std::move(ticket));
            runScan(store, generation);
        }
        ScanState& state = scanState();
        {
            std::lock_guard<std::mutex> ended(state.mutex);
            state.running = false;
        }
        state.ended.notify_all();
    }).detach();
}

}  // namespace

void ZPZephrinObjectManager::initialize()
{
    if (initializeRequested.exchange(true)) {
        reportScanFailure("DOUBLE INITIALIZE ATTEMPTED OF ZEPHRIN OBJECT SYSTEM: THIS SHOULD NOT HAPPEN");
        return;
    }
    startScan(this);
}

bool ZPZephrinObjectManager::hasInitialized()
{
    return initialized_.load();
}

void ZPZephrinObjectManager::deleteAndRescanDatabase()
{
    // A scan still running would write into the new store; it finishes first.
    waitForRunningScan();
    setInitialized(false);
    if (!reopenFromTemplate())
        reportScanFailure("deleteAndRescanDatabase: the store could not be rebuilt");
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    environment->setData(true, kRescanBundleKey, ZPEnvironmentManagerDataLevel::Persistent);
    environment->setData(true, kRescanStorageKey, ZPEnvironmentManagerDataLevel::Persistent);
    environment->saveEnvironment();
    initializeRequested.store(true);
    startScan(this);
}

void ZPZephrinObjectManager::removePackageForType(std::string type, std::string key)
{
    beginTransaction();
    ZPRow row = getPackageForType(type, key);
    if (row.exists) {
        row["versionInstalled"] = "";
        row["installedResolutions"] = "";
        setRowValue(row);
    }
    endTransaction();
    ZPFileManager::removeAllFilesForPackageKey(key, type, this);
}

void ZPZephrinObjectManager::addDebugPackages()
{
}
