#include "Networking/ZPDownloadQueue.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "Foundation/ZPCrypto.h"

void ZPDownloadQueue::Outcome::append(Outcome&& other)
{
    std::move(other.succeeded.begin(), other.succeeded.end(), std::back_inserter(succeeded));
    std::move(other.failed.begin(), other.failed.end(), std::back_inserter(failed));
}

std::string ZPDownloadQueue::groupKeyForURLs(std::vector<std::string> urls)
{
    std::sort(urls.begin(), urls.end());
    urls.erase(std::unique(urls.begin(), urls.end()), urls.end());
    std::string joined;
    for (const std::string& url : urls) {
        joined += url;
        joined += '\n';
    }
    return ZPCrypto::MD5(joined);
}

std::vector<std::string> ZPDownloadQueue::add(const std::vector<std::string>& urls, int priority,
                                              SuccessCallback onSuccess, FailureCallback onFailure)
{
    const std::string key = groupKeyForURLs(urls);
    const std::uint64_t now = ++clock_;
    std::vector<std::string> added;

    auto [groupIt, newGroup] = groups_.try_emplace(key);
    Group& group = groupIt->second;
    if (onSuccess)
        group.onSuccess.push_back(std::move(onSuccess));
    if (onFailure)
        group.onFailure.push_back(std::move(onFailure));

    for (const std::string& url : urls) {
        // A group that is already running keeps the files it has; only the rest are wanted.
        if (!newGroup && group.pending.count(url) == 0)
            continue;
        group.pending.insert(url);
        auto [entryIt, newEntry] = entries_.try_emplace(url);
        Entry& entry = entryIt->second;
        if (newEntry) {
            entry.priority = priority;
            entry.queuedOrder = ++queuedCount_;
            added.push_back(url);
        } else {
            entry.priority = std::max(entry.priority, priority);
        }
        entry.requestTime = now;
        entry.groups.insert(key);
    }
    return added;
}

void ZPDownloadQueue::resetRequestTime(const std::vector<std::string>& urls)
{
    const std::uint64_t now = ++clock_;
    for (const std::string& url : urls) {
        auto it = entries_.find(url);
        if (it != entries_.end())
            it->second.requestTime = now;
    }
}

std::optional<std::string> ZPDownloadQueue::startNext()
{
    if (paused_ || running_ >= MaxConcurrentDownloads)
        return std::nullopt;
    auto ranksBefore = [](const Entry& a, const Entry& b) {
        if (a.priority != b.priority)
            return a.priority > b.priority;
        if (a.requestTime != b.requestTime)
            return a.requestTime > b.requestTime;
        return a.queuedOrder < b.queuedOrder;
    };
    auto best = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (!it->second.running && (best == entries_.end() || ranksBefore(it->second, best->second)))
            best = it;
    }
    if (best == entries_.end())
        return std::nullopt;
    best->second.running = true;
    ++running_;
    return best->first;
}

ZPDownloadQueue::Outcome ZPDownloadQueue::finish(const std::string& url, bool succeeded)
{
    Outcome outcome;
    auto entryIt = entries_.find(url);
    if (entryIt == entries_.end())
        return outcome;
    if (entryIt->second.running)
        --running_;
    const std::set<std::string> groupKeys = std::move(entryIt->second.groups);
    entries_.erase(entryIt);

    bool anyFailed = false;
    for (const std::string& key : groupKeys) {
        auto groupIt = groups_.find(key);
        if (groupIt == groups_.end())
            continue;
        Group& group = groupIt->second;
        group.pending.erase(url);
        if (!succeeded) {
            outcome.failed.insert(outcome.failed.end(), std::make_move_iterator(group.onFailure.begin()),
                                  std::make_move_iterator(group.onFailure.end()));
            dropGroup(key);
            anyFailed = true;
        } else if (group.pending.empty()) {
            outcome.succeeded.insert(outcome.succeeded.end(), std::make_move_iterator(group.onSuccess.begin()),
                                     std::make_move_iterator(group.onSuccess.end()));
            dropGroup(key);
        }
    }

    if (anyFailed) {
        // Nobody waits for these any more; a running one is left to finish on its own.
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (!it->second.running && it->second.groups.empty())
                it = entries_.erase(it);
            else
                ++it;
        }
    }
    return outcome;
}

std::optional<int> ZPDownloadQueue::priorityOf(const std::string& url) const
{
    auto it = entries_.find(url);
    if (it == entries_.end())
        return std::nullopt;
    return it->second.priority;
}

void ZPDownloadQueue::dropGroup(const std::string& key)
{
    auto groupIt = groups_.find(key);
    if (groupIt == groups_.end())
        return;
    for (const std::string& url : groupIt->second.pending) {
        auto entryIt = entries_.find(url);
        if (entryIt != entries_.end())
            entryIt->second.groups.erase(key);
    }
    groups_.erase(groupIt);
}
