/*
 * Keeps a reference count that starts at one and deletes the object inside release() when it
 * reaches zero, so callers must create objects with new.
 */
#include "Foundation/Core/Ref.h"

#include <cassert>

#include "Foundation/Core/AutoreleasePool.h"

namespace zcore {

Ref::Ref() : referenceCount(1) {}

Ref::Ref(const Ref&) : referenceCount(1) {}

Ref& Ref::operator=(const Ref&)
{
    // Assignment leaves this object's owners as they were, so its count stays too.
    return *this;
}

Ref::~Ref() = default;

void Ref::retain()
{
    ++referenceCount;
}

void Ref::release()
{
    assert(referenceCount > 0 && "release() on an object without references");
    --referenceCount;
    if (referenceCount == 0)
        delete this;
}

Ref* Ref::autorelease()
{
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

unsigned int Ref::getReferenceCount() const
{
    return referenceCount;
}

}  // namespace zcore
