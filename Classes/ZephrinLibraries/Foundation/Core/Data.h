#pragma once

#include <sys/types.h>

namespace zcore {

// An owned byte buffer (malloc'ed) with its size.
class Data {
public:
    // An empty buffer, shared as a neutral return value.
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }

    // Replaces the contents with a copy; a size below 1 leaves the buffer empty.
    void copy(const unsigned char* bytes, ssize_t size);
    // Adopts a malloc'ed buffer without copying; meant for empty objects (nothing is freed).
    void fastSet(unsigned char* bytes, ssize_t size);
    void clear();
    bool isNull() const { return _bytes == nullptr || _size == 0; }
    // Hands the buffer to the caller, who frees it; the object is left empty.
    unsigned char* takeBuffer(ssize_t* size);
    // Frees the own buffer and takes over other's; other is left empty.
    void move(Data& other);

private:
    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

}  // namespace zcore
