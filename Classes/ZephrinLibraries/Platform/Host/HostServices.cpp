/*
 * Keeps one process-wide registry of the host's platform services and supplies desktop versions of
 * several of them: journal, alerts, device facts, vibration and motion. Alerts and vibrations are
 * not acted out on a device; they become journal records that name what happened, and alerts can
 * also open a desktop dialog. The registry is filled with defaults at its first use, and later
 * installs swap single slots while the rest stay. Motion has its own path: a reading is set
 * globally, and a display link on the main loop hands it to the handler of each started
 * accelerometer. Journal, dialog queue and motion state each have a mutex, and neither dialogs nor
 * motion handlers run while one of those is held.
 */
#include "Platform/Host/HostServices.h"

#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostRunLoop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <SDL.h>
#include <nlohmann/json.hpp>

#include "Platform/Host/HostShell.h"
#include "Foundation/ZPMessages.h"

namespace zhost {

namespace {

// ---------------------------------------------------------------------------------------
// Journal

class LinuxJournal final : public IJournal {
public:
    explicit LinuxJournal(const std::string& filePath)
    {
        // With an empty path no file is opened and nothing is logged: the journal then lives in
        // memory only.
        if (filePath.empty())
            return;
        // Links and texts from outside land here: the file is the owner's alone, also when an
        // earlier run left it readable by others, and a link planted in its place is not followed.
        const int fd = ::open(filePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // The mode given to open applies only to a file it creates, so fchmod tightens one that
        // already existed. If that fails, the file is not used at all.
        if (fd >= 0 && ::fchmod(fd, 0600) == 0)
            file_ = ::fdopen(fd, "a");
        // Until fdopen succeeds the descriptor has no other owner, so it is closed here.
        // Afterwards file_ owns it and fclose in the destructor closes it.
        if (file_ == nullptr && fd >= 0)
            ::close(fd);
        if (file_ == nullptr)
            ZPPrintLine("JOURNAL: cannot open " + filePath + ", keeping records in memory only");
    }

    ~LinuxJournal() override
    {
        if (file_ != nullptr)
            std::fclose(file_);
    }

    LinuxJournal(const LinuxJournal&) = delete;
    LinuxJournal& operator=(const LinuxJournal&) = delete;

    // Works on a copy, so the caller's record stays as given. A "frame" or "t" the caller has
    // already set is kept, and a record that is not an object is stored without stamps.
    void append(const nlohmann::json& given) override
    {
        // Every record carries the display refresh and the host time it happened at.
        nlohmann::json record = given;
        if (record.is_object()) {
            if (!record.contains("frame"))
                record["frame"] = HostRunLoop::main().refreshCount();
            if (!record.contains("t"))
                record["t"] = HostClock::current()->now();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        records_.push_back(record);
        // Counts every record ever appended, also those dropped from memory. Record numbers
        // therefore stay valid when the oldest entry is popped just below.
        ++written_;
        if (records_.size() > kJournalMemoryLimit)
            records_.pop_front();
        if (file_ != nullptr) {
            // Texts from outside may hold bad UTF-8; a journal line must never fail to write.
            std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            line.push_back('\n');
            // Written while the lock is held, so lines from two threads cannot mix. The flush
            // hands each line to the system at once, so a reader can follow the file during the
            // run and a later crash does not lose it.
            std::fwrite(line.data(), 1, line.size(), file_);
            std::fflush(file_);
        }
    }

    std::vector<nlohmann::json> records() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return {records_.begin(), records_.end()};
    }

    std::uint64_t written() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return written_;
    }

    // Returns the kept records numbered from "from" on and sets next to the number to ask for next
    // time, so a caller that passes it back sees no record twice. With 10 written and the last 4
    // kept, the oldest kept is number 6: from 8 skips 2 and gives 8 and 9, from 3 gives 6 to 9,
    // and from 10 gives nothing. Records already dropped from memory are passed over silently.
    std::vector<nlohmann::json> recordsSince(std::uint64_t from, std::uint64_t& next) const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set before the early return, and under the same lock as the copy, so the count and the
        // records returned always belong together.
        next = written_;
        const std::uint64_t oldestKept = written_ - records_.size();
        if (from >= written_)
            return {};
        const auto skip = static_cast<std::ptrdiff_t>(from > oldestKept ? from - oldestKept : 0);
        return {records_.begin() + skip, records_.end()};
    }

private:
    mutable std::mutex mutex_;
    std::deque<nlohmann::json> records_;
    std::uint64_t written_ = 0;
    std::FILE* file_ = nullptr;
};

// ---------------------------------------------------------------------------------------
// Message box

// Line breaks would split the one log line.
std::string oneLine(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out.push_back(c);
    }
    return out;
}

