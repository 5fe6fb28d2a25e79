#include "Foundation/Core/zcArray.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "Foundation/Core/Ref.h"

namespace zcore {

namespace {

constexpr std::int64_t kDefaultCapacity = 7;
constexpr std::int64_t kMaxCount = std::numeric_limits<std::int64_t>::max();

std::int64_t initialCapacity(std::int64_t capacity)
{
    return capacity > 0 ? capacity : kDefaultCapacity;
}

// Byte size of `count` slots; a count that cannot be addressed is an allocation failure.
template <typename Slot>
std::size_t slotBytes(std::int64_t count)
{
    if (count <= 0 || static_cast<std::uint64_t>(count) > std::numeric_limits<std::size_t>::max() / sizeof(Slot))
        throw std::bad_alloc();
    return static_cast<std::size_t>(count) * sizeof(Slot);
}

// Resizes the slots of an array; on failure the array keeps its old slots.
template <typename Array>
void resizeSlots(Array* array, std::int64_t count)
{
    using Slot = std::remove_pointer_t<decltype(array->entries)>;
    void* grown = std::realloc(array->entries, slotBytes<Slot>(count));
    if (grown == nullptr)
        throw std::bad_alloc();
    array->entries = static_cast<Slot*>(grown);
    array->allocated = count;
}

template <typename Array>
void doubleCapacity(Array* array)
{
    // An empty slot block would never grow by doubling.
    if (array->allocated > kMaxCount / 2)
        throw std::bad_alloc();
    resizeSlots(array, array->allocated > 0 ? array->allocated * 2 : 1);
}

template <typename Array>
void ensureExtraCapacity(Array* array, std::int64_t extra)
{
    if (extra <= 0)
        return;
    if (extra > kMaxCount - array->used)
        throw std::bad_alloc();
    while (array->allocated < array->used + extra)
        doubleCapacity(array);
}

template <typename Array, typename Slot>
std::int64_t indexOf(const Array* array, Slot value)
{
    if (array == nullptr)
        return -1;
    for (std::int64_t i = 0; i < array->used; ++i) {
        if (array->entries[i] == value)
            return i;
    }
    return -1;
}

template <typename Array>
bool validIndex(const Array* array, std::int64_t index)
{
    return array != nullptr && index >= 0 && index < array->used;
}

// Closes the gap at index by moving the later entries down by one.
template <typename Array>
void closeGap(Array* array, std::int64_t index)
{
    const std::int64_t later = array->used - index;
    if (later > 0)
        std::memmove(&array->entries[index], &array->entries[index + 1], static_cast<std::size_t>(later) * sizeof(array->entries[0]));
}

// Opens a gap at index by moving the entries from index on up by one; room is there.
template <typename Array>
void openGap(Array* array, std::int64_t index)
{
    const std::int64_t later = array->used - index;
    if (later > 0)
        std::memmove(&array->entries[index + 1], &array->entries[index], static_cast<std::size_t>(later) * sizeof(array->entries[0]));
}

}  // namespace

// =======================================================================================
// _zcArray

_zcArray* zcArrayNew(std::int64_t capacity)
{
    const std::int64_t slots = initialCapacity(capacity);
    const std::size_t bytes = slotBytes<Ref*>(slots);
    auto* array = static_cast<_zcArray*>(std::malloc(sizeof(_zcArray)));
    if (array == nullptr)
        throw std::bad_alloc();
    array->entries = static_cast<Ref**>(std::calloc(1, bytes));
    if (array->entries == nullptr) {
        std::free(array);
        throw std::bad_alloc();
    }
    array->used = 0;
    array->allocated = slots;
    return array;
}

void zcArrayFree(_zcArray*& array)
{
    if (array == nullptr)
        return;
    zcArrayRemoveAllObjects(array);
    std::free(array->entries);
    std::free(array);
    array = nullptr;
}

void zcArrayDoubleCapacity(_zcArray* array)
{
    if (array != nullptr)
        doubleCapacity(array);
}

void zcArrayEnsureExtraCapacity(_zcArray* array, std::int64_t extra)
{
    if (array != nullptr)
        ensureExtraCapacity(array, extra);
}

void zcArrayShrink(_zcArray* array)
{
    if (array == nullptr)
        return;
    if (array->allocated > array->used && !(array->used == 0 && array->allocated == 1))
        resizeSlots(array, array->used > 0 ? array->used : 1);
}

std::int64_t zcArrayGetIndexOfObject(_zcArray* array, Ref* object)
{
    return indexOf(array, object);
}

bool zcArrayContainsObject(_zcArray* array, Ref* object)
{
    return zcArrayGetIndexOfObject(array, object) != -1;
}

void zcArrayAppendObject(_zcArray* array, Ref* object)
{
    if (array == nullptr)
        return;
    // The caller should have made room; never write past the slots when it did not.
    if (array->used >= array->allocated)
        ensureExtraCapacity(array, 1);
    if (object != nullptr)
        object->retain();
    array->entries[array->used++] = object;
}

void zcArrayAppendObjectWithResize(_zcArray* array, Ref* object)
{
    if (array == nullptr)
        return;
    ensureExtraCapacity(array, 1);
    zcArrayAppendObject(array, object);
}

void zcArrayAppendArray(_zcArray* array, _zcArray* other)
{
    if (array == nullptr || other == nullptr)
        return;
    // Count fixed up front: appending an array to itself copies it once.
    const std::int64_t count = other->used;
    for (std::int64_t i = 0; i < count; ++i)
        zcArrayAppendObject(array, other->entries[i]);
}

void zcArrayAppendArrayWithResize(_zcArray* array, _zcArray* other)
{
    if (array == nullptr || other == nullptr)
        return;
    ensureExtraCapacity(array, other->used);
    zcArrayAppendArray(array, other);
}

void zcArrayInsertObjectAtIndex(_zcArray* array, Ref* object, std::int64_t index)
{
    if (array == nullptr || index < 0 || index > array->used)
        return;
    ensureExtraCapacity(array, 1);
    openGap(array, index);
    if (object != nullptr)
        object->retain();
    array->entries[index] = object;
    ++array->used;
}

void zcArraySwapObjectsAtIndexes(_zcArray* array, std::int64_t index1, std::int64_t index2)
{
    if (!validIndex(array, index1) || !validIndex(array, index2))
        return;
    Ref* first = array->entries[index1];
    array->entries[index1] = array->entries[index2];
    array->entries[index2] = first;
}

void zcArrayRemoveAllObjects(_zcArray* array)
{
    if (array == nullptr)
        return;
    while (array->used > 0) {
        --array->used;
        Ref* object = array->entries[array->used];
        if (object != nullptr)
            object->release();
    }
}

void zcArrayRemoveObjectAtIndex(_zcArray* array, std::int64_t index, bool releaseObj)
{
    if (!validIndex(array, index))
        return;
    // Take the entry out before releasing it, so a destructor that looks at this array
    // sees it in order.
    Ref* object = array->entries[index];
    --array->used;
    closeGap(array, index);
    if (releaseObj && object != nullptr)
        object->release();
}

void zcArrayFastRemoveObjectAtIndex(_zcArray* array, std::int64_t index)
{
    if (!validIndex(array, index))
        return;
    Ref* object = array->entries[index];
    const std::int64_t last = --array->used;
    array->entries[index] = array->entries[last];
    if (object != nullptr)
        object->release();
}

void zcArrayFastRemoveObject(_zcArray* array, Ref* object)
{
    const std::int64_t index = zcArrayGetIndexOfObject(array, object);
    if (index != -1)
        zcArrayFastRemoveObjectAtIndex(array, index);
}

void zcArrayRemoveObject(_zcArray* array, Ref* object, bool releaseObj)
{
    const std::int64_t index = zcArrayGetIndexOfObject(array, object);
    if (index != -1)
        zcArrayRemoveObjectAtIndex(array, index, releaseObj);
}

void zcArrayRemoveArray(_zcArray* array, _zcArray* other)
{
    if (array == nullptr || other == nullptr)
        return;
    if (array == other) {
        // Each entry removes one occurrence of itself: everything goes.
        zcArrayRemoveAllObjects(array);
        return;
    }
    for (std::int64_t i = 0; i < other->used; ++i)
        zcArrayRemoveObject(array, other->entries[i], true);
}

void zcArrayFullRemoveArray(_zcArray* array, _zcArray* other)
{
    if (array == nullptr || other == nullptr)
        return;
    if (array == other) {
        zcArrayRemoveAllObjects(array);
        return;
    }
    std::int64_t removed = 0;
    for (std::int64_t i = 0; i < array->used; ++i) {
        Ref* object = array->entries[i];
        if (zcArrayContainsObject(other, object)) {
            ++removed;
            if (object != nullptr)
                object->release();
        } else {
            array->entries[i - removed] = object;
        }
    }
    array->used -= removed;
}

// =======================================================================================
// _zcCArray

_zcCArray* zcCArrayNew(std::int64_t capacity)
{
    const std::int64_t slots = initialCapacity(capacity);
    const std::size_t bytes = slotBytes<void*>(slots);
    auto* array = static_cast<_zcCArray*>(std::malloc(sizeof(_zcCArray)));
    if (array == nullptr)
        throw std::bad_alloc();
    array->entries = static_cast<void**>(std::malloc(bytes));
    if (array->entries == nullptr) {
        std::free(array);
        throw std::bad_alloc();
    }
    array->used = 0;
    array->allocated = slots;
    return array;
}

void zcCArrayFree(_zcCArray* array)
{
    if (array == nullptr)
        return;
    std::free(array->entries);
    std::free(array);
}

void zcCArrayDoubleCapacity(_zcCArray* array)
{
    if (array != nullptr)
        doubleCapacity(array);
}

void zcCArrayEnsureExtraCapacity(_zcCArray* array, std::int64_t extra)
{
    if (array != nullptr)
        ensureExtraCapacity(array, extra);
}

std::int64_t zcCArrayGetIndexOfValue(_zcCArray* array, void* value)
{
    return indexOf(array, value);
}

bool zcCArrayContainsValue(_zcCArray* array, void* value)
{
    return zcCArrayGetIndexOfValue(array, value) != -1;
}

void zcCArrayInsertValueAtIndex(_zcCArray* array, void* value, std::int64_t index)
{
    if (array == nullptr || index < 0 || index > array->used)
        return;
    // ">=" also covers an array that an append without resize has filled completely.
    while (array->used + 1 >= array->allocated)
        doubleCapacity(array);
    openGap(array, index);
    ++array->used;
    array->entries[index] = value;
}

void zcCArrayAppendValue(_zcCArray* array, void* value)
{
    if (array == nullptr)
        return;
    if (array->used >= array->allocated)
        ensureExtraCapacity(array, 1);
    array->entries[array->used++] = value;
    // Keep one free slot after every append.
    if (array->used == array->allocated)
        doubleCapacity(array);
}

void zcCArrayAppendValueWithResize(_zcCArray* array, void* value)
{
    if (array == nullptr)
        return;
    ensureExtraCapacity(array, 1);
    zcCArrayAppendValue(array, value);
}

void zcCArrayAppendArray(_zcCArray* array, _zcCArray* other)
{
    if (array == nullptr || other == nullptr)
        return;
    const std::int64_t count = other->used;
    for (std::int64_t i = 0; i < count; ++i)
        zcCArrayAppendValue(array, other->entries[i]);
}

void zcCArrayAppendArrayWithResize(_zcCArray* array, _zcCArray* other)
{
    if (array == nullptr || other == nullptr)
        return;
    ensureExtraCapacity(array, other->used);
    zcCArrayAppendArray(array, other);
}

void zcCArrayRemoveAllValues(_zcCArray* array)
{
    if (array != nullptr)
        array->used = 0;
}

void zcCArrayRemoveValueAtIndex(_zcCArray* array, std::int64_t index)
{
    if (!validIndex(array, index))
        return;
    --array->used;
    closeGap(array, index);
}

void zcCArrayFastRemoveValueAtIndex(_zcCArray* array, std::int64_t index)
{
    if (!validIndex(array, index))
        return;
    const std::int64_t last = --array->used;
    array->entries[index] = array->entries[last];
}

void zcCArrayRemoveValue(_zcCArray* array, void* value)
{
    const std::int64_t index = zcCArrayGetIndexOfValue(array, value);
    if (index != -1)
        zcCArrayRemoveValueAtIndex(array, index);
}

void zcCArrayRemoveArray(_zcCArray* array, _zcCArray* other)
{
    if (array == nullptr || other == nullptr)
        return;
    if (array == other) {
        array->used = 0;
        return;
    }
    for (std::int64_t i = 0; i < other->used; ++i)
        zcCArrayRemoveValue(array, other->entries[i]);
}

void zcCArrayFullRemoveArray(_zcCArray* array, _zcCArray* other)
{
    if (array == nullptr || other == nullptr)
        return;
    if (array == other) {
        array->used = 0;
        return;
    }
    std::int64_t removed = 0;
    for (std::int64_t i = 0; i < array->used; ++i) {
        void* value = array->entries[i];
        if (zcCArrayContainsValue(other, value))
            ++removed;
        else
            array->entries[i - removed] = value;
    }
    array->used -= removed;
}

}  // namespace zcore
