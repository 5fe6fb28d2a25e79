/*
 * Fetches and installs the packages a dependency list lacks, then tells the caller through one of
 * two callbacks. A request becomes an install that waits on one or more jobs; jobs are shared
 * between installs through the state object, so a package wanted twice need not be fetched twice.
 * Control runs from the list check to installDependencies, requestDownloads and archiveSettled,
 * then through jobDownloaded to installJob on a worker, and back on the main thread through
 * jobEnded to endInstall. Shared lists are brought up to date before a caller's callback runs,
 * because that callback may start another install.
 */
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPPackageData.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "Foundation/Core/AsyncTaskPool.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPDownloadManager.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPInstallProgressScreen.h"
#include "ObjectStore/ZPPackageArchive.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace package_installer_detail {

namespace fs = std::filesystem;

// These five texts reach callers as the second argument of the failure callback, so changing one
// changes what callers receive. The detailed reasons that installJob returns go to the log
// instead.
const char* const kMissingResource = "Missing_Resource";
const char* const kMissingDependency = "Missing_Dependency";
const char* const kDownloadFailed = "Failed to download file";
const char* const kInstallFailed = "Failed to install package";
const char* const kCancelled = "Cancelled";
const char* const kProgressMessage = "Downloading";
// Together with the address of the state object this key names the timer; scheduling and both
// places that unschedule must use the same pair.
const char* const kProgressTimerKey = "ZPPackageDependencyInstallerProgress";
constexpr float kProgressInterval = 0.1f;

struct Install;

// One package being fetched: its archives, downloaded together, then unpacked, checked and
// recorded in one go. Installs that need the same package wait on the same job.
struct Job {
    std::string type;
    std::string key;
    std::string version;                    // the row's versionAvailable when the job began
    std::vector<int> resolutions;           // archives: 0 (shared files) and multipliers
    std::vector<std::string> urls;          // in the order of resolutions
    std::map<int, std::string> checksums;   // SHA-256 per archive, when the row names them
    // Holds failed downloads as well as arrived ones. Once it is as large as urls and no download
    // failed, the job can be unpacked.
    std::set<std::string> settled;          // archives whose download has ended
    std::set<std::string> arrived;          // ... and which are in the storage folder
    bool failed = false;                    // a download failed; the job is over
    bool downloaded = false;                // unpacking has begun; nothing left to cancel
    // This version is installed at a lower density already: when the server has no archive of
    // the density asked for, the one installed serves (the sheets fall back to it) instead of
    // the install failing, and the player being told, each time the picture is asked for.
    int installedDensity = 0;

    // No install wants the job's archives any more.
    bool abandoned() const { return failed || waiting.empty(); }
    // Weak, because an install owns its jobs: strong pointers in both directions would keep the
    // two alive for good.
    std::vector<std::weak_ptr<Install>> waiting;

    // Must have the same form as ZPBaseResourceInfo::getBaseResourceID, since installDependencies
    // compares the two to find a running job.
    std::string baseResourceID() const { return type + "+" + key; }
};

// One caller's request. The list in the state object keeps it alive until it ends; the jobs refer
// to it only weakly.
struct Install {
    bool showsProgress = false;
    // Set once by endInstall, and the guard that keeps the callbacks from running a second time.
    bool ended = false;
    std::vector<std::shared_ptr<Job>> jobs;
    // Jobs that still have to end well; the install succeeds when this falls to 0.
    std::size_t jobsLeft = 0;
    // The entries that were needed, kept so that their cached rows can be reloaded before the
    // caller is told of success.
    std::vector<ZPPackageDependency> dependencies;
    ZPPackageDependencyInstaller::SuccessCallback onSuccess;
    ZPPackageDependencyInstaller::FailureCallback onFailure;
};

// Everything here is touched on the main thread only; the worker gets copies.
struct InstallerState {
    std::vector<std::shared_ptr<Job>> jobs;               // running
    std::vector<std::shared_ptr<Install>> installs;       // not ended
    std::shared_ptr<ZPInstallProgressScreen> screen;
    bool screenShown = false;
    // A fraction from 0 to 1, not a percentage: the highest value the bar has shown since the
    // popup opened.
    float shownPercent = 0.0f;
};

