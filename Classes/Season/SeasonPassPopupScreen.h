#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The gold pass offer of one season month, drawn from that month's own season package: the
// store price of "goldpass", a buy button and the countdown to the end of the sale; on the
// month's last day, no buy button and the countdown to the next season. A purchase closes it
// and refreshes the pass menu bar's badge. Registered as "SeasonPassPopupScreen"; unloads when
// hidden, so every showing reloads the month's layout. Main thread only.
class SeasonPassPopupScreen : public ZPScreen {
public:
    SeasonPassPopupScreen();
    ~SeasonPassPopupScreen() override;

    static SeasonPassPopupScreen* screen();

    // Installs the month's package (behind the quick spinner) and lays the popup down on the
    // next frame. Both callbacks must be callable: purchased after a purchase, failed with the
    // reason whenever the popup ends without one (or cannot open).
    static void startScreenForMonth(int month, std::function<void()> purchasedCallback,
                                    std::function<void(std::string)> failedCallback);
    // Shows the month's layout as it is: no ownership check, no install, the callbacks kept.
    static void showForMonth(int month);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void advanceByTime(float seconds) override;

    std::function<void()> purchasedCallback;
    std::function<void(std::string)> failedCallback;
    const std::string productName = "goldpass";
    // Server time (seconds): one day before the season ends.
    double saleEndTime = 0;
    // Server time (seconds): the start of the next month (UTC).
    double seasonEndTime = 0;

private:
    void setMonthLayout(int month);
    void writeCountdown();
    void endWithoutPurchase(const std::string& reason);
};
