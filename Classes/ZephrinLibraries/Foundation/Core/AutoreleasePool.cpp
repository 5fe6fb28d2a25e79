#include "Foundation/Core/AutoreleasePool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "Foundation/Core/Ref.h"

namespace zcore {

namespace {
constexpr std::size_t kPoolReserve = 150;
constexpr std::size_t kStackReserve = 10;
constexpr const char* kFirstPoolName = "zcore autorelease pool";
}  // namespace

// ---------------------------------------------------------------------------------------
// AutoreleasePool

AutoreleasePool::AutoreleasePool() : AutoreleasePool(std::string()) {}

AutoreleasePool::AutoreleasePool(const std::string& poolName) : name(poolName)
{
    objects.reserve(kPoolReserve);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool()
{
    // A destructor run by the drain may autorelease again; this pool has no later drain,
    // so keep draining until nothing is left rather than leak those objects.
    do {
        clear();
    } while (!objects.empty());
    PoolManager::getInstance()->remove(this);
}

void AutoreleasePool::addObject(Ref* object)
{
    objects.push_back(object);
}

void AutoreleasePool::clear()
{
    // Hand the whole list over in one move: releases may autorelease into the pool again.
    std::vector<Ref*> releasing;
    releasing.swap(objects);
    for (Ref* object : releasing) {
        if (object)
            object->release();
    }
}

bool AutoreleasePool::contains(Ref* object) const
{
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

void AutoreleasePool::dump() {}

// ---------------------------------------------------------------------------------------
// PoolManager

PoolManager* PoolManager::s_singleInstance = nullptr;

PoolManager* PoolManager::getInstance()
{
    if (s_singleInstance == nullptr) {
        s_singleInstance = new (std::nothrow) PoolManager();
        if (s_singleInstance == nullptr) {
            std::fputs("PoolManager: out of memory\n", stderr);
            std::abort();
        }
        // The pool pushes itself onto the stack of the instance just stored.
        new AutoreleasePool(kFirstPoolName);
    }
    return s_singleInstance;
}

void PoolManager::destroyInstance()
{
    // The pointer stays set while the pools are deleted: each pool takes itself off
    // the stack through getInstance().
    delete s_singleInstance;
    s_singleInstance = nullptr;
}

PoolManager::PoolManager()
{
    poolStack.reserve(kStackReserve);
}

PoolManager::~PoolManager()
{
    while (!poolStack.empty())
        delete poolStack.back();
}

AutoreleasePool* PoolManager::getCurrentPool() const
{
    if (poolStack.empty()) {
        // Every pool was deleted by hand: start a fresh one rather than lose the object.
        return new AutoreleasePool(kFirstPoolName);
    }
    return poolStack.back();
}

bool PoolManager::isObjectInPools(Ref* object) const
{
    for (const AutoreleasePool* pool : poolStack) {
        if (pool->contains(object))
            return true;
    }
    return false;
}

void PoolManager::push(AutoreleasePool* pool)
{
    poolStack.push_back(pool);
}

void PoolManager::pop()
{
    if (!poolStack.empty())
        poolStack.pop_back();
}

void PoolManager::remove(AutoreleasePool* pool)
{
    auto found = std::find(poolStack.rbegin(), poolStack.rend(), pool);
    if (found != poolStack.rend())
        poolStack.erase(std::next(found).base());
}

}  // namespace zcore
