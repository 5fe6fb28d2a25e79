#include "Foundation/HostRunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Foundation/HostClock.h"
#include "Foundation/HostHandOver.h"

namespace zhost {

namespace {

// Readings a hair off a whole sixtieth (from adding seconds) still count as that sixtieth.
constexpr double kTickSlack = 1e-6;

std::int64_t tickAtOrAfter(double seconds)
{
    return static_cast<std::int64_t>(std::ceil(seconds * HostRunLoop::kRefreshRate - kTickSlack));
}

std::int64_t tickAtOrBefore(double seconds)
{
    return static_cast<std::int64_t>(std::floor(seconds * HostRunLoop::kRefreshRate + kTickSlack));
}

double tickTime(std::int64_t tick)
{
    return static_cast<double>(tick) / HostRunLoop::kRefreshRate;
}

}  // namespace

HostRunLoop& HostRunLoop::main()
{
    static HostRunLoop loop;
    return loop;
}

void HostRunLoop::post(Function fn)
{
    if (!fn || HostHandOver::instance().postInScope(fn, this))
        return;
    std::lock_guard<std::mutex> lock(postMutex_);
    posted_.push_back(std::move(fn));
}

HostRunLoop::TimerId HostRunLoop::scheduleOnce(double delay, Function fn)
{
    if (!fn)
        return 0;
    if (!(delay > 0.0))  // negative and NaN delays mean "as soon as possible"
        delay = 0.0;
    const double due = HostClock::current()->now() + delay;
    std::lock_guard<std::mutex> lock(timerMutex_);
    const TimerId id = nextTimerId_++;
    timers_.emplace(id, Timer{due, std::move(fn)});
    return id;
}

bool HostRunLoop::cancelTimer(TimerId id)
{
    std::lock_guard<std::mutex> lock(timerMutex_);
    return timers_.erase(id) != 0;
}

HostRunLoop::LinkId HostRunLoop::addDisplayLink(int frameInterval, LinkCallback callback)
{
    const LinkId id = nextLinkId_++;
    links_.emplace(id, std::make_shared<Link>(Link{std::max(1, frameInterval), std::move(callback)}));
    return id;
}

void HostRunLoop::removeDisplayLink(LinkId id)
{
    links_.erase(id);
}

bool HostRunLoop::hasDisplayLink(LinkId id) const
{
    return links_.count(id) != 0;
}

void HostRunLoop::addEventSource(IHostEventSource* source)
{
    if (source && std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void HostRunLoop::removeEventSource(IHostEventSource* source)
{
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

bool HostRunLoop::isLoopThread() const
{
    return loopThread_ == std::this_thread::get_id();
}

void HostRunLoop::reset()
{
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        posted_.clear();
    }
    {
        std::lock_guard<std::mutex> lock(timerMutex_);
        timers_.clear();
    }
    links_.clear();
    sources_.clear();
    refreshCount_ = 0;
    currentRefresh_ = 0;
    lastTick_ = -1;
    lastTimestamp_ = -1.0;
}

void HostRunLoop::runOnce()
{
    loopThread_ = std::this_thread::get_id();
    const auto workStart = std::chrono::steady_clock::now();
    const double waitedBefore = HostHandOver::instance().waitedSeconds();
    const std::shared_ptr<HostClock> clock = HostClock::current();
    const std::uint64_t refresh = refreshCount_;
    currentRefresh_ = refresh;

    // The refresh this iteration makes: the next whole sixtieth, or a later one when time
    // has run on (a long frame on the real clock, a jump of the virtual one).
    std::int64_t tick = clock->isVirtual() ? tickAtOrAfter(clock->now()) : tickAtOrBefore(clock->now());
    tick = std::max(tick, lastTick_ + 1);
    clock->advanceTo(tickTime(tick));

    // A source may be removed while it is polled.
    const std::vector<IHostEventSource*> sources = sources_;
    for (IHostEventSource* source : sources) {
        if (std::find(sources_.begin(), sources_.end(), source) != sources_.end())
            source->pollEvents(refresh);
    }

    runDueTimers();
    runPosted();
    HostHandOver::instance().deliverDue(refresh);

    // Virtual time moved on by an event (a scripted wait): the refresh happens then.
    if (clock->isVirtual()) {
        tick = std::max(tick, tickAtOrAfter(clock->now()));
        clock->advanceTo(tickTime(tick));
    }
    lastTick_ = tick;
    lastTimestamp_ = tickTime(tick);
    refreshCount_ = refresh + 1;
    fireLinks(lastTimestamp_);
    currentRefresh_ = refresh + 1;
    lastWorkSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - workStart).count() -
                       (HostHandOver::instance().waitedSeconds() - waitedBefore);

    if (!clock->isVirtual()) {
        const std::int64_t next = std::max(tick + 1, tickAtOrBefore(clock->now()));
        clock->sleepUntil(tickTime(next));
    }
}

void HostRunLoop::runDueTimers()
{
    const double now = HostClock::current()->now();
    std::vector<std::pair<double, std::pair<TimerId, Function>>> due;
    {
        std::lock_guard<std::mutex> lock(timerMutex_);
        for (auto it = timers_.begin(); it != timers_.end();) {
            if (it->second.due <= now) {
                due.push_back({it->second.due, {it->first, std::move(it->second.fn)}});
                it = timers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < due.size(); ++i) {
        try {
            due[i].second.second();
        } catch (...) {
            // The timers after it still run, in the next iteration.
            std::lock_guard<std::mutex> lock(timerMutex_);
            for (std::size_t j = i + 1; j < due.size(); ++j)
                timers_.emplace(due[j].second.first, Timer{due[j].first, std::move(due[j].second.second)});
            throw;
        }
    }
}

void HostRunLoop::runPosted()
{
    std::vector<Function> batch;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        batch.swap(posted_);
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
        try {
            batch[i]();
        } catch (...) {
            // Keep the rest, ahead of anything posted since, for the next iteration.
            std::lock_guard<std::mutex> lock(postMutex_);
            posted_.insert(posted_.begin(), std::make_move_iterator(batch.begin() + static_cast<long>(i) + 1),
                           std::make_move_iterator(batch.end()));
            throw;
        }
    }
}

void HostRunLoop::fireLinks(double timestamp)
{
    const std::uint64_t refresh = refreshCount_ - 1;
    // Links added while firing wait for a later refresh; the snapshot keeps each callback
    // alive while it runs even if its link is removed meanwhile.
    std::vector<std::pair<LinkId, std::shared_ptr<Link>>> snapshot(links_.begin(), links_.end());
    for (const auto& [id, link] : snapshot) {
        if (refresh % static_cast<std::uint64_t>(link->frameInterval) != 0)
            continue;
        const auto found = links_.find(id);
        if (found == links_.end() || found->second != link)
            continue;
        if (link->callback)
            link->callback(timestamp);
    }
}

}  // namespace zhost
