/*
 * Moves a node along a cubic curve by computing its position anew from the completion percent at
 * each update. Both ways of starting call setup(), which reads the four points and scatters them;
 * update() evaluates the curve, and placeNode() writes the result. Both ways of ending put the
 * node on the stored end point. The random numbers come from one source shared by the whole
 * process behind a mutex, so replacing it affects every instance.
 */
#include "Actions/ActionAnimateBezier.h"
#include "Foundation/HostRandom.h"

#include <cmath>
#include <mutex>

#include "Actions/ZPActionData.h"
#include "Foundation/ZPNarrow.h"
#include "SceneGraph/NodeBase.h"

using nlohmann::json;
using zcore::Vec2;

namespace action_bezier_detail {
const std::string kWho = "ActionAnimateBezier ActionAnimateBezier";

struct RandomState {
    std::mutex mutex;
    // Empty until setRandomSource() fills it; nextRandom() then falls back on HostRandom.
    ActionAnimateBezier::RandomSource source;
};

RandomState& randomState()
{
    // Never destroyed: the preview thread may start actions while statics die.
    static RandomState* const state = new RandomState();
    return *state;
}

std::uint32_t nextRandom()
{
    RandomState& state = randomState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    // The source is called with the lock held, so its calls never overlap. It must not call
    // setRandomSource() itself, because the mutex is not recursive.
    if (state.source)
        return state.source();
    return zhost::HostRandom::next();
}

// lerp(a, b, t) as one fused multiply-add in single precision.
float lerpOf(float a, float b, float t)
{
    return std::fmaf(b - a, t, a);
}

// These two lists and the points array in setup() share one order: index i must mean the same
// point in all three.
const char* const kPointKeys[] = {"Start", "P1", "P2", "End"};
const char* const kSpreadKeys[] = {"StartRandom", "P1Random", "P2Random", "EndRandom"};
} // namespace action_bezier_detail

ActionAnimateBezier::ActionAnimateBezier(const json& data, std::weak_ptr<NodeBase> callingNode,
                                         std::vector<std::string> prioritizedBaseResourceIDs,
                                         std::string baseResourceID, float initialPercent)
    : ZPAction(data, std::move(callingNode), std::move(prioritizedBaseResourceIDs), std::move(baseResourceID),
               initialPercent)
{
}

void ActionAnimateBezier::setRandomSource(RandomSource source)
{
    action_bezier_detail::RandomState& state = action_bezier_detail::randomState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.source = std::move(source);
}

std::string ActionAnimateBezier::getType() const { return "ActionAnimateBezier"; }

bool ActionAnimateBezier::amIOfType(const std::string& type) const
{
    return type == "ActionAnimateBezier" || ZPAction::amIOfType(type);
}

std::shared_ptr<ZPAction> ActionAnimateBezier::willStart()
{
    std::shared_ptr<ZPAction> started = ZPAction::willStart();
    setup();
    return started;
}

void ActionAnimateBezier::willEnd()
{
    // The last update() need not fall exactly on 1, so the node is put on the end point before the
    // base finishes.
    end();
    ZPAction::willEnd();
}

void ActionAnimateBezier::manualStart()
{
    // The points are read before the base call here, unlike in willStart(), so they are ready for
    // whatever the base does.
    setup();
    ZPAction::manualStart();
}

void ActionAnimateBezier::manualEnd()
{
    end();
    ZPAction::manualEnd();
}

