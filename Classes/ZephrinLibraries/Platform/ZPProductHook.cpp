#include "Platform/ZPProductHook.h"

#include <stdexcept>

#include "Foundation/ZPMessages.h"

const char* const kZPProductHookOutOfOrderInit = "Out of order init for manager. Crash is likely";

void reportProductHookOutOfOrderInit()
{
    // Alerts are silent here, so the log line is what a developer sees.
    ZPAlertMessage(kZPProductHookOutOfOrderInit);
    ZPLogMessage(kZPProductHookOutOfOrderInit);
}

void failProductHookOutOfOrderInit()
{
    reportProductHookOutOfOrderInit();
    throw std::logic_error(kZPProductHookOutOfOrderInit);
}
