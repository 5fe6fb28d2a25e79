/*
 * Finds out what a label adds to the picture by drawing the frame twice, reading back both
 * framebuffers and comparing them pixel by pixel. The differing pixels give the count, the box and
 * two colour sums, from which the contrast is worked out at the end. textsUnder collects labels
 * that can be handed to labelSight.
 */
#include "LabelSight.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Contrast.h"
#include "HeadlessGL.h"
#include "SceneGraph/NodeBase.h"
#include "Widgets/NodeTextLabel.h"

namespace zptest {

LabelSight labelSight(NodeBase& label, const std::function<void()>& drawFrame, int width, int height)
{
    const bool wasOn = label.getRenderEnabled();
    label.setRenderEnabled(true);
    drawFrame();
    const std::vector<uint8_t> with = readFramebufferRGBA(width, height);
    label.setRenderEnabled(false);
    drawFrame();
    const std::vector<uint8_t> without = readFramebufferRGBA(width, height);
    // The label gets back the setting it came with, so one that was off is off again.
    label.setRenderEnabled(wasOn);

    LabelSight sight;
    if (with.size() != without.size())
        return sight;
    double inkSum[3] = {0, 0, 0};
    double groundSum[3] = {0, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            bool differs = false;
            // Alpha is left out. A channel going from 100 to 164 moves by 64 and does not count;
            // 165 does.
            for (std::size_t c = 0; c < 3; ++c)
                differs = differs || std::abs(int(with[at + c]) - int(without[at + c])) > 64;
            if (!differs)
                continue;
            // The first hit seeds the box; starting from the default 0 would hold left and top at
            // the surface's edge.
            if (sight.changed == 0) {
                sight.left = sight.right = x;
                sight.top = sight.bottom = y;
            }
            ++sight.changed;
            for (std::size_t c = 0; c < 3; ++c) {
                inkSum[c] += with[at + c];
                groundSum[c] += without[at + c];
            }
            sight.left = x < sight.left ? x : sight.left;
            sight.right = x > sight.right ? x : sight.right;
            sight.top = y < sight.top ? y : sight.top;
            sight.bottom = y > sight.bottom ? y : sight.bottom;
        }
    if (sight.changed > 0) {
        // Brings the means into 0 to 1: two pixels with red 255 and 0 sum to 255, n is 510, the
        // mean 0.5.
        const double n = 255.0 * sight.changed;
        sight.contrast = contrastRatio(relativeLuminance(inkSum[0] / n, inkSum[1] / n, inkSum[2] / n),
                                       relativeLuminance(groundSum[0] / n, groundSum[1] / n, groundSum[2] / n));
    }
    return sight;
}

std::vector<std::shared_ptr<NodeTextLabel>> textsUnder(const NodeBase& root)
{
    std::vector<std::shared_ptr<NodeTextLabel>> texts;
    for (const std::shared_ptr<NodeBase>& node : root.getAllDescendantsMatching("NodeTextLabel", "", "", "", "", ""))
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(node); label && !label->getDrawText().empty())
            texts.push_back(label);
    // The larger y comes first; labels level with each other keep the order they were found in.
    std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) {
        return a->getRenderBoundingRect().origin.y > b->getRenderBoundingRect().origin.y;
    });
    return texts;
}

}  // namespace zptest
