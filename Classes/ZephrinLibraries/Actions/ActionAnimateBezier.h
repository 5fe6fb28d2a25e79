#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Actions/ZPAction.h"
#include "Foundation/Core/Vec2.h"

// Moves its target node along a cubic Bezier curve in x and y over the action's duration,
// following its easing curve; z stays. The four points ("Start", "P1", "P2", "End") are read at
// every start, each optionally scattered along its "...Random" spread vector by one uniform
// draw, so copies of one action take slightly different paths.
class ActionAnimateBezier : public ZPAction {
public:
    // A uniform 32-bit number per call.
    using RandomSource = std::function<std::uint32_t()>;

    ActionAnimateBezier(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                        std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                        float initialPercent);

    // Replaces the source of the spreads for every Bezier action of the process (tests seed
    // one); an empty function brings back the default, seeded from the system.
    static void setRandomSource(RandomSource source);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    std::shared_ptr<ZPAction> willStart() override;
    void willEnd() override;
    void manualStart() override;
    void manualEnd() override;
    void update() override;
    void end() override;

    // Reads the points (and draws their spreads) from the node's position; nothing without a
    // target node.
    void setup();
    // A point from JSON: {"X", "Y"} or [x, y], each read as a node value; null, empty and
    // unusable values give fallback.
    zcore::Vec2 converDataToPoint(const nlohmann::json& value, zcore::Vec2 fallback);
    static zcore::Vec2 getBezier(zcore::Vec2 p0, zcore::Vec2 p1, zcore::Vec2 p2, zcore::Vec2 p3, float t);
    // point + u * spread, with one uniform u in [-0.5, 0.5) for both coordinates.
    zcore::Vec2 applyRandomToPoint(zcore::Vec2 point, zcore::Vec2 spread);

    zcore::Vec2 getStartPoint() const { return startPoint; }
    zcore::Vec2 getControlPoint1() const { return controlPoint1; }
    zcore::Vec2 getControlPoint2() const { return controlPoint2; }
    zcore::Vec2 getEndPoint() const { return endPoint; }

private:
    // Places the target node at (x, y), keeping its z.
    void placeNode(zcore::Vec2 point);

    zcore::Vec2 startPoint;
    zcore::Vec2 controlPoint1;
    zcore::Vec2 controlPoint2;
    zcore::Vec2 endPoint;
};
