#include "Actions/ZPActionPool.h"

#include <array>

namespace ZPActionPool {

namespace action_pool_detail {

// Size classes of 64 bytes up to 2 KiB; larger blocks come from the heap each time.
constexpr std::size_t kGranule = 64;
constexpr std::size_t kClasses = 32;

struct FreeBlock {
    FreeBlock* next;
};

struct ThreadLists {
    std::array<FreeBlock*, kClasses> heads{};
    std::array<std::size_t, kClasses> counts{};

    ~ThreadLists()
    {
        for (std::size_t c = 0; c < kClasses; ++c) {
            while (FreeBlock* block = heads[c]) {
                heads[c] = block->next;
                ::operator delete(block);
            }
        }
    }
};

// Plain pointers, usable while the thread's objects die: a block given back then goes to the heap.
// Initial-exec: the engine library is loaded with the program, so no call per access.
[[gnu::tls_model("initial-exec")]] thread_local ThreadLists* threadLists = nullptr;
[[gnu::tls_model("initial-exec")]] thread_local bool threadListsGone = false;
struct ThreadListsOwner {
    ~ThreadListsOwner()
    {
        delete threadLists;
        threadLists = nullptr;
        threadListsGone = true;
    }
};
thread_local ThreadListsOwner threadListsOwner;

ThreadLists* listsOfThread()
{
    if (!threadLists && !threadListsGone) {
        (void)&threadListsOwner;
        threadLists = new ThreadLists();
    }
    return threadLists;
}

// The class index of bytes; kClasses when it is too large to keep.
std::size_t classOf(std::size_t bytes)
{
    if (bytes == 0)
        return 0;
    const std::size_t index = (bytes - 1) / kGranule;
    return index < kClasses ? index : kClasses;
}

} // namespace action_pool_detail

void* take(std::size_t bytes)
{
    using namespace action_pool_detail;
    const std::size_t index = classOf(bytes);
    if (index == kClasses)
        return ::operator new(bytes);
    if (ThreadLists* lists = listsOfThread()) {
        if (FreeBlock* block = lists->heads[index]) {
            lists->heads[index] = block->next;
            --lists->counts[index];
            return block;
        }
    }
    // Every block of a class has the class's full size, so any kept block serves any request of it.
    return ::operator new((index + 1) * kGranule);
}

void give(void* block, std::size_t bytes) noexcept
{
    using namespace action_pool_detail;
    if (!block)
        return;
    const std::size_t index = classOf(bytes);
    ThreadLists* lists = index == kClasses ? nullptr : threadLists;
    if (!lists && index != kClasses && !threadListsGone) {
        try {
            lists = listsOfThread();
        } catch (...) {
            lists = nullptr;
        }
    }
    if (!lists || lists->counts[index] >= kMaxKeptPerClass) {
        ::operator delete(block);
        return;
    }
    FreeBlock* const freed = static_cast<FreeBlock*>(block);
    freed->next = lists->heads[index];
    lists->heads[index] = freed;
    ++lists->counts[index];
}

std::size_t keptBlocks(std::size_t bytes)
{
    using namespace action_pool_detail;
    const std::size_t index = classOf(bytes);
    const ThreadLists* lists = threadLists;
    return index == kClasses || !lists ? 0 : lists->counts[index];
}

} // namespace ZPActionPool
