#pragma once

#include <memory>
#include <vector>

#include "Foundation/HostRandom.h"

class ZoneSkinValue;

// The skin editor's randomise button: five colour schemes, taken in turn, each colouring a
// list of colour zones from one random base colour with alternating, growing steps of one HSP
// component. Only red, green and blue change. Main thread only.
namespace skin_color_schemes {

using ZoneList = std::vector<std::shared_ptr<ZoneSkinValue>>;
// The run's seeded source: a scripted run's randomised skin comes out the same every time.
using SchemeRandom = zhost::HostRandom::Bits;

void randomizeHue(ZoneList& zones, SchemeRandom& random);
void randomizeSaturation(ZoneList& zones, SchemeRandom& random);
void randomizeComplementary(ZoneList& zones, SchemeRandom& random);
void randomizeBrightnessAndSaturation(ZoneList& zones, SchemeRandom& random);
void randomizeBrightness(ZoneList& zones, SchemeRandom& random);

// The scheme the button used last in this process (0 to 4); -1 before the first press.
int lastSchemeUsed();
// Shuffles the zones and colours them with the scheme after the last one; the scheme used.
int applyNextScheme(ZoneList& zones);

}  // namespace skin_color_schemes
