#include "Foundation/Core/ScreenChange.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <unordered_map>

namespace zcore {

namespace {

constexpr std::uint64_t kSeed = 0x9E3779B97F4A7C15ull;

std::atomic<bool> g_marked{true};
bool g_drawn = true;
bool g_lastChanged = true;
std::uint64_t g_hash = kSeed;
std::uint64_t g_previousHash = 0;
std::uint64_t g_presented = 0;
std::uint64_t g_skipped = 0;
// Only the thread that makes the screen's frames notes draws; other threads draw elsewhere.
std::thread::id g_frameThread;
bool g_inFrame = false;
unsigned g_program = 0;
std::unordered_map<unsigned, std::uint64_t> g_programUniforms;

inline std::uint64_t mix(std::uint64_t hash, std::uint64_t word)
{
    hash ^= word + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    return hash * 0xFF51AFD7ED558CCDull;
}

}  // namespace

void ScreenChange::mark()
{
    g_marked.store(true, std::memory_order_relaxed);
}

bool ScreenChange::beginFrame(bool mustDraw)
{
    const bool marked = g_marked.exchange(false, std::memory_order_relaxed);
    g_drawn = mustDraw || marked || g_lastChanged;
    if (!g_drawn)
        ++g_skipped;
    g_hash = kSeed;
    g_frameThread = std::this_thread::get_id();
    g_inFrame = true;
    for (auto& entry : g_programUniforms)
        entry.second = kSeed;
    return g_drawn;
}

namespace {
std::uint64_t mixBytes(std::uint64_t hash, const void* data, std::size_t bytes)
{
    const unsigned char* at = static_cast<const unsigned char*>(data);
    hash = mix(hash, bytes);
    while (bytes >= sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        hash = mix(hash, word);
        at += sizeof word;
        bytes -= sizeof word;
    }
    if (bytes != 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, bytes);
        hash = mix(hash, word);
    }
    return hash;
}
}  // namespace

void ScreenChange::noteDrawInput(const void* data, std::size_t bytes)
{
    if (std::this_thread::get_id() != g_frameThread)
        return;
    g_hash = mixBytes(g_hash, data, bytes);
}

void ScreenChange::useProgram(unsigned program)
{
    if (std::this_thread::get_id() == g_frameThread)
        g_program = program;
}

void ScreenChange::noteUniformInput(const void* data, std::size_t bytes)
{
    if (std::this_thread::get_id() != g_frameThread)
        return;
    if (!g_inFrame) {
        mark();
        return;
    }
    auto found = g_programUniforms.try_emplace(g_program, kSeed).first;
    found->second = mixBytes(found->second, data, bytes);
}

void ScreenChange::noteProgramUniforms()
{
    if (std::this_thread::get_id() != g_frameThread)
        return;
    const auto found = g_programUniforms.find(g_program);
    g_hash = mix(g_hash, found == g_programUniforms.end() ? kSeed : found->second);
    g_hash = mix(g_hash, g_program);
}

void ScreenChange::endFrame()
{
    g_inFrame = false;
    g_lastChanged = g_hash != g_previousHash;
    g_previousHash = g_hash;
}

bool ScreenChange::frameDrawn()
{
    return g_drawn;
}

std::uint64_t ScreenChange::presentedFrames()
{
    return g_presented;
}

std::uint64_t ScreenChange::skippedFrames()
{
    return g_skipped;
}

void ScreenChange::countPresent()
{
    ++g_presented;
}

void ScreenChange::reset()
{
    g_marked.store(true, std::memory_order_relaxed);
    g_drawn = true;
    g_lastChanged = true;
    g_hash = kSeed;
    g_previousHash = 0;
    g_presented = 0;
    g_skipped = 0;
    g_inFrame = false;
    g_program = 0;
    g_programUniforms.clear();
}

}  // namespace zcore
