#pragma once

#include <cstdint>

// A sprite quad is two triangles over four corners (0-1-2 and 2-1-3); every quad drawer
// shares this layout.
namespace zpquad {

inline constexpr int kVerticesPerQuad = 4;
inline constexpr int kIndicesPerQuad = 6;
inline constexpr std::uint16_t kQuadIndices[kIndicesPerQuad] = {0, 1, 2, 2, 1, 3};

}  // namespace zpquad
