/*
 * Fills a popup from the range configuration and the user's balances, then leads on to the lobby
 * by paying, by playing on, or by way of the store. didLoadAll computes the time of the next free
 * refill once, and advanceByTime only renews the text made from it. A paid refill goes through the
 * server command, and its success takes the same download-then-replace path as the play button.
 * Configuration values pass through integerOf, so a missing or mistyped number becomes 0 instead
 * of an exception.
 */
#include "Range/TargetRangeNoRewardsScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Foundation/ZPMessages.h"
#include "Product/KaloHub.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Range/TargetRangePrepScreen.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Store/CollectableStoreScreen.h"
#include "Widgets/NodeButton.h"

namespace range_no_rewards_detail {

// Seconds since the countdown label was last set, over the whole program.
float sinceLabelRefresh = 0.0f;

// Returns a copy that is guaranteed to be an object, so callers can use find on it without
// checking its type.
nlohmann::json rangeConfig()
{
    nlohmann::json config = ZPProductConfigManager::sharedManager()->getConfiguration(RangeConfig);
    return config.is_object() ? config : nlohmann::json::object();
}

// A number truncated to an integer, a boolean as 0 or 1; anything else (or none) reads 0.
std::int64_t integerOf(const nlohmann::json& config, const char* key)
{
    const auto found = config.find(key);
    if (found == config.end())
        return 0;
    if (found->is_boolean())
        return found->get<bool>() ? 1 : 0;
    // Integers are returned at full 64-bit width, unlike the fractional numbers below, so callers
    // that need an int still have to go through clampedInt.
    if (found->is_number_integer())
        return found->get<std::int64_t>();
    if (found->is_number()) {
        const double value = found->get<double>();
        // NaN and infinity have no integer value, and converting them would be undefined
        // behaviour. The clamp below does the same job for large finite numbers: 2.9 gives 2, -2.9
        // gives -2, and 1e12 gives 2147483647.
        if (!std::isfinite(value))
            return 0;
        return static_cast<std::int64_t>(std::trunc(
            std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                       static_cast<double>(std::numeric_limits<std::int32_t>::max()))));
    }
    return 0;
}

// Limits instead of wrapping: 3000000000 becomes 2147483647, where a plain cast could turn it
// negative.
int clampedInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max()));
}

}  // namespace range_no_rewards_detail

TargetRangeNoRewardsScreen::TargetRangeNoRewardsScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 50.1f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

TargetRangeNoRewardsScreen::~TargetRangeNoRewardsScreen() = default;

TargetRangeNoRewardsScreen* TargetRangeNoRewardsScreen::screen()
{
    return sharedScreen<TargetRangeNoRewardsScreen>(kScreenName);
}

// Reads the configuration again on each call, so the result can differ from the price that
// didLoadAll wrote on the button.
int TargetRangeNoRewardsScreen::refillCost()
{
    using namespace range_no_rewards_detail;
    return clampedInt(integerOf(rangeConfig(), "RubiesToReset"));
}

