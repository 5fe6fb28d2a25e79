#pragma once

#include <memory>
#include <random>
#include <vector>

class ZoneSkinValue;

// The skin editor's randomise button: five colour schemes, taken in turn, each colouring a
// list of colour zones from one random base colour with alternating, growing steps of one HSP
// component. Only red, green and blue change. Main thread only.
namespace skin_color_schemes {

using ZoneList = std::vector<std::shared_ptr<ZoneSkinValue>>;

void randomizeHue(ZoneList& zones, std::mt19937& random);
void randomizeSaturation(ZoneList& zones, std::mt19937& random);
void randomizeComplementary(ZoneList& zones, std::mt19937& random);
void randomizeBrightnessAndSaturation(ZoneList& zones, std::mt19937& random);
void randomizeBrightness(ZoneList& zones, std::mt19937& random);

// The scheme the button used last in this process (0 to 4); -1 before the first press.
int lastSchemeUsed();
// Shuffles the zones and colours them with the scheme after the last one; the scheme used.
int applyNextScheme(ZoneList& zones);

}  // namespace skin_color_schemes
