#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ObjectStore/ZPInstallProgressScreen.h"

namespace zptest {

// Records what the package installer asks of its progress popup; cancel() plays the
// player's tap on the cancel button (the block once, then the popup hides itself).
class FakeInstallProgressScreen : public ZPInstallProgressScreen {
public:
    void addProgressStatusScreenWithMessage(const std::string& message, float percent,
                                            std::function<void()> onCancel) override
    {
        calls.push_back("show " + message);
        percents.push_back(percent);
        cancelBlock = std::move(onCancel);
        shown = true;
    }
    void setPercentComplete(float percent) override { percents.push_back(percent); }
    void hide() override
    {
        calls.push_back("hide");
        shown = false;
    }
    void hideWithPickUpTransition() override
    {
        calls.push_back("hide PickUp");
        shown = false;
    }

    void cancel()
    {
        if (cancelBlock)
            cancelBlock();
        shown = false;
    }

    std::vector<std::string> calls;
    std::vector<float> percents;
    std::function<void()> cancelBlock;
    bool shown = false;
};

}  // namespace zptest
