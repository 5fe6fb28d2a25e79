#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The player rankings built by the profile area. Each slot logs one line while empty and
// nothing happens.
struct TopChartLinks {
    // Loads the skill ranking and shows it.
    std::function<void()> showTopShooters;
    // Loads the points ranking and shows it.
    std::function<void()> showTopCollectors;
};

// The modal popup from which one of the four rankings opens: clans, shooters, designers and
// collectors. A choice opens above it and the popup stays until closed. Registered as
// "TopChartSelectionScreen". Main thread only.
class TopChartSelectionScreen : public ZPScreen {
public:
    TopChartSelectionScreen();
    ~TopChartSelectionScreen() override;

    static TopChartSelectionScreen* screen();
    static TopChartLinks& links();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
};
