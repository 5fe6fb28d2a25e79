/*
 * Runs a logo through a timed fade-in, hold and fade-out. advanceByTime drives the states and sets
 * logoAlpha, which render uses to draw the sprite sheet that didLoadAll registered. The hold lasts
 * until preLoadFinished has been called and the minimum time is over. start resets the run, while
 * unloadAll gives the sheet back and drops both blocks.
 */
#include "Screens/ZPLogoSplashScreen.h"

#include <algorithm>

#include "Foundation/Core/Mat4.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"

namespace logo_splash_detail {
// The density the logo sheet is drawn for, in pixels per world unit at multiplier 1.
constexpr float kSheetDensity = 0.096f;
// Upper limit for the sheet's resolution tag: a computed multiplier of 16 is cut to 8, while 4
// stays 4.
constexpr int kMaxMultiplier = 8;
} // namespace logo_splash_detail

ZPLogoSplashScreen::ZPLogoSplashScreen()
{
    coversScreensBelow = true;
    unloadOnStop = true;
    screenLayer = 11.0f;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 3300, 0), 0.0f, 0.0f, false, false);
}

ZPLogoSplashScreen* ZPLogoSplashScreen::screen() { return sharedScreen<ZPLogoSplashScreen>("ZPLogoSplashScreen"); }

void ZPLogoSplashScreen::start()
{
    ZPScreen::start();
    // A preLoadFinished call made before start is forgotten here, so it has to come after start to
    // end the hold.
    preLoadIsFinished = false;
    splashState = FadingIn;
    stateTime = 0.0f;
    logoAlpha = 0.0f;
}

void ZPLogoSplashScreen::didLoadAll()
{
    using namespace logo_splash_detail;
    const float screenPPM = cameraTransform ? cameraTransform->getCurrentPPM() : 0.0f;
    sheetMultiplier = std::min(
        kMaxMultiplier, ZPBaseResourceInfo::getResourceResolutionMultiplierForScreenPPM(screenPPM, kSheetDensity));
    const std::string resourceID = ZPFileManager::addOrChangeResolutionForResourceID(
        ZPProductManager::sharedManager()->menuPackageType + "+ZPLogoSplashScreen+SpriteMap.png", sheetMultiplier);
    spriteMapPath = ZPFileManager::getBundlePathForFile(resourceID);
    if (spriteMapPath.empty()) {
        // The splash still runs its timing; only the logo is missing.
        ZPLogMessage("ZPLogoSplashScreen didLoadAll: the logo sheet " + resourceID + " is not in the bundle");
        return;
    }
    ZPSpriteManager::sharedManager()->addSpritesWithResourceID(spriteMapPath, "Basic");
    // Set only once the sheet is registered: render draws, and unloadAll removes the sheet, only
    // when this is true.
    spritesLoaded = true;
}

void ZPLogoSplashScreen::unloadAll()
{
    ZPScreen::unloadAll();
    if (spritesLoaded) {
        ZPSpriteManager::sharedManager()->removeSpritesWithResourceID(spriteMapPath);
        spritesLoaded = false;
    }
    // The blocks last for one load and must be set again before the next run; dropping them also
    // releases whatever they captured.
    fadeInFinishedBlock = nullptr;
    fadeOutFinishedBlock = nullptr;
}

void ZPLogoSplashScreen::advanceByTime(float seconds)
{
    switch (splashState) {
    case FadingIn:
        // The alpha uses the time before this step, so the first step gives 0 and the value stays
        // within 1. With steps of 0.2 s the alphas are 0 and 0.67; the time is then 0.4, past
        // FadeTime, and the next step in Shown sets 1.
        logoAlpha = stateTime / FadeTime;
        stateTime += seconds;
        if (stateTime > FadeTime) {
            splashState = Shown;
            stateTime = 0.0f;
            // A copy: the block may hide the splash, which empties the members.
            if (std::function<void()> block = fadeInFinishedBlock)
                block();
        }
        break;
    case Shown:
        logoAlpha = 1.0f;
        stateTime += seconds;
        // Both conditions must hold: a quick pre-load still shows the logo for over 0.5 s, and a
        // slow one holds it as long as needed.
        if (stateTime > MinimumShownTime && preLoadIsFinished) {
            splashState = FadingOut;
            stateTime = 0.0f;
        }
        break;
    case FadingOut:
        logoAlpha = 1.0f - stateTime / FadeTime;
        stateTime += seconds;
        if (stateTime > FadeTime) {
            splashState = Finished;
            stateTime = 0.0f;
            if (std::function<void()> block = fadeOutFinishedBlock)
                block();
        }
        break;
    // Finished has no timing; the splash rests here until start sets FadingIn again.
    default:
        break;
    }
}

void ZPLogoSplashScreen::render()
{
    setPreDrawState();
    loadProjection();
    if (!spritesLoaded)
        return;
    zcore::Mat4 model = zcore::Mat4::IDENTITY;
    // Converts sheet pixels to world units: at multiplier 1, a length of 96 pixels spans 96 /
    // 0.096 = 1000 units.
    model.scale(1.0f / logo_splash_detail::kSheetDensity, 1.0f / logo_splash_detail::kSheetDensity, 1.0f);
    ZPSpriteManager* sprites = ZPSpriteManager::sharedManager();
    sprites->drawSpriteNamed("ZPLogo", spriteMapPath, "", 0, 0.0f, model, zcore::Vec4(1, 1, 1, logoAlpha), nullptr,
                             zcore::Rect::ZERO);
    sprites->executeDraw();
}
