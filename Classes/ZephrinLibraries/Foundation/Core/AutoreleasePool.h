#pragma once

#include <string>
#include <vector>

namespace zcore {

class Ref;

// Gives back, at its next drain, one reference of each object handed to it. A new pool
// becomes the current one; pools are destroyed in the reverse order of their creation.
class AutoreleasePool {
public:
    AutoreleasePool();
    explicit AutoreleasePool(const std::string& name);
    ~AutoreleasePool();

    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // Takes over one reference of the object; an object added twice is released twice.
    void addObject(Ref* object);
    // Releases every entry once, in arrival order. Objects autoreleased while this runs
    // wait for the next drain.
    void clear();
    bool contains(Ref* object) const;
    void dump();

    const std::string& getName() const { return name; }

private:
    std::vector<Ref*> objects;
    std::string name;
};

// The stack of autorelease pools; the last one is the current pool.
class PoolManager {
public:
    // Creates the manager and its first pool on the first call.
    static PoolManager* getInstance();
    // Deletes every pool (top first, each draining itself) and the manager.
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    bool isObjectInPools(Ref* object) const;

    void push(AutoreleasePool* pool);
    // Removes the top pool from the stack without deleting it.
    void pop();

private:
    friend class AutoreleasePool;

    PoolManager();
    ~PoolManager();
    PoolManager(const PoolManager&) = delete;
    PoolManager& operator=(const PoolManager&) = delete;

    // Takes the given pool off the stack wherever it is (normally the top).
    void remove(AutoreleasePool* pool);

    static PoolManager* s_singleInstance;

    std::vector<AutoreleasePool*> poolStack;
};

}  // namespace zcore