InstallerState& state()
{
    // Created on first use and not destroyed at exit, so a callback that comes late in the
    // shutdown still finds it. Its fixed address also serves as the timer's target.
    static InstallerState* const instance = new InstallerState();
    return *instance;
}

bool isSetText(const std::string& value)
{
    return ZPPackageDependency::isVersionSet(value);
}

bool sameVersionText(const std::string& a, const std::string& b)
{
    return ZPPackageDependency::isSameVersion(a, b);
}


// Keys and versions are data: anything but plain characters is percent-encoded so it cannot
// change the address's path, query or host.
std::string addressPart(const std::string& text)
{
    // Works byte by byte on unsigned values, so a byte above 127 still gives table positions from
    // 0 to 15. A space becomes %20, "/" becomes %2F, and the byte 0xC3 gives 12 and 3, hence %C3.
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
            c == '-' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// {"0": "<sha256>", "2": "<sha256>"} from the row's "packageChecksums", when it has one.
std::map<int, std::string> checksumsOfRow(const ZPRow& row)
{
    std::map<int, std::string> checksums;
    const std::string& text = row["packageChecksums"];
    // No checksums is a normal case: installJob then unpacks the archives without comparing them.
    if (!isSetText(text))
        return checksums;
    const nlohmann::json parsed = ZPJSON::parseOutside(text);
    if (!parsed.is_object()) {
        ZPLogMessage("ZPPackageDependencyInstaller: the packageChecksums of " + row.type + "+" + row["key"] +
                     " are not a map; the archives are checked without them");
        return checksums;
    }
    for (const auto& [resolution, value] : parsed.items()) {
        int n = -1;
        const auto result = std::from_chars(resolution.data(), resolution.data() + resolution.size(), n);
        if (result.ec == std::errc() && value.is_string()) {
            // installJob compares checksum texts exactly, so differences in letter case are evened
            // out here.
            std::string hexText = value.get<std::string>();
            std::transform(hexText.begin(), hexText.end(), hexText.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            checksums[n] = hexText;
        }
    }
    return checksums;
}

// ---- The worker: unpack, check, move into place, record ----

struct JobWork {
    // Copies of the job's fields for the worker, which thus does not read a Job while the main
    // thread changes it.
    std::string type;
    std::string key;
    std::string version;
    std::vector<int> resolutions;
    // Same order and length as resolutions: installJob finds an archive's checksum through the
    // resolution at the same position.
    std::vector<std::string> archivePaths;
    std::map<int, std::string> checksums;
};

// What undoMoves needs to take back one file that was put in place.
struct MovedFile {
    std::string target;
    std::string saved;  // where the file it replaced waits, "" when there was none
};

// Puts the replaced files back and removes the new ones.
void undoMoves(const std::vector<MovedFile>& moved)
{
    // Goes backwards, so the latest move is taken back first. Errors are ignored so that one file
    // that cannot be restored does not stop the rest.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        std::error_code ignored;
        fs::remove(it->target, ignored);
        if (!it->saved.empty())
            fs::rename(it->saved, it->target, ignored);
    }
}

// Returns "" on success, else the reason. Leaves no file of the job behind on failure, and
// changes the store only in the last, single transaction.
std::string installJob(const JobWork& work)
{
    const std::string base = work.type + "+" + work.key;
    // Asks for the path of a one-letter file and cuts off "/x" to get the storage folder itself:
    // "/store/x" becomes "/store".
    std::string storage = ZPFileManager::getStoragePathForFile("x");
    storage.resize(storage.size() - 2);

    // The private folder lies inside the storage folder so that the moves below can be plain
    // renames, which do not work across file systems. mkdtemp writes the unique name over the X
    // characters in the string's own buffer.
    std::string temp = storage + "/.install-XXXXXX";
    if (!mkdtemp(temp.data()))
        return "no private folder to unpack into";
    const std::string newFolder = temp + "/new";
    const std::string savedFolder = temp + "/saved";
    std::error_code error;
    fs::create_directory(newFolder, error);
    fs::create_directory(savedFolder, error);

    // Runs on each return from here on, after success too, and deletes the unpacked files, the
    // saved files and the archives. A failure path must therefore call undoMoves before it
    // returns; afterwards the replaced files would be gone.
    struct Cleanup {
        const JobWork& work;
        const std::string& temp;
        ~Cleanup()
        {
            std::error_code ignored;
            fs::remove_all(temp, ignored);
            for (const std::string& path : work.archivePaths)
                fs::remove(path, ignored);
        }
    } cleanup{work, temp};

    std::vector<std::string> files;
    const ZPPackageArchive::Limits limits;
    for (std::size_t i = 0; i < work.archivePaths.size(); ++i) {
        const std::string& path = work.archivePaths[i];
        auto expected = work.checksums.find(work.resolutions[i]);
        // Checked before unpacking, so an archive with the wrong contents is not opened by the
        // extractor. A resolution without a checksum skips the comparison.
        if (expected != work.checksums.end() && ZPPackageArchive::sha256OfFile(path) != expected->second)
            return "the archive " + fs::path(path).filename().string() + " does not match its checksum";
        std::string reason;
        if (!ZPPackageArchive::extractInto(path, newFolder, limits, files, reason))
            return "the archive " + fs::path(path).filename().string() + " is refused: " + reason;
    }

    // The moves start after every archive has been unpacked. If the second of two archives is
    // refused, the installed files have not been touched and there is nothing to undo.
    std::vector<MovedFile> moved;
    for (const std::string& file : files) {
        const std::string fullName = ZPFileManager::fileKeyFor(work.type, work.key, file);
        MovedFile move{ZPFileManager::getStoragePathForFile(fullName), ""};
        // symlink_status looks at the entry itself and does not follow links, so even a link that
        // points nowhere is found and moved aside.
        if (fs::exists(fs::symlink_status(move.target, error))) {
            move.saved = savedFolder + "/" + file;
            // The old file is moved away instead of being overwritten, because undoMoves needs it
            // if a later file or the store fails.
            fs::rename(move.target, move.saved, error);
            if (error) {
                undoMoves(moved);
                return "the file " + fullName + " cannot be replaced";
            }
        }
        fs::rename(newFolder + "/" + file, move.target, error);
        if (error) {
            // The current file is not in the moved list yet, so its old version is put back here
            // before the earlier ones are undone.
            if (!move.saved.empty())
                fs::rename(move.saved, move.target, error);
            undoMoves(moved);
            return "the file " + fullName + " cannot be put in place";
        }
        // Added after both renames succeeded; undoMoves would otherwise remove a target that was
        // not replaced.
        moved.push_back(move);
    }

    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    // The files are in place before the store is changed. If a step below fails, the rollback and
    // undoMoves together return rows and files to their earlier state.
    store->beginTransaction();
    // Keeps the first problem; the later steps run only while it is empty.
    std::string problem;
    for (const std::string& file : files)
        if (problem.empty() && !ZPFileManager::recordFile(work.type, work.key, file, "S", store))
            problem = "the file " + file + " cannot be recorded";
    // Read again inside the transaction, since the row may have changed or vanished while the
    // archives were downloading.
    ZPRow row = store->getPackageForType(work.type, work.key);
    if (problem.empty() && !row.exists)
        problem = "the package's row is gone";
    // Resolution 0 is the archive of shared files. A job without it relies on those files being
    // installed at the same version: a job with {2} for version 3 fails when the row says version
    // 2 is installed.
    const bool bringsSharedFiles = std::find(work.resolutions.begin(), work.resolutions.end(), 0) != work.resolutions.end();
    if (problem.empty() && !bringsSharedFiles && !sameVersionText(row["versionInstalled"], work.version))
        problem = "the files every resolution shares are not installed";
    if (problem.empty()) {
        unsigned mask = ZPBaseResourceInfo::resolutionMaskFromText(row["installedResolutions"]);
        if (!sameVersionText(row["versionInstalled"], work.version))
            mask = 0;  // the other resolutions belong to another version
        // Number 0 adds no bit. With mask 1 and the same version, a job with {2} gives 1 | 2 = 3;
        // for a new version the mask starts at 0, and {0, 2} gives 2.
        for (int n : work.resolutions)
            mask |= static_cast<unsigned>(n);
        // The version the job began with, not the row's present versionAvailable. If that has
        // moved on meanwhile, the next check sees the difference and fetches again.
        row["versionInstalled"] = work.version;
        row["installedResolutions"] = std::to_string(mask);
        if (!store->setRowValue(row))
            problem = "the package's row cannot be written";
    }
    if (!problem.empty()) {
        store->rollbackTransaction();
        undoMoves(moved);
        return problem;
    }
    store->endTransaction();
    // Files put in place may share a stamp with what was read before them.
    ZPPackageData::forgetReadFiles();
    ZPLogMessage("ZPPackageDependencyInstaller: installed " + base + " version " + work.version + " (" +
                 std::to_string(files.size()) + " files)");
    return "";
}

// ---- Main-thread bookkeeping ----

void updateProgress(float);

// Taken by value on purpose: a reference to an element of the list would change its meaning while
// std::remove shifts the elements.
void removeEnded(std::shared_ptr<Install> install)
{
    auto& installs = state().installs;
    installs.erase(std::remove(installs.begin(), installs.end(), install), installs.end());
}

bool anyShowingInstall()
{
    for (const auto& install : state().installs)
        if (install->showsProgress)
            return true;
    return false;
}

// Hides the popup when the last install showing it has ended.
void releaseScreen(bool succeeded)
{
    // The ended install must already be off the list, or it would count as still showing and the
    // popup would stay.
    InstallerState& s = state();
    if (!s.screenShown || anyShowingInstall())
        return;
    s.screenShown = false;
    // The timer is stopped even when no screen object is left to hide.
    if (zcore::Director* director = zcore::Director::getInstance())
        director->getScheduler()->unschedule(kProgressTimerKey, &s);
    if (!s.screen)
        return;
    if (succeeded) {
        s.screen->setPercentComplete(1.0f);
        s.screen->hideWithPickUpTransition();
    } else {
        s.screen->hide();
    }
}

void removeArchive(const std::string& url)
{
    std::error_code ignored;
    fs::remove(ZPDownloadManager::storagePathForURL(url), ignored);
}

// Stops the job's downloads still under way and removes the archives that arrived; those
// still under way are removed when they end (their callbacks always come).
void abandonDownloads(Job& job)
{
    // Callers first make the job abandoned, by setting failed or by emptying its waiting list. The
    // callbacks of the cancelled downloads then stop early in archiveSettled and do not end the
    // job again.
    std::vector<std::string> running;
    for (const std::string& url : job.urls)
        if (!job.settled.count(url))
            running.push_back(url);
    if (!running.empty())
        ZPDownloadManager::sharedManager()->cancelFilesAtURL(running);
    for (const std::string& url : job.arrived)
        removeArchive(url);
    // Cleared so that a second call for the same job does not remove an archive that another job
    // may have fetched since.
    job.arrived.clear();
}

// The job's downloads are stopped when no install waits for it any more.
void dropJobIfUnwanted(const std::shared_ptr<Job>& job)
{
    // Relies on ended being set before the call: an install that has just ended is still alive
    // here and is recognised by that flag alone.
    job->waiting.erase(std::remove_if(job->waiting.begin(), job->waiting.end(),
                                      [](const std::weak_ptr<Install>& weak) {
                                          auto install = weak.lock();
                                          return !install || install->ended;
                                      }),
                       job->waiting.end());
    // Once unpacking has begun the job runs to its end even if nobody waits, and the package stays
    // installed for the next request.
    if (!job->waiting.empty() || job->downloaded)
        return;
    auto& jobs = state().jobs;
    // Off the list before the downloads are cancelled, so no new install can join a job that is
    // being given up.
    jobs.erase(std::remove(jobs.begin(), jobs.end(), job), jobs.end());
    abandonDownloads(*job);
}

// The caller must hold its own pointer to the install, as taking it off the list may drop the
// other one. hideScreen is false after a cancel, where the popup hides itself.
void endInstall(const std::shared_ptr<Install>& install, bool succeeded, const std::string& failure,
                bool hideScreen = true)
{
    if (install->ended)
        return;
    // The order matters: dropJobIfUnwanted looks at ended, and releaseScreen counts the installs
    // that remain on the list.
    install->ended = true;
    removeEnded(install);
    for (const auto& job : install->jobs)
        dropJobIfUnwanted(job);
    if (install->showsProgress && hideScreen)
        releaseScreen(succeeded);
    if (succeeded) {
        // The rows cached in the entries date from before the install. They are reloaded first so
        // that the success callback sees the new version and resolutions.
        for (ZPPackageDependency& dependency : install->dependencies)
            if (dependency.baseResourceInfo)
                dependency.baseResourceInfo->reloadPackage();
        if (install->onSuccess)
            install->onSuccess(nullptr);
    } else if (install->onFailure) {
        install->onFailure(nullptr, failure);
    }
}

// An empty failure text means the job went well. An install that waits on three jobs counts 3, 2,
// 1 and succeeds at 0, while a single failure ends it at once and drops its other jobs if nobody
// else needs them.
void jobEnded(const std::shared_ptr<Job>& job, const std::string& failure)
{
    // Removed before the installs are told, so that a callback asking for the same package does
    // not join a job that is over.
    auto& jobs = state().jobs;
    jobs.erase(std::remove(jobs.begin(), jobs.end(), job), jobs.end());
    // Ending an install edits the waiting lists, so walk a copy.
    const std::vector<std::weak_ptr<Install>> waiting = std::move(job->waiting);
    // A vector that was moved from may hold anything, and the tests for an abandoned job need this
    // one empty.
    job->waiting.clear();
    for (const auto& weak : waiting) {
        auto install = weak.lock();
        if (!install || install->ended)
            continue;
        if (!failure.empty())
            endInstall(install, false, failure);
        else if (--install->jobsLeft == 0)
            endInstall(install, true, "");
    }
}

void jobDownloaded(const std::shared_ptr<Job>& job)
{
    if (job->downloaded)
        return;
    // Set before the task is queued: from now on the archives belong to the worker, and
    // dropJobIfUnwanted must not remove them.
    job->downloaded = true;
    auto work = std::make_shared<JobWork>();
    work->type = job->type;
    work->key = job->key;
    work->version = job->version;
    work->resolutions = job->resolutions;
    work->checksums = job->checksums;
    // Built in the order of urls, which is also the order of resolutions, as installJob uses one
    // index for both.
    for (const std::string& url : job->urls)
        work->archivePaths.push_back(ZPDownloadManager::storagePathForURL(url));
    // Shared by the two functions handed to the pool: the worker writes the reason and the
    // completion callback reads it.
    auto result = std::make_shared<std::string>();
    zcore::AsyncTaskPool::getInstance()->enqueue(
        zcore::AsyncTaskPool::TASK_OTHER,
        [job, result](void*) {
            if (!result->empty())
                ZPLogMessage("ZPPackageDependencyInstaller: " + job->baseResourceID() + " not installed: " + *result);
            jobEnded(job, result->empty() ? std::string() : std::string(kInstallFailed));
        },
        nullptr, [work, result] { *result = installJob(*work); });
}

// One archive's download ended (each archive is its own download request, so this comes
// exactly once per archive and request; repeats from a second request are ignored).
void archiveSettled(const std::shared_ptr<Job>& job, const std::string& url, bool arrived)
{
    // When a second install joins a job, its archives are requested again, so one archive can
    // report twice; the first report counts.
    if (job->downloaded || !job->settled.insert(url).second)
        return;
    if (job->abandoned()) {
        if (arrived)
            removeArchive(url);  // it was on its way when the job was given up
        return;
    }
    if (!arrived) {
        // Set before abandonDownloads, so that the callbacks of the other archives find the job
        // abandoned and only clean up.
        job->failed = true;
        abandonDownloads(*job);
        // Ends as a success without installing anything. With 1X installed and 2X not to be had,
        // the caller goes on with 1X; the row is unchanged, so 2X counts as needed again at the
        // next check.
        if (job->installedDensity > 0) {
            ZPLogMessage("ZPPackageDependencyInstaller: the archives of " + job->baseResourceID() +
                         " could not be downloaded; the installed " + std::to_string(job->installedDensity) +
                         "X is used");
            jobEnded(job, "");
            return;
        }
        ZPLogMessage("ZPPackageDependencyInstaller: the archives of " + job->baseResourceID() +
                     " could not be downloaded");
        jobEnded(job, kDownloadFailed);
        return;
    }
    job->arrived.insert(url);
    // A failed download has returned above, so when all archives have settled here, all of them
    // have arrived.
    if (job->settled.size() == job->urls.size())
        jobDownloaded(job);
}

void requestDownloads(const std::shared_ptr<Job>& job, int priority)
{
    // The callbacks keep the job: an abandoned job still removes archives that arrive late.
    for (const std::string& url : job->urls) {
        // Matters when an install joins a running job: archives that have already ended are not
        // requested again.
        if (job->settled.count(url))
            continue;
        ZPDownloadManager::sharedManager()->downloadFilesAtURL(
            {url}, priority, [job, url](const nlohmann::json&) { archiveSettled(job, url, true); },
            [job, url](const nlohmann::json&, const std::string&) { archiveSettled(job, url, false); });
    }
}

// Each archive weighs the same, whatever its size. With one of two archives done and 50 of 200
// bytes of the other, the result is (1 + 0.25) / 2 = 0.625.
float fractionDone(const Install& install)
{
    std::size_t archives = 0;
    float done = 0.0f;
    for (const auto& job : install.jobs) {
        for (const std::string& url : job->urls) {
            ++archives;
            if (job->downloaded || job->settled.count(url)) {
                done += 1.0f;
                continue;
            }
            std::uint64_t received = 0;
            std::uint64_t expected = 0;
            // An archive whose size is not known yet adds nothing, and one that exceeds its
            // announced size adds no more than 1.
            if (ZPDownloadManager::sharedManager()->progressForURL(url, received, expected) && expected > 0)
                done += std::min(1.0f, static_cast<float>(received) / static_cast<float>(expected));
        }
    }
    return archives == 0 ? 0.0f : done / static_cast<float>(archives);
}

void updateProgress(float)
{
    InstallerState& s = state();
    if (!s.screenShown || !s.screen)
        return;
    float sum = 0.0f;
    int count = 0;
    for (const auto& install : s.installs)
        if (install->showsProgress) {
            sum += fractionDone(*install);
            ++count;
        }
    // The mean over the installs that show progress. If the bar stands at 0.5 and a new install
    // joins at 0, the mean falls to 0.25 and the bar waits until the mean passes 0.5 again.
    const float fraction = count > 0 ? sum / static_cast<float>(count) : 0.0f;
    // The bar only moves forward, even when a new install joins.
    if (fraction > s.shownPercent + 0.001f) {
        s.shownPercent = fraction;
        s.screen->setPercentComplete(fraction);
    }
}

void cancelShowingInstalls()
{
    // Collected first, because endInstall takes installs off the list that this loop walks.
    // Installs without progress are left running, together with the jobs they share.
    std::vector<std::shared_ptr<Install>> showing;
    for (const auto& install : state().installs)
        if (install->showsProgress)
            showing.push_back(install);
    ZPLogMessage("ZPPackageDependencyInstaller: cancelled " + std::to_string(showing.size()) + " install(s)");
    // The popup hides itself after a cancel.
    state().screenShown = false;
    // Done here because endInstall is told below to leave the screen alone. It comes before the
    // callbacks, so one that starts a new install can open the popup and its timer afresh.
    if (zcore::Director* director = zcore::Director::getInstance())
        director->getScheduler()->unschedule(kProgressTimerKey, &state());
    for (const auto& install : showing)
        endInstall(install, false, kCancelled, false);
}

void showProgressFor()
{
    InstallerState& s = state();
    if (!s.screen) {
        ZPLogMessage("ZPPackageDependencyInstaller: no progress screen is registered; installing without showing progress");
        return;
    }
    // A later install joins the popup that is already open; its share enters through the mean in
    // updateProgress.
    if (s.screenShown)
        return;
    s.screenShown = true;
    // Without the reset the bar would stay still until the new install had passed the end value of
    // the last one.
    s.shownPercent = 0.0f;
    s.screen->addProgressStatusScreenWithMessage(kProgressMessage, 0.0f, [] { cancelShowingInstalls(); });
    if (zcore::Director* director = zcore::Director::getInstance())
        director->getScheduler()->schedule(updateProgress, &s, kProgressInterval, false, kProgressTimerKey);
}

}  // namespace package_installer_detail

