#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The bookkeeping behind the download manager: which files are wanted, by which groups, and
// which one to fetch next. No I/O and no threads; the manager serialises the calls.
//
// A group is one set of URLs with the callbacks of every request for exactly that set. A
// file may belong to several groups; it is fetched once and counts for all of them.
class ZPDownloadQueue {
public:
    using SuccessCallback = std::function<void(const nlohmann::json&)>;
    using FailureCallback = std::function<void(const nlohmann::json&, const std::string&)>;

    // Callbacks of the groups a finished file ended; the caller runs them (outside any lock).
    struct Outcome {
        std::vector<SuccessCallback> succeeded;
        std::vector<FailureCallback> failed;
        bool empty() const { return succeeded.empty() && failed.empty(); }
        void append(Outcome&& other);
    };

    static constexpr std::size_t MaxConcurrentDownloads = 2;

    // MD5 of the URLs sorted, without repeats, each followed by a line break (a URL
    // holds no line break, so two different sets never join to the same text).
    static std::string groupKeyForURLs(std::vector<std::string> urls);

    // Adds the request to the group of its URL set. A URL that is queued already keeps its
    // one entry with the higher of the two priorities. Every pending URL of the group gets
    // the newest request time. Returns the URLs that were not queued before, in list order.
    std::vector<std::string> add(const std::vector<std::string>& urls, int priority, SuccessCallback onSuccess,
                                 FailureCallback onFailure);
    // The queued URLs among these get the newest request time.
    void resetRequestTime(const std::vector<std::string>& urls);

    // The next file to fetch, marked as running: the waiting one with the highest priority,
    // then the latest request time, then the earliest queued. Nothing while paused or while
    // MaxConcurrentDownloads files are running.
    std::optional<std::string> startNext();

    // The file arrived or failed; its entry goes. A success completes the groups whose last
    // file it was; a failure fails every group that wanted it. Ended groups are dropped, and
    // waiting files that no group wants any more leave the queue.
    Outcome finish(const std::string& url, bool succeeded);

    void setPaused(bool paused) { paused_ = paused; }
    bool isPaused() const { return paused_; }

    bool isQueued(const std::string& url) const { return entries_.count(url) != 0; }
    std::optional<int> priorityOf(const std::string& url) const;
    std::size_t runningCount() const { return running_; }
    std::size_t waitingCount() const { return entries_.size() - running_; }
    std::size_t groupCount() const { return groups_.size(); }

private:
    struct Entry {
        int priority = 0;
        std::uint64_t requestTime = 0;
        std::uint64_t queuedOrder = 0;
        bool running = false;
        std::set<std::string> groups;  // keys of the groups still waiting for this file
    };
    struct Group {
        std::set<std::string> pending;  // URLs not arrived yet
        std::vector<SuccessCallback> onSuccess;
        std::vector<FailureCallback> onFailure;
    };

    void dropGroup(const std::string& key);

    std::unordered_map<std::string, Entry> entries_;
    std::unordered_map<std::string, Group> groups_;
    std::uint64_t clock_ = 0;       // request times: a counter, so "later" is never a tie
    std::uint64_t queuedCount_ = 0;
    std::size_t running_ = 0;
    bool paused_ = false;
};