void ActionAnimateBezier::setup()
{
    const std::shared_ptr<NodeBase> node = getTargetNode().lock();
    if (!node)
        return;
    const zcore::Vec3& position = node->getTransformation().position;
    const Vec2 fallback(position.x, position.y);
    const json& data = getSourceData();
    Vec2* const points[] = {&startPoint, &controlPoint1, &controlPoint2, &endPoint};
    for (int i = 0; i < 4; ++i) {
        // An absent key gives (0, 0), while a key with an unusable value gives the node's
        // position.
        const char* key = action_bezier_detail::kPointKeys[i];
        *points[i] = ZPActionData::has(data, key) ? converDataToPoint(data[key], fallback) : Vec2(0.0f, 0.0f);
    }
    for (int i = 0; i < 4; ++i) {
        const char* key = action_bezier_detail::kSpreadKeys[i];
        // Each spread key draws its own number, so the points shift independently of each other;
        // without the key nothing is drawn.
        if (ZPActionData::has(data, key))
            *points[i] = applyRandomToPoint(*points[i], converDataToPoint(data[key], fallback));
    }
}

Vec2 ActionAnimateBezier::converDataToPoint(const json& value, Vec2 fallback)
{
    const std::shared_ptr<NodeBase> node = getTargetNode().lock();
    if (!node || ZPActionData::isEmptyValue(value))
        return fallback;
    if (!value.is_object() && !value.is_array()) {
        ZPActionData::report(action_bezier_detail::kWho + ": a point has the wrong type (" + value.dump() +
                             "); using the node's position");
        return fallback;
    }
    auto evaluated = [&](const json& input, float& out) {
        return zpfloat::narrow(node->getValueFromInput(input, zcore::Size::ZERO, zcore::Size::ZERO), out);
    };
    Vec2 point = fallback;
    if (value.is_object()) {
        if (!value.contains("X") || !value.contains("Y"))
            return fallback;
        // One unusable coordinate discards both: the result is the whole fallback, never a
        // half-filled point.
        if (!evaluated(value["X"], point.x) || !evaluated(value["Y"], point.y))
            return fallback;
        return point;
    }
    // The first element of a list is a plain number; the second may be a node value expression.
    if (value.size() < 2 || !zpfloat::narrow(value[0], point.x) || !evaluated(value[1], point.y))
        return fallback;
    return point;
}

Vec2 ActionAnimateBezier::getBezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t)
{
    using action_bezier_detail::lerpOf;
    // De Casteljau's scheme: three rounds of interpolation reduce four points to one. For x values
    // 0, 0, 10, 10 and t = 0.5 the rounds give 0, 5, 10, then 2.5, 7.5, then 5.
    const Vec2 a(lerpOf(p0.x, p1.x, t), lerpOf(p0.y, p1.y, t));
    const Vec2 b(lerpOf(p1.x, p2.x, t), lerpOf(p1.y, p2.y, t));
    const Vec2 c(lerpOf(p2.x, p3.x, t), lerpOf(p2.y, p3.y, t));
    const Vec2 d(lerpOf(a.x, b.x, t), lerpOf(a.y, b.y, t));
    const Vec2 e(lerpOf(b.x, c.x, t), lerpOf(b.y, c.y, t));
    return Vec2(lerpOf(d.x, e.x, t), lerpOf(d.y, e.y, t));
}

Vec2 ActionAnimateBezier::applyRandomToPoint(Vec2 point, Vec2 spread)
{
    // Scaling by 2^-32 maps the draw to [0, 1). A draw of 3221225472 becomes 0.75, so u is 0.25
    // and a spread of (40, 20) moves the point by (10, 5), always along the spread's own line.
    const double u = static_cast<double>(action_bezier_detail::nextRandom()) * std::ldexp(1.0, -32) - 0.5;
    return Vec2(static_cast<float>(point.x + u * spread.x), static_cast<float>(point.y + u * spread.y));
}

void ActionAnimateBezier::update()
{
    ZPAction::update();
    // Evaluated after the base update, so the percent read here already reflects it.
    placeNode(getBezier(startPoint, controlPoint1, controlPoint2, endPoint, getCompletionPercent()));
}

void ActionAnimateBezier::end() { placeNode(endPoint); }

void ActionAnimateBezier::placeNode(Vec2 point)
{
    if (const std::shared_ptr<NodeBase> node = getTargetNode().lock()) {
        zcore::Vec3& position = node->getTransformation().position;
        position.x = point.x;
        position.y = point.y;
    }
}
