/*
 * Records what the host services are asked to do and lets a test play the sensor or read the
 * journal back. install() hands the same shared objects to the process-wide services and to the
 * caller, so what a test reads is what the running code wrote.
 */
#include "FakeServices.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace zptest {

void FakeMessageBox::show(const std::optional<std::string>& title, const std::optional<std::string>& message)
{
    shown.push_back({title, message});
}

void FakeMotion::start(double interval, Handler handler)
{
    startIntervals.push_back(interval);
    // A second start() without a stop() replaces the earlier handler.
    handler_ = std::move(handler);
}

void FakeMotion::stop()
{
    ++stops;
    // An empty handler is what marks the sensor as stopped: running() turns false and deliver()
    // drops its sample.
    handler_ = nullptr;
}

bool FakeMotion::deliver(const zhost::MotionSample& sample)
{
    if (!handler_)
        return false;
    handler_(sample);
    return true;
}

std::vector<nlohmann::json> FakeJournal::events(const std::string& name) const
{
    std::vector<nlohmann::json> matching;
    for (const nlohmann::json& record : entries) {
        // value() throws on anything but an object, so other records are passed over first.
        if (record.is_object() && record.value("event", "") == name)
            matching.push_back(record);
    }
    return matching;
}

std::vector<nlohmann::json> FakeJournal::recordsSince(std::uint64_t from, std::uint64_t& next) const
{
    // Set before the early return, so the caller gets its next starting point even when there is
    // nothing new.
    next = appended;
    // Number of the oldest record still held. With 10 appended and 4 kept it is 6, so from = 8
    // skips two and returns records 8 and 9, while from = 3 returns all four.
    const std::uint64_t oldestKept = appended >= entries.size() ? appended - entries.size() : 0;
    if (from >= appended)
        return {};
    const std::size_t skip = from > oldestKept ? static_cast<std::size_t>(from - oldestKept) : 0;
    return {entries.begin() + static_cast<std::ptrdiff_t>(std::min(skip, entries.size())), entries.end()};
}

FakeServices FakeServices::install()
{
    FakeServices fakes;
    zhost::Services replacements;
    replacements.journal = fakes.journal;
    replacements.messageBox = fakes.messageBox;
    replacements.deviceInfo = fakes.deviceInfo;
    replacements.vibrator = fakes.vibrator;
    replacements.motion = fakes.motion;
    replacements.torch = fakes.torch;
    zhost::installForTest(std::move(replacements));
    return fakes;
}

}  // namespace zptest
