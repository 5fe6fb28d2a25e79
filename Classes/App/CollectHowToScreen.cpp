/*
 * Runs the walkthrough from its taps: a node activity is turned into a page number, the step is
 * recorded, and that number decides whether the screen hides. Step 0 comes from loading and steps
 * 1 to 5 from the buttons, all through recordStep.
 */
#include "App/CollectHowToScreen.h"

#include "Product/ZPProductConfigManager.h"
#include "Networking/ZPStatTrackingManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"

namespace collect_how_to_detail {
const char* const kScreenName = "CollectHowToScreen";

void recordStep(int button)
{
    ZPStatTrackingManager::sharedManager()->markTutorialStepComplete("HowToNextButton" + std::to_string(button) +
                                                                     "Tapped");
}

// 1 to 5 for "NextButton<N>Tapped", else 0.
int pageButtonOf(const std::string& activity)
{
    for (int n = 1; n <= CollectHowToScreen::kPageButtons; ++n)
        if (activity == "NextButton" + std::to_string(n) + "Tapped")
            return n;
    return 0;
}
}  // namespace collect_how_to_detail

CollectHowToScreen::CollectHowToScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+CollectHowTo");
    screenLayer = 99.0f;
    passesTouchesThrough = false;
    // Unloading on stop means a later showing loads again, and didLoadAll then records step 0 once
    // more.
    unloadOnStop = true;
}

CollectHowToScreen* CollectHowToScreen::screen()
{
    return sharedScreen<CollectHowToScreen>(collect_how_to_detail::kScreenName);
}

void CollectHowToScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    collect_how_to_detail::recordStep(0);
}

bool CollectHowToScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    const int button = collect_how_to_detail::pageButtonOf(activity);
    if (button == 0)
        return false;
    const int trainingSteps = ZPProductConfigManager::sharedManager()->getTrainingSteps();
    // Recorded before the closing decision, so the closing tap counts too. With 3 training steps,
    // buttons 1 and 2 only record, and button 3 records and hides.
    collect_how_to_detail::recordStep(button);
    if (button == kPageButtons) {
        // The last page closes whatever the configuration says.
        hideWithTransition(ZPTransitionType::PickUp);
        // Button 5 answers false although it hides the screen, even when 5 is the configured
        // number.
        return false;
    }
    if (button != trainingSteps)
        return false;
    hideWithTransition(ZPTransitionType::PickUp);
    return true;
}
