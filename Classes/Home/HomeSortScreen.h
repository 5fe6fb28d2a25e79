#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The modal popup in which the player picks the chart of designs the home screen shows. A
// choice reaches the home screen at once; the popup leaves when its closing action sends
// "removeSelf". Registered as "HomeSortScreen"; unloads when hidden.
class HomeSortScreen : public ZPScreen {
public:
    HomeSortScreen();
    ~HomeSortScreen() override = default;

    static HomeSortScreen* screen();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    // Switches the home screen's showcase to the chart, when the home screen is active.
    static void selectChart(const std::string& name);
    // Runs the layout's stored transition-out action on the root node, when loaded.
    void playClosingAnimation();
};
