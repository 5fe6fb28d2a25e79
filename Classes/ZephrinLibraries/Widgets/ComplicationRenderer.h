#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

class CarouselItem;
class NodeBase;

// Writes the text blocks ("complications") of a carousel's focus entry: which blocks show is
// decided by the keys of the entry's data, how strongly by the carousel's offset from the
// entry; the blocks fade out, and the lower ones slide away, as the carousel turns. The game
// derives renderers with blocks of its own.
class ComplicationRenderer {
public:
    // Called each frame with the focus entry and its offset, or a null entry and hiddenOffset.
    using Block = std::function<void(std::shared_ptr<CarouselItem> entry, float offset, float velocity, float extra)>;

    explicit ComplicationRenderer(int hiddenOffset) : hiddenOffset(hiddenOffset) {}
    virtual ~ComplicationRenderer() = default;

    // Keeps parent (weakly) and creates the blocks through the virtual call.
    virtual void initializeWithParent(std::shared_ptr<NodeBase> parent);
    // Replaces the registry with this class's seven blocks, creating their nodes.
    virtual void createComplicationBlocks();

    // Runs the entry's blocks and hides the others; a null entry changes nothing.
    void updateComplicationsForItem(std::shared_ptr<CarouselItem> entry, float offset, float velocity, float extra);

    // 1 for a positive offset, else -1.
    static float GetSignForOffset(float offset);
    // With d = 2|offset|: 0 below lower, 1 above 1 - upper, linear between.
    static float GetNormalizedOffsetWithInput(float offset, float lower, float upper);

    int getHiddenOffset() const { return hiddenOffset; }
    const std::unordered_map<std::string, Block>& getBlocks() const { return blocks; }

protected:
    Block createTopTitleMidBlock();
    Block createTopTitle1Block();
    Block createTopTitle2Block();
    Block createBottomTitle1Block();
    Block createBottomSubTitle1Block();
    Block createBottomTitle2Block();
    Block createClickableBottomTitle2Block();

    int hiddenOffset;
    std::unordered_map<std::string, Block> blocks;
    std::weak_ptr<NodeBase> parent;
};
