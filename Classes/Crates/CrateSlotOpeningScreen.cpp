/*
 * Leads an earned crate slot from its contest results to the request that opens it.
 * startWithContestCrateData stores the slot and shows the screen, after a table sync if the
 * results are still 0; didLoadAll then fills the layout from that slot. openButtonTapped hides the
 * screen and sends the slot's index to the server. Both server calls put up the spinner first, and
 * their success and failure callbacks each take it down again.
 */
#include "Crates/CrateSlotOpeningScreen.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Crates/CrateDetailsScreen.h"
#include "Crates/KaloContestEntryPreview.h"
#include "Crates/KaloCrateDataHelper.h"
#include "Crates/KaloEarnedCrateDataParser.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPServerCommand.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace crate_slot_opening_detail {

// didLoadAll shows this text only for positions above 0; 4 gives "4th Place".
std::string placeText(int position)
{
    switch (position) {
    case 1: return "1st Place";
    case 2: return "2nd Place";
    case 3: return "3rd Place";
    default: return std::to_string(position) + "th Place";
    }
}

}  // namespace crate_slot_opening_detail

CrateSlotOpeningScreen::CrateSlotOpeningScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+CrateSlotOpeningScreen");
    screenLayer = 15.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

CrateSlotOpeningScreen* CrateSlotOpeningScreen::screen()
{
    return sharedScreen<CrateSlotOpeningScreen>("CrateSlotOpeningScreen");
}

void CrateSlotOpeningScreen::startWithContestCrateData(std::shared_ptr<KaloEarnedCrateDataParser> slot)
{
    if (!slot) {
        ZPLogMessage("CrateSlotOpeningScreen startWithContestCrateData: no slot");
        return;
    }
    // One result other than 0 is enough: percentile 0 with position 3 opens at once, and only two
    // zeros lead to the sync.
    if (slot->getPercentile() != 0.0f || slot->getPosition() != 0) {
        screen()->currentSlot = std::move(slot);
        screen()->showWithTransition(ZPTransitionType::LayDown);
        return;
    }
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The success callback holds its own shared pointer to the slot, which keeps the slot alive
    // until the sync ends.
    ZPServerCommand::syncAllTableTimesWithSuccess(
        [slot](const json&) {
            // Must come before the show, since didLoadAll reads position, percentile and design
            // from the slot and would otherwise work with the row from before the sync.
            slot->refreshContestRow();
            screen()->currentSlot = slot;
            screen()->showWithTransition(ZPTransitionType::LayDown);
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        },
        [](const json&, const std::string& message) {
            ZPLogMessage("CrateSlotOpeningScreen: the table sync failed (" + message + "); the screen stays closed");
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        });
}

