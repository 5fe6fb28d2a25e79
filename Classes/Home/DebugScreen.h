#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

namespace DebugScreenConstants {
// Settings key (any level): the layer the screen sits at; 9 when absent or not a number.
inline constexpr const char* kLayerKey = "Debug_Screen_Layer";
inline constexpr float kDefaultLayer = 9.0f;
}  // namespace DebugScreenConstants

// Shows any menu layout package on its own, without the logic of the screen that owns it, so
// a content author can look at an edited menu; the menu test case points it at a package.
// Modal and opaque; only "backButtonTapped" (no transition) leaves it. Unloads when hidden,
// so the next showing loads the layout again. Registered as "DebugScreen"; a reset of the
// screen manager forgets it. Main thread only.
class DebugScreen : public ZPScreen {
public:
    DebugScreen();
    ~DebugScreen() override;

    static DebugScreen* screen();
    // The screen with its layout set to the resource (a menu package: type + "+" + key),
    // replacing the one set before. The caller shows it.
    static DebugScreen* screenForLayout(const std::string& resourceID);
    // The layer "Debug_Screen_Layer" names: a number, or a text that is one whole; anything
    // else is logged and gives 9.
    static float layerFromSettings();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
};
