#pragma once

// The touch area lives with the touch controller in the scene graph; this name stays for the
// widgets and game nodes that include it from here.
#include "SceneGraph/NodeTouch.h"