void CrateSlotOpeningScreen::didLoadAll()
{
    using namespace crate_slot_opening_detail;
    ZPScreen::didLoadAll();
    if (!currentSlot) {
        report("CrateSlotOpeningScreen didLoadAll: shown without a slot");
        return;
    }
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    const bool subscribed = user->isSubscribed;
    // A gold pass is enough for the subscriber content of the prize box, while the second, dimmed
    // crate preview below needs a subscription.
    if (nodeController)
        if (const std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
            if (const std::shared_ptr<NodeBase> prizeBox = nodeNamed("PrizeBox", true, nullptr))
                actions->runAction(json(subscribed || user->hasGoldPass() ? "AddSubscriberContent"
                                                                           : "AddStandardContent"),
                                   prizeBox, "", 0.0f, false);
    const std::string& crate = currentSlot->crateType;
    setTextNode("PrizeName", KaloCrateDataHelper::getCrateName(crate), true);
    std::string previewName;
    KaloCrateDataHelper::createCratePreview(crate, nodeNamed("CratePreview", true, nullptr), previewName);
    if (subscribed)
        if (const std::shared_ptr<NodeBase> mount = nodeNamed("CratePreviewSub", true, nullptr)) {
            std::string dimmedName;
            if (const auto dimmed = KaloCrateDataHelper::createCratePreview(crate, mount, dimmedName))
                dimmed->setColor(zcore::Vec4(0.8f, 0.8f, 0.8f, 1.0f));
        }
    const ZPRow entry = currentSlot->getContestRow();
    if (entry.exists)
        setTextNode("GunNameText", entry["designName"], true);
    setUpGunPreview();
    const int position = currentSlot->getPosition();
    // The node is looked up even without a placement, so that position 0 switches it off instead
    // of leaving the layout's own text visible.
    if (const std::shared_ptr<NodeBase> place = nodeNamed("PlaceText", true, nullptr)) {
        if (position > 0)
            setTextNode("PlaceText", placeText(position), true);
        place->setRenderEnabled(position > 0);
    }
    const float percentile = currentSlot->getPercentile();
    showStars(percentile);
    // Bounded before the cast: a float from the row can exceed every integer.
    const double shown = std::clamp(std::ceil(double(percentile)), -1e15, 1e15);
    // The percentile was rounded up, so 12.3 reads "TOP 13%" and an exact 12 stays "TOP 12%".
    setTextNode("PercentText", "TOP " + std::to_string(static_cast<long long>(shown)) + "%", true);
}

// Starts from the number of thresholds and takes one off for each threshold the percentile lies
// above, stopping at the first it does not exceed. With thresholds 10, 25 and 50, a percentile of
// 20 passes only the 10, so full is 2: star 1 is filled and star 2 is empty. A percentile of
// exactly 10 passes none and fills both. The walk relies on the thresholds rising.
void CrateSlotOpeningScreen::showStars(float percentile)
{
    const json thresholds = ZPProductConfigManager::sharedManager()->getConfiguration(ContestRewardPercent);
    // No configuration counts as 0 and a single plain value as 1; in both cases the star loop does
    // not run and the stars stay as the layout has them.
    const int count = thresholds.is_null() ? 0 : thresholds.is_structured() ? static_cast<int>(thresholds.size()) : 1;
    int full = count;
    if (thresholds.is_structured())
        for (const json& threshold : thresholds) {
            // A threshold that is no number cannot be passed; it ends the walk like a met one.
            if (!threshold.is_number() || percentile <= threshold.get<float>())
                break;
            --full;
        }
    // There is one star fewer than thresholds, numbered from 1, so full values of 1 and 0 look the
    // same: no star filled.
    for (int n = 1; n < count; ++n) {
        const std::shared_ptr<NodeBase> empty = nodeNamed("EmptyRatingStar" + std::to_string(n), true, nullptr);
        const std::shared_ptr<NodeBase> filled = nodeNamed("FullRatingStar" + std::to_string(n), true, nullptr);
        // The two nodes of a star are switched as a pair; if one is missing, the other is left
        // untouched.
        if (!empty || !filled)
            continue;
        empty->setRenderEnabled(n >= full);
        filled->setRenderEnabled(n < full);
    }
}

void CrateSlotOpeningScreen::setUpGunPreview()
{
    // didLoadAll has checked the slot already, but this method is public and can be called without
    // one.
    if (!currentSlot)
        return;
    const ZPRow entry = currentSlot->getContestRow();
    if (!entry.exists)
        return;
    createContestEntryPreview(entry, nodeNamed("PreviewMount", true, nullptr),
                              "CrateSlotJudgingScreen setUpGunPreview: Invalid design string in entry.");
}

void CrateSlotOpeningScreen::openButtonTapped()
{
    if (!currentSlot)
        return;
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    hideWithTransition(ZPTransitionType::PickUp);
    // The slot index is read now and the callbacks capture nothing, so the reply does not depend
    // on this screen, which unloads once hidden, or on a slot stored in the meantime.
    KaloServerCommand::openCrate(
        "earned", currentSlot->slotIndex, [](const json&) { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); },
        [](const json&, const std::string& message) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(message, "Error");
        });
}

bool CrateSlotOpeningScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                const NodeActivityData&)
{
    // Back hides the screen without a request to the server. Info leaves it shown beneath the
    // details, and the test for a slot there avoids a null access.
    if (activity == "backButtonTapped")
        hideWithTransition(ZPTransitionType::PickUp);
    else if (activity == "infoButtonTapped")
        CrateDetailsScreen::showScreenForCrateKey(currentSlot ? currentSlot->crateType : std::string());
    else if (activity == "openButtonTapped")
        openButtonTapped();
    else
        return false;
    return true;
}