void ZPPackageDependencyInstaller::setProgressScreen(std::shared_ptr<ZPInstallProgressScreen> screen)
{
    using namespace package_installer_detail;
    state().screen = std::move(screen);
}

// Counts requests, not packages, and includes those without progress. A list that needs nothing is
// answered at once and does not appear here.
std::size_t ZPPackageDependencyInstaller::activeInstallCount()
{
    using namespace package_installer_detail;
    return state().installs.size();
}

std::string ZPPackageDependencyInstaller::packageArchiveURL(const std::string& type, const std::string& key,
                                                            const std::string& version, int resolution)
{
    using namespace package_installer_detail;
    // Without a version there is no file name to build, so the address is empty.
    if (!isSetText(version))
        return "";
    return ZPZephrinObjectConfig::getCDNPath() + addressPart(type) + "+" + addressPart(key) + "+PackageV" +
           addressPart(ZPPackageDependency::versionForAddress(version)) + "@ZP" + std::to_string(resolution) + "X.zip";
}

void ZPPackageDependencyInstaller::verifyOrInstallDependencyList(std::vector<ZPPackageDependency>& dependencies,
                                                                 bool showProgress, bool raisePriority,
                                                                 SuccessCallback onSuccess, FailureCallback onFailure)
{
    using namespace package_installer_detail;
    // The caller's own list is changed here. Entries without a resource are dropped too, which the
    // loop below needs because it uses the resource unchecked.
    dependencies = ZPPackageDependency::deduplicateDependencies(dependencies);
    // Must come before the next step: a package uninstalled here as outdated then counts as needed
    // and is fetched in its new version.
    ZPPackageDependency::flushOutdatedInstallationsFromDependencies(dependencies);
    const std::vector<ZPPackageDependency> needed = ZPPackageDependency::neededResourcesFromDependencies(dependencies);
    if (needed.empty()) {
        // The callback runs before this method returns, so callers must be ready for it at once.
        if (onSuccess)
            onSuccess(nullptr);
        return;
    }
    // The whole list is checked before a download starts; one unknown package fails the request
    // without fetching the others.
    for (const ZPPackageDependency& dependency : needed) {
        if (!dependency.exists || !dependency.baseResourceInfo->doesExist()) {
            ZPLogMessage("ZPPackageDependencyInstaller: the store does not know the package " +
                         dependency.baseResourceInfo->getBaseResourceID());
            if (onFailure)
                onFailure(nullptr, kMissingDependency);
            return;
        }
    }
    // An install the player watches gets the raised priority even if the caller did not ask for
    // it.
    const int priority = (showProgress || raisePriority) ? kRaisedPriority : 0;
    installDependencies(needed, showProgress, priority, std::move(onSuccess), std::move(onFailure));
}

