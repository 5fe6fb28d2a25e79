#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Networking/ZPDownloadQueue.h"

struct ZPNetworkResult;

// Fetches files into the storage folder, at most two at a time, the most wanted first.
//
// Requests for the same set of URLs form one group: when its last file has arrived every
// success callback of the group runs once with null; when one of its files fails every
// failure callback runs once with (null, "Failed to download file"). Either way the group's
// callbacks are then dropped. Callbacks run on the main thread.
//
// A file is stored under the last component of its URL's decoded path, cleaned to a flat
// name (storageFileNameForURL). Two URLs whose paths end in the same name therefore land on
// the same file: the later download replaces the earlier one. Only https URLs are fetched.
class ZPDownloadManager {
public:
    using SuccessCallback = ZPDownloadQueue::SuccessCallback;
    using FailureCallback = ZPDownloadQueue::FailureCallback;

    // Made on first use and never destroyed.
    static ZPDownloadManager* sharedManager();

    // Queues the files. An empty list calls onFailure(null, "No URLS") at once. A file that
    // cannot be fetched (not https, or no usable name) fails its groups on the main thread.
    void downloadFilesAtURL(std::vector<std::string> urls, int priority, SuccessCallback onSuccess,
                            FailureCallback onFailure);
    // As downloadFilesAtURL, but file i is stored at paths[i] (a path in the storage folder)
    // instead of under its URL's name. A URL keeps the path of its latest request.
    void downloadFilesAtURLToPaths(std::vector<std::string> urls, std::vector<std::string> paths, int priority,
                                   SuccessCallback onSuccess, FailureCallback onFailure);
    // The queued files among these become the most recently requested of their priority.
    void resetRequestTimeForFilesAtURL(std::vector<std::string> urls);
    // No further download starts; running ones finish.
    void requestDownloadPause();
    // Clears the pause and starts waiting downloads.
    void restartDownload();
    // Stops these files: waiting ones leave the queue, running ones are cut off. Every group
    // that wanted one of them fails (on the main thread) as for a failed file.
    void cancelFilesAtURL(const std::vector<std::string>& urls);
    // The bytes of a running file so far and its announced length (0 while unknown); false
    // when the file is not being fetched.
    bool progressForURL(const std::string& url, std::uint64_t& received, std::uint64_t& expected);

    // How long a peer may send nothing before its file fails and frees the slot (30 s);
    // tests shorten it.
    static void setStalledPeerSeconds(long seconds);

    // The flat file name a URL is stored under, or "" when it has none: the last component
    // of the percent-decoded path, keeping only [A-Za-z0-9._+@-], without leading dots,
    // with runs of dots made single, at most 200 bytes (longer names are refused, not cut).
    static std::string storageFileNameForURL(const std::string& url);
    // Where the file of an https URL is stored, or "" when it cannot be stored.
    static std::string storagePathForURL(const std::string& url);

    ZPDownloadManager(const ZPDownloadManager&) = delete;
    ZPDownloadManager& operator=(const ZPDownloadManager&) = delete;

private:
    ZPDownloadManager() = default;

    void startWaitingDownloads();
    void fetch(const std::string& url);
    // Settles a file that ended and starts the next waiting ones; the groups' callbacks are
    // left to the caller, to run on the main thread.
    ZPDownloadQueue::Outcome fileFinished(const std::string& url, bool succeeded);
    static bool succeeded(const ZPNetworkResult& result);
    static void runCallbacks(ZPDownloadQueue::Outcome outcome);
    // The path chosen for url, else storagePathForURL (mutex_ held).
    std::string destinationForURLLocked(const std::string& url) const;

    struct Transfer {
        std::uint64_t requestID = 0;  // of the network thread
        std::uint64_t received = 0;
        std::uint64_t expected = 0;
    };

    std::mutex mutex_;
    ZPDownloadQueue queue_;
    std::unordered_map<std::string, Transfer> running_;  // by URL
    std::unordered_map<std::string, std::string> destinations_;  // chosen paths, by URL
};
