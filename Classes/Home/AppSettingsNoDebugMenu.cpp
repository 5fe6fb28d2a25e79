// A release build's settings screen: the hidden area's taps do nothing, and neither the
// developer menu nor its access code is compiled in (CMake option KALOVEX_DEBUG_MENU off).
#include "Home/AppSettingsScreen.h"

void AppSettingsScreen::openDebugMenuTapped()
{
}
