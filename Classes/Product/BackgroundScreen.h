#pragma once

#include <memory>

#include "Screens/ZPScreen.h"

// The menu background shown at the end of start-up, under every menu screen. Its layout's
// "MenuBackground" node is wider than the view; the contest screens pan it sideways with
// setHorizontalPosition. The pan survives the unloads while a covering screen lies above.
// Registered as "BackgroundScreen"; forgotten on a screen-manager reset. Main thread only.
class BackgroundScreen : public ZPScreen {
public:
    BackgroundScreen();
    static BackgroundScreen* screen();

    // Positions the background in its pan range at the last fraction given.
    void didLoadAll() override;
    void unloadAll() override;

    // fraction 0 shows the background's left edge (node at maxX), 1 its right edge (minX).
    // Stored when the screen is unloaded and applied at the next load.
    void setHorizontalPosition(float fraction);

    // The pan range of the background node, computed at each load.
    float minX = 0.0f;
    float maxX = 0.0f;
    float minY = 0.0f;
    float maxY = 0.0f;
    float horizontalFraction = 0.0f;
    std::shared_ptr<NodeBase> backgroundNode;

private:
    float panX(float fraction) const;
};
