#pragma once

// A stand-in for the contest entry overlay renderer a later area installs: one block per
// given data key, each recording the entry and offset it was driven with. No nodes.

#include <memory>
#include <string>
#include <vector>

#include "Widgets/ComplicationRenderer.h"

namespace zptest {

class RecordingComplicationRenderer : public ComplicationRenderer {
public:
    struct Call {
        std::string block;
        std::shared_ptr<CarouselItem> entry;
        float offset;
    };
    explicit RecordingComplicationRenderer(std::vector<std::string> keys,
                                           std::shared_ptr<std::vector<Call>> calls)
        : ComplicationRenderer(-1), keys_(std::move(keys)), calls_(std::move(calls))
    {
    }
    void initializeWithParent(std::shared_ptr<NodeBase> parent) override
    {
        ++initialisations;
        ComplicationRenderer::initializeWithParent(std::move(parent));
    }
    void createComplicationBlocks() override
    {
        blocks.clear();
        for (const std::string& key : keys_) {
            std::shared_ptr<std::vector<Call>> calls = calls_;
            blocks[key] = [calls, key](std::shared_ptr<CarouselItem> entry, float offset, float, float) {
                calls->push_back(Call{key, std::move(entry), offset});
            };
        }
    }
    int initialisations = 0;

private:
    std::vector<std::string> keys_;
    std::shared_ptr<std::vector<Call>> calls_;
};

}  // namespace zptest
