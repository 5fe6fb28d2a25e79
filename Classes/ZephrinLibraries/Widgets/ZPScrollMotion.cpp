/*
 * Holds the arithmetic the scrolling widgets share: slowing a fling, wrapping a position in a loop
 * and converting between world and screen. The functions keep no state of their own. Those that
 * need a camera reach it from the node through its controller, and fall back to neutral values
 * when either is gone.
 */
#include "Widgets/ZPScrollMotion.h"

#include <cmath>
#include <memory>

#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTouch.h"

namespace ZPScrollMotion {

float decayStep(float displacement, float seconds)
{
    // Written as a negated comparison so that NaN is caught too. It also keeps the division below
    // from a zero time.
    if (!(seconds > 0.0f) || !std::isfinite(seconds))
        return displacement;
    const double d = displacement;
    const double t = seconds;
    const double v = d / t;
    const double sign = v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0);
    // For d = 10 and t = 0.1, v is 100, a is -550 and the next step is 10 - 5.5 = 4.5. From 4.5
    // the sum is 4.5 - 4.95, which is below zero, so the fling stops.
    const double a = std::fabs(v) > 0.1 ? 0.5 * (-900.0 * sign - 2.0 * v) : 0.0;
    const double next = v * t + a * t * t;
    if (d * next <= 0.0)
        return 0.0f;
    return static_cast<float>(next);
}

zcore::Rect worldToHardwarePixels(const NodeBase& node, const zcore::Rect& r)
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    const float w = manager ? manager->GetHardwareWidth() : 0.0f;
    const float h = manager ? manager->GetHardwareHeight() : 0.0f;
    float tw = 1.0f;
    float th = 1.0f;
    if (const std::shared_ptr<ZPNodeController> live = node.getController().lock()) {
        if (const std::shared_ptr<ZPOpenGLTransformation> camera = live->getTransform()) {
            tw = camera->getWidth();
            th = camera->getHeight();
        }
    }
    // A camera that shows nothing would divide by zero.
    if (!(tw > 0.0f) || !std::isfinite(tw))
        tw = 1.0f;
    if (!(th > 0.0f) || !std::isfinite(th))
        th = 1.0f;
    // World 0, 0 lands in the middle of the screen. With 1000 pixels across and a camera width of
    // 10, x = -2 gives 500 - 200 = 300.
    return zcore::Rect(w * 0.5f + w * r.origin.x / tw, h * 0.5f + h * r.origin.y / th, w * r.size.width / tw,
                       h * r.size.height / th);
}

float foldUpInto(float value, float low, float length)
{
    if (!(length > 0.0f) || !std::isfinite(length) || !(value < low))
        return value;
    // Counts the missing lengths in one go: -25 with low 0 and length 10 needs ceil(2.5) = 3 steps
    // and becomes 5.
    const double steps = std::ceil((static_cast<double>(low) - value) / length);
    return static_cast<float>(value + steps * length);
}

float foldDownInto(float value, float high, float length)
{
    if (!(length > 0.0f) || !std::isfinite(length) || !(value > high))
        return value;
    // The mirror case: 37 with high 10 and length 10 takes 3 steps down to 7.
    const double steps = std::ceil((static_cast<double>(value) - high) / length);
    return static_cast<float>(value - steps * length);
}

float screenScaleFactor(const NodeBase& node)
{
    if (const std::shared_ptr<ZPNodeController> live = node.getController().lock())
        if (const std::shared_ptr<ZPOpenGLTransformation> camera = live->getTransform())
            return camera->getScreenScaleFactor();
    return 1.0f;
}

// Without a controller or camera the touch location is returned unconverted.
zcore::Vec2 touchPointInWorld(const NodeBase& node, const TouchInformation& touch)
{
    float x = touch.location.x;
    float y = touch.location.y;
    if (const std::shared_ptr<ZPNodeController> live = node.getController().lock())
        if (const std::shared_ptr<ZPOpenGLTransformation> camera = live->getTransform())
            camera->transformTouchPoints(x, y);
    return zcore::Vec2(x, y);
}

std::shared_ptr<NodeTouch> addTouchChild(NodeBase& parent, const std::string& childName, float sensitivity)
{
    // The size is taken once, at this call, so the parent's rectangle has to be final by now. The
    // parent must be owned by a shared_ptr for weak_from_this to refer to it.
    const zcore::Rect r = parent.getRenderBoundingRect();
    nlohmann::json data = {{"TouchEvents", {{"All", "touchEvent"}}}, {"Width", r.size.width}, {"Height", r.size.height}};
    if (sensitivity > 0.0f)
        data["Sensitivity"] = sensitivity;
    return ZPNodeFactory::createAndLoad<NodeTouch>(childName, parent.weak_from_this(), data);
}

} // namespace ZPScrollMotion
