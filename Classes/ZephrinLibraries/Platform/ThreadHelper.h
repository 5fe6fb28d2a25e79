#pragma once

namespace zcore {

// Autorelease pools for threads that use the platform's reference-counted framework
// objects. This platform has no such objects, so there is no pool: create gives null and
// release does nothing. Nothing in the engine calls them.
class ThreadHelper {
public:
    ThreadHelper() = delete;

    static void* createAutoreleasePool();
    static void releaseAutoreleasePool(void* autoreleasePool);
};

}  // namespace zcore
