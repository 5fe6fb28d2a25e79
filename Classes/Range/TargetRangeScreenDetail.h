#pragma once

#include <memory>

#include "Foundation/Core/Vec3.h"

class NodeBase;
class ZPOpenGLTransformation;

// What the range screen's files share; the functions are defined in TargetRangeScreen.cpp.
namespace target_range_detail {
constexpr float kRadiansPerDegree = 0.017453292f;
const char* const kTing = "KaloMenu+TargetRangeScreen+ting.wav";

zcore::Vec3 worldPosition(const NodeBase& node);
zcore::Vec3 cameraPositionOf(const std::shared_ptr<ZPOpenGLTransformation>& transform);
}  // namespace target_range_detail