// Keeps a missing text (null) apart from an empty one ("") in the journal. The dialog, by
// contrast, shows both as empty.
nlohmann::json optionalTextOrNull(const std::optional<std::string>& text)
{
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// The desktop dialogs of a window run, shown in order by one helper thread that lives as long
// as the process (it is never joined: a dialog may still be open when the run ends).
class DialogQueue {
public:
    static DialogQueue& shared()
    {
        // Allocated and never deleted on purpose: the detached thread may still use the mutex and
        // the queue while static objects are destroyed at exit.
        static DialogQueue* const queue = new DialogQueue();
        return *queue;
    }

    void post(std::string title, std::string message)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.emplace_back(std::move(title), std::move(message));
        // The thread starts with the first dialog, so a run without dialogs has none. The flag is
        // checked under the lock, so two simultaneous first posts still start just one.
        if (!started_) {
            started_ = true;
            std::thread([this] { run(); }).detach();
        }
        ready_.notify_one();
    }

private:
    // The dialog does not wrap its text: a long message would run off the screen.
    static std::string wrapped(const std::string& text)
    {
        constexpr std::size_t kLineLength = 72;
        std::string out;
        std::size_t lineStart = 0;
        std::size_t lastSpace = std::string::npos;
        for (char c : text) {
            out.push_back(c);
            if (c == '\n') {
                lineStart = out.size();
                lastSpace = std::string::npos;
            } else if (c == ' ') {
                lastSpace = out.size() - 1;
            }
            // Checked after each byte is added. Once a line passes 72 bytes, its last space is
            // turned into a line break, so the text keeps its length and no word is cut. If the
            // 73rd byte is itself a space, the line ends at exactly 72. A longer word without a
            // space stays whole, and the line breaks at the next space after it.
            if (out.size() - lineStart > kLineLength && lastSpace != std::string::npos) {
                out[lastSpace] = '\n';
                // The new line starts after the replaced space and already holds the bytes that
                // followed it. That was the latest space, so the new line has none yet.
                lineStart = lastSpace + 1;
                lastSpace = std::string::npos;
            }
        }
        return out;
    }

    void run()
    {
        for (;;) {
            std::pair<std::string, std::string> dialog;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The condition covers both a wake-up without cause and a dialog posted before the
                // thread began to wait.
                ready_.wait(lock, [this] { return !pending_.empty(); });
                // Moved out so that the lock is released before the dialog opens. The call below
                // blocks until the user closes it, and post must not wait for that.
                dialog = std::move(pending_.front());
                pending_.pop_front();
            }
            if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, dialog.first.c_str(),
                                         wrapped(dialog.second).c_str(), nullptr) != 0)
                ZPPrintLine(std::string("HostServices: the alert could not be shown in a dialog: ") + SDL_GetError());
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::pair<std::string, std::string>> pending_;
    bool started_ = false;
};

class LinuxMessageBox final : public IMessageBox {
public:
    explicit LinuxMessageBox(bool showDialogs) : showDialogs_(showDialogs) {}

    // Writes the log line first, then the journal record, then queues the dialog, and returns
    // without waiting for an answer. Title "Store" and message "Done" log as "ALERT Store: Done";
    // without a title it is "ALERT: Done".
    void show(const std::optional<std::string>& title, const std::optional<std::string>& message) override
    {
        std::string line = "ALERT";
        if (title)
            line += " " + oneLine(*title);
        line += ": ";
        if (message)
            line += oneLine(*message);
        ZPPrintLine(line);
        services().journal->append({
            {"event", "alert"},
            {"title", optionalTextOrNull(title)},
            {"message", optionalTextOrNull(message)},
            {"button", "OK"},
        });
        if (showDialogs_)
            DialogQueue::shared().post(title.value_or(""), message.value_or(""));
    }

private:
    const bool showDialogs_;
};

// ---------------------------------------------------------------------------------------
// Device facts

class LinuxDeviceInfo final : public IDeviceInfo {
public:
    explicit LinuxDeviceInfo(DeviceFacts facts) : facts_(std::move(facts)) {}