void TargetRangeNoRewardsScreen::didLoadAll()
{
    using namespace range_no_rewards_detail;
    ZPScreen::didLoadAll();
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    setTextNode("CoinsValue", user->goldCoins, true);
    setTextNode("RubiesValue", user->rubies, true);
    // One copy serves the price, the period and the rewards, so the values shown together come
    // from the same configuration.
    const nlohmann::json config = rangeConfig();
    const int cost = clampedInt(integerOf(config, "RubiesToReset"));
    const int period = clampedInt(integerOf(config, "MinutesToTimeReset"));
    if (const auto button = typedNodeNamed<NodeButton>("RefillButton", kScreenName, true))
        button->setText(std::to_string(cost));
    // The period in seconds as a 32-bit number, as the server's reset counts it.
    const auto periodSeconds = static_cast<std::int32_t>(static_cast<std::int64_t>(period) * 60);
    // The reset date is divided by 1000 to bring it to seconds, the unit of the period. A period
    // of 1440 minutes adds 86400 seconds to the last reset.
    nextFreeRewardTime = user->lastRangeResetDate / 1000.0 + static_cast<double>(periodSeconds);
    // Written now so that the label is correct at once, without waiting for the refresh in
    // advanceByTime. It needs nextFreeRewardTime, so it must follow the line above.
    updateCountdownLabel();

    const auto rewards = config.find("Rewards4");
    const char* const labels[] = {"SecondRewardValue", "ThirdRewardValue", "FourthRewardValue"};
    if (rewards == config.end() || !rewards->is_array())
        return;
    // Entry 0 has no label here; entries 1 to 3 go to labels 0 to 2. A list of three entries fills
    // only the second and third reward, and the remaining label keeps its layout text.
    for (std::size_t n = 1; n <= 3 && n < rewards->size(); ++n) {
        const nlohmann::json& reward = (*rewards)[n];
        // An unusable entry is skipped without shifting the others, since the label is chosen by
        // the entry's index.
        if (!reward.is_object() || !reward.contains("GoldCoins"))
            continue;
        setTextNode(labels[n - 1], "+" + std::to_string(integerOf(reward, "GoldCoins")), true);
    }
}

void TargetRangeNoRewardsScreen::updateCountdownLabel()
{
    setTextNode("NextFreeRewardLabel",
                "NEXT FREE REWARD: " + ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(nextFreeRewardTime),
                true);
}

void TargetRangeNoRewardsScreen::advanceByTime(float dt)
{
    using namespace range_no_rewards_detail;
    ZPScreen::advanceByTime(dt);
    sinceLabelRefresh += dt;
    // Limits the text work to about once a second. With steps of 0.4 the sum runs 0.4, 0.8, 1.2,
    // so the third step refreshes; the sum then restarts at 0 and the extra 0.2 is dropped. That
    // only affects how often the text changes, because the time left is derived from
    // nextFreeRewardTime and not from this sum.
    if (sinceLabelRefresh > 1.0f) {
        sinceLabelRefresh = 0.0f;
        updateCountdownLabel();
    }
}

bool TargetRangeNoRewardsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                    const NodeActivityData&)
{
    if (activity == "refillButtonTapped") {
        refillTapped();
        return true;
    }
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    if (activity == "playButtonTapped")
        replaceWithLobbyAfterDownload();
    return false;
}

void TargetRangeNoRewardsScreen::refillTapped()
{
    // The price as configured now, not as shown. The server checks and charges on its own; this
    // check only saves a round trip.
    const int cost = refillCost();
    if (ZPProductUserManager::sharedManager()->rubies < cost) {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "NOT ENOUGH RUBIES", "You do not have enough rubies. Would you like to jump to them in the store?",
            {"CANCEL", "OPEN RUBIES"}, [this](int index) {
                // The index follows the button list above: 0 is CANCEL and leaves this popup open,
                // 1 is OPEN RUBIES.
                if (index != 1)
                    return;
                if (ZPScreen* hub = KaloHub::screen())
                    hub->hide();
                CollectableStoreScreen* store = CollectableStoreScreen::screen();
                store->show();
                hideWithTransition(ZPTransitionType::PickUp);
                store->scrollToLastSection();
            });
        return;
    }
    // The spinner is added before the request, and both callbacks remove it as their first step,
    // so a new exit path from this request has to remove it as well.
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::payForRangeRewards(
        [this](const nlohmann::json&) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            replaceWithLobbyAfterDownload();
        },
        [](const nlohmann::json&, const std::string& message) {
            // After a failed payment the popup stays open, so the player can try again or leave.
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(message, "ERROR");
        });
}

void TargetRangeNoRewardsScreen::replaceWithLobbyAfterDownload()
{
    // The lobby replaces this popup only after the ranges are installed. The failure callback can
    // be empty because downloadAllRanges shows the error message itself, and the popup then simply
    // remains.
    TargetRangePrepScreen::downloadAllRanges(
        [this](const nlohmann::json&) {
            TargetRangePrepScreen::screen()->addByReplacing(this, ZPTransitionType::SlideLeftReplace);
        },
        [](const nlohmann::json&, const std::string&) {});
}
