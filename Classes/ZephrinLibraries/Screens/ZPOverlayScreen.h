#pragma once

#include <array>
#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

class NodeTextLabel;
class ZPNodeController;

// The screen always on top of the stack: it passes touches through, hosts the fading text and,
// on request, fifteen debug lines with the frame rate and the active screens.
class ZPOverlayScreen : public ZPScreen {
public:
    ZPOverlayScreen();
    static ZPOverlayScreen* screen();

    // Debug overlay on (15 labels) or off (none). Nothing happens while the screen is not loaded.
    void toggleOverlay();
    bool overlayIsOn() const { return static_cast<bool>(overlayLabels[0]); }
    void drawScreen() override;

    // The text of debug line i (empty while the overlay is off).
    std::string overlayLine(size_t i) const;
    // Fills the debug lines for a frame gap of dt seconds (drawScreen measures the gap).
    void refreshOverlayLines(float dt);

    std::array<std::shared_ptr<NodeTextLabel>, 15> overlayLabels;
    // The exponential average of the frame time.
    static float avgTime;
};

// Short texts that fade in, drift up, fade out and remove themselves; a new one replaces the last.
class ZPFadingTextPopup {
public:
    static void showText(std::string text);
    static void showText(std::string text, std::shared_ptr<ZPNodeController> controller);

    static std::shared_ptr<NodeTextLabel> node;
    static int Fading_Text_Popup_ID;
};
