/*
 * Runs a screen from loading to drawing and back. A load builds the node tree, touch controller
 * and templates from the layout package, and unloading drops the tree or, if so configured, just
 * its heavy resources. Advancing and drawing first go through loadLazily, so a screen in the stack
 * that lost its tree gets it back there. Showing and hiding are handed to the screen manager,
 * whose stack decides whether a screen is active. Subscriptions sit in one static map of raw
 * pointers shared by all screens, and each change of state rebuilds this screen's part of it from
 * the three groups: active, loaded and always.
 */
#include "Screens/ZPScreen.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPProductConfigManagerBase.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeTextLabel.h"

std::unordered_map<std::string, std::vector<ZPScreen*>> ZPScreen::NotificationSubscriptions;

ZPScreen::ZPScreen()
    : cameraTransform(std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false))
{
}

ZPScreen::~ZPScreen()
{
    // The subscription map does not own its screens, so a pointer left behind here would be called
    // by the next sendScreenNotification.
    unsubscribeToAll();
    delete baseResourceInfo;
    baseResourceInfo = nullptr;
}

bool ZPScreen::handleNodeActivity(std::string, std::shared_ptr<NodeBase>, const NodeActivityData&) { return false; }

void ZPScreen::start()
{
    // A first load subscribes the loaded and always groups itself. The active group is added
    // afterwards because loadAll adds it only when it builds the tree and finds the screen in the
    // stack; subscribing twice does no harm, as subscribeGroup drops duplicates.
    loadAll();
    subscribeGroup(notificationsWhileActive, objectTypesWhileActive);
}

void ZPScreen::stop()
{
    // Subscriptions do not record their group, so the active ones can only be dropped by removing
    // all and adding back the groups that still apply.
    unsubscribeToAll();
    if (unloadOnStop) {
        // The base unloadAll puts the always group back itself, so returning here does not lose
        // it.
        unloadAll();
        return;
    }
    subscribeGroup(notificationsAlways, objectTypesAlways);
    subscribeGroup(notificationsWhileLoaded, objectTypesWhileLoaded);
}

void ZPScreen::loadAll()
{
    // An existing controller means the tree is built, so a repeated call is cheap. If just the
    // heavy resources are gone, they are reloaded and the loaded group, which unloadAll had
    // dropped, is subscribed again; didLoadAll does not run on this path.
    if (nodeController) {
        if (unloadHeavyResourcesOnly && nodeController->getHeavyResourcesUnloaded()) {
            nodeController->reloadHeavyResources();
            subscribeGroup(notificationsWhileLoaded, objectTypesWhileLoaded);
        }
        return;
    }
    // A screen may load before the manager ever ran (preLoad): its nodes still need their
    // delegate, so make sure the lookup is in place.
    ZPScreenManager::sharedManager();
    nodeController = ZPNodeController::createNodeController();
    nodeController->setTransform(cameraTransform);
    // The weak pointer is filled only if a shared_ptr already owns the screen, as sharedScreen
    // arranges. Loading from a constructor would give the controller an empty one.
    nodeController->setScreen(weak_from_this());
    touchController = std::make_shared<ZPTouchController>();
    nodeController->setTouchController(touchController);

    // The override is looked up by the screen's name, so the name has to be set before loading.
    // Without an override the layout set earlier stays in use.
    if (ZPProductConfigManagerBase* config = ZPProductConfigManagerBase::sharedManagerIfInstalled()) {
        const std::string override = config->getScreenResourceOverride(name);
        if (!override.empty()) {
            delete baseResourceInfo;
            baseResourceInfo = new ZPBaseResourceInfo(override);
        }
    }
    if (baseResourceInfo) {
        const std::string baseResourceID = baseResourceInfo->getBaseResourceID();
        nodeController->addDefaultClusterForBaseResourceID(baseResourceID);
        if (std::shared_ptr<ZPResourcePackage> package
            = nodeController->loadOrGetResourcePackageInCacheForBaseResourceID(baseResourceID))
            templates = package->getAllTemplateData();
    }
    // A screen loaded ahead through preLoad is not in the stack yet; it gets the active group
    // later, in start.
    if (isScreenActive())
        subscribeGroup(notificationsWhileActive, objectTypesWhileActive);
    subscribeGroup(notificationsWhileLoaded, objectTypesWhileLoaded);
    subscribeGroup(notificationsAlways, objectTypesAlways);
    didLoadAll();
}

