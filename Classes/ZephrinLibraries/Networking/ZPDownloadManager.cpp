/*
 * Fetches files over https for groups of URLs, each group answered by a success or failure
 * callback. A request adds its URLs to queue_; startWaitingDownloads takes those the queue lets
 * start, and fetch submits each one to the network thread. When a transfer ends, fileFinished
 * settles it in the queue and starts waiting files, and runCallbacks then reports the ended groups
 * on the main thread. mutex_ guards queue_, running_ and destinations_ across both threads. It is
 * not recursive, so it is released before a method that locks it is called and before callbacks
 * run.
 */
#include "Networking/ZPDownloadManager.h"

#include <atomic>
#include <cctype>
#include <memory>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/HostHandOver.h"
#include "Foundation/ZPHexDigit.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPFileManager.h"

namespace {

constexpr std::size_t MaxFileNameBytes = 200;
// Packages are large and phones are slow; a peer that sends nothing fails on its own sooner
// (stalledPeerSeconds).
constexpr long DownloadConnectTimeoutMs = 15000;
// 600,000 ms. A file at the 512 MiB limit below must average about 0.9 MB/s to arrive within it.
constexpr long DownloadTotalTimeoutMs = 10 * 60 * 1000;
constexpr std::size_t MaxDownloadBytes = std::size_t(512) << 20;
// Atomic because fetch may read it on the network thread while setStalledPeerSeconds writes it
// elsewhere.
std::atomic<long> stalledPeerSeconds{30};

// Callers get this same text for a refused, cancelled or failed file; an HTTP status or transport
// error goes to the log instead.
const char* const FailedText = "Failed to download file";

// Decodes in a single pass: "%2F" becomes 2 * 16 + 15 = 47, a slash, while "%2541" becomes "%41"
// and stays so. An incomplete or non-hex escape is copied unchanged.
std::string percentDecoded(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && ZPHexDigitValue(text[i + 1]) >= 0 && ZPHexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(ZPHexDigitValue(text[i + 1]) * 16 + ZPHexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The path of a URL ("" when there is none), without its query and fragment.
std::string urlPath(const std::string& url)
{
    const std::size_t schemeEnd = url.find("://");
    const std::size_t authorityStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    const std::size_t pathStart = url.find_first_of("/?#", authorityStart);
    if (pathStart == std::string::npos || url[pathStart] != '/')
        return "";
    const std::size_t pathEnd = url.find_first_of("?#", pathStart);
    return url.substr(pathStart, pathEnd == std::string::npos ? std::string::npos : pathEnd - pathStart);
}

// Takes an unsigned char because std::isalnum is undefined for negative values, which bytes above
// 127 can have as plain char.
bool isAllowedNameCharacter(unsigned char c)
{
    return std::isalnum(c) || c == '.' || c == '_' || c == '+' || c == '@' || c == '-';
}

}  // namespace

// The instance is never deleted, so the pointer captured by request callbacks stays valid for as
// long as they can run.
ZPDownloadManager* ZPDownloadManager::sharedManager()
{
    static ZPDownloadManager* const instance = new ZPDownloadManager();
    return instance;
}

void ZPDownloadManager::downloadFilesAtURL(std::vector<std::string> urls, int priority, SuccessCallback onSuccess,
                                           FailureCallback onFailure)
{
    if (urls.empty()) {
        if (onFailure)
            onFailure(nullptr, "No URLS");
        return;
    }

    ZPDownloadQueue::Outcome refused;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The lock is held over the whole loop, so a URL without a destination is finished as
        // failed before startNext can hand it to fetch.
        for (const std::string& url : queue_.add(urls, priority, std::move(onSuccess), std::move(onFailure))) {
            if (destinationForURLLocked(url).empty()) {
                ZPLogMessage("Refusing to download a file without an https URL or a usable name: " +
                             ZPString::addressWithoutQuery(url));
                refused.append(queue_.finish(url, false));
            }
        }
    }
    startWaitingDownloads();
    if (!refused.empty()) {
        // Never call back from inside the request: the caller may not be ready for it yet.
        zcore::Director::getInstance()->getScheduler()->performFunctionInMainThread(
            [refused = std::move(refused)]() mutable { runCallbacks(std::move(refused)); });
    }
}

// Pairs URLs and paths by index. A URL with no path, or an empty one, uses its storage path unless
// an earlier choice is still held. The choices are stored before queueing because fetch looks them
// up as soon as a file starts.
void ZPDownloadManager::downloadFilesAtURLToPaths(std::vector<std::string> urls, std::vector<std::string> paths,
                                                  int priority, SuccessCallback onSuccess, FailureCallback onFailure)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = 0; i < urls.size() && i < paths.size(); ++i) {
            // Only an https file may take a chosen path, like any other download.
            if (ZPNetworkThread::isHttpsURL(urls[i]) && !paths[i].empty())
                destinations_[urls[i]] = paths[i];
        }
    }
    downloadFilesAtURL(std::move(urls), priority, std::move(onSuccess), std::move(onFailure));
}

