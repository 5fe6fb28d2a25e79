#include "Platform/ZPProductUserManagerBase.h"

// The hook lives in ZPProductHook; this file keeps the one-pair-per-class layout.
