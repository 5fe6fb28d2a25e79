#pragma once

// The clock needs nothing of Host and lives in Foundation, where the director reads it.
#include "Foundation/HostClock.h"