void ZPScreen::didLoadAll() {}

void ZPScreen::unloadAll()
{
    unsubscribeToAll();
    subscribeGroup(notificationsAlways, objectTypesAlways);
    // The tree is kept here, so nodeController stays set while isScreenLoaded turns false. That
    // pair of states is what sends the next loadAll to reloadHeavyResources instead of a rebuild.
    if (unloadHeavyResourcesOnly) {
        if (nodeController && !nodeController->getHeavyResourcesUnloaded())
            nodeController->unloadHeavyResources();
        return;
    }
    nodeController.reset();
    touchController.reset();
}

bool ZPScreen::loadLazily()
{
    // Only a screen in the stack is loaded on demand; one that is neither loaded nor active is
    // left alone and the caller does nothing this frame.
    if (isScreenLoaded())
        return true;
    if (!isScreenActive())
        return false;
    loadAll();
    return true;
}

void ZPScreen::advanceByTime(float seconds)
{
    if (!loadLazily())
        return;
    // Keeps the tree alive should the screen unload itself while its nodes advance.
    std::shared_ptr<ZPNodeController> holding = nodeController;
    if (holding)
        holding->advanceByTime(seconds);
    if (cameraTransform)
        cameraTransform->advanceTime(seconds);
}

void ZPScreen::setPreDrawState()
{
    // The clear wipes what the lower screens have drawn. While this screen is transitioning out,
    // they have to stay visible around it, so it draws without clearing.
    if (!coversScreensBelow || ZPScreenManager::sharedManager()->isScreenTransitioningOut(this))
        return;
    glClearColor(clearColor.x, clearColor.y, clearColor.z, clearColor.w);
    // The colour is noted even when screen draws are skipped, so only the GL clear itself depends
    // on that switch.
    ZPOpenGLManager::sharedManager()->noteDraw(&clearColor, sizeof clearColor);
    if (!ZPOpenGLManager::sharedManager()->skipsScreenDraws())
        glClear(GL_COLOR_BUFFER_BIT);
}

void ZPScreen::loadProjection()
{
    if (cameraTransform)
        cameraTransform->applyOpenGLTransformation();
}

void ZPScreen::drawScreen()
{
    if (nodeController)
        nodeController->render();
}

void ZPScreen::setPostDrawState() {}

void ZPScreen::render()
{
    if (!loadLazily())
        return;
    setPreDrawState();
    loadProjection();
    drawScreen();
    setPostDrawState();
}

void ZPScreen::show() { showWithTransition(ZPTransitionType::None); }

void ZPScreen::showWithTransition(ZPTransitionType type)
{
    ZPScreenManager* manager = ZPScreenManager::sharedManager();
    if (type == ZPTransitionType::None) {
        manager->showOrMoveScreen(this, screenLayer);
    } else if (type == ZPTransitionType::Fade) {
        // The block keeps a plain pointer to this screen, so the screen must outlive the fade.
        manager->fadeWithBlock([this] { ZPScreenManager::sharedManager()->showOrMoveScreen(this, screenLayer); }, {});
    } else {
        manager->transitionScreen(type, this);
    }
}

void ZPScreen::hide() { ZPScreenManager::sharedManager()->hideScreen(this); }

void ZPScreen::didHide() {}

bool ZPScreen::touchBegin(float x, float y, long count)
{
    if (!touchController || touchesDisabled)
        return false;
    // Remembers whether this screen claimed the touch. Later moves and ends are ignored unless it
    // did, so a finger that went down elsewhere cannot act here.
    touchActive = touchController->touchBegin(x, y, count);
    return touchActive;
}

bool ZPScreen::touchEnd(float x, float y)
{
    if (!touchController || touchesDisabled || !touchActive)
        return false;
    touchActive = touchController->touchEnd(x, y);
    // With passesTouchesThrough off, a touch claimed at its begin is kept from the screens below
    // even if the controller declines the end.
    return touchActive || !passesTouchesThrough;
}

bool ZPScreen::touchMove(float x, float y)
{
    if (!touchController || touchesDisabled || !touchActive)
        return false;
    return touchController->touchMove(x, y) || !passesTouchesThrough;
}

