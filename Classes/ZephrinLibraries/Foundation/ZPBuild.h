#pragma once

// Development builds carry tools a shipped game must not: the debug console's server (no
// log-in), a trust store for peers that tests replace, the local purchase store. A build is
// one without NDEBUG, or with ZP_DEV_STORE defined, which every tree that builds the tests
// defines in the generated ZPBuildConfig.h (Classes/CMakeLists.txt); a shipped game is built
// in Release with ZP_BUILD_TESTS=OFF.
#include "ZPBuildConfig.h"

#if defined(ZP_DEV_STORE) || !defined(NDEBUG)
#define ZP_DEVELOPMENT_BUILD 1
#else
#define ZP_DEVELOPMENT_BUILD 0
#endif
