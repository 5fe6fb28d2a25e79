#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec3.h"
#include "SceneGraph/NodeBase.h"

class TouchInformation;

namespace NodeTouchConstants {
inline const std::string TypeNodeTouch = "NodeTouch";
} // namespace NodeTouchConstants

// An invisible rectangle or ellipse that the touch controller hit-tests and feeds with touch
// states; it turns them into actions, activities and delegate calls named in its description.
class NodeTouch : public NodeBase {
public:
    // The description constructor (description, name, base resource, sprite map ID, cluster ID).
    using NodeBase::NodeBase;
    // The same defaults without data (used by cloneNode).
    NodeTouch();

    ZP_NODE_TYPE(NodeTouch, NodeBase)
    ValueTypes getValueTypeForKey(const std::string& key) const override;
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void overrideDefaults() override;
    void reassignTransformationData() override;
    // Derives the flags and registers with the controller's touch controller.
    void onClusterLoaded() override;
    // Unregisters from the touch controller.
    void onParentShutdown() override;
    std::shared_ptr<NodeBase> cloneNode() override;
    void cloneDataToNode(NodeBase& other) override;
    std::shared_ptr<NodeBase> copyBuiltNode() const override;
    // A zero width or height follows the parent's scaled sprite size.
    void advanceByTime(float seconds) override;
    zcore::Rect getRenderBoundingRect() const override;
    void render() override;

    // Whether the touch point (as the touch controller receives it) hits the area.
    bool verifyWithXY(float x, float y);
    void handleWithTouchInfo(TouchInformation& touch);
    void determineTouchTypes();
    void setGenerateActivity(const nlohmann::json& value);
    // moved / travel clamped to 0..1.
    static float getFingerMovedDeltaPercent(float moved, float travel);

    void handleTouchesForTouchState(const std::string& stateName, const TouchInformation& touch);
    // Offers the activity to the delegate first, then to node; whether it was consumed.
    bool handleTouchEvent(const std::string& activity, const TouchInformation& touch, std::shared_ptr<NodeBase> node);
    void iterateAndHandleTouchEvents(const nlohmann::json& events, const TouchInformation& touch);
    void handleGenerateActivity(const nlohmann::json& activities, std::shared_ptr<NodeDelegate> delegate);

    // Plays a sound effect by resource ID (pitch 1, volume 1, no looping); the audio layer
    // installs it. Unset: silent.
    using EffectPlayer = std::function<void(const std::string& resourceID)>;
    static void setEffectPlayer(EffectPlayer player);
    // Plays through the installed player; logs one line when none is installed.
    static void playEffect(const std::string& resourceID);
    // The receiver of any node's activities: the node's own delegate when it has one, else the
    // delegate of the node's controller (widgets send their own activities to it); null
    // without either.
    static std::shared_ptr<NodeDelegate> lookUpDelegate(const NodeBase& node);

    // ---- flags derived from the description ----
    bool getHandlesTouches() const { return handlesTouches; }
    bool getHandlesTouchMove() const { return handlesTouchMove; }
    bool getHandlesLongTouches() const { return handlesLongTouches; }
    bool getHandlesLongTouchMove() const { return handlesLongTouchMove; }

    // ---- fields ----
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    bool getCircular() const { return circular; }
    bool getTouchEnabled() const { return touchEnabled; }
    void setTouchEnabled(bool value) { touchEnabled = value; }
    bool getSoundEnabled() const { return soundEnabled; }
    float getSensitivity() const { return sensitivity; }
    float getLongTouchTime() const { return longTouchTime; }
    zcore::Vec3 getMaxFingerTravel() const { return maxFingerTravel; }
    const std::string& getTouchHandler() const { return touchHandler; }
    const nlohmann::json& getActions() const { return actions; }
    const nlohmann::json& getTouchEvents() const { return touchEvents; }
    const nlohmann::json& getGenerateActivity() const { return generateActivity; }

    // Public state: the touch controller and widgets switch it directly.
    bool touchEnabled = true;

private:
    void setDefaults();
    // A float key through getValueFromInput; a value that is no number keeps the field.
    bool setFloatValue(const nlohmann::json& value, const std::string& key, float& field);
    // Whether actions or touchEvents hold any of the names.
    bool holdsAnyEntry(std::initializer_list<const char*> names) const;
    // The delegate that receives this node's activities: the screen of the node's controller
    // (ZPNodeController::getDelegate).
    std::shared_ptr<NodeDelegate> lockDelegate() const;

    float width = 10.0f;
    float height = 10.0f;
    bool circular = false;
    bool soundEnabled = false;
    float sensitivity = 40.0f;
    float longTouchTime = 1.5f;
    zcore::Vec3 maxFingerTravel{1000.0f, 1000.0f, 1000.0f};
    std::string touchHandler;
    nlohmann::json actions;
    nlohmann::json touchEvents;
    nlohmann::json generateActivity;
    bool handlesTouches = false;
    bool handlesTouchMove = false;
    bool handlesLongTouches = false;
    bool handlesLongTouchMove = false;
};
