#include <gtest/gtest.h>

#include <cstdlib>

#include "TempHome.h"

namespace zptest {

// In TempHome.cpp, beside processHome(), which the helpers use.
void makeProcessHome();
void removeProcessHome();

namespace {
// Every test process gets its own app home, made before the first test and
// removed after the last, so no test sees a real home or another test's files.
class FreshHomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override { makeProcessHome(); }
    void TearDown() override { removeProcessHome(); }
};
}  // namespace

}  // namespace zptest

int main(int argc, char** argv)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new zptest::FreshHomeEnvironment);
    return RUN_ALL_TESTS();
}
