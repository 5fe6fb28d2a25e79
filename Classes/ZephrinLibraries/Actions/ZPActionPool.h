#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

// Memory for the actions the factory builds. A loop builds and frees thousands of actions a
// frame; the general heap takes such blocks back through its slow paths, so each thread keeps
// the blocks it freed, by size, and hands them out again warm. A kept block belongs to no
// action: the next action built in it is constructed afresh, and a block is handed to one
// live action at a time. Blocks freed on another thread than the one that took them join
// that thread's lists; a thread's lists are freed when it ends.
namespace ZPActionPool {

// A block of at least bytes, aligned for any action class.
void* take(std::size_t bytes);
// Gives back a block that take(bytes) handed out.
void give(void* block, std::size_t bytes) noexcept;
// How many blocks of the size class of bytes this thread keeps now.
std::size_t keptBlocks(std::size_t bytes);
// The most blocks a thread keeps in one size class; further ones go back to the heap.
inline constexpr std::size_t kMaxKeptPerClass = 4096;

template <class T>
struct Allocator {
    using value_type = T;
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "pooled blocks have the heap's alignment");

    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t count) { return static_cast<T*>(take(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) noexcept { give(block, count * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept
    {
        return true;
    }
};

// std::make_shared with the object and its counts in one pooled block.
template <class T, class... Args>
std::shared_ptr<T> makeShared(Args&&... args)
{
    return std::allocate_shared<T>(Allocator<T>(), std::forward<Args>(args)...);
}

} // namespace ZPActionPool
