#pragma once

#include <functional>
#include <string>

#include "Screens/ZPScreen.h"

// Fades the maker's logo in, holds it until pre-loading has finished and fades it out. It
// draws one sprite of a sheet in the app bundle and no node tree, and it is the screen the
// manager shows whenever its stack is empty.
class ZPLogoSplashScreen : public ZPScreen {
public:
    static constexpr float FadeTime = 0.3f;
    static constexpr float MinimumShownTime = 0.5f;

    enum SplashState : int { FadingIn = 0, Shown = 1, FadingOut = 2, Finished = 3 };

    ZPLogoSplashScreen();
    static ZPLogoSplashScreen* screen();

    void start() override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;
    void render() override;
    void preLoadFinished() { preLoadIsFinished = true; }

    std::function<void()> fadeInFinishedBlock;
    std::function<void()> fadeOutFinishedBlock;
    std::string spriteMapPath;
    bool preLoadIsFinished = false;
    int splashState = FadingIn;
    float stateTime = 0.0f;
    float logoAlpha = 0.0f;
    bool spritesLoaded = false;
    // The multiplier of the sheet's resolution tag chosen by the last load.
    int sheetMultiplier = 0;
};
