#pragma once

// Development builds carry tools a shipped game must not: the debug console's server (no
// log-in), a trust store for peers that tests replace, the local purchase store. The CMake
// option ZP_DEVELOPMENT_BUILD alone decides (scripts/build.sh turns it on); it reaches the code
// through the generated ZPBuildConfig.h (Classes/CMakeLists.txt). A shipped game is built
// without it, whatever its build type.
#include "ZPBuildConfig.h"

#if ZP_DEVELOPMENT_BUILD_OPTION
#define ZP_DEVELOPMENT_BUILD 1
#else
#define ZP_DEVELOPMENT_BUILD 0
#endif
