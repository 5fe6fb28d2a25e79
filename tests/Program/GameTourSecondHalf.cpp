#include "GameTourSecondHalf.h"

void checkTourSecondHalf(const zptest::ProgramRun& run, zptest::InProcessGameServer& server)
{
    (void)run;
    (void)server;
}
