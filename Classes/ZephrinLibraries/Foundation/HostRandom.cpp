/*
 * Draws random numbers from one process-wide 64-bit Mersenne Twister behind a mutex. below and
 * unit both go through next, so every draw advances the same sequence.
 */
#include "Foundation/HostRandom.h"

#include <mutex>
#include <random>

namespace zhost {

namespace host_random_detail {

struct Source {
    std::mutex mutex;
    std::mt19937_64 engine{std::random_device{}()};
};

Source& source()
{
    // Never destroyed: a worker may still draw while the process ends.
    static Source* const shared = new Source();
    return *shared;
}

}  // namespace host_random_detail

void HostRandom::seed(std::uint64_t value)
{
    host_random_detail::Source& shared = host_random_detail::source();
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.engine.seed(value);
}

void HostRandom::seedFromSystem()
{
    std::random_device device;
    seed((static_cast<std::uint64_t>(device()) << 32) | device());
}

std::uint32_t HostRandom::next()
{
    host_random_detail::Source& shared = host_random_detail::source();
    std::lock_guard<std::mutex> lock(shared.mutex);
    return static_cast<std::uint32_t>(shared.engine() >> 32);
}

std::uint32_t HostRandom::below(std::uint32_t bound)
{
    if (bound <= 1)
        return 0;
    // Rejection keeps every value equally likely.
    const std::uint32_t limit = static_cast<std::uint32_t>(-bound) % bound;
    // limit is 2^32 mod bound. For a bound of 10 it is 6: the values 0 to 5 are redrawn, leaving
    // 4294967290 values, an exact multiple of 10.
    for (;;) {
        const std::uint32_t value = next();
        if (value >= limit)
            return value % bound;
    }
}

double HostRandom::unit()
{
    // The largest draw, 4294967295, still gives a result below 1, and a double holds it exactly.
    return static_cast<double>(next()) * (1.0 / 4294967296.0);
}

}  // namespace zhost
