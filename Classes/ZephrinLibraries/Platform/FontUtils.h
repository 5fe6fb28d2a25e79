#pragma once

#include "Foundation/Core/Geometry.h"

// Layout values for drawing a text into a bitmap with a platform text system. The engine
// draws its texts from its own font data, so nothing calls these; they are here for a
// platform text renderer.
class FontUtils {
public:
    FontUtils() = delete;

    // The low four bits of an engine text alignment give the horizontal part: 2 right,
    // 3 centre, anything else left. The other bits are ignored.
    using TextAlign = int;

    // The platform's text alignment values.
    enum PlatformTextAlignment : int {
        kAlignmentLeft = 0,
        kAlignmentCenter = 1,
        kAlignmentRight = 2,
    };

    static constexpr int kLineBreakByWordWrapping = 0;
    // The paragraph style a text is drawn with; only word wrapping is ever asked for.
    struct ParagraphStyle {
        int lineBreakMode = kLineBreakByWordWrapping;
    };

    // Word wrapping; both arguments are ignored.
    static ParagraphStyle _calculateParagraphStyle(bool enableWrap, int overflow);
    static int _calculateTextAlignment(TextAlign align);
    // The x offset of the text inside its box: box width minus text width for right, half
    // of it for centre, 0 for left. Negative when the text is wider than the box; heights
    // are not used.
    static float _calculateTextDrawStartWidth(TextAlign align, zcore::Size textSize, zcore::Size boxSize);
};