void ZPPackageDependencyInstaller::verifyOrInstallDependencyTreeForBaseResourceID(const std::string& baseResourceID,
                                                                                  float ppm, bool showProgress,
                                                                                  bool raisePriority,
                                                                                  SuccessCallback onSuccess,
                                                                                  FailureCallback onFailure)
{
    using namespace package_installer_detail;
    auto info = std::make_shared<ZPBaseResourceInfo>(baseResourceID);
    if (!info->doesExist()) {
        ZPShowMessage("The resource " + baseResourceID +
                          " you were attempting to use does not exist. Please try again or contact support",
                      "Error");
        if (onFailure)
            onFailure(nullptr, kMissingResource);
        return;
    }
    std::vector<ZPPackageDependency> dependencies =
        ZPPackageDependency::dependenciesWithBaseResourceID(info, ppm, 1.0f, false);
    // The walk marks packages the store does not know with exists = false. Catching them here
    // shows a message on screen, where the list check would only write to the log.
    const bool complete = !dependencies.empty() &&
                          std::all_of(dependencies.begin(), dependencies.end(),
                                      [](const ZPPackageDependency& dependency) { return dependency.exists; });
    if (!complete) {
        ZPShowMessage("The dependencies for " + baseResourceID + " appear to be missing", "Error");
        if (onFailure)
            onFailure(nullptr, kMissingDependency);
        return;
    }
    verifyOrInstallDependencyList(dependencies, showProgress, raisePriority, std::move(onSuccess),
                                  std::move(onFailure));
}

