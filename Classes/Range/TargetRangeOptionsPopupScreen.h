#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// What the options popup reaches on the range screen, which installs it.
struct TargetRangeOptionsLinks {
    // Reads the three aim options again; called on closing only while the range screen is active.
    std::function<void()> loadAimSettings;
};

// The range's modal options popup: inverted horizontal and vertical dragging and the aim
// sensitivity (1-8, the slider's 0-1). The options are device settings at the persistent level;
// closing stores and saves them and refreshes an active range screen. Registered as
// "TargetRangeOptionsPopupScreen"; unloads when hidden.
class TargetRangeOptionsPopupScreen : public ZPScreen {
public:
    TargetRangeOptionsPopupScreen();
    ~TargetRangeOptionsPopupScreen() override = default;

    static TargetRangeOptionsPopupScreen* screen();
    static TargetRangeOptionsLinks& links();

    // A stored value of another type than the setters write reads the default (logged once).
    static bool isHorizontalInverted();
    static bool isVerticalInverted();
    static float getSensitivity();
    // Stored at the persistent level, not saved.
    static void setHorizontalInverted(bool value);
    static void setVerticalInverted(bool value);
    static void setSensitivity(float value);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    static constexpr const char* HorizontalInvertKey = "HorizontalInvertKey";
    static constexpr const char* VerticalInvertKey = "VerticalInvertKey";
    static constexpr const char* RangeSensitivityKey = "RangeSensitivityKey";
    static constexpr float DefaultSensitivity = 4.0f;
};
