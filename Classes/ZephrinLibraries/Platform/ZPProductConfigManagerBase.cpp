#include "Platform/ZPProductConfigManagerBase.h"

// The hook lives in ZPProductHook; this file keeps the one-pair-per-class layout.