// The caller must hold mutex_. An empty result means the URL must be refused.
std::string ZPDownloadManager::destinationForURLLocked(const std::string& url) const
{
    auto chosen = destinations_.find(url);
    if (chosen != destinations_.end())
        return chosen->second;
    return storagePathForURL(url);
}

void ZPDownloadManager::resetRequestTimeForFilesAtURL(std::vector<std::string> urls)
{
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.resetRequestTime(urls);
}

// Sets the queue's flag and nothing more: transfers already submitted are not cancelled here.
void ZPDownloadManager::requestDownloadPause()
{
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.setPaused(true);
}

void ZPDownloadManager::restartDownload()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.setPaused(false);
    }
    startWaitingDownloads();
}

// A waiting file is finished here and its callbacks are posted to the main thread. A running one
// is cut and ends through its own completion, so its groups are not settled twice.
void ZPDownloadManager::cancelFilesAtURL(const std::vector<std::string>& urls)
{
    ZPDownloadQueue::Outcome dropped;
    std::vector<std::uint64_t> toCut;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& url : urls) {
            if (!queue_.isQueued(url))
                continue;
            auto running = running_.find(url);
            if (running != running_.end())
                toCut.push_back(running->second.requestID);  // its failure ends the groups
            else
                dropped.append(queue_.finish(url, false));
        }
    }
    // Done after the lock is released, since the end of a request leads to fileFinished, which
    // takes mutex_ itself.
    for (std::uint64_t id : toCut)
        ZPNetworkThread::shared().cancel(id);
    if (!dropped.empty()) {
        zcore::Director::getInstance()->getScheduler()->performFunctionInMainThread(
            [dropped = std::move(dropped)]() mutable { runCallbacks(std::move(dropped)); });
    }
}

// Returns false for a file that is still waiting or has ended, and then leaves both outputs
// untouched.
bool ZPDownloadManager::progressForURL(const std::string& url, std::uint64_t& received, std::uint64_t& expected)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = running_.find(url);
    if (it == running_.end())
        return false;
    received = it->second.received;
    expected = it->second.expected;
    return true;
}

std::string ZPDownloadManager::storageFileNameForURL(const std::string& url)
{
    const std::string path = percentDecoded(urlPath(url));
    // Decoding came first, so "a%2Fb.zip" also yields "b.zip". Without a slash, rfind gives npos
    // and npos + 1 wraps to 0, keeping the whole text.
    const std::string last = path.substr(path.rfind('/') + 1);
    std::string name;
    for (unsigned char c : last) {
        if (!isAllowedNameCharacter(c))
            continue;
        // Tested against the name built so far, after unwanted characters are dropped: "..a. .b"
        // becomes "a.b", as the removed space cannot leave two dots together.
        if (c == '.' && (name.empty() || name.back() == '.'))
            continue;  // no leading dot, no ".."
        name += static_cast<char>(c);
    }
    // Refused rather than shortened, as two long names could become equal when cut. 200 bytes
    // still pass.
    if (name.size() > MaxFileNameBytes)
        return "";
    return name;
}

