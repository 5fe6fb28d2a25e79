#pragma once

#include <array>
#include <string>
#include <vector>

#include "Foundation/Core/Mat4.h"

class ZoneSkinValue;

// What both skinners share: the whole-picture quad, uniform setters by name on the current
// program, and the colour stops of a gradient zone.
namespace ZPSkinnerPass {

// The capacity of the "colors" uniform array of the gradient programs.
constexpr int kMaxGradientStops = 20;

// Registers the four-vertex whole-picture quad (texture (1,1) at (1,1) ... (0,0) at (-1,-1),
// white) under name with the calling thread's GL manager.
void retainWholeScreenQuad(const std::string& name);
// Registers the whole-picture quad followed by one quad per box (xMin, xMax, yMin, yMax in
// texture coordinates, which equal clip space scaled to 0..1) under name.
void retainQuads(const std::string& name, const std::vector<std::array<float, 4>>& boxes);

void setInt(const char* uniform, int value);
void setFloat(const char* uniform, float value);
void setVec4(const char* uniform, float x, float y, float z, float w);
// The upper-left 3x3 (elements 0, 1, 2, 4, 5, 6, 8, 9, 10) of a pattern matrix.
void setPatternMatrix(const char* uniform, const zcore::Mat4& m);
// Elements 0, 1, 2, 4, 5, 6, 12, 13, 14: the first two columns and the translation.
void setStickerMatrix(const char* uniform, const zcore::Mat4& m);

// The stops "0", "1", ... of a gradient zone (red, green, blue, shine), white for a missing
// stop or one that is not a colour, the first again at the end when it loops; never more
// than kMaxGradientStops (a longer gradient is cut, with a log line).
std::vector<std::array<float, 4>> gradientStops(const ZoneSkinValue& gradient);
// Sends the stops as "colors" and their number as "colorCount".
void setGradientStops(const std::vector<std::array<float, 4>>& stops);

// Identity projection seen from (0, 0, -2): vertex positions are clip space.
void useClipSpaceProjection();
// Sources replace what is drawn over.
void blendReplace();
// The normal blending again, "Front" bound on the main thread, the full-screen viewport.
void endDrawing();

}  // namespace ZPSkinnerPass
