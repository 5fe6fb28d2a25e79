#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"

class KaloReward;

// The small modal screen that slides up to credit a reward without items (coins, in practice):
// the coin and ruby balances count up by the reward's amounts with a header that pulls down,
// a tap moves on, the screen leaves. It holds one block on reward display while it is open
// ("CurrencyStart" / "CurrencyLeave"), so the manager shows the next reward only after it.
// Registered as "CurrencyReceivedScreen"; unloads when hidden, so every showing loads the
// layout afresh. Main thread only.
class CurrencyReceivedScreen : public ZPScreen {
public:
    CurrencyReceivedScreen();
    ~CurrencyReceivedScreen() override;

    static CurrencyReceivedScreen* screen();
    // Raises the reward block, keeps the reward and slides the screen in from the bottom.
    static void showScreenForReward(std::shared_ptr<KaloReward> reward);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    static constexpr const char* kBackgroundTapped = "backgroundTapped";
    static constexpr const char* kProcessNextReward = "processNextReward";
    static constexpr const char* kRewardAnimationFinished = "rewardAnimationFinished";
    static constexpr const char* kHeaderPullDown = "HeaderPullDown";
    static constexpr const char* kHeaderPullUp = "HeaderPullUp";

    // A tap while it is set speeds the animation up instead of moving on.
    bool isAnimating = false;
    // What a tap runs once an animation has finished; each animation sets its own leave series.
    nlohmann::json leaveAction = nlohmann::json{{"ActionType", "Pause"}};
    std::shared_ptr<KaloReward> reward;
    std::shared_ptr<NodeBase> backgroundBox;
    std::shared_ptr<NodeBase> coinsValue;
    std::shared_ptr<NodeBase> rubiesValue;

private:
    struct Currency;
    void animateCurrency(const Currency& currency, int amount);
    void leave();
    void runOnBackground(const nlohmann::json& action);
};
