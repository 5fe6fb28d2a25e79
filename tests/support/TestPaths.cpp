#include "TestPaths.h"

namespace zptest {

std::string sourceDir()
{
    return ZP_SOURCE_DIR;
}

std::string fixturesDir()
{
    return ZP_TEST_FIXTURES_DIR;
}

}  // namespace zptest
