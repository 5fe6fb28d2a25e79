#include "Platform/ZPLifecycleManagerSystem.h"

// The interface is header-only; this file keeps the one-pair-per-class layout.
