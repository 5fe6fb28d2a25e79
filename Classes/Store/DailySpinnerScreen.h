#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"

class NodeShell;

// The remote configuration of the daily spinner ("DailySpinnerConfig" of the daily reward
// section), read afresh at every use. None, with one alert, when "MinutesBetweenRewards" is no
// number, "Rewards" is no array or empty, or "StreakMultiplier" holds fewer than seven integers.
struct DailySpinnerConfig {
    double minutesBetweenRewards = 0.0;
    nlohmann::json rewards = nlohmann::json::array();
    std::vector<int> streakMultipliers;

    static std::optional<DailySpinnerConfig> read();
};

// The free reward wheel the player spins once per period. The server picks the reward: the
// screen is shown only once "SpinSpinner" has answered with the winning slice and the
// multiplier, and the reward display stays held ("SpinShow") from the request until 1.5 s
// after the shot ("SpinTimeUp"), so the reward that came with the reply is revealed only when
// the wheel has stopped. "spin" turns the wheel down at a constant deceleration onto the
// winning slice, ticking at each slice boundary; the shot flashes, fires and throws off the
// shells of the other slices. When the reveal is over the spinner hides, or the spin-again popup
// takes its place. Modal, layer 47, registered as "DailySpinnerScreen"; unloads when it stops,
// so every showing is built afresh from the configuration and the latest reply. Main thread only.
class DailySpinnerScreen : public ZPScreen {
public:
    DailySpinnerScreen();
    ~DailySpinnerScreen() override;

    // A spin may be offered: never spun, or more than the period plus a minute since the last.
    static bool isSpinAvailable();
    // Runs the request when the period has passed (no extra minute) or the player never spun.
    static void showSpinnerIfDue();
    // The request: the shell package, the hold, "SpinSpinner"; the screen on a valid reply.
    static void showSpinnerIfReady();
    static DailySpinnerScreen* screen();
    // Fills the start-up chooser's spinner steps (which the store's free daily spin uses too).
    static void install();
    // The referral offer run after each load; filled by the social area.
    static std::function<void()>& referralOffer();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float dt) override;

    // Plays the effect once, 0.55 to 1.05 s from now.
    void playSoundAtRandomTime(std::string resourceID);

    void createSlices();
    void setupStreakDays();
    void highlightTripleMultiplier();
    void cycleRainbowColors(float dt);
    void ejectShells();

    // The slice's coin text: the amount, or thousands followed by "k" from 1000.
    static std::string coinText(long long amount);

    static constexpr const char* kTickSound = "KaloMenu+DailySpinner+tick.wav";
    static constexpr const char* kFiringSound = "FiringSound.wav";
    static constexpr const char* kShellPackage = "KaloShell+DailySpin";
    static constexpr float kAfterShotDelay = 1.5f;

    std::vector<std::shared_ptr<NodeBase>> contentNodes;
    std::vector<std::shared_ptr<NodeShell>> shellNodes;
    std::shared_ptr<NodeBase> spinnerMount;
    int rewardIndex = 4;
    float targetAngle = 0.0f;
    int sliceCount = 12;
    int spinMultiplier = 1;
    int streakDays = 0;
    float timeRemaining = 0.0f;
    float spinDuration = 0.0f;
    float deceleration = 420.0f;
    bool hasFired = false;
    bool hasSpun = false;
    bool isClosing = false;

    // Kept for the whole process: the slice of the last tick (from one spin to the next) and
    // the rainbow's hue in degrees.
    static inline int lastTickSlice = 0;
    static inline float rainbowHue = 0.0f;

private:
    void fire();
    void closeWhenRevealIsOver();
};
