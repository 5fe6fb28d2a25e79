/*
 * Keeps two lists of notifications, pending and delivered, in memory and mirrors them to one JSON
 * file. The public list methods take the mutex, then call loadLocked, which fills the lists on
 * first use; those that change a list save the whole document and append to the journal. An entry
 * enters through schedule, waits in pending_ in fire-time order, and moves to delivered_ when
 * deliverDue is called with a time that has reached it. Nothing here runs a timer, so delivery
 * depends on that call.
 */
#include "Platform/Host/HostLocalNotifications.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/Host/HostShell.h"
#include "Foundation/ZPMessages.h"

namespace zhost {

namespace {

void log(const std::string& text)
{
    ZPPrintLine("NOTIFICATIONS: " + text);
}

// An empty image path is written as null, which fromJson reads back as an empty string, so the
// value survives a save and a load. The journal record in schedule is built from this same object.
nlohmann::json notificationToJson(const LocalNotification& notification)
{
    return {
        {"identifier", notification.identifier},
        {"title", notification.title},
        {"body", notification.body},
        {"image", notification.imagePath.empty() ? nlohmann::json(nullptr) : nlohmann::json(notification.imagePath)},
        {"fireTime", notification.fireTime},
    };
}

// One entry of the file; entries that are not whole are skipped.
bool fromJson(const nlohmann::json& entry, LocalNotification& out)
{
    if (!entry.is_object())
        return false;
    // Only the identifier and a finite fire time are required. A missing or non-string title, body
    // or image becomes an empty string, so such an entry is still kept.
    const auto identifier = entry.find("identifier");
    const auto fireTime = entry.find("fireTime");
    if (identifier == entry.end() || !identifier->is_string() || fireTime == entry.end() || !fireTime->is_number())
        return false;
    out.identifier = identifier->get<std::string>();
    out.fireTime = fireTime->get<double>();
    if (!std::isfinite(out.fireTime))
        return false;
    const auto text = [&entry](const char* key) {
        const auto found = entry.find(key);
        return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    out.title = text("title");
    out.body = text("body");
    out.imagePath = text("image");
    return true;
}

// A missing key or a value that is not an array gives an empty list, and one bad entry drops only
// itself, so the rest of the file still loads.
std::vector<LocalNotification> listFrom(const nlohmann::json& document, const char* key)
{
    std::vector<LocalNotification> list;
    const auto found = document.find(key);
    if (found == document.end() || !found->is_array())
        return list;
    for (const nlohmann::json& entry : *found) {
        LocalNotification notification;
        if (fromJson(entry, notification))
            list.push_back(std::move(notification));
    }
    return list;
}

// Follows symbolic links, because stat does, so a link to a readable regular file passes while a
// folder does not.
bool isReadableSoundFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

// The stable sort keeps entries with equal fire times in their existing order, so those scheduled
// first are also delivered first.
void sortByFireTime(std::vector<LocalNotification>& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const LocalNotification& a, const LocalNotification& b) { return a.fireTime < b.fireTime; });
}

}  // namespace

HostLocalNotifications::HostLocalNotifications(std::string filePath, WallClock wallClock)
    : filePath_(std::move(filePath)), wallClock_(std::move(wallClock))
{
}

std::string HostLocalNotifications::defaultFilePath()
{
    const std::string folder = HostPaths::home() + "/Library";
    HostPaths::makePrivateFolder(folder);
    return folder + "/notifications.json";
}

// Reads no guarded state, so schedule can call it before taking the mutex.
double HostLocalNotifications::now() const
{
    return wallClock_ ? wallClock_() : HostClock::current()->wallNow();
}

// Expects the caller to hold mutex_. It is const because the const getters load too, which is why
// the lists, the path and the flag are mutable.
void HostLocalNotifications::loadLocked() const
{
    if (loaded_)
        return;
    // Set before reading, so a missing or damaged file is not tried again on later calls; the next
    // successful save replaces it with the lists in memory.
    loaded_ = true;
    if (filePath_.empty())
        filePath_ = defaultFilePath();

    std::ifstream in(filePath_, std::ios::binary);
    if (!in)
        return;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With exceptions turned off, a syntax error yields a discarded value, which is not an object
    // and so takes the damaged branch below.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object()) {
        log("the notification file is damaged; starting with no notifications");
        return;
    }
    pending_ = listFrom(document, "pending");
    // The file may hold any order, while deliverDue relies on a sorted pending_. The delivered
    // list keeps its file order, oldest first.
    sortByFireTime(pending_);
    delivered_ = listFrom(document, "delivered");
}

