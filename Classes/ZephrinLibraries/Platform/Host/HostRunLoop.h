#pragma once

// The run loop needs nothing of Host and lives in Foundation, where the console posts to it.
#include "Foundation/HostRunLoop.h"
