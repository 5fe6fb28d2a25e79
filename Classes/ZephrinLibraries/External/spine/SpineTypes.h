/*
 * Wraps std::string and std::vector behind small interfaces, and adds a colour, a chain of class
 * identities and two enumerations. The wrappers own their contents and copy them by value. Class
 * identities cannot be copied, because the address of each object is what tells one class from
 * another. Indexing is unchecked, so callers keep an index below size().
 */
#pragma once

// Small value types shared by the skeletal-animation layer: text, arrays, colours, the
// exact-type test of attachments and the enumerations that callers switch on.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace spine {

class String {
public:
    String() = default;
    // Null becomes an empty string, because building a std::string from a null pointer is
    // undefined.
    String(const char* text) : value(text ? text : "") {}
    String(std::string text) : value(std::move(text)) {}

    // The pointer stays valid only until this string is changed or destroyed.
    const char* buffer() const { return value.c_str(); }
    std::size_t length() const { return value.size(); }
    bool isEmpty() const { return value.empty(); }
    const std::string& str() const { return value; }
    operator const std::string&() const { return value; }

    bool operator==(const String& other) const { return value == other.value; }

private:
    std::string value;
};

template <typename T>
class Vector {
public:
    std::size_t size() const { return items.size(); }
    T& operator[](std::size_t index) { return items[index]; }
    const T& operator[](std::size_t index) const { return items[index]; }
    T* buffer() { return items.data(); }
    const T* buffer() const { return items.data(); }
    // Growth may move the elements, so pointers from buffer() and iterators must be fetched again
    // afterwards.
    void add(const T& item) { items.push_back(item); }
    void clear() { items.clear(); }
    // fill goes only into new elements: going from 2 to 5 keeps the first two and appends three
    // copies, and going from 5 to 2 drops the last three.
    void setSize(std::size_t count, const T& fill) { items.resize(count, fill); }
    // Reserves memory only; size() is unchanged, so the new room cannot be indexed yet.
    void ensureCapacity(std::size_t count) { items.reserve(count); }

    auto begin() { return items.begin(); }
    auto end() { return items.end(); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }

private:
    std::vector<T> items;
};

// Starts as opaque white; components are stored as given, with no clamping.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    Color() = default;
    Color(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    Color& set(float red, float green, float blue, float alpha)
    {
        r = red;
        g = green;
        b = blue;
        a = alpha;
        return *this;
    }
};

// One static object per class; the exact-type test compares addresses.
class RTTI {
public:
    // The name pointer is kept, not copied, so the text must outlive this object; a root class
    // passes a null parent, which ends the walk in instanceOf().
    RTTI(const char* name, const RTTI* parent) : className(name), base(parent) {}
    RTTI(const RTTI&) = delete;
    RTTI& operator=(const RTTI&) = delete;

    const char* getClassName() const { return className; }
    bool isExactly(const RTTI& other) const { return this == &other; }
    // Climbs from this class towards the root. With C derived from B and B from A, C.instanceOf(A)
    // compares C, B, then A and gives true, while A.instanceOf(C) gives false.
    bool instanceOf(const RTTI& other) const
    {
        for (const RTTI* type = this; type; type = type->base)
            if (type == &other)
                return true;
        return false;
    }

private:
    const char* className;
    const RTTI* base;
};

enum BlendMode {
    BlendMode_Normal = 0,
    BlendMode_Additive,
    BlendMode_Multiply,
    BlendMode_Screen,
};

// The numbers are part of the listener contract.
enum EventType {
    EventType_Start = 0,
    EventType_Interrupt = 1,
    EventType_End = 2,
    EventType_Complete = 3,
    EventType_Dispose = 4,
    EventType_Event = 5,
};

}  // namespace spine
