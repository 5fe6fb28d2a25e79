#pragma once

#include <string>

// Our own debug hook for trying a gun without the menus: "--demo-gun <key>" makes the last
// finish-launch block show the firing screen for that gun (GunFiringScreen::showScreenForItem)
// in place of the home screen. A key whose "KaloGun" row is missing or not usable, or whose
// card the player does not own, is logged and ignored: the start-up then ends as usual.
// Main thread only.
class KaloDemoGun {
public:
    KaloDemoGun() = delete;

    // The key given on the command line; "" for none.
    static void request(const std::string& gunKey);
    static const std::string& requestedKey();

    // Called where the start-up would show the home screen: true when a gun was requested and
    // can be shown, so the home screen is skipped; logs why not when it cannot. The decision
    // holds until the last finish-launch block of the same start-up pass.
    static bool replacesHomeScreen();
    // The last finish-launch block: shows the firing screen when the home screen was replaced.
    // The first frame with the gun built is logged ("KaloDemoGun: first frame of the firing
    // screen ...", with the clock's and the wall time since launch) and journalled as
    // {"event": "demo-gun.first-frame", "gun", "refresh", "wallSeconds"}; the screen manager
    // journals the screen itself ("screen.shown").
    static void finishLaunch();
};
