/*
 * Checks reference counting by watching two things: the count on a Ref and a log that each Tracked
 * object writes its name to when destroyed. The first group hands references to autorelease pools
 * and drains them, with the pool singleton torn down after each test. The second puts the same
 * kind of object in a retaining array, where an entry's reference shows up as one more in the
 * count. The last group runs an array that stores bare pointers and counts nothing, so it compares
 * only contents and capacity.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Core/AutoreleasePool.h"
#include "Foundation/Core/Ref.h"
#include "Foundation/Core/zcArray.h"

using namespace zcore;

namespace {

// A Ref that records its destruction in a shared log, by name.
class Tracked : public Ref {
public:
    // The log is held by raw pointer and written to from the destructor, so it must outlive the
    // object. The fixtures keep it as a member, which still exists while TearDown runs.
    Tracked(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    ~Tracked() override { log_->push_back(name_); }

    // Something to autorelease from the destructor, as a drain-triggered side effect.
    Ref* autoreleaseOnDestroy = nullptr;

protected:
    std::vector<std::string>* log_;
    std::string name_;
};

class AutoreleasingOnDestroy : public Tracked {
public:
    using Tracked::Tracked;
    // A derived destructor body runs before the base one, so the other object is autoreleased
    // first and this object's name is logged after that. When a drain triggers this, the pool
    // gains an entry while it is being cleared.
    ~AutoreleasingOnDestroy() override
    {
        if (autoreleaseOnDestroy)
            autoreleaseOnDestroy->autorelease();
    }
};

class RefPoolTest : public ::testing::Test {
protected:
    // The manager is a singleton, so without this step pools and undrained objects would carry
    // over into the next test. It runs before the fixture's members go away, so objects destroyed
    // here can still write to the log.
    void TearDown() override { PoolManager::destroyInstance(); }

    // Clears only the current pool, the innermost one. Pools beneath it keep their objects.
    static void drain() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    std::vector<std::string> destroyed;
};


// ---------------------------------------------------------------------------------------
// Ref and pools

TEST_F(RefPoolTest, AutoreleasedObjectLivesUntilTheNextDrain)
{
    auto* object = new Tracked(&destroyed, "a");
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_EQ(object->autorelease(), object);
    // The count stays at 1 because autorelease adds no reference. It hands the caller's own one to
    // the pool, which gives it up at the drain.
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(object));
    EXPECT_TRUE(destroyed.empty());

    drain();
    EXPECT_EQ(destroyed, std::vector<std::string>{"a"});
}

TEST_F(RefPoolTest, RetainedBeforeTheDrainSurvivesWithOneReference)
{
    // The factory-made GL view: autoreleased by the factory, retained by the director.
    auto* view = new Tracked(&destroyed, "view");
    view->autorelease();
    view->retain();
    // One reference from construction, now owed to the pool, plus the one from retain. The drain
    // takes back the first and leaves the second.
    EXPECT_EQ(view->getReferenceCount(), 2u);

    drain();
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(view->getReferenceCount(), 1u);
    EXPECT_FALSE(PoolManager::getInstance()->isObjectInPools(view));

    view->release();
    EXPECT_EQ(destroyed, std::vector<std::string>{"view"});
}

TEST_F(RefPoolTest, DoubleAutoreleaseIsReleasedTwice)
{
    auto* kept = new Tracked(&destroyed, "kept");
    kept->retain();
    kept->retain();  // 3 references
    kept->autorelease();
    kept->autorelease();
    drain();
    // Each autorelease call makes its own pool entry, even for the same object, so one drain takes
    // 3 down to 1. Calling it more often than there are references to give would release too much.
    EXPECT_EQ(kept->getReferenceCount(), 1u);

    auto* gone = new Tracked(&destroyed, "gone");
    gone->retain();  // 2 references, both handed to the pool
    gone->autorelease();
    gone->autorelease();
    drain();
    EXPECT_EQ(destroyed, std::vector<std::string>{"gone"});
    // Gives up the last reference only after the log has been compared, since destroying this
    // object adds "kept" to it.
    kept->release();
}

TEST_F(RefPoolTest, DrainReleasesInArrivalOrderAndDefersObjectsAutoreleasedMeanwhile)
{
    auto* late = new Tracked(&destroyed, "late");
    late->retain();  // one reference for the pool, one for the destructor below
    auto* first = new AutoreleasingOnDestroy(&destroyed, "first");
    first->autoreleaseOnDestroy = late;
    auto* second = new Tracked(&destroyed, "second");
    first->autorelease();
    second->autorelease();
    late->release();  // back to one: only the pool entry made by first's destructor keeps it

    drain();
    // While first is being destroyed, late joins the pool behind second. The running drain handles
    // only the entries it started with, so second is released and late waits, with its single
    // reference, for the next drain.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(PoolManager::getInstance()->getCurrentPool()->contains(late));

    drain();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"first", "second", "late"}));
}

TEST_F(RefPoolTest, NestedPoolBecomesCurrentAndDrainsWhenDeleted)
{
    PoolManager* manager = PoolManager::getInstance();
    AutoreleasePool* outer = manager->getCurrentPool();
    EXPECT_EQ(outer->getName(), "zcore autorelease pool");

    // Constructing a pool is enough to make it current; no separate push is needed. From here
    // autorelease goes to inner until it is deleted.
    auto* inner = new AutoreleasePool("inner");
    EXPECT_EQ(manager->getCurrentPool(), inner);
    auto* object = new Tracked(&destroyed, "a");
    object->autorelease();
    EXPECT_TRUE(inner->contains(object));
    EXPECT_FALSE(outer->contains(object));

    delete inner;
    EXPECT_EQ(destroyed, std::vector<std::string>{"a"});
    EXPECT_EQ(manager->getCurrentPool(), outer);
}

TEST_F(RefPoolTest, DestroyInstanceDrainsEveryPoolAndAFreshManagerStartsOver)
{
    auto* inOuter = new Tracked(&destroyed, "outer");
    inOuter->autorelease();
    // The pointer can be dropped because the constructor makes the pool known to the manager, and
    // destroyInstance reaches it from there.
    new AutoreleasePool("inner");
    auto* inInner = new Tracked(&destroyed, "inner");
    inInner->autorelease();

    PoolManager::destroyInstance();
    // Top pool first.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"inner", "outer"}));

    // The manager has to be fetched again, as destroyInstance ended the earlier one. A new manager
    // comes with its default pool already in place.
    PoolManager* fresh = PoolManager::getInstance();
    EXPECT_EQ(fresh->getCurrentPool()->getName(), "zcore autorelease pool");
    auto* object = new Tracked(&destroyed, "after");
    object->autorelease();
    drain();
    // The log still holds "inner" and "outer" from the teardown above, so only its last name is
    // compared.
    EXPECT_EQ(destroyed.back(), "after");
}

TEST_F(RefPoolTest, DeletedPoolAlsoGivesBackWhatItsOwnDrainAutoreleased)
{
    auto* pool = new AutoreleasePool("short-lived");
    auto* late = new Tracked(&destroyed, "late");
    auto* first = new AutoreleasingOnDestroy(&destroyed, "first");
    first->autoreleaseOnDestroy = late;
    first->autorelease();

    delete pool;  // no later drain for this pool: it must not keep "late" alive
    EXPECT_EQ(destroyed, (std::vector<std::string>{"first", "late"}));
}

TEST_F(RefPoolTest, CopyOfARefStartsWithItsOwnSingleReference)
{
    // These objects live on the stack, so their counts must not be released down to zero, which
    // would delete memory that was never allocated with new. The two retains are therefore left
    // unbalanced, and scope exit destroys both objects.
    Tracked original(&destroyed, "original");
    original.retain();
    original.retain();
    Tracked copy(original);
    EXPECT_EQ(copy.getReferenceCount(), 1u);
    // Assignment copies the other members but leaves the target's count alone. Taking over the 3
    // would claim references to copy that nobody holds.
    copy = original;
    EXPECT_EQ(copy.getReferenceCount(), 1u);
    EXPECT_EQ(original.getReferenceCount(), 3u);
}

// ---------------------------------------------------------------------------------------
// Retaining array

namespace {

// Objects from make start with one reference owned by the fixture, so in these tests an object's
// count is 1 plus the number of array entries that hold it. Falling back to 1 shows that the
// arrays gave everything back.
class RefArrayTest : public ::testing::Test {
protected:
    // Drops the fixture's reference to each object. Arrays must be freed in the test body first,
    // because a reference left in one would keep its object alive past this point.
    void TearDown() override
    {
        for (Tracked* object : objects)
            object->release();
    }

    Tracked* make(const std::string& name)
    {
        objects.push_back(new Tracked(&destroyed, name));
        return objects.back();
    }

    // Copies only the slots in use, so spare capacity never enters a comparison.
    static std::vector<Ref*> contents(const _zcArray* array)
    {
        return std::vector<Ref*>(array->entries, array->entries + array->used);
    }

    std::vector<std::string> destroyed;
    std::vector<Tracked*> objects;  // the test's own reference to each
};

}  // namespace

TEST_F(RefArrayTest, CapacityGrowthAndShrinkRules)
{
    struct Case {
        const char* what;
        std::int64_t capacity;
        int appends;
        bool shrink;
        std::int64_t expectAllocated;
    };
    // Growth doubles the capacity when an append finds no free slot. In "doubling twice", the
    // third append takes 2 to 4 and the fifth takes 4 to 8. In the last row, nine appends grow 7
    // to 14 and the shrink cuts that to 9. An empty array shrinks to one slot, not to none.
    const std::vector<Case> cases = {
        {"0 asks for the default 7", 0, 0, false, 7},
        {"explicit capacity is kept", 3, 0, false, 3},
        {"8th append doubles 7 to 14", 0, 8, false, 14},
        {"7 appends still fit", 0, 7, false, 7},
        {"doubling twice", 2, 5, false, 8},
        {"shrink of an empty 7-slot array leaves 1", 0, 0, true, 1},
        {"shrink of an empty 1-slot array changes nothing", 1, 0, true, 1},
        {"shrink trims to the entries in use", 0, 9, true, 9},
    };
    Tracked* object = make("x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _zcArray* array = zcArrayNew(c.capacity);
        for (int i = 0; i < c.appends; ++i)
            zcArrayAppendObjectWithResize(array, object);
        if (c.shrink)
            zcArrayShrink(array);
        EXPECT_EQ(array->allocated, c.expectAllocated);
        EXPECT_EQ(array->used, c.appends);
        // The same object is appended every time, and duplicates are counted separately: 8 appends
        // give 1 + 8 = 9.
        EXPECT_EQ(object->getReferenceCount(), 1u + c.appends);
        // Freeing also sets the caller's variable to null, as the next check shows.
        zcArrayFree(array);
        EXPECT_EQ(array, nullptr);
        EXPECT_EQ(object->getReferenceCount(), 1u);
    }
}

TEST_F(RefArrayTest, NewArraySlotsAreZeroFilled)
{
    _zcArray* array = zcArrayNew(5);
    // Runs up to allocated, not used: used is 0 here, so a loop over the entries in use would
    // check nothing.
    for (std::int64_t i = 0; i < array->allocated; ++i)
        EXPECT_EQ(array->entries[i], nullptr);
    zcArrayFree(array);
}

TEST_F(RefArrayTest, ArrayHoldsOneReferencePerEntryAndFreeReleasesLastToFirst)
{
    _zcArray* array = zcArrayNew(0);
    auto* a = new Tracked(&destroyed, "a");
    auto* b = new Tracked(&destroyed, "b");
    zcArrayAppendObjectWithResize(array, a);
    zcArrayAppendObjectWithResize(array, b);
    zcArrayAppendObjectWithResize(array, a);
    EXPECT_EQ(a->getReferenceCount(), 3u);
    a->release();
    b->release();  // the array holds the only references now
    EXPECT_TRUE(destroyed.empty());

    zcArrayFree(array);
    // After the two releases a has 2 references, for its two entries, and b has 1. The first
    // release of a leaves it alive, so b is logged before a.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"b", "a"}));
    _zcArray* none = nullptr;
    zcArrayFree(none);  // nothing for null
}

TEST_F(RefArrayTest, RemoveAtIndexKeepsOrderAndReleasesOnlyWhenAsked)
{
    Tracked* a = make("a");
    Tracked* b = make("b");
    Tracked* c = make("c");
    _zcArray* array = zcArrayNew(0);
    for (Tracked* object : {a, b, c})
        zcArrayAppendObjectWithResize(array, object);

    zcArrayRemoveObjectAtIndex(array, 0, false);
    EXPECT_EQ(contents(array), (std::vector<Ref*>{b, c}));
    EXPECT_EQ(a->getReferenceCount(), 2u);  // the caller now owns the array's reference

    zcArrayRemoveObjectAtIndex(array, 0, true);
    EXPECT_EQ(contents(array), (std::vector<Ref*>{c}));
    EXPECT_EQ(b->getReferenceCount(), 1u);

    zcArrayRemoveObject(array, a, true);  // absent: nothing
    EXPECT_EQ(a->getReferenceCount(), 2u);
    // Returns the reference that the removal without release left behind. TearDown releases a only
    // once, so otherwise a would stay at 1 and never be destroyed.
    a->release();
    zcArrayFree(array);
}

TEST_F(RefArrayTest, FastRemoveMovesTheLastEntryIntoTheGap)
{
    Tracked* a = make("a");
    Tracked* b = make("b");
    Tracked* c = make("c");
    Tracked* d = make("d");
    _zcArray* array = zcArrayNew(0);
    for (Tracked* object : {a, b, c, d})
        zcArrayAppendObjectWithResize(array, object);

    zcArrayFastRemoveObjectAtIndex(array, 1);
    // Index 1 is filled with d, the last entry, instead of shifting c and d down. Removal is cheap
    // but the order is lost.
    EXPECT_EQ(contents(array), (std::vector<Ref*>{a, d, c}));
    EXPECT_EQ(b->getReferenceCount(), 1u);

    zcArrayFastRemoveObject(array, a);
    EXPECT_EQ(contents(array), (std::vector<Ref*>{c, d}));
    zcArrayFastRemoveObject(array, a);  // absent: nothing
    EXPECT_EQ(contents(array), (std::vector<Ref*>{c, d}));
    zcArrayFree(array);
}

TEST_F(RefArrayTest, RemoveArrayTakesOneOccurrenceFullRemoveTakesEvery)
{
    Tracked* a = make("a");
    Tracked* b = make("b");
    Tracked* c = make("c");
    struct Case {
        const char* what;
        // A function pointer, so that both removal functions run through the same steps and differ
        // only in the expected result.
        void (*remove)(_zcArray*, _zcArray*);
        std::vector<Ref*> expect;
        unsigned int countOfA;  // the test's reference plus the entries left
    };
    const std::vector<Case> cases = {
        {"one occurrence per listed entry", zcArrayRemoveArray, {b, a, c, a}, 3u},
        {"every occurrence, order kept", zcArrayFullRemoveArray, {b, c}, 1u},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        _zcArray* array = zcArrayNew(0);
        for (Tracked* object : {a, b, a, c, a})
            zcArrayAppendObjectWithResize(array, object);
        _zcArray* listed = zcArrayNew(0);
        zcArrayAppendObjectWithResize(listed, a);

        test.remove(array, listed);
        EXPECT_EQ(contents(array), test.expect);
        // Must come before the count of a is checked, because listed holds a reference to a as
        // well. With {b, a, c, a} left, the count is then 1 + 2 = 3.
        zcArrayFree(listed);
        EXPECT_EQ(a->getReferenceCount(), test.countOfA);
        EXPECT_EQ(b->getReferenceCount(), 2u);
        zcArrayFree(array);
    }
}

TEST_F(RefArrayTest, InsertSwapAndAppendArray)
{
    Tracked* a = make("a");
    Tracked* b = make("b");
    Tracked* c = make("c");
    _zcArray* array = zcArrayNew(2);
    zcArrayAppendObject(array, a);
    zcArrayAppendObject(array, c);
    zcArrayInsertObjectAtIndex(array, b, 1);  // full: grows first
    EXPECT_EQ(contents(array), (std::vector<Ref*>{a, b, c}));
    EXPECT_EQ(array->allocated, 4);
    EXPECT_EQ(b->getReferenceCount(), 2u);

    zcArraySwapObjectsAtIndexes(array, 0, 2);
    EXPECT_EQ(contents(array), (std::vector<Ref*>{c, b, a}));
    // Swapping moves entries without retaining or releasing, so the count is the same as before.
    EXPECT_EQ(a->getReferenceCount(), 2u);

    zcArrayAppendArrayWithResize(array, array);  // appending to itself copies it once
    EXPECT_EQ(contents(array), (std::vector<Ref*>{c, b, a, c, b, a}));
    EXPECT_EQ(a->getReferenceCount(), 3u);
    // Now a sits at 2 and 5, and the search returns the first match.
    EXPECT_EQ(zcArrayGetIndexOfObject(array, a), 2);
    EXPECT_TRUE(zcArrayContainsObject(array, b));

    zcArrayRemoveAllObjects(array);
    EXPECT_EQ(array->used, 0);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(zcArrayGetIndexOfObject(array, a), -1);
    zcArrayFree(array);
}

TEST_F(RefArrayTest, BadIndexesAndMissingRoomNeverTouchMemoryOutsideTheArray)
{
    Tracked* a = make("a");
    Tracked* b = make("b");
    _zcArray* array = zcArrayNew(1);
    // Appends without resize on a full array grow it instead of writing past the end.
    zcArrayAppendObject(array, a);
    zcArrayAppendObject(array, b);
    zcArrayAppendObject(array, a);
    EXPECT_EQ(contents(array), (std::vector<Ref*>{a, b, a}));
    // Only a lower bound is checked: three entries must fit, whatever the exact capacity.
    EXPECT_GE(array->allocated, 3);

    // Out-of-range indexes change nothing.
    zcArrayRemoveObjectAtIndex(array, 3, true);
    zcArrayRemoveObjectAtIndex(array, -1, true);
    zcArrayFastRemoveObjectAtIndex(array, 7);
    zcArraySwapObjectsAtIndexes(array, 0, 3);
    zcArrayInsertObjectAtIndex(array, b, 4);
    zcArrayInsertObjectAtIndex(array, b, -1);
    EXPECT_EQ(contents(array), (std::vector<Ref*>{a, b, a}));
    // Had a rejected insert retained its object, or a rejected removal released one, the contents
    // could still match but these counts would not: 1 + 2 for a, 1 + 1 for b.
    EXPECT_EQ(a->getReferenceCount(), 3u);
    EXPECT_EQ(b->getReferenceCount(), 2u);

    // Inserting at the end appends.
    zcArrayInsertObjectAtIndex(array, b, 3);
    EXPECT_EQ(contents(array), (std::vector<Ref*>{a, b, a, b}));
    zcArrayFree(array);
}

TEST_F(RefArrayTest, NullEntriesAreKeptWithoutReferences)
{
    Tracked* a = make("a");
    _zcArray* array = zcArrayNew(0);
    zcArrayAppendObjectWithResize(array, nullptr);
    zcArrayAppendObjectWithResize(array, a);
    // A null takes up a slot and counts as an entry. Here the last entry, a, moves into slot 0,
    // and there is no object to release for the null.
    zcArrayFastRemoveObjectAtIndex(array, 0);
    EXPECT_EQ(contents(array), (std::vector<Ref*>{a}));
    zcArrayInsertObjectAtIndex(array, nullptr, 0);
    zcArrayRemoveObjectAtIndex(array, 0, true);
    EXPECT_EQ(contents(array), (std::vector<Ref*>{a}));
    zcArrayAppendObjectWithResize(array, nullptr);
    // Freed with a null still in the last slot, so the final release pass has to skip it.
    zcArrayFree(array);
    EXPECT_EQ(a->getReferenceCount(), 1u);
}

// ---------------------------------------------------------------------------------------
// Untyped array

namespace {
std::vector<void*> contents(const _zcCArray* array)
{
    return std::vector<void*>(array->entries, array->entries + array->used);
}
// Only the addresses matter: they serve as eight distinct pointers to store, and the ints are
// never read. Valid arguments to v are 0 to 7.
int values[8];
void* v(int i)
{
    return &values[i];
}
}  // namespace

// An append stores the value and then doubles if the array has become full, while an insert makes
// room beforehand. Either way the seventh value in 7 slots leads to 14, whereas the retaining
// array stays at 7 until the eighth append.
TEST(RefCArrayTest, AppendAndInsertKeepOneFreeSlot)
{
    struct Case {
        const char* what;
        int usedBefore;  // appended with zcCArrayAppendValue on a 7-slot array
        bool insert;     // then one insert at 0 instead of one append
        std::int64_t expectUsed;
        std::int64_t expectAllocated;
    };
    const std::vector<Case> cases = {
        {"append to 6 of 7 doubles after", 6, false, 7, 14},
        {"append to 5 of 7 does not", 5, false, 6, 7},
        {"insert with 6 of 7 doubles first", 6, true, 7, 14},
        {"insert with 5 of 7 does not", 5, true, 6, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _zcCArray* array = zcCArrayNew(0);
        EXPECT_EQ(array->allocated, 7);
        for (int i = 0; i < c.usedBefore; ++i)
            zcCArrayAppendValue(array, v(i));
        EXPECT_EQ(array->allocated, 7);
        if (c.insert)
            zcCArrayInsertValueAtIndex(array, v(7), 0);
        else
            zcCArrayAppendValue(array, v(7));
        EXPECT_EQ(array->used, c.expectUsed);
        EXPECT_EQ(array->allocated, c.expectAllocated);
        // The new value lands at 0 for an insert and at the old used count for an append. v(7) is
        // not among the values added earlier, so a match can only be the new one.
        EXPECT_EQ(array->entries[c.insert ? 0 : c.usedBefore], v(7));
        if (c.insert) {
            EXPECT_EQ(array->entries[1], v(0));
        }
        zcCArrayFree(array);
    }
}

TEST(RefCArrayTest, RemovalFamilies)
{
    _zcCArray* array = zcCArrayNew(2);
    for (int i : {0, 1, 0, 2, 0, 3})
        zcCArrayAppendValueWithResize(array, v(i));
    EXPECT_EQ(zcCArrayGetIndexOfValue(array, v(2)), 3);
    EXPECT_FALSE(zcCArrayContainsValue(array, v(5)));

    _zcCArray* listed = zcCArrayNew(0);
    zcCArrayAppendValue(listed, v(0));
    zcCArrayAppendValue(listed, v(0));
    // From {0, 1, 0, 2, 0, 3} each listed 0 removes the first one still present, which leaves the
    // third 0 in place.
    zcCArrayRemoveArray(array, listed);  // two occurrences, one per listed entry
    EXPECT_EQ(contents(array), (std::vector<void*>{v(1), v(2), v(0), v(3)}));

    zcCArrayAppendValueWithResize(array, v(0));
    zcCArrayAppendValue(listed, v(3));
    // The array is {1, 2, 0, 3, 0} at this point and listed is {0, 0, 3}. Every 0 and 3 goes, and
    // the repeated 0 in the list makes no difference.
    zcCArrayFullRemoveArray(array, listed);
    EXPECT_EQ(contents(array), (std::vector<void*>{v(1), v(2)}));

    zcCArrayAppendArrayWithResize(array, array);
    EXPECT_EQ(contents(array), (std::vector<void*>{v(1), v(2), v(1), v(2)}));
    // The last value, v(2), fills slot 0, turning {1, 2, 1, 2} into {2, 2, 1}. The ordinary
    // removal that follows shifts the rest down instead.
    zcCArrayFastRemoveValueAtIndex(array, 0);
    EXPECT_EQ(contents(array), (std::vector<void*>{v(2), v(2), v(1)}));
    zcCArrayRemoveValueAtIndex(array, 0);
    EXPECT_EQ(contents(array), (std::vector<void*>{v(2), v(1)}));
    zcCArrayRemoveValue(array, v(1));
    zcCArrayRemoveValue(array, v(6));  // absent: nothing
    EXPECT_EQ(contents(array), (std::vector<void*>{v(2)}));
    zcCArrayRemoveValueAtIndex(array, 5);  // out of range: nothing
    EXPECT_EQ(contents(array), (std::vector<void*>{v(2)}));

    zcCArrayRemoveAllValues(array);
    EXPECT_EQ(array->used, 0);

    // Keeps the address for comparison, since this free, unlike zcArrayFree, does not null the
    // caller's variable. Afterwards array dangles and may not be dereferenced.
    _zcCArray* kept = array;
    zcCArrayFree(array);
    EXPECT_EQ(array, kept);  // the caller's pointer is left as it was
    zcCArrayFree(listed);
    zcCArrayFree(nullptr);
}

// The tests share the fixtures' unnamed namespace: in a unity batch a test class outside it
// would derive from a type with internal linkage.
}  // namespace
