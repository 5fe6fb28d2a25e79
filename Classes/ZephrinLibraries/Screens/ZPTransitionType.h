#pragma once

#include <set>

// How a screen enters, leaves or replaces another. In types bring screens in through the
// transition frame buffer, out types take them away through it, replace types slide the
// replaced screens off while the new ones come in. Fade darkens the whole display, runs a
// block and brightens again.
enum class ZPTransitionType : int {
    None = 0,
    Fade = 1,
    PickUp = 2,
    QuickSlideOutLeft = 3,
    QuickSlideOutTop = 4,
    QuickFadeOut = 5,
    QuickSlideOutRight = 6,
    ZoomIn = 7,
    LayDown = 8,
    QuickSlideInLeft = 9,
    QuickSlideInRight = 10,
    QuickSlideInBottom = 11,
    SlideLeftReplace = 12,
    SlideRightReplace = 13,
    SlideUpReplace = 14,
    SlideDownReplace = 15,
};

namespace ZPTransitionTypes {
inline const std::set<int> TransitionInTypes = {7, 8, 9, 10, 11};
inline const std::set<int> TransitionOutTypes = {2, 3, 4, 5, 6};
inline const std::set<int> TransitionReplaceTypes = {12, 13, 14, 15};
inline bool isIn(ZPTransitionType type) { return TransitionInTypes.count(static_cast<int>(type)) != 0; }
inline bool isOut(ZPTransitionType type) { return TransitionOutTypes.count(static_cast<int>(type)) != 0; }
inline bool isReplace(ZPTransitionType type) { return TransitionReplaceTypes.count(static_cast<int>(type)) != 0; }
} // namespace ZPTransitionTypes
