/*
 * Hands out paths fixed at build time: each function returns the value of a ZP_ macro that the
 * build has to define, and only kalovexProgram can be redirected at run time.
 */
#include "TestPaths.h"

#include <cstdlib>

namespace zptest {

std::string sourceDir()
{
    return ZP_SOURCE_DIR;
}

std::string fixturesDir()
{
    return ZP_TEST_FIXTURES_DIR;
}

std::string builtBundleDir()
{
    return ZP_BUILT_BUNDLE_DIR;
}

std::string testLocaleDir()
{
    return ZP_TEST_LOCALE_DIR;
}

std::string gameServerProgram()
{
    return ZP_GAME_SERVER_PROGRAM;
}

std::string gameServerWebDir()
{
    return ZP_GAME_SERVER_WEB_DIR;
}

std::string gameServerCdnDir()
{
    return ZP_GAME_SERVER_CDN_DIR;
}

std::string gameServerRowSigningFile()
{
    return ZP_GAME_SERVER_ROW_SIGNING;
}

// An empty KALOVEX_PROGRAM counts as unset, so the built program is used.
std::string kalovexProgram()
{
    // Another build's program (a before-and-after measurement with the same tests).
    if (const char* other = std::getenv("KALOVEX_PROGRAM"); other && *other)
        return other;
    return ZP_KALOVEX_PROGRAM;
}

std::string messagesHostProgram()
{
    return ZP_MESSAGES_HOST_PROGRAM;
}

std::string stickerPlugin()
{
    return ZP_STICKER_PLUGIN;
}

}  // namespace zptest
