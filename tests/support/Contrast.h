#pragma once

// The WCAG contrast of two colours (channels 0 to 1), the ratio a reader needs: 3:1 for large
// text. A colour with an alpha is first blended over the opaque ground it is drawn on.

#include <algorithm>
#include <cmath>

namespace zptest {

inline double relativeLuminance(double r, double g, double b)
{
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

inline double contrastRatio(double la, double lb)
{
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// ink and ground: anything with x, y, z (and for the ink w, its alpha).
template <typename Colour>
double contrastOver(const Colour& ink, const Colour& ground)
{
    const double a = ink.w;
    const double shown = relativeLuminance(ink.x * a + ground.x * (1 - a), ink.y * a + ground.y * (1 - a),
                                           ink.z * a + ground.z * (1 - a));
    return contrastRatio(shown, relativeLuminance(ground.x, ground.y, ground.z));
}

}  // namespace zptest
