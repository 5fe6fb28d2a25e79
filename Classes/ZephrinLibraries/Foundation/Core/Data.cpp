#include "Foundation/Core/Data.h"

#include <cstdlib>
#include <cstring>

namespace zcore {

const Data Data::Null;

Data::Data(const Data& other)
{
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept
{
    move(other);
}

Data::~Data()
{
    clear();
}

Data& Data::operator=(const Data& other)
{
    // Self-assignment must not free the bytes about to be copied.
    if (this != &other) {
        copy(other._bytes, other._size);
    }
    return *this;
}

Data& Data::operator=(Data&& other) noexcept
{
    move(other);
    return *this;
}

void Data::move(Data& other)
{
    if (this == &other) {
        return;
    }
    clear();
    _bytes = other._bytes;
    _size = other._size;
    other._bytes = nullptr;
    other._size = 0;
}

void Data::copy(const unsigned char* bytes, ssize_t size)
{
    // The new buffer is filled before the old one is freed, so a source inside the own
    // buffer stays readable.
    unsigned char* buffer = nullptr;
    if (size >= 1 && bytes != nullptr) {
        buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (buffer != nullptr) {
            std::memcpy(buffer, bytes, static_cast<size_t>(size));
        }
    }
    clear();
    if (buffer != nullptr) {
        _bytes = buffer;
        _size = size;
    }
}

void Data::fastSet(unsigned char* bytes, ssize_t size)
{
    _bytes = bytes;
    _size = size;
}

void Data::clear()
{
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

unsigned char* Data::takeBuffer(ssize_t* size)
{
    unsigned char* buffer = _bytes;
    if (size != nullptr) {
        *size = _size;
    }
    _bytes = nullptr;
    _size = 0;
    return buffer;
}

}  // namespace zcore
