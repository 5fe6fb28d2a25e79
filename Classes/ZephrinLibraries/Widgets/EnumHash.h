#pragma once

#include <cstddef>

// Hash of any enumeration by its underlying value.
struct EnumHash {
    template <class T>
    std::size_t operator()(T value) const
    {
        return static_cast<std::size_t>(value);
    }
};
