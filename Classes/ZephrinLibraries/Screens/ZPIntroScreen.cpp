/*
 * Covers the screens below while its layout loads and passes the ends of the layout's two
 * sequences on to blocks. didLoadAll finds the widgets, loadFinished uncovers the screens below
 * and starts the exit sequence, and the activities handled in handleNodeActivity call
 * introFinishedBlock or exitFinishedBlock. Nothing here hides the screen itself; that is left to
 * whoever sets the blocks.
 */
#include "Screens/ZPIntroScreen.h"

#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextMultiLine.h"

ZPIntroScreen::ZPIntroScreen()
{
    unloadOnStop = true;
    screenLayer = 100.0f;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(ZPProductManager::sharedManager()->menuPackageType + "+ZPIntroScreen");
}

ZPIntroScreen* ZPIntroScreen::screen() { return sharedScreen<ZPIntroScreen>("ZPIntroScreen"); }

void ZPIntroScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    coversScreensBelow = true;
    if (!nodeController)
        return;
    // Layouts are outside content: a node of the wrong class counts as missing.
    progressBar = typedNodeNamed<NodeProgressIndicator>("ProgressBar", "ZPIntroScreen didLoadAll");
    tipIcon = nodeNamed("TipIcon", false, nullptr);
    tipText = typedNodeNamed<NodeTextMultiLine>("TipText", "ZPIntroScreen didLoadAll");
}

void ZPIntroScreen::unloadAll()
{
    ZPScreen::unloadAll();
    // loadFinished picks its caller from this pointer; a leftover one would start the exit from a
    // node of the unloaded layout.
    progressBar.reset();
}

bool ZPIntroScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "introSequenceDidFinish") {
        introSequenceDidFinish();
        return true;
    }
    if (activity == "exitSequenceDidFinish") {
        exitSequenceDidFinish();
        return true;
    }
    return false;
}

void ZPIntroScreen::loadFinished()
{
    // Comes before the checks, so the screens below are uncovered even when there is no layout or
    // action controller to run an exit with.
    coversScreensBelow = false;
    if (!nodeController || !baseResourceInfo)
        return;
    std::shared_ptr<ZPActionController> actions = nodeController->getActionController();
    if (!actions)
        return;
    // Without a progress bar the exit still runs, from the root, so the intro can leave.
    std::shared_ptr<NodeBase> caller = progressBar;
    if (!caller)
        caller = nodeController->getRootNode();
    actions->runAction(nlohmann::json("ExitSequence"), caller, baseResourceInfo->getBaseResourceID(), 0.0f, false);
}

void ZPIntroScreen::introSequenceDidFinish()
{
    // The copy keeps the callable alive if the block replaces or clears the member while it runs;
    // an empty block is skipped.
    if (std::function<void()> block = introFinishedBlock)
        block();
}

void ZPIntroScreen::exitSequenceDidFinish()
{
    if (std::function<void()> block = exitFinishedBlock)
        block();
}
