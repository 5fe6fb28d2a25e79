#pragma once

#include <functional>
#include <string>

// What the package installer needs of the progress popup. The screens layer implements it
// and registers it with ZPPackageDependencyInstaller::setProgressScreen; without one, an
// install that asks for progress runs the same and shows nothing.
class ZPInstallProgressScreen {
public:
    virtual ~ZPInstallProgressScreen() = default;

    // Shows the popup with the message and the fraction done (0 to 1). The popup calls
    // onCancel at most once, when the player cancels, and then hides itself.
    virtual void addProgressStatusScreenWithMessage(const std::string& message, float percent,
                                                    std::function<void()> onCancel) = 0;
    // The fraction done, 0 to 1.
    virtual void setPercentComplete(float percent) = 0;
    // Hides the popup at once (after a failure).
    virtual void hide() = 0;
    // Hides the popup with the pick-up transition (after a success).
    virtual void hideWithPickUpTransition() = 0;
};
