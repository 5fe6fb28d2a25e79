#pragma once

#include <cstdint>

namespace zcore {

class Ref;

// Growable array of Ref pointers; each entry holds one reference. Indexes are signed and
// "not found" is -1. Functions without "WithResize" in their names expect the caller to
// have made room; they still grow the array rather than write past its end.
// Out-of-range indexes leave the array unchanged.
struct _zcArray {
    std::int64_t used;
    std::int64_t allocated;
    Ref** entries;
};

// Growable array of untyped pointers; no references are held.
struct _zcCArray {
    std::int64_t used;
    std::int64_t allocated;
    void** entries;
};

// Growth that cannot get memory throws std::bad_alloc and leaves the array as it was.

// -- _zcArray ---------------------------------------------------------------------------

// A new array with `capacity` zero-filled slots, 7 when 0 is asked.
_zcArray* zcArrayNew(std::int64_t capacity);
// Releases every entry, frees the array and sets the caller's pointer to null.
void zcArrayFree(_zcArray*& array);
void zcArrayDoubleCapacity(_zcArray* array);
// Doubles until there is room for `extra` more entries.
void zcArrayEnsureExtraCapacity(_zcArray* array, std::int64_t extra);
// Trims the slots to the entries in use (1 slot when empty).
void zcArrayShrink(_zcArray* array);

std::int64_t zcArrayGetIndexOfObject(_zcArray* array, Ref* object);
bool zcArrayContainsObject(_zcArray* array, Ref* object);

void zcArrayAppendObject(_zcArray* array, Ref* object);
void zcArrayAppendObjectWithResize(_zcArray* array, Ref* object);
void zcArrayAppendArray(_zcArray* array, _zcArray* other);
void zcArrayAppendArrayWithResize(_zcArray* array, _zcArray* other);
void zcArrayInsertObjectAtIndex(_zcArray* array, Ref* object, std::int64_t index);
void zcArraySwapObjectsAtIndexes(_zcArray* array, std::int64_t index1, std::int64_t index2);

// Releases the entries from last to first.
void zcArrayRemoveAllObjects(_zcArray* array);
// Removes the entry and closes the gap, keeping the order.
void zcArrayRemoveObjectAtIndex(_zcArray* array, std::int64_t index, bool releaseObj = true);
// Removes the entry and moves the last entry into its slot.
void zcArrayFastRemoveObjectAtIndex(_zcArray* array, std::int64_t index);
void zcArrayFastRemoveObject(_zcArray* array, Ref* object);
void zcArrayRemoveObject(_zcArray* array, Ref* object, bool releaseObj = true);
// Removes one occurrence per entry of `other`.
void zcArrayRemoveArray(_zcArray* array, _zcArray* other);
// Removes every entry that occurs anywhere in `other`, keeping the order of the rest.
void zcArrayFullRemoveArray(_zcArray* array, _zcArray* other);

// -- _zcCArray --------------------------------------------------------------------------

// A new array with `capacity` slots (not zero-filled), 7 when 0 is asked.
_zcCArray* zcCArrayNew(std::int64_t capacity);
// Frees the array; the caller's pointer is left as it was.
void zcCArrayFree(_zcCArray* array);
void zcCArrayDoubleCapacity(_zcCArray* array);
void zcCArrayEnsureExtraCapacity(_zcCArray* array, std::int64_t extra);

std::int64_t zcCArrayGetIndexOfValue(_zcCArray* array, void* value);
bool zcCArrayContainsValue(_zcCArray* array, void* value);

// Inserts at index; doubles first when the insert would fill the last slot.
void zcCArrayInsertValueAtIndex(_zcCArray* array, void* value, std::int64_t index);
// Appends, then doubles when the array became full, so one free slot always remains.
void zcCArrayAppendValue(_zcCArray* array, void* value);
void zcCArrayAppendValueWithResize(_zcCArray* array, void* value);
void zcCArrayAppendArray(_zcCArray* array, _zcCArray* other);
void zcCArrayAppendArrayWithResize(_zcCArray* array, _zcCArray* other);

void zcCArrayRemoveAllValues(_zcCArray* array);
void zcCArrayRemoveValueAtIndex(_zcCArray* array, std::int64_t index);
void zcCArrayFastRemoveValueAtIndex(_zcCArray* array, std::int64_t index);
void zcCArrayRemoveValue(_zcCArray* array, void* value);
void zcCArrayRemoveArray(_zcCArray* array, _zcCArray* other);
void zcCArrayFullRemoveArray(_zcCArray* array, _zcCArray* other);

}  // namespace zcore
