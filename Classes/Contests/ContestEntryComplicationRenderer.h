#pragma once

#include <memory>

#include "Widgets/ComplicationRenderer.h"

// The overlay of the focused contest entry: placement medal, copy and report buttons, icon,
// corner graphic, favourite heart, vote arrows with the score, and the store button. The
// nodes are made once under the carousel; each frame only switches their rendering, touches,
// sprites, colours, layers and offsets, fading and sliding them as the carousel turns. An
// entry shows a block when its data holds a member of the block's name. Main thread only.
class ContestEntryComplicationRenderer : public ComplicationRenderer {
public:
    ContestEntryComplicationRenderer() : ComplicationRenderer(-1) {}

    // The base's seven text blocks, then the eight blocks below.
    void createComplicationBlocks() override;

    // Installs this renderer as the one every contest entry carousel makes.
    static void install();

protected:
    Block createPlacementBlock();
    Block createCopyButtonBlock();
    Block createReportButtonBlock();
    Block createIconBlock();
    Block createNewBadgeBlock();
    Block createFavoriteBlock();
    Block createVotingBlock();
    Block createStoreButtonBlock();
};
