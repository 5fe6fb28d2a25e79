#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "TempHome.h"

namespace zptest {

namespace {
std::unique_ptr<TempHome>& homeSlot()
{
    static std::unique_ptr<TempHome> home;
    return home;
}

// Every test process gets its own app home, made before the first test and
// removed after the last, so no test sees a real home or another test's files.
class FreshHomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override { homeSlot() = std::make_unique<TempHome>(); }
    void TearDown() override { homeSlot().reset(); }
};
}  // namespace

const TempHome& processHome()
{
    return *homeSlot();
}

}  // namespace zptest

int main(int argc, char** argv)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new zptest::FreshHomeEnvironment);
    return RUN_ALL_TESTS();
}
