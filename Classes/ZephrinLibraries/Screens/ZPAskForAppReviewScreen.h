#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The review invitation: confirm opens the store's review page through the product platform
// hook, dismiss closes it. Shown with ZPScreen::show on the shared instance. Main thread only.
class ZPAskForAppReviewScreen : public ZPScreen {
public:
    ZPAskForAppReviewScreen();
    static ZPAskForAppReviewScreen* screen();

    // Always false.
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
};
