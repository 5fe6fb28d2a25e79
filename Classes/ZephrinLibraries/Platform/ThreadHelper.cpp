/*
 * Gives callers a null pool and ignores whatever they release.
 */
#include "Platform/ThreadHelper.h"

namespace zcore {

void* ThreadHelper::createAutoreleasePool()
{
    return nullptr;
}

void ThreadHelper::releaseAutoreleasePool(void*)
{
}

}  // namespace zcore
