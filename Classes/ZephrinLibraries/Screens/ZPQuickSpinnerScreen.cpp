/*
 * Provides two waiting screens with different lifetimes. The spinner counts its requests: the
 * first one shows it, the last removal starts its closing action, and it is hidden only when a
 * "removeSpinnerScreen" activity arrives with no request left. The status panel has no count, so a
 * single removal hides it however often it was added. Both bind a "StatusText" label at load and
 * release it at unload.
 */
#include "Screens/ZPQuickSpinnerScreen.h"

#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPProductManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/NodeTextLabel.h"

ZPQuickSpinnerScreen::ZPQuickSpinnerScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(ZPProductManager::sharedManager()->menuPackageType + "+ZPQuickSpinnerScreen");
    screenLayer = 103.0f;
    passesTouchesThrough = false;
    // The layout stays loaded between shows, so stop has to clear running actions itself.
    unloadOnStop = false;
}

ZPQuickSpinnerScreen* ZPQuickSpinnerScreen::screen()
{
    return sharedScreen<ZPQuickSpinnerScreen>("ZPQuickSpinnerScreen");
}

void ZPQuickSpinnerScreen::addQuickSpinnerScreen()
{
    ZPQuickSpinnerScreen* spinner = screen();
    // The old count decides: only a step from 0 to 1 brings the spinner in. After two adds, one
    // removal leaves the count at 1 and the spinner up; the second starts the closing.
    const int before = spinner->requestCount++;
    if (before != 0)
        return;
    if (spinner->closing && spinner->isScreenActive()) {
        // A request that arrives while the spinner closes keeps it: the closing is cancelled and
        // the spinner comes in again, so the player cannot tap through to a second request.
        spinner->closing = false;
        // The reset must come before "StartScreen" is run, or it would cancel that action along
        // with the closing one.
        if (spinner->nodeController)
            if (std::shared_ptr<ZPActionController> actions = spinner->nodeController->getActionController())
                actions->reset();
        spinner->runStoredAction("StartScreen");
        return;
    }
    spinner->show();
}

void ZPQuickSpinnerScreen::removeQuickSpinnerScreen()
{
    ZPQuickSpinnerScreen* spinner = screen();
    if (spinner->requestCount == 0)
        ZPAlertMessage("OVER REMOVED QUICK SPINNER!!! THIS SHOULD NOT HAPPEN!!! Verify balance before release");
    const int before = spinner->requestCount--;
    // The screen stays active while "EndScreen" plays, so it keeps holding back touches; the
    // closing flag lets a new request recognise this phase.
    if (before == 1 && spinner->isScreenActive()) {
        spinner->closing = true;
        spinner->runStoredAction("EndScreen");
    }
}

void ZPQuickSpinnerScreen::runStoredAction(const std::string& actionName)
{
    if (!nodeController || !baseResourceInfo)
        return;
    std::shared_ptr<ZPActionController> actions = nodeController->getActionController();
    std::shared_ptr<NodeRoot> root = nodeController->getRootNode();
    if (!actions || !root)
        return;
    actions->runAction(nlohmann::json(actionName), std::shared_ptr<NodeBase>(root),
                       baseResourceInfo->getBaseResourceID(), 0.0f, false);
}

// The text is not stored, so a call while no label is bound has no effect.
void ZPQuickSpinnerScreen::setStatus(std::string text)
{
    if (statusLabel)
        statusLabel->setText(std::move(text));
}

void ZPQuickSpinnerScreen::start()
{
    ZPScreen::start();
    // Every start begins with a clean flag, whatever state the previous closing was left in.
    closing = false;
    runStoredAction("StartScreen");
}

void ZPQuickSpinnerScreen::stop()
{
    closing = false;
    // Ends actions still in progress, so a leftover "EndScreen" can't carry on into the next show.
    if (nodeController)
        if (std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
            actions->reset();
    ZPScreen::stop();
}

void ZPQuickSpinnerScreen::loadAll()
{
    ZPScreen::loadAll();
    statusLabel = typedNodeNamed<NodeTextLabel>("StatusText", "ZPQuickSpinnerScreen loadAll");
    if (!statusLabel)
        ZPAlertMessage("ZPQuickSpinnerScreen loadAll: no StatusText node");
}

void ZPQuickSpinnerScreen::unloadAll()
{
    ZPScreen::unloadAll();
    // Dropping the share lets the unloaded label be freed and turns setStatus into a no-op until
    // the next load.
    statusLabel.reset();
}

bool ZPQuickSpinnerScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity != "removeSpinnerScreen")
        return false;
    // A late closing must not take the spinner away from a request that is still outstanding.
    if (requestCount > 0) {
        ZPLogMessage("ZPQuickSpinnerScreen: removeSpinnerScreen ignored while " + std::to_string(requestCount) +
                     " request(s) are outstanding");
        // Ignored, yet reported as handled, because the activity does belong to this screen.
        return true;
    }
    hide();
    return true;
}

ZPQuickStatusScreen::ZPQuickStatusScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(ZPProductManager::sharedManager()->menuPackageType + "+ZPQuickStatusScreen");
    screenLayer = 34.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

ZPQuickStatusScreen* ZPQuickStatusScreen::screen()
{
    return sharedScreen<ZPQuickStatusScreen>("ZPQuickStatusScreen");
}

void ZPQuickStatusScreen::addQuickStatusScreenWithTitle(std::string title)
{
    ZPQuickStatusScreen* panel = screen();
    // Stored before the show, since loadAll copies statusText into the label.
    panel->statusText = std::move(title);
    panel->show();
}

void ZPQuickStatusScreen::removeQuickStatusScreen() { screen()->hide(); }

// Changes only the visible label. statusText keeps the title, so a later load shows the title
// again.
void ZPQuickStatusScreen::setStatus(std::string text)
{
    if (statusLabel)
        statusLabel->setText(std::move(text));
}

void ZPQuickStatusScreen::loadAll()
{
    ZPScreen::loadAll();
    statusLabel = typedNodeNamed<NodeTextLabel>("StatusText", "ZPQuickStatusScreen loadAll");
    if (!statusLabel)
        ZPAlertMessage("ZPQuickStatusScreen loadAll: no StatusText node");
    // Has to follow the binding above, as setStatus does nothing without a label.
    setStatus(statusText);
}

void ZPQuickStatusScreen::unloadAll()
{
    ZPScreen::unloadAll();
    statusLabel.reset();
}
