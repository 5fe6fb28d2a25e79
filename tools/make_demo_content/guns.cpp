// The guns' packages: the demo pistol's sprite sheets and part sounds.
//   KaloGun+DemoPistol+SpriteMap@ZP<n>X.png (n = 1, 2, 4) and its frame table SpriteMap.json:
//       the pistol's parts ("Frame", "Slide", "Magazine", "Trigger", "SlideCatch"), the muzzle
//       "Flash", a spent "Shell" and a live "Round", drawn from one design in millimetres at four
//       pixels per millimetre times n
//   KaloGun+DemoPistol+SpriteMap-SkinInfo@ZP<n>X.png: the skin zones the player paints, the
//       zone number in blue: 1 slide, 2 frame, 3 grip, 4 magazine, 5 trigger, 6 slide catch
//   KaloGun+DemoPistol+<sound>.wav: "SlideBack", "SlideForward", "DryFire", "MagOut", "MagIn"
//       (the shot itself is make_firing_sound's)
// The gun points left: its slide is pulled to the right. Colours are distinct per part (grey
// steel slide, dark frame, blue magazine, white-yellow flash) so pictures of a run can tell
// them apart.
#include <cmath>

#include "DemoDrawing.h"

namespace demo_content {

namespace demo_guns_detail {

constexpr int kGunPixelsPerMM = 4;

// ---- the pistol's parts ----

// The frame: the rail under the slide, the grip slanting back to the right, the trigger guard.
RGBA frameShape(double x, double y)
{
    const RGBA polymer{58, 60, 66, 255};
    const RGBA edge{34, 35, 38, 255};
    // Grip: top edge y = 20 from x 16 to 42, bottom edge y = -32 from x 22 to 44.
    const double gripLeft = 16.0 + (20.0 - y) * 6.0 / 52.0;
    const double gripRight = 42.0 + (20.0 - y) * 2.0 / 52.0;
    const bool grip = y >= -32.0 && y <= 20.5 && x >= gripLeft && x <= gripRight;
    const bool rail = inRect(x, y, -42.0, 20.0, 40.0, 30.0);
    // The guard: a ring open at the top, rounded at its front bottom corner.
    const bool guardOuter = inRect(x, y, -8.0, 2.0, 17.0, 20.5) && std::hypot(std::max(0.0, -4.0 - x), std::max(0.0, 6.0 - y)) <= 4.0;
    const bool guardInner = inRect(x, y, -5.0, 5.0, 17.0, 21.0) && std::hypot(std::max(0.0, -2.0 - x), std::max(0.0, 8.0 - y)) <= 3.0;
    const bool guard = guardOuter && !guardInner;
    if (!grip && !rail && !guard)
        return kClear;
    if (grip) {
        // A stippled panel inside a border.
        const bool border = x - gripLeft < 1.5 || gripRight - x < 1.5 || y < -30.5;
        if (border)
            return edge;
        const bool dot = (static_cast<int>(std::floor(x * 1.5)) + static_cast<int>(std::floor(y * 1.5))) % 2 == 0;
        return dot ? shade(polymer, 0.82) : shade(polymer, 0.95);
    }
    if (rail && (y > 29.0 || y < 21.0 || x < -41.0))
        return edge;
    return polymer;
}

// The slide: steel with a darker outline, rear serrations and the ejection port.
RGBA slideShape(double x, double y)
{
    const RGBA steel{150, 152, 160, 255};
    if (x < -48.0 || x > 48.0 || y < -8.0 || y > 8.0)
        return kClear;
    // The front top corner is chamfered.
    if (x < -44.0 && y > 4.0 + (x + 48.0))
        return kClear;
    if (x < -47.3 || x > 47.3 || y < -7.3 || y > 7.3)
        return shade(steel, 0.6);
    if (inRect(x, y, 30.0, -6.0, 44.0, 6.0) && static_cast<int>(std::floor(x / 1.2)) % 2 == 0)
        return shade(steel, 0.7);
    if (inRect(x, y, -2.0, 0.0, 12.0, 6.0))
        return {30, 30, 34, 255};
    // A highlight along the top.
    if (y > 5.5)
        return shade(steel, 1.18);
    return steel;
}

// The magazine: a blue body, a dark base plate and witness holes along its back.
RGBA magazineShape(double x, double y)
{
    const RGBA body{72, 96, 150, 255};
    if (x < -9.0 || x > 9.0 || y < -26.0 || y > 26.0)
        return kClear;
    if (y < -22.0)
        return {40, 50, 82, 255};
    if (x < -8.2 || x > 8.2 || y > 25.2)
        return shade(body, 0.7);
    for (int hole = 0; hole < 7; ++hole)
        if (std::hypot(x - 5.0, y - (18.0 - hole * 5.5)) < 1.1)
            return {20, 22, 30, 255};
    return body;
}

// The trigger: a curved blade, thicker at its top.
RGBA triggerShape(double x, double y)
{
    if (x < -3.0 || x > 3.0 || y < -6.0 || y > 6.0)
        return kClear;
    const double t = (6.0 - y) / 12.0;  // 0 at the top, 1 at the bottom
    const double centre = 0.5 - 2.0 * t * t;
    const double halfWidth = 1.5 - 0.6 * t;
    return std::abs(x - centre) <= halfWidth ? RGBA{36, 36, 40, 255} : kClear;
}

// The slide catch: a lever with a grip notch at its rear.
RGBA slideCatchShape(double x, double y)
{
    if (x < -6.0 || x > 6.0 || y < -2.0 || y > 2.0)
        return kClear;
    if (x > 3.0 && static_cast<int>(std::floor(x * 2.0)) % 2 == 0)
        return {60, 60, 66, 255};
    return {96, 96, 104, 255};
}

// The muzzle flash: a white-yellow core in an orange glow with four spikes.
RGBA flashShape(double x, double y)
{
    const double r = std::hypot(x / 14.0, y / 10.0);
    const double spike = std::min(std::abs(x) / 14.0, std::abs(y) / 10.0);
    if (r < 0.35)
        return {255, 252, 230, 255};
    if (r < 0.7)
        return {255, 230, 150, 255};
    if (r < 1.0 && spike < 0.08)
        return {255, 190, 90, 230};
    if (r < 0.85)
        return {255, 170, 60, 200};
    return kClear;
}

RGBA shellShape(double x, double y)
{
    if (std::abs(x) > 2.0 || std::abs(y) > 5.0)
        return kClear;
    if (y < -4.2)
        return {150, 112, 48, 255};
    return std::abs(x) > 1.5 ? RGBA{170, 130, 56, 255} : RGBA{210, 166, 74, 255};
}

RGBA roundShape(double x, double y)
{
    if (std::abs(x) > 2.0 || std::abs(y) > 6.0)
        return kClear;
    if (y > 1.0) {
        // The bullet: copper, rounded to a point.
        const double halfWidth = 2.0 * std::sqrt(std::max(0.0, 1.0 - std::pow((y - 1.0) / 5.0, 2.0)));
        return std::abs(x) <= halfWidth ? RGBA{184, 104, 62, 255} : kClear;
    }
    if (y < -5.2)
        return {150, 112, 48, 255};
    return {210, 166, 74, 255};
}

// The paintable zones of the pistol's parts (0: none).
int pistolZone(const std::string& sprite, double x, double y)
{
    if (sprite == "Slide")
        return 1;
    if (sprite == "Frame") {
        // The grip is its own zone; the rail and the guard are the frame's.
        const double gripLeft = 16.0 + (20.0 - y) * 6.0 / 52.0;
        return y <= 20.0 && x >= gripLeft ? 3 : 2;
    }
    if (sprite == "Magazine")
        return 4;
    if (sprite == "Trigger")
        return 5;
    if (sprite == "SlideCatch")
        return 6;
    return 0;
}

bool drawDemoPistol(const std::filesystem::path& outDir)
{
    // Sizes in millimetres; places in 1X pixels (4 per millimetre), two pixels apart at least.
    const std::vector<Sprite> gun = {
        {"Slide", 96, 16, 0, 0, slideShape},
        {"Flash", 28, 20, 392, 0, flashShape},
        {"Frame", 88, 64, 0, 88, frameShape},
        {"Magazine", 18, 52, 360, 88, magazineShape},
        {"Trigger", 6, 12, 440, 88, triggerShape},
        {"SlideCatch", 12, 4, 440, 144, slideCatchShape},
        {"Shell", 4, 10, 472, 88, shellShape},
        {"Round", 4, 12, 492, 88, roundShape},
    };
    const std::string pistol = "KaloGun+DemoPistol";
    return writeSheets(outDir, pistol, gun, 512, 512, kGunPixelsPerMM, {1, 2, 4}) &&
           writeZoneSheets(outDir, pistol, gun, pistolZone, 512, 512, kGunPixelsPerMM, {1, 2, 4}) &&
           writeClick(outDir / (pistol + "+SlideBack.wav"), 0.12, 1400.0, 60.0, 0.0) &&
           writeClick(outDir / (pistol + "+SlideForward.wav"), 0.18, 1100.0, 50.0, 0.07) &&
           writeClick(outDir / (pistol + "+DryFire.wav"), 0.08, 2200.0, 90.0, 0.0) &&
           writeClick(outDir / (pistol + "+MagOut.wav"), 0.15, 700.0, 35.0, 0.0) &&
           writeClick(outDir / (pistol + "+MagIn.wav"), 0.15, 900.0, 45.0, 0.05);
}

}  // namespace demo_guns_detail

void addGunPackages(PackageDrawers& drawers)
{
    drawers["KaloGun+DemoPistol"] = demo_guns_detail::drawDemoPistol;
}

}  // namespace demo_content