bool ZPScreen::touchCancelled(float x, float y)
{
    // Unlike touchEnd and touchMove, a cancel without a claimed touch still answers by
    // passesTouchesThrough, so a blocking screen returns true.
    if (!touchController || touchesDisabled || !touchActive)
        return !passesTouchesThrough;
    return touchController->touchCancelled(x, y) || !passesTouchesThrough;
}

void ZPScreen::updateAccelX(float, float, float) {}
void ZPScreen::gotScreenNotification(const std::string&, nlohmann::json&) {}
void ZPScreen::gotZephrinObjectUpdateForType(const std::string&, nlohmann::json&) {}
void ZPScreen::setData(nlohmann::json&) {}

void ZPScreen::hideWithTransition(ZPTransitionType type)
{
    ZPScreenManager* manager = ZPScreenManager::sharedManager();
    if (type == ZPTransitionType::None) {
        manager->hideScreen(this);
    } else if (type == ZPTransitionType::Fade) {
        manager->fadeWithBlock([this] { ZPScreenManager::sharedManager()->hideScreen(this); }, {});
    } else {
        manager->transitionScreen(type, this);
    }
}

void ZPScreen::addByReplacing(ZPScreen* other, ZPTransitionType type)
{
    ZPScreenManager* manager = ZPScreenManager::sharedManager();
    if (type == ZPTransitionType::Fade) {
        // Both changes sit in one block, so no frame falls between hiding the old screen and
        // showing this one.
        manager->fadeWithBlock(
            [this, other] {
                if (other)
                    other->hide();
                show();
            },
            {});
    } else if (type == ZPTransitionType::None) {
        if (other)
            other->hide();
        manager->showOrMoveScreen(this, screenLayer);
    } else {
        // The manager gets the incoming and outgoing screens in a single call to move them
        // together; without another screen the outgoing list is empty.
        std::vector<ZPScreen*> out;
        if (other)
            out.push_back(other);
        manager->transitionScreens(type, {this}, out);
    }
}

void ZPScreen::hideAll() { ZPScreenManager::sharedManager()->hideAllScreens(); }

void ZPScreen::runBlockAfterFade(std::function<void()>&& block)
{
    ZPScreenManager::sharedManager()->fadeWithBlock(std::move(block), {});
}

void ZPScreen::runBlockNextFrame(std::function<void()>&& block)
{
    ZPScreenManager::sharedManager()->addNextFrameBlock(std::move(block));
}

void ZPScreen::preLoad() { loadAll(); }

void ZPScreen::reload()
{
    // loadAll returns early while a controller exists, so a rebuild needs the tree dropped first.
    forceFullUnload();
    loadAll();
}

void ZPScreen::forceFullUnload()
{
    // Drops the whole tree even when unloadHeavyResourcesOnly is set. It does not call the virtual
    // unloadAll, so a subclass's own cleanup there does not run.
    unsubscribeToAll();
    subscribeGroup(notificationsAlways, objectTypesAlways);
    nodeController.reset();
    touchController.reset();
}

bool ZPScreen::isScreenLoaded() const { return nodeController && !nodeController->getHeavyResourcesUnloaded(); }

bool ZPScreen::isScreenActive() const
{
    const std::vector<ZPScreen*>& stack = ZPScreenManager::sharedManager()->getActiveScreens();
    return std::find(stack.begin(), stack.end(), this) != stack.end();
}

std::string ZPScreen::screenName() const { return name; }

std::shared_ptr<NodeBase> ZPScreen::nodeNamed(std::string nodeName, bool alertIfMissing, std::shared_ptr<NodeBase> start)
{
    // Before loading there is no tree, and null is returned without an alert even when
    // alertIfMissing is set.
    if (!nodeController)
        return nullptr;
    if (!start)
        start = nodeController->getRootNode();
    if (!start)
        return nullptr;
    std::shared_ptr<NodeBase> found = start->getFirstDescendantMatching("", "", "", nodeName, "", "");
    if (!found && alertIfMissing)
        ZPAlertMessage("ZPScreen nodeNamed: Cannot find node named " + nodeName + ".");
    return found;
}