void ZPPackageDependencyInstaller::installDependencies(const std::vector<ZPPackageDependency>& needed,
                                                       bool showProgress, int priority, SuccessCallback onSuccess,
                                                       FailureCallback onFailure)
{
    using namespace package_installer_detail;
    InstallerState& s = state();
    auto install = std::make_shared<Install>();
    install->showsProgress = showProgress;
    install->dependencies = needed;
    install->onSuccess = std::move(onSuccess);
    install->onFailure = std::move(onFailure);

    // The multipliers wanted per package, in the order first needed.
    std::vector<std::string> order;
    // Groups the entries by package, so that one job can fetch several resolutions. A at 2, B at 1
    // and A at 1 give the order A, B with {1, 2} for A and {1} for B.
    std::map<std::string, std::set<int>> wanted;
    std::map<std::string, std::shared_ptr<ZPBaseResourceInfo>> infos;
    for (const ZPPackageDependency& dependency : needed) {
        const std::string id = dependency.baseResourceInfo->getBaseResourceID();
        if (!wanted.count(id)) {
            order.push_back(id);
            infos[id] = dependency.baseResourceInfo;
        }
        wanted[id].insert(dependency.resolutionMultiplier);
    }

    // Kept apart from the running jobs until every package has been looked at, so an early return
    // does not leave a job on the shared list that was not started.
    std::vector<std::shared_ptr<Job>> newJobs;
    for (const std::string& id : order) {
        const ZPRow row = infos[id]->getPackage();
        const std::string version = row["versionAvailable"];
        if (!isSetText(version)) {
            ZPLogMessage("ZPPackageDependencyInstaller: " + id + " has no available version to download");
            if (install->onFailure)
                install->onFailure(nullptr, kMissingDependency);
            return;
        }
        std::set<int> missing = wanted[id];
        // Another installed version, or none, means the shared files are needed as well: wanting 2
        // becomes {0, 2}. With the same version installed it stays {2}.
        if (!sameVersionText(row["versionInstalled"], version))
            missing.insert(0);

        // Jobs already fetching this version of the package serve this install too.
        std::set<int> covered;
        // A running job for another version of the package is passed over, as its archives would
        // not serve this install.
        for (const auto& job : s.jobs) {
            if (job->baseResourceID() != id || !sameVersionText(job->version, version))
                continue;
            bool helps = false;
            for (int n : job->resolutions)
                if (missing.count(n)) {
                    covered.insert(n);
                    helps = true;
                }
            if (helps) {
                install->jobs.push_back(job);
                // A job that is already unpacking has nothing left to download; the install just
                // waits for it to end.
                if (!job->downloaded)
                    requestDownloads(job, priority);  // joins its group, raising the priority if higher
            }
        }
        // What no running job brings. With {1, 2} missing and a job fetching {2}, a new job is
        // made for {1} alone.
        std::vector<int> rest;
        for (int n : missing)
            if (!covered.count(n))
                rest.push_back(n);
        if (rest.empty())
            continue;

        auto job = std::make_shared<Job>();
        job->type = infos[id]->getPackageType();
        job->key = infos[id]->getPackageName();
        job->version = version;
        job->checksums = checksumsOfRow(row);
        // Falling back to a lower density makes sense only if this very version is installed,
        // which is the case when 0 is not missing.
        if (!missing.count(0)) {
            const unsigned mask = ZPBaseResourceInfo::resolutionMaskFromText(row["installedResolutions"]);
            // Tries 1, 2, 4 and so on below the smallest resolution to fetch, and the last hit
            // wins. For 8 with mask 5 (4 + 1) the result is 4.
            for (int n = 1; n < *std::min_element(rest.begin(), rest.end()); n *= 2)
                if (mask & static_cast<unsigned>(n))
                    job->installedDensity = n;
        }
        for (int n : rest) {
            job->resolutions.push_back(n);
            job->urls.push_back(packageArchiveURL(job->type, job->key, version, n));
        }
        install->jobs.push_back(job);
        newJobs.push_back(job);
    }

    // The count and the waiting lists must be complete before downloads are requested. A job
    // without a waiting install counts as abandoned, and archives that arrive for it are deleted.
    install->jobsLeft = install->jobs.size();
    for (const auto& job : install->jobs)
        job->waiting.push_back(install);
    // This list holds the lasting strong pointer; without it the install would vanish when the
    // method returns.
    s.installs.push_back(install);
    for (const auto& job : newJobs)
        s.jobs.push_back(job);

    // Comes after the install is on the list, so the progress timer and a cancel both find it.
    if (showProgress)
        showProgressFor();
    // The last step, and it walks the local list, because a callback may change the shared one
    // during the loop.
    for (const auto& job : newJobs)
        requestDownloads(job, priority);
}
