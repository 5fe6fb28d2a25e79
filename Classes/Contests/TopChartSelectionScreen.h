#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The modal popup from which one of the four rankings opens: clans, shooters, designers and
// collectors. A choice opens above it and the popup stays until closed. Registered as
// "TopChartSelectionScreen". Main thread only.
class TopChartSelectionScreen : public ZPScreen {
public:
    TopChartSelectionScreen();
    ~TopChartSelectionScreen() override;

    static TopChartSelectionScreen* screen();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
};
