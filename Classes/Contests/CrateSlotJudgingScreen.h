#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

class KaloEarnedCrateDataParser;

// The modal card for an earned crate slot whose contest is being judged: the name and a
// preview of the design the player entered, and a back button. Changes nothing. Registered as
// "CrateSlotJudgingScreen"; unloads when hidden, so each showing reads the slot again.
// Main thread only.
class CrateSlotJudgingScreen : public ZPScreen {
public:
    CrateSlotJudgingScreen();
    ~CrateSlotJudgingScreen() override;

    static CrateSlotJudgingScreen* screen();
    static void showScreenForCrateData(std::shared_ptr<KaloEarnedCrateDataParser> crateData);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    // A design text that does not parse alerts and leaves the card without a preview.
    void setUpGunPreview();

    // Kept after hiding until the next opening.
    std::shared_ptr<KaloEarnedCrateDataParser> crateData;
};
