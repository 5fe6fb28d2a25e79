#include "Platform/ZPProductCommandQueueBase.h"

#include <atomic>
#include <stdexcept>
#include <string>

#include "Foundation/ZPMessages.h"

namespace {
std::atomic<ZPProductCommandQueueBase*> installedQueue{nullptr};
const char* const kOutOfOrderInit = "Out of order init for manager. Crash is likely";
}  // namespace

void ZPProductCommandQueueBase::setSharedManager(ZPProductCommandQueueBase* instance)
{
    installedQueue.store(instance);
}

ZPProductCommandQueueBase* ZPProductCommandQueueBase::sharedManager()
{
    ZPProductCommandQueueBase* queue = installedQueue.load();
    if (queue == nullptr) {
        // Alerts are silent here, so the log line is what a developer sees.
        ZPAlertMessage(kOutOfOrderInit);
        ZPLogMessage(kOutOfOrderInit);
        throw std::logic_error(kOutOfOrderInit);
    }
    return queue;
}
