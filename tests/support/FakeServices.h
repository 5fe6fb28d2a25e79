#pragma once

// Recording fakes of the host services, installed through zhost::installForTest.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Host/HostServices.h"

namespace zptest {

class FakeMessageBox : public zhost::IMessageBox {
public:
    struct Shown {
        std::optional<std::string> title;
        std::optional<std::string> message;
    };
    void show(const std::optional<std::string>& title, const std::optional<std::string>& message) override;
    std::vector<Shown> shown;
};

class FakeDeviceInfo : public zhost::IDeviceInfo {
public:
    std::optional<double> screenScale() const override { return scale; }
    std::optional<int> interfaceIdiom() const override { return idiom; }
    std::string model() const override { return modelText; }
    int interfaceOrientation() const override { return orientation; }
    void setKeepScreenOn(bool on) override { keepScreenOnCalls.push_back(on); }
    bool keepScreenOn() const override { return !keepScreenOnCalls.empty() && keepScreenOnCalls.back(); }

    std::optional<double> scale = 1.0;
    std::optional<int> idiom = zhost::kIdiomPhone;
    std::string modelText = "iPhone";
    int orientation = zhost::kOrientationPortrait;
    std::vector<bool> keepScreenOnCalls;
};

class FakeVibrator : public zhost::IVibrator {
public:
    enum class Kind { System, Alert };
    struct Played {
        Kind kind;
        std::uint32_t soundId;
    };
    void playSystemSound(std::uint32_t soundId) override { played.push_back({Kind::System, soundId}); }
    void playAlertSound(std::uint32_t soundId) override { played.push_back({Kind::Alert, soundId}); }
    std::vector<Played> played;
};

class FakeMotion : public zhost::IMotion {
public:
    void start(double interval, Handler handler) override;
    void stop() override;
    void setInterval(double interval) override { intervals.push_back(interval); }

    // Hands a sample to the running handler, as the sensor would; false when not running.
    bool deliver(const zhost::MotionSample& sample);
    bool running() const { return static_cast<bool>(handler_); }

    std::vector<double> startIntervals;  // the interval of each start()
    std::vector<double> intervals;       // every setInterval()
    int stops = 0;

private:
    Handler handler_;
};

class FakeJournal : public zhost::IJournal {
public:
    void append(const nlohmann::json& record) override
    {
        entries.push_back(record);
        ++appended;
    }
    std::vector<nlohmann::json> records() const override { return entries; }
    // A test that clears the entries drops the oldest: the numbers go on.
    std::uint64_t written() const override { return appended; }
    std::vector<nlohmann::json> recordsSince(std::uint64_t from, std::uint64_t& next) const override;
    // The records whose "event" is the given name.
    std::vector<nlohmann::json> events(const std::string& name) const;
    std::vector<nlohmann::json> entries;
    std::uint64_t appended = 0;
};

// Every fake, installed as the process-wide services.
struct FakeServices {
    std::shared_ptr<FakeJournal> journal = std::make_shared<FakeJournal>();
    std::shared_ptr<FakeMessageBox> messageBox = std::make_shared<FakeMessageBox>();
    std::shared_ptr<FakeDeviceInfo> deviceInfo = std::make_shared<FakeDeviceInfo>();
    std::shared_ptr<FakeVibrator> vibrator = std::make_shared<FakeVibrator>();
    std::shared_ptr<FakeMotion> motion = std::make_shared<FakeMotion>();
    // Tests always have a torch: the Linux recorder, journalling to the fake journal.
    std::shared_ptr<zhost::ITorch> torch = zhost::makeLinuxTorch(true);

    // Makes fresh fakes and installs all of them.
    static FakeServices install();
};

}  // namespace zptest