std::string ZPDownloadManager::storagePathForURL(const std::string& url)
{
    if (!ZPNetworkThread::isHttpsURL(url))
        return "";
    const std::string name = storageFileNameForURL(url);
    if (name.empty())
        return "";
    return ZPFileManager::getStoragePathForFile(name);
}

void ZPDownloadManager::startWaitingDownloads()
{
    std::vector<std::string> toFetch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // URLs are collected first and fetched after the lock is released, because fetch locks
        // mutex_ too.
        while (auto url = queue_.startNext())
            toFetch.push_back(std::move(*url));
    }
    for (const std::string& url : toFetch)
        fetch(url);
}

void ZPDownloadManager::setStalledPeerSeconds(long seconds)
{
    stalledPeerSeconds.store(seconds);
}

void ZPDownloadManager::fetch(const std::string& url)
{
    ZPNetworkRequest request;
    request.url = url;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        request.downloadPath = destinationForURLLocked(url);
    }
    request.connectTimeoutMs = DownloadConnectTimeoutMs;
    request.totalTimeoutMs = DownloadTotalTimeoutMs;
    request.maxResponseBytes = MaxDownloadBytes;
    request.stalledSeconds = stalledPeerSeconds.load();
    request.onProgress = [this, url](std::uint64_t received, std::uint64_t expected) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = running_.find(url);
        // A report arriving after fileFinished erased the entry is dropped; indexing with [] would
        // bring the ended transfer back.
        if (it != running_.end()) {
            it->second.received = received;
            it->second.expected = expected;
        }
    };
    // The file's groups as settled when it ended; the callbacks still run on the main thread.
    auto settled = std::make_shared<std::optional<ZPDownloadQueue::Outcome>>();
    if (!zhost::HostHandOver::instance().enabled()) {
        // The next file starts on the network thread as soon as one ends, so a slot never
        // waits for the main thread's next refresh. A headless run starts it on the main
        // thread instead, at the refresh its hand-over fixes.
        request.onEnded = [this, url, settled](const ZPNetworkResult& result) {
            *settled = fileFinished(url, succeeded(result));
        };
    }
    // Held across the submit, so a cancel never finds the file without its request.
    std::lock_guard<std::mutex> lock(mutex_);
    // A transfer that ends at once has to wait for this lock in fileFinished, so its entry is
    // erased after the request ID is stored. Otherwise the assignment could recreate an entry for
    // a finished file.
    running_[url] = Transfer{};
    running_[url].requestID =
        ZPNetworkThread::shared().submit(std::move(request), [this, url, settled](const ZPNetworkResult& result) {
            const bool ok = succeeded(result);
            if (!ok) {
                ZPLogMessage("Download failed (" +
                             (result.error.empty() ? "HTTP " + std::to_string(result.httpStatus) : result.error) +
                             "): " + ZPString::addressWithoutQuery(url));
            }
            // Already filled when onEnded ran. Finishing again could settle a newer request for
            // the same URL, made in between.
            if (!*settled)
                *settled = fileFinished(url, ok);
            runCallbacks(std::move(**settled));
        });
}

// Both tests are needed: a 404 can arrive without a transport error. 299 passes, 304 does not.
bool ZPDownloadManager::succeeded(const ZPNetworkResult& result)
{
    return result.error.empty() && result.httpStatus >= 200 && result.httpStatus < 300;
}

ZPDownloadQueue::Outcome ZPDownloadManager::fileFinished(const std::string& url, bool succeeded)
{
    ZPDownloadQueue::Outcome outcome;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        outcome = queue_.finish(url, succeeded);
        running_.erase(url);
        // While the queue still holds the URL its chosen path is kept, so another fetch of it
        // writes to the same place.
        if (!queue_.isQueued(url))
            destinations_.erase(url);
    }
    startWaitingDownloads();
    return outcome;
}

// Owns the outcome and runs without the lock, so a callback may request or cancel downloads
// itself.
void ZPDownloadManager::runCallbacks(ZPDownloadQueue::Outcome outcome)
{
    for (const SuccessCallback& callback : outcome.succeeded)
        callback(nullptr);
    for (const FailureCallback& callback : outcome.failed)
        callback(nullptr, FailedText);
}
