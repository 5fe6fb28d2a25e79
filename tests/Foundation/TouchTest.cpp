/*
 * Pins down two classes: a touch that remembers its start, previous and current positions, and a
 * byte buffer that owns malloc'ed memory. The touch test feeds one object a run of updates, so
 * each group of expectations rests on the updates before it. The buffer tests fill objects by
 * copying bytes or by handing over a malloc'ed block, then compare raw pointers to tell a copy
 * from a transfer. Emptiness is checked through pointer, size and isNull, since a buffer that gave
 * its bytes away must show it in all three.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "Foundation/Core/Data.h"
#include "Foundation/Core/Touch.h"

using zcore::Data;
using zcore::Touch;
using zcore::Vec2;

namespace {

void expectPoint(const Vec2& actual, float x, float y, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, x) << what;
    EXPECT_FLOAT_EQ(actual.y, y) << what;
}

// A malloc'ed buffer holding the given text (without its terminator).
unsigned char* mallocBytes(const char* text)
{
    // The terminator is left out, so the block for "hello" is 5 bytes long and can only be read
    // together with its size.
    const size_t n = std::strlen(text);
    // The block comes from malloc because these buffers are released with std::free, as the
    // takeBuffer test does itself; memory from new[] would not match.
    auto* bytes = static_cast<unsigned char*>(std::malloc(n));
    std::memcpy(bytes, text, n);
    return bytes;
}

// Goes by pointer and size because the bytes carry no terminator. A null object reads as an empty
// string, so a test that cares about null also asks isNull.
std::string dataText(const Data& data)
{
    if (data.isNull()) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

}  // namespace

TEST(Touch, NewTouchHasEqualLocationsAndFollowsMovesFromItsStart)
{
    Touch touch;
    EXPECT_EQ(touch.getID(), 0);
    expectPoint(touch.getLocation(), 0, 0, "before any info");
    EXPECT_EQ(touch.getReferenceCount(), 1u);

    touch.setTouchInfo(3, 100, 200);
    EXPECT_EQ(touch.getID(), 3);
    expectPoint(touch.getLocation(), 100, 200, "location");
    expectPoint(touch.getPreviousLocation(), 100, 200, "previous: the first location, not the origin");
    expectPoint(touch.getStartLocation(), 100, 200, "start");
    expectPoint(touch.getDelta(), 0, 0, "first delta");

    // The location before this call becomes the previous one, so the delta is 130 - 100 = 30 and
    // 150 - 200 = -50.
    touch.setTouchInfo(3, 130, 150, 0.5f, 6.0f);
    expectPoint(touch.getLocation(), 130, 150, "moved");
    expectPoint(touch.getPreviousLocation(), 100, 200, "previous after a move");
    expectPoint(touch.getStartLocation(), 100, 200, "start stays");
    expectPoint(touch.getDelta(), 30, -50, "delta is the move");
    EXPECT_FLOAT_EQ(touch.getCurrentForce(), 0.5f);
    EXPECT_FLOAT_EQ(touch.getMaxForce(), 6.0f);

    // Leaving out the two force arguments reports zero force; the 0.5 and 6.0 of the last update
    // are not carried over.
    touch.setTouchInfo(3, 131, 149);
    expectPoint(touch.getDelta(), 1, -1, "delta of the last update only");
    expectPoint(touch.getStartLocation(), 100, 200, "start stays after two moves");
    EXPECT_FLOAT_EQ(touch.getCurrentForce(), 0.0f) << "an update without force clears it";
    EXPECT_FLOAT_EQ(touch.getMaxForce(), 0.0f);

    // The "in view" forms report the same values: no coordinate conversion happens here.
    expectPoint(touch.getLocationInView(), 131, 149, "in view");
    expectPoint(touch.getPreviousLocationInView(), 130, 150, "previous in view");
    expectPoint(touch.getStartLocationInView(), 100, 200, "start in view");
}

TEST(Data, CopyingGivesAnIndependentBufferAndSmallSizesStayEmpty)
{
    const unsigned char source[] = {'a', 'b', 'c'};
    struct Case {
        const char* name;
        const unsigned char* bytes;
        ssize_t size;
        std::string expected;
    };
    const Case cases[] = {
        {"three bytes", source, 3, "abc"},
        {"size 0 with a real pointer", source, 0, ""},
        {"negative size", source, -5, ""},
        {"null pointer with a size", nullptr, 3, ""},
    };
    for (const Case& c : cases) {
        Data data;
        data.copy(c.bytes, c.size);
        EXPECT_EQ(dataText(data), c.expected) << c.name;
        // An empty expected text also selects the checks for a null object: no pointer is kept,
        // even where the source pointer was real.
        if (c.expected.empty()) {
            EXPECT_EQ(data.getBytes(), nullptr) << c.name;
            EXPECT_EQ(data.getSize(), 0) << c.name;
            EXPECT_TRUE(data.isNull()) << c.name;
        } else {
            EXPECT_NE(data.getBytes(), c.bytes) << c.name << ": copied, not adopted";
        }
    }

    // A copy replaces earlier contents.
    Data data;
    data.copy(source, 3);
    // Takes 'b' and 'c' only; a copy that appended to the first one would read "abcbc".
    data.copy(source + 1, 2);
    EXPECT_EQ(dataText(data), "bc");
}

TEST(Data, CopiesAndMovesKeepOwnershipStraight)
{
    Data original;
    // Ownership of the block passes to the object here, which is why the test keeps no pointer to
    // free.
    original.fastSet(mallocBytes("hello"), 5);

    Data copied(original);
    EXPECT_EQ(dataText(copied), "hello");
    EXPECT_NE(copied.getBytes(), original.getBytes());

    Data assigned;
    // Gives the target contents of its own first, so that the assignment has something to replace.
    assigned.copy(reinterpret_cast<const unsigned char*>("xy"), 2);
    assigned = original;
    EXPECT_EQ(dataText(assigned), "hello");
    EXPECT_NE(assigned.getBytes(), original.getBytes());

    // Self-assignment keeps the bytes (it must not free what it is about to copy).
    Data& alias = assigned;
    assigned = alias;
    EXPECT_EQ(dataText(assigned), "hello");

    // Copying a part of its own buffer reads the bytes before they are freed.
    Data self;
    self.fastSet(mallocBytes("abcdef"), 6);
    // Source and destination overlap: 3 bytes from offset 2 of "abcdef" are "cde".
    self.copy(self.getBytes() + 2, 3);
    EXPECT_EQ(dataText(self), "cde");

    // The address has to be noted before the move, because the source reports a null pointer
    // afterwards.
    unsigned char* const bytes = original.getBytes();
    Data moved(std::move(original));
    EXPECT_EQ(moved.getBytes(), bytes) << "a move takes the pointer";
    EXPECT_EQ(dataText(moved), "hello");
    EXPECT_EQ(original.getBytes(), nullptr);  // NOLINT(bugprone-use-after-move): a moved-from buffer is empty
    EXPECT_EQ(original.getSize(), 0);
    EXPECT_TRUE(original.isNull());

    Data target;
    target.copy(reinterpret_cast<const unsigned char*>("old"), 3);
    target = std::move(moved);
    EXPECT_EQ(target.getBytes(), bytes);
    EXPECT_TRUE(moved.isNull());  // NOLINT(bugprone-use-after-move)

    Data other;
    // This form takes a plain object without std::move at the call, yet it empties its argument
    // just as a move does.
    other.move(target);
    EXPECT_EQ(other.getBytes(), bytes);
    EXPECT_TRUE(target.isNull());
    other.move(other);
    EXPECT_EQ(dataText(other), "hello") << "moving into itself keeps the bytes";
}

TEST(Data, TakeBufferHandsOverTheBytesAndLeavesItEmpty)
{
    // A starting value that is no valid size, so the 5 checked below must have been written by the
    // call.
    ssize_t size = -1;
    unsigned char* taken = nullptr;
    {
        // The object lives in an inner scope so that its destructor has run before the taken bytes
        // are read and freed below.
        Data data;
        data.fastSet(mallocBytes("bytes"), 5);
        unsigned char* const expected = data.getBytes();
        taken = data.takeBuffer(&size);
        EXPECT_EQ(taken, expected);
        EXPECT_EQ(size, 5);
        EXPECT_TRUE(data.isNull());
        EXPECT_EQ(data.getBytes(), nullptr);
        EXPECT_EQ(data.getSize(), 0);
    }  // the destructor frees nothing: the caller owns the buffer now
    EXPECT_EQ(std::string(reinterpret_cast<char*>(taken), 5), "bytes");
    std::free(taken);

    Data data;
    data.fastSet(mallocBytes("z"), 1);
    std::free(data.takeBuffer(nullptr));  // a null size pointer is allowed
    EXPECT_TRUE(data.isNull());
}

TEST(Data, NullAndClear)
{
    EXPECT_TRUE(Data::Null.isNull());
    EXPECT_EQ(Data::Null.getSize(), 0);

    Data data;
    EXPECT_TRUE(data.isNull());
    data.copy(reinterpret_cast<const unsigned char*>("q"), 1);
    EXPECT_FALSE(data.isNull());
    data.clear();
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(data.getBytes(), nullptr);
    data.clear();  // clearing twice is harmless

    // A pointer with size 0 counts as null.
    Data odd;
    odd.fastSet(mallocBytes("w"), 0);
    EXPECT_TRUE(odd.isNull());
}
