#pragma once

#include <vector>

#include "Screens/ZPTransitionType.h"

class ZPScreen;

// Brings screensIn in and takes screensOut out in one transition of the screen manager, which
// refuses lists that do not fit its stack (an incoming screen already active, an outgoing one
// not active). The pointers are not owned. Main thread only.
void transitionScreens(ZPTransitionType type, std::vector<ZPScreen*> screensIn, std::vector<ZPScreen*> screensOut);
