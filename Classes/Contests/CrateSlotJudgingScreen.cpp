/*
 * Shows a card with the name and preview of the design entered for an earned crate slot. The slot
 * is stored on the one shared screen before it is shown, and loading then reads the contest row
 * from it to fill the text and mount the preview. Without a slot or an existing row, the card
 * stays unfilled.
 */
#include "Contests/CrateSlotJudgingScreen.h"

#include <nlohmann/json.hpp>

#include "Crates/KaloContestEntryPreview.h"
#include "Crates/KaloEarnedCrateDataParser.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"

CrateSlotJudgingScreen::CrateSlotJudgingScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+CrateSlotJudgingScreen");
    screenLayer = 15.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

CrateSlotJudgingScreen::~CrateSlotJudgingScreen() = default;

CrateSlotJudgingScreen* CrateSlotJudgingScreen::screen()
{
    return sharedScreen<CrateSlotJudgingScreen>("CrateSlotJudgingScreen");
}

void CrateSlotJudgingScreen::showScreenForCrateData(std::shared_ptr<KaloEarnedCrateDataParser> crateData)
{
    CrateSlotJudgingScreen* shared = screen();
    // Has to come before the show, because didLoadAll takes the slot from this field.
    shared->crateData = std::move(crateData);
    shared->showWithTransition(ZPTransitionType::LayDown);
}

void CrateSlotJudgingScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // The slot is null if the screen loads without showScreenForCrateData having run.
    if (!crateData)
        return;
    const ZPRow entry = crateData->getContestRow();
    // The name is set only when the layout has the text node; the preview does not depend on it.
    if (entry.exists && nodeNamed("GunNameText", false, nullptr))
        setTextNode("GunNameText", entry["designName"], false);
    setUpGunPreview();
}

void CrateSlotJudgingScreen::setUpGunPreview()
{
    if (!crateData)
        return;
    const ZPRow entry = crateData->getContestRow();
    if (!entry.exists)
        return;
    createContestEntryPreview(entry, nodeNamed("PreviewMount", true, nullptr),
                              "CrateSlotJudgingScreen setUpGunPreview: Invalid design string in entry.");
}

bool CrateSlotJudgingScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                const NodeActivityData&)
{
    // Any other activity is reported as unhandled.
    if (activity != "backButtonTapped")
        return false;
    hideWithTransition(ZPTransitionType::PickUp);
    return true;
}
