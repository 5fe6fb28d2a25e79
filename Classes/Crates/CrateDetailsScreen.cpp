/*
 * Fills the crate details layout from one stored key. showScreenForCrateKey keeps the key and
 * shows the shared screen, then didLoadAll passes the key to KaloCrateDataHelper for the name, the
 * preview and the reward list. The back button is the only activity it handles.
 */
#include "Crates/CrateDetailsScreen.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Crates/KaloCrateDataHelper.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"

CrateDetailsScreen::CrateDetailsScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+CrateDetailsScreen");
    // One above the slot opening screen's 15, since that screen stays shown when its info button
    // opens this one.
    screenLayer = 16.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

CrateDetailsScreen* CrateDetailsScreen::screen()
{
    return sharedScreen<CrateDetailsScreen>("CrateDetailsScreen");
}

CrateDetailsScreen* CrateDetailsScreen::showScreenForCrateKey(const std::string& crateKey)
{
    CrateDetailsScreen* shown = screen();
    shown->crateKey = crateKey;
    shown->showWithTransition(ZPTransitionType::LayDown);
    return shown;
}

void CrateDetailsScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // Without this node the whole fill is skipped, the name, preview and reward list included.
    const std::shared_ptr<NodeBase> background = nodeNamed("Background", true, nullptr);
    if (!background)
        return;
    // A missing node or action controller only costs the background its standard content; the
    // steps below still run.
    if (nodeController)
        if (const std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
            actions->runAction(nlohmann::json("AddStandardContent"), background, "", 0.0f, false);
    // Taken as an own string because toUppercase changes it in place: "Gold Crate" becomes "GOLD
    // CRATE".
    std::string name = KaloCrateDataHelper::getCrateName(crateKey);
    ZPString::toUppercase(name);
    setTextNode("CrateLabel", name, true);
    std::string previewName;
    KaloCrateDataHelper::createCratePreview(crateKey, nodeNamed("CratePreviewMount", true, nullptr), previewName);
    if (const std::shared_ptr<NodeBase> wrapper = nodeNamed("DetailsWrapper", true, nullptr))
        KaloCrateDataHelper::createCrateRewardList(crateKey, wrapper);
}

bool CrateDetailsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity != "backButtonTapped")
        return false;
    hideWithTransition(ZPTransitionType::PickUp);
    return true;
}