    std::optional<double> screenScale() const override { return facts_.screenScale; }
    std::optional<int> interfaceIdiom() const override { return facts_.interfaceIdiom; }
    std::string model() const override { return facts_.model; }
    int interfaceOrientation() const override { return facts_.interfaceOrientation; }
    void setKeepScreenOn(bool on) override { keepScreenOn_ = on; }
    bool keepScreenOn() const override { return keepScreenOn_; }

private:
    // Never changes after construction, so the getters need no lock. The keep-screen-on flag can
    // change and is atomic instead; it is only remembered here for keepScreenOn.
    const DeviceFacts facts_;
    std::atomic<bool> keepScreenOn_{false};
};

// ---------------------------------------------------------------------------------------
// Vibration

class LinuxVibrator final : public IVibrator {
public:
    void playSystemSound(std::uint32_t soundId) override { record("system", soundId); }
    void playAlertSound(std::uint32_t soundId) override { record("alert", soundId); }

private:
    // Makes no sound or vibration: the journal record is the whole effect, with kind telling the
    // two calls apart.
    static void record(const char* kind, std::uint32_t soundId)
    {
        services().journal->append({{"event", "vibrate"}, {"kind", kind}, {"sound", soundId}});
    }
};

// ---------------------------------------------------------------------------------------
// Motion

// The reading the accelerometer reports; none until a script tilts the device.
struct AccelerometerReading {
    // Guards set and sample together, so a delivery never sees half of a new reading. The one
    // instance is shared by all LinuxMotion objects.
    std::mutex mutex;
    bool set = false;
    MotionSample sample;
};

AccelerometerReading& accelerometerReading()
{
    static AccelerometerReading reading;
    return reading;
}

// No sensor: while started, it reports the reading set with setAccelerometerReading every
// interval (a display link on the main loop), and nothing before a reading is set.
class LinuxMotion final : public IMotion {
public:
    // A link left behind by a dropped accelerometer holds only a weak reference: it goes quiet.
    void start(double interval, Handler handler) override
    {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->handler = std::move(handler);
            state_->interval = interval;
            state_->running = true;
        }
        relink();
    }
    void stop() override
    {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->running = false;
            // Drops whatever the handler captured right away, without waiting for the link to be
            // removed on the loop thread.
            state_->handler = nullptr;
        }
        relink();
    }
    void setInterval(double interval) override
    {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->interval = interval;
        }
        relink();
    }

private:
    // Held by shared_ptr so that it can outlive its LinuxMotion: a posted relink keeps it alive,
    // while the display link has only a weak reference. The mutex guards handler, interval and
    // running; link needs none because one thread uses it.
    struct State : std::enable_shared_from_this<State> {
        std::mutex mutex;
        Handler handler;
        double interval = 0.0;
        bool running = false;
        HostRunLoop::LinkId link = 0;  // loop thread only

        void unlink()
        {
            // Zero stands for no link, so calling this twice in a row does no harm.
            if (link != 0)
                HostRunLoop::main().removeDisplayLink(link);
            link = 0;
        }
        // Loop thread: one link while running, firing at the interval in refreshes.
        void relink()
        {
            // The old link goes first, so a second start or a new interval never leaves two links
            // delivering side by side.
            unlink();
            double seconds = 0.0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Reads the state as it is now, not as it was when the call was posted. After a
                // quick start and stop, both posted calls find running false and add no link.
                if (!running)
                    return;
                seconds = interval;
            }
            const double refreshes = seconds * HostRunLoop::kRefreshRate;
            // Turns the interval into whole refreshes, at least one. At a rate of 60, for example,
            // 0.1 s gives 6. An interval of zero, below zero, not finite or shorter than one
            // refresh gives 1, a delivery at every refresh.
            const int frames = std::isfinite(refreshes) && refreshes > 1.0 ? static_cast<int>(std::lround(refreshes)) : 1;
            link = HostRunLoop::main().addDisplayLink(frames, [weak = weak_from_this()](double timestamp) {
                if (const auto self = weak.lock())
                    self->deliver(timestamp);
            });
        }
        // Takes the two locks one after the other and never both at once, so no lock order has to
        // be kept between them.
        void deliver(double timestamp)
        {
            MotionSample sample;
            {
                AccelerometerReading& reading = accelerometerReading();
                std::lock_guard<std::mutex> lock(reading.mutex);
                if (!reading.set)
                    return;
                sample = reading.sample;
            }
            // The stored reading has no time of its own; each delivery of the same reading carries
            // the time of its own tick.
            sample.timestamp = timestamp;
            Handler target;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Checked again here because stop may have run on another thread while its posted
                // relink has not yet removed the link.
                if (!running)
                    return;
                target = handler;
            }
            // Called on a copy with no lock held, so the handler may itself call stop or
            // setInterval, which take the same mutex.
            if (target)
                target(sample);
        }
    };

    void relink()
    {
        // Start, stop and setInterval may be called off the loop thread, but links are touched
        // only there, so the change is posted. The lambda owns the state, which keeps it valid
        // even if this object is gone by then. Until it runs, the old link keeps its old interval.
        HostRunLoop::main().post([state = state_] { state->relink(); });
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// ---------------------------------------------------------------------------------------
// Registry

Services makeDefaults()
{
    // Runs while the registry is being initialised, so nothing called from here may call
    // services(): entering that initialisation again is undefined behaviour.
    Services defaults;
    defaults.journal = makeLinuxJournal();
    defaults.messageBox = makeLinuxMessageBox(false);
    defaults.deviceInfo = makeLinuxDeviceInfo();
    defaults.vibrator = makeLinuxVibrator();
    defaults.motion = makeLinuxMotion();
    defaults.keychain = makeLinuxKeychain();
    // One shell object fills three slots. Replacing one of them later leaves the other two on this
    // shell.
    std::shared_ptr<HostShell> shell = makeLinuxShell();
    defaults.urlOpener = shell;
    defaults.mailComposer = shell;
    defaults.shareSheet = shell;
    defaults.localNotifications = makeLinuxLocalNotifications();
    defaults.store = makeUnavailableStore();
    defaults.torch = makeLinuxTorch(false);
    return defaults;
}

// An empty replacement means "keep what is there", so a caller fills only the slots it wants to
// change and cannot clear one.
template <typename T>
void replaceIfSet(std::shared_ptr<T>& slot, std::shared_ptr<T>&& replacement)
{
    if (replacement)
        slot = std::move(replacement);
}

}  // namespace

