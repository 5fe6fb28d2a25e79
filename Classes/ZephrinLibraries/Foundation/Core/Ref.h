#pragma once

#include <cstdint>

namespace zcore {

// Intrusive reference count for the core's long-lived objects: every owner holds one
// reference and the object deletes itself when the last one is given back.
// Counts are plain integers: retain and release happen on the main thread, or under
// the owning module's own lock.
class Ref {
public:
    // Adds one reference.
    void retain();
    // Gives one reference back; the object is deleted when none is left.
    void release();
    // Hands one reference to the current autorelease pool, which gives it back at its
    // next drain. The count is unchanged.
    Ref* autorelease();
    unsigned int getReferenceCount() const;

    virtual ~Ref();

protected:
    Ref();
    // A copy is a new object with its own single reference; the count is never copied.
    Ref(const Ref& other);
    Ref& operator=(const Ref& other);

    std::uint32_t referenceCount;
};

}  // namespace zcore
