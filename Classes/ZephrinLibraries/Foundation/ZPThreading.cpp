#include "Foundation/ZPThreading.h"

#include <atomic>
#include <thread>

namespace {
// Written once at launch, read from any thread; a default id means "not recorded".
std::atomic<std::thread::id> MainThreadID{std::thread::id()};
}  // namespace

void ZPThreading::setMainThreadToCurrentThread()
{
    MainThreadID.store(std::this_thread::get_id(), std::memory_order_release);
}

bool ZPThreading::isMainThread()
{
    std::thread::id recorded = MainThreadID.load(std::memory_order_acquire);
    return recorded != std::thread::id() && recorded == std::this_thread::get_id();
}
