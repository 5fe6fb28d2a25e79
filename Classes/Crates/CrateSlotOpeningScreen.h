#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

class KaloEarnedCrateDataParser;

// The modal screen on which the player opens the crate of a ready earned crate slot: the
// crate and its name, the design entered in the contest, the placement, the rating stars and
// the percentile. "OPEN" sends "OpenCrate" for the slot; the contents come back as a reward,
// which the reward manager shows. Registered as "CrateSlotOpeningScreen"; unloads when
// hidden, so every showing fills the layout from the current slot. Main thread only.
class CrateSlotOpeningScreen : public ZPScreen {
public:
    CrateSlotOpeningScreen();

    static CrateSlotOpeningScreen* screen();
    // Opens the screen for the slot at once when its entry carries results; otherwise after a
    // sync of the table times (under the spinner), even when the results are still 0. A
    // failed sync shows nothing.
    static void startWithContestCrateData(std::shared_ptr<KaloEarnedCrateDataParser> slot);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    // The design entered in the contest, under "PreviewMount"; nothing without an entry row.
    void setUpGunPreview();
    // Hides the screen at once and asks the server to open the slot's crate; a refusal shows
    // its text titled "Error" and the slot stays as it was.
    void openButtonTapped();

    // Kept after hiding until the next start.
    std::shared_ptr<KaloEarnedCrateDataParser> currentSlot;

private:
    void showStars(float percentile);
};
