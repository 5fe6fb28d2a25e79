/*
 * Picks horizontal alignment values and start offsets for text from the low four bits of an
 * alignment; it keeps no state.
 */
#include "Platform/FontUtils.h"

namespace {

int horizontalPart(FontUtils::TextAlign align)
{
    // Higher bits drop out here: 0x13 becomes 3, centre.
    return align & 0x0F;
}

}  // namespace

FontUtils::ParagraphStyle FontUtils::_calculateParagraphStyle(bool, int)
{
    return ParagraphStyle{};
}

int FontUtils::_calculateTextAlignment(TextAlign align)
{
    switch (horizontalPart(align)) {
    case 2:
        return kAlignmentRight;
    case 3:
        return kAlignmentCenter;
    default:
        return kAlignmentLeft;
    }
}

float FontUtils::_calculateTextDrawStartWidth(TextAlign align, zcore::Size textSize, zcore::Size boxSize)
{
    // Box 200, text 120: right starts at 80, centre at 40.
    const float spare = boxSize.width - textSize.width;
    switch (horizontalPart(align)) {
    case 2:
        return spare;
    case 3:
        return spare / 2.0f;
    default:
        return 0.0f;
    }
}