std::vector<std::shared_ptr<NodeBase>> ZPScreen::allNodesNamed(std::string nodeName)
{
    std::vector<std::shared_ptr<NodeBase>> found;
    if (!nodeController) {
        ZPAlertMessage("ZPScreen allNodesNamed: Invalid node controller.");
        return found;
    }
    std::shared_ptr<NodeBase> root = nodeController->getRootNode();
    if (!root)
        return found;
    root->runBlockOnTree([&](NodeBase& node) {
        if (node.getName() == nodeName)
            found.push_back(node.shared_from_this());
    });
    return found;
}

void ZPScreen::report(const std::string& text)
{
    ZPAlertMessage(text);
    ZPLogMessage(text);
}

void ZPScreen::reportWrongNodeType(const std::string& nodeName, const std::string& who) const
{
    report(who + ": node " + nodeName + " of screen " + name + " is not of the expected type; treated as missing");
}

std::shared_ptr<NodeTextLabel> ZPScreen::setTextNode(std::string nodeName, std::string text, bool alertIfMissing)
{
    std::shared_ptr<NodeBase> found = nodeNamed(nodeName, alertIfMissing, nullptr);
    std::shared_ptr<NodeTextLabel> label = std::dynamic_pointer_cast<NodeTextLabel>(found);
    // An absent node was already handled by nodeNamed; this reports just a node that exists with
    // another type. The caller gets null in both cases.
    if (found && !label)
        reportWrongNodeType(nodeName, "ZPScreen setTextNode");
    if (label)
        label->setText(text);
    return label;
}

std::shared_ptr<NodeTextLabel> ZPScreen::setTextNode(std::string nodeName, int value, bool alertIfMissing)
{
    return setTextNode(std::move(nodeName), std::to_string(value), alertIfMissing);
}

nlohmann::json ZPScreen::templateNamed(std::string templateName)
{
    // Before a package has supplied templates, and for an unknown name, the result is JSON null. A
    // hit is returned as a copy, so editing it leaves the stored template unchanged.
    if (!templates.is_object())
        return nullptr;
    const auto found = templates.find(templateName);
    return found == templates.end() ? nlohmann::json(nullptr) : *found;
}

void ZPScreen::subscribeGroup(const std::vector<std::string>& names, const std::vector<std::string>& types)
{
    auto add = [this](const std::string& key) {
        std::vector<ZPScreen*>& subscribers = NotificationSubscriptions[key];
        // start and loadAll may both subscribe the same group; without this check the screen would
        // get each notification twice.
        if (std::find(subscribers.begin(), subscribers.end(), this) == subscribers.end())
            subscribers.push_back(this);
    };
    for (const std::string& notification : names)
        add(notification);
    for (const std::string& type : types)
        add(ZPZephrinObjectManager::getNotificationNameForTypeUpdate(type));
}

void ZPScreen::unsubscribeToAll()
{
    for (auto& entry : NotificationSubscriptions)
        std::erase(entry.second, this);
}

void ZPScreen::sendScreenNotification(const std::string& notificationName, nlohmann::json& data)
{
    auto entry = NotificationSubscriptions.find(notificationName);
    if (entry == NotificationSubscriptions.end())
        return;
    // Handlers may load, stop or unload screens, which edits the list in the map. Looping over a
    // copy keeps the iteration valid; a screen unsubscribed during the round is still called in
    // it.
    const std::vector<ZPScreen*> subscribers = entry->second;
    if (notificationName.find("UpdateNotification") != std::string::npos) {
        // The type is the part after the hyphen: "UpdateNotification-Item" gives "Item". A second
        // hyphen makes three parts, and the update is reported and dropped.
        const std::vector<std::string> parts = ZPString::splitString(notificationName, '-');
        if (parts.size() != 2) {
            ZPAlertMessage("Illegal object type string in update " + notificationName);
            return;
        }
        // Data that is not an object has no member to hand over: the screens get null.
        nlohmann::json absent;
        // Indexing inserts a null "ModifiedKeys" when the member is missing and turns null data
        // into an object, so the caller's data can change. The screens share one reference, so a
        // change by one is seen by the next.
        nlohmann::json& modifiedKeys = data.is_object() || data.is_null() ? data["ModifiedKeys"] : absent;
        for (ZPScreen* screen : subscribers)
            screen->gotZephrinObjectUpdateForType(parts[1], modifiedKeys);
        return;
    }
    for (ZPScreen* screen : subscribers)
        screen->gotScreenNotification(notificationName, data);
}

void ZPScreen::liveEditFile(std::string) {}