// Built at the first call, which the language makes safe from several threads. The reference is to
// the live registry: code that calls this each time sees later installs, while a copied shared_ptr
// keeps the old service alive and in use.
Services& services()
{
    static Services registry = makeDefaults();
    return registry;
}

void install(Services&& replacements)
{
    // This builds the defaults if nothing has used the registry yet, even when every slot is about
    // to be replaced.
    Services& registry = services();
    replaceIfSet(registry.journal, std::move(replacements.journal));
    replaceIfSet(registry.messageBox, std::move(replacements.messageBox));
    replaceIfSet(registry.deviceInfo, std::move(replacements.deviceInfo));
    replaceIfSet(registry.vibrator, std::move(replacements.vibrator));
    replaceIfSet(registry.motion, std::move(replacements.motion));
    replaceIfSet(registry.keychain, std::move(replacements.keychain));
    replaceIfSet(registry.urlOpener, std::move(replacements.urlOpener));
    replaceIfSet(registry.mailComposer, std::move(replacements.mailComposer));
    replaceIfSet(registry.shareSheet, std::move(replacements.shareSheet));
    replaceIfSet(registry.localNotifications, std::move(replacements.localNotifications));
    replaceIfSet(registry.store, std::move(replacements.store));
    replaceIfSet(registry.torch, std::move(replacements.torch));
}

void installForTest(Services&& replacements)
{
    install(std::move(replacements));
}

std::shared_ptr<IJournal> makeLinuxJournal(const std::string& filePath)
{
    return std::make_shared<LinuxJournal>(filePath);
}

std::shared_ptr<IMessageBox> makeLinuxMessageBox(bool showDialogs)
{
    return std::make_shared<LinuxMessageBox>(showDialogs);
}

std::shared_ptr<IDeviceInfo> makeLinuxDeviceInfo(DeviceFacts facts)
{
    return std::make_shared<LinuxDeviceInfo>(std::move(facts));
}

std::shared_ptr<IVibrator> makeLinuxVibrator()
{
    return std::make_shared<LinuxVibrator>();
}

// Only stores the reading; started accelerometers pick it up at their next tick and repeat it
// until it is changed or cleared. The 0.0 is the timestamp, which deliver overwrites.
void setAccelerometerReading(double x, double y, double z)
{
    AccelerometerReading& reading = accelerometerReading();
    std::lock_guard<std::mutex> lock(reading.mutex);
    reading.set = true;
    reading.sample = MotionSample{x, y, z, 0.0};
}

void clearAccelerometerReading()
{
    AccelerometerReading& reading = accelerometerReading();
    std::lock_guard<std::mutex> lock(reading.mutex);
    // Handlers and links stay in place but deliver nothing until a new reading is set. The old
    // sample can remain, as it is not read while set is false.
    reading.set = false;
}

std::shared_ptr<IMotion> makeLinuxMotion()
{
    return std::make_shared<LinuxMotion>();
}

}  // namespace zhost
