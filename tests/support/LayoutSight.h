#pragma once

// Where a screen's pieces lie against each other, from their render rectangles (layout units),
// and a wait for the web images of a tree to have their pictures up, for the screen tests
// that check a layout as it is drawn.

#include <chrono>
#include <functional>

#include "MainThreadPump.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "SceneGraph/NodeBase.h"
#include "Widgets/NodeWebImage.h"

namespace zptest {

// Half a unit of slack on every side, for rounding of the layout's own values.
inline bool rectInside(const zcore::Rect& inner, const zcore::Rect& outer)
{
    return inner.origin.x >= outer.origin.x - 0.5f && inner.origin.y >= outer.origin.y - 0.5f &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width + 0.5f &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height + 0.5f;
}

// Rectangles that only touch along an edge do not overlap.
inline bool rectsOverlap(const zcore::Rect& a, const zcore::Rect& b)
{
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

// Draws frames (frame) until every web image under root that renders has its picture, 8 s at
// most, then for as long as the pictures take to fade in; false when one never came.
inline bool picturesArrive(NodeBase& root, const std::function<void()>& frame)
{
    const bool ready = pumpMainThreadUntil(
        [&] {
            frame();
            bool all = true;
            root.runBlockOnTree([&](NodeBase& found) {
                if (auto* image = dynamic_cast<NodeWebImage*>(&found))
                    all = all && (image->getTextureReady() || !image->getRenderEnabled());
            });
            return all;
        },
        std::chrono::seconds(8));
    for (int i = 0; i < static_cast<int>(ZPDynamicTextureDrawer::FadeInTime * 60) + 6; ++i)
        frame();
    return ready;
}

}  // namespace zptest
