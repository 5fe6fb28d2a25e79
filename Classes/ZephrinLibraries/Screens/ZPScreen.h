#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec4.h"
#include "Foundation/ZPMessages.h"
#include "SceneGraph/NodeBase.h"
#include "Screens/ZPTransitionType.h"

class NodeTextLabel;
class ZPBaseResourceInfo;
class ZPNodeController;
class ZPOpenGLTransformation;
class ZPTouchController;

// The base of every screen: one node tree built from its layout package, a camera, a touch
// controller and its notification subscriptions. The screen manager owns every screen,
// stacks the shown ones by layer, advances and draws them and routes touches to them.
// Main thread only.
class ZPScreen : public NodeDelegate, public std::enable_shared_from_this<ZPScreen> {
public:
    ZPScreen();

    // ---- members (public: game constructors set them directly) ----
    std::shared_ptr<ZPTouchController> touchController;
    std::shared_ptr<ZPOpenGLTransformation> cameraTransform;
    std::shared_ptr<ZPNodeController> nodeController;
    // Owned; replaced when the configuration overrides this screen's layout.
    ZPBaseResourceInfo* baseResourceInfo = nullptr;
    std::vector<std::string> notificationsWhileActive;
    std::vector<std::string> notificationsWhileLoaded;
    std::vector<std::string> notificationsAlways;
    std::vector<std::string> objectTypesWhileActive;
    std::vector<std::string> objectTypesWhileLoaded;
    std::vector<std::string> objectTypesAlways;
    // 0 means not shown: every screen class sets its own.
    float screenLayer = 0.0f;
    bool unloadWhenCovered = false;
    bool coversScreensBelow = false;
    zcore::Vec4 clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool passesTouchesThrough = true;
    bool touchesDisabled = false;
    bool unloadOnStop = false;
    bool forgetOnReset = false;
    bool unloadHeavyResourcesOnly = false;
    bool advancePerFixedStep = true;
    // Written by the manager whenever it rebuilds the stack.
    float stackLayer = 0.0f;
    nlohmann::json screenData;
    bool touchActive = false;
    std::string name;
    nlohmann::json templates;

    // Notification name -> subscribed screens (not owning). Entries stay once made.
    static std::unordered_map<std::string, std::vector<ZPScreen*>> NotificationSubscriptions;

    // ---- virtual operations ----
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    virtual ~ZPScreen();
    virtual void start();
    virtual void stop();
    virtual void loadAll();
    virtual void didLoadAll();
    virtual void unloadAll();
    virtual void advanceByTime(float seconds);
    virtual void setPreDrawState();
    virtual void loadProjection();
    virtual void drawScreen();
    virtual void setPostDrawState();
    virtual void render();
    virtual void show();
    virtual void showWithTransition(ZPTransitionType type);
    virtual void hide();
    virtual void didHide();
    virtual bool touchBegin(float x, float y, long count);
    virtual bool touchEnd(float x, float y);
    virtual bool touchMove(float x, float y);
    virtual bool touchCancelled(float x, float y);
    virtual void updateAccelX(float x, float y, float z);
    virtual void gotScreenNotification(const std::string& notificationName, nlohmann::json& data);
    virtual void gotZephrinObjectUpdateForType(const std::string& type, nlohmann::json& modifiedKeys);
    virtual void setData(nlohmann::json& data);

    // ---- operations ----
    void hideWithTransition(ZPTransitionType type);
    void addByReplacing(ZPScreen* other, ZPTransitionType type);
    static void hideAll();
    void runBlockAfterFade(std::function<void()>&& block);
    void runBlockNextFrame(std::function<void()>&& block);
    void preLoad();
    void reload();
    void forceFullUnload();
    bool isScreenLoaded() const;
    bool isScreenActive() const;
    std::string screenName() const;
    std::shared_ptr<NodeBase> nodeNamed(std::string nodeName, bool alertIfMissing, std::shared_ptr<NodeBase> start);
    std::vector<std::shared_ptr<NodeBase>> allNodesNamed(std::string nodeName);
    // The named node when it is a text label; a node of another type counts as missing.
    std::shared_ptr<NodeTextLabel> setTextNode(std::string nodeName, std::string text, bool alertIfMissing);
    std::shared_ptr<NodeTextLabel> setTextNode(std::string nodeName, int value, bool alertIfMissing);
    nlohmann::json templateNamed(std::string templateName);
    static void sendScreenNotification(const std::string& notificationName, nlohmann::json& data);
    void liveEditFile(std::string path);

    // The first descendant of the root named nodeName when it is a T; one of another type
    // counts as missing ("<who>: node <name> is not of the expected type" is logged). With
    // alertIfMissing, an absent node is reported as nodeNamed does.
    template <class T>
    std::shared_ptr<T> typedNodeNamed(const std::string& nodeName, const std::string& who, bool alertIfMissing = false)
    {
        std::shared_ptr<NodeBase> found = nodeNamed(nodeName, alertIfMissing, nullptr);
        std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(found);
        if (found && !typed)
            reportWrongNodeType(nodeName, who);
        return typed;
    }

    // The accessor every screen class offers: the registered screen of that name, created as
    // a shared T and registered on first use.
    template <class T>
    static T* sharedScreen(const std::string& className);

    // Subscriptions of one group; a screen is at most once in each list.
    void subscribeGroup(const std::vector<std::string>& names, const std::vector<std::string>& types);
    void unsubscribeToAll();

protected:
    // A screen's failure report: the alert channel, also logged (alerts print nothing here).
    static void report(const std::string& text);
    void reportWrongNodeType(const std::string& nodeName, const std::string& who) const;
    // advanceByTime and render: false when there is nothing to advance or draw.
    bool loadLazily();
};

#include "Screens/ZPScreenManager.h"

template <class T>
T* ZPScreen::sharedScreen(const std::string& className)
{
    ZPScreenManager* manager = ZPScreenManager::sharedManager();
    if (ZPScreen* existing = manager->getScreenWithName(className)) {
        if (T* typed = dynamic_cast<T*>(existing))
            return typed;
        ZPAlertMessage("ZPScreen screen: the screen registered as " + className + " is of another class; replacing it");
    }
    std::shared_ptr<T> created = std::make_shared<T>();
    created->name = className;
    manager->registerScreen(created, className);
    return created.get();
}
