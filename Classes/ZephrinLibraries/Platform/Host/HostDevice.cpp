/*
 * Supplies a torch that only records its switches, and a motion manager that splits raw
 * accelerometer samples into gravity and the user's own movement. The torch is chosen once from
 * the options and placed in the service registry, while each motion manager is made on request
 * over a given sensor source. Samples travel from the source's callback into a mutex-guarded state
 * object, and deviceMotion() copies the latest result out of it.
 */
#include "Platform/Host/HostDevice.h"

#include <cmath>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/Host/HostOptions.h"
#include "Platform/Host/HostServices.h"

namespace zhost {

namespace {


// The machine has no torch to light; with --torch every switch goes to the journal instead.
// Without it the device has none: nothing starts and nothing is recorded.
class RecordingTorch final : public ITorch {
public:
    explicit RecordingTorch(bool present) : present_(present) {}

    bool supportsTorch() const override { return present_; }
    bool start() override
    {
        if (!present_)
            return false;
        // The session's start and stop are journalled under "torch.session", apart from the single
        // switches under "torch".
        services().journal->append({{"event", "torch.session"}, {"running", true}});
        return true;
    }
    void setTorch(bool on, float level) override
    {
        if (!present_)
            return;
        if (on)
            services().journal->append({{"event", "torch"}, {"on", true}, {"level", level}});
        else
            services().journal->append({{"event", "torch"}, {"on", false}});
    }
    void stop() override
    {
        if (present_)
            services().journal->append({{"event", "torch.session"}, {"running", false}});
    }

private:
    const bool present_;
};

// Device motion from accelerometer samples: a low-pass filter keeps the slowly changing
// part as gravity; what is left is the user's own acceleration. The first sample is taken
// as gravity whole, so a device held still reads exactly what the sensor says.
class AccelerometerMotion final : public IDeviceMotion {
public:
    explicit AccelerometerMotion(std::shared_ptr<IMotion> source) : source_(std::move(source)) {}

    ~AccelerometerMotion() override { stop(); }

    AccelerometerMotion(const AccelerometerMotion&) = delete;
    AccelerometerMotion& operator=(const AccelerometerMotion&) = delete;

    void start() override
    {
        // A second start() is ignored, and with no source the manager stays idle and
        // deviceMotion() stays empty.
        if (!source_ || readings_->running())
            return;
        // Running is set before the source starts, because add() drops samples while it is off and
        // the source's first one may come at once.
        readings_->setRunning(true);
        source_->start(HostDevice::kDefaultMotionInterval,
                       [weak = std::weak_ptr<Readings>(readings_)](const MotionSample& sample) {
                           // The callback holds only a weak reference, so a sample that comes
                           // after the manager is gone finds no readings and is ignored.
                           if (const std::shared_ptr<Readings> readings = weak.lock())
                               readings->add(sample);
                       });
    }

    void stop() override
    {
        if (!source_ || !readings_->running())
            return;
        // Switched off before the source is stopped, so a sample still on its way is dropped and
        // cannot bring back a reading.
        readings_->setRunning(false);
        source_->stop();
    }

    std::optional<DeviceMotion> deviceMotion() const override { return readings_->current(); }

private:
    class Readings {
    public:
        bool running() const
        {
            std::lock_guard<std::mutex> lock(mutex_);
            return running_;
        }
        void setRunning(bool running)
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = running;
            // Both starting and stopping forget the last reading, so gravity is seeded afresh by
            // the first sample of the next run.
            motion_.reset();
        }
        void add(const MotionSample& sample)
        {
            // One NaN or infinity would enter the running gravity estimate and spoil the readings
            // after it, so such a sample is skipped whole.
            if (!std::isfinite(sample.x) || !std::isfinite(sample.y) || !std::isfinite(sample.z))
                return;
            std::lock_guard<std::mutex> lock(mutex_);
            if (!running_)
                return;
            DeviceMotion next;
            if (motion_) {
                const DeviceMotion::Axes& was = motion_->gravity;
                const double k = HostDevice::kGravityFilter;
                // Gravity moves a tenth of the way to the sample. With gravity.x at 0 and samples
                // of 1.0, it becomes 0.1 and then 0.19, leaving 0.9 and then 0.81 as user
                // acceleration.
                next.gravity = {was.x + k * (sample.x - was.x), was.y + k * (sample.y - was.y),
                                was.z + k * (sample.z - was.z)};
            } else {
                next.gravity = {sample.x, sample.y, sample.z};
            }
            // Uses the gravity just updated, so the two parts add up to the sample; for a first
            // sample this part is zero.
            next.userAcceleration = {sample.x - next.gravity.x, sample.y - next.gravity.y,
                                     sample.z - next.gravity.z};
            motion_ = next;
        }
        std::optional<DeviceMotion> current() const
        {
            std::lock_guard<std::mutex> lock(mutex_);
            return motion_;
        }

    private:
        mutable std::mutex mutex_;
        bool running_ = false;
        std::optional<DeviceMotion> motion_;
    };

    std::shared_ptr<IMotion> source_;
    std::shared_ptr<Readings> readings_ = std::make_shared<Readings>();
};

}  // namespace

void HostDevice::configure(const HostOptions& options)
{
    Services chosen;
    // Only the torch is filled in here; the other services keep their default values in chosen.
    chosen.torch = makeLinuxTorch(options.has("torch"));
    install(std::move(chosen));
}

std::shared_ptr<ITorch> makeLinuxTorch(bool present)
{
    return std::make_shared<RecordingTorch>(present);
}

std::shared_ptr<IDeviceMotion> HostDevice::makeMotionManager()
{
    return makeMotionManager(services().motion);
}

std::shared_ptr<IDeviceMotion> HostDevice::makeMotionManager(std::shared_ptr<IMotion> source)
{
    return std::make_shared<AccelerometerMotion>(std::move(source));
}

}  // namespace zhost