// Needs mutex_ held and loadLocked done, since that call settles filePath_ and a save before it
// would overwrite stored entries with empty lists.
bool HostLocalNotifications::saveLocked(std::string* error) const
{
    nlohmann::json document = {{"pending", nlohmann::json::array()}, {"delivered", nlohmann::json::array()}};
    for (const LocalNotification& notification : pending_)
        document["pending"].push_back(notificationToJson(notification));
    for (const LocalNotification& notification : delivered_)
        document["delivered"].push_back(notificationToJson(notification));
    // Bytes that are not valid UTF-8 become the replacement character; the default handler would
    // throw and lose the whole save.
    const std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    return writeFileAtomically(filePath_, text, 0600, error);
}

ScheduleResult HostLocalNotifications::schedule(const LocalNotification& notification)
{
    ScheduleResult result;
    // NaN compares false with everything, so it would slip past the check against now() and break
    // the ordering that the sort needs.
    if (!std::isfinite(notification.fireTime)) {
        result.error = "the time is not a number";
        return result;
    }
    // A time equal to now counts as passed: at 100, a request for 100 is dropped and one for 100.5
    // goes on.
    if (notification.fireTime <= now()) {
        log("the time of \"" + notification.identifier + "\" has passed; it is not scheduled");
        result.status = ScheduleResult::Status::Passed;
        return result;
    }

    LocalNotification request = notification;
    // Without its image the notification still goes out.
    if (!request.imagePath.empty() && !isReadableSoundFile(request.imagePath))
        request.imagePath.clear();

    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    // This copy allows a full rollback, including an entry with the same identifier that the new
    // request replaces.
    const std::vector<LocalNotification> before = pending_;
    // Scheduling an identifier again replaces its pending entry: "a" at 50 followed by "a" at 80
    // leaves just the one at 80. Delivered entries with that identifier stay.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&request](const LocalNotification& n) { return n.identifier == request.identifier; }),
                   pending_.end());
    pending_.push_back(request);
    sortByFireTime(pending_);
    if (!saveLocked(&result.error)) {
        // The centre stays as the file says.
        pending_ = before;
        return result;
    }
    nlohmann::json record = notificationToJson(request);
    record["event"] = "notify.schedule";
    services().journal->append(record);
    result.status = ScheduleResult::Status::Scheduled;
    return result;
}

void HostLocalNotifications::removeAllDelivered()
{
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    // Counted before the clear, as the journal reports how many were removed.
    const std::size_t count = delivered_.size();
    delivered_.clear();
    std::string error;
    if (!saveLocked(&error))
        log("could not save after removing the delivered notifications: " + error);
    services().journal->append({{"event", "notify.remove"}, {"which", "delivered"}, {"count", count}});
}

void HostLocalNotifications::removeAllPending()
{
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    const std::size_t count = pending_.size();
    pending_.clear();
    std::string error;
    if (!saveLocked(&error))
        log("could not save after removing the pending notifications: " + error);
    services().journal->append({{"event", "notify.remove"}, {"which", "pending"}, {"count", count}});
}

std::vector<LocalNotification> HostLocalNotifications::pending() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    return pending_;
}

std::vector<LocalNotification> HostLocalNotifications::delivered() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    return delivered_;
}

// Moves the entries whose time has come from pending_ to delivered_ and returns them, earliest
// first. When nothing is due it returns before any save or journal entry, so frequent calls do not
// rewrite the file.
std::vector<LocalNotification> HostLocalNotifications::deliverDue(double wallNow)
{
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    // pending_ is sorted, so the due ones lead.
    const auto firstLater = std::find_if(pending_.begin(), pending_.end(),
                                         [wallNow](const LocalNotification& n) { return n.fireTime > wallNow; });
    // With fire times 10, 20 and 30 and wallNow 20, firstLater points at 30 and due holds 10 and
    // 20. They are copied before the erase below, which invalidates the iterator.
    std::vector<LocalNotification> due(pending_.begin(), firstLater);
    if (due.empty())
        return due;
    pending_.erase(pending_.begin(), firstLater);
    delivered_.insert(delivered_.end(), due.begin(), due.end());
    // Trims from the front, where the oldest are: 63 kept plus 3 new make 66, so the first 2 go.
    // The check also keeps the subtraction from reaching before begin().
    if (delivered_.size() > kDeliveredLimit)
        delivered_.erase(delivered_.begin(), delivered_.end() - static_cast<std::ptrdiff_t>(kDeliveredLimit));
    std::string error;
    if (!saveLocked(&error))
        log("could not save after delivering notifications: " + error);
    for (const LocalNotification& notification : due) {
        services().journal->append({
            {"event", "notify.deliver"},
            {"identifier", notification.identifier},
            {"title", notification.title},
            {"body", notification.body},
        });
    }
    return due;
}

std::shared_ptr<ILocalNotifications> makeLinuxLocalNotifications()
{
    return std::make_shared<HostLocalNotifications>();
}

}  // namespace zhost
