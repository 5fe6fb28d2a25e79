#pragma once

#include <cstdint>

namespace zhost {

// The one source of every draw the game makes for look and play (particles, shell ejection,
// charm swings, sound variations, unit expressions, offers' pools, shuffles). A headless run seeds it
// (--seed), so a script plays the same way every time; otherwise it starts from the
// system's entropy. Not for secrets or identifiers: those take the system's own source.
// Any thread; draws from several threads interleave in no fixed order.
class HostRandom {
public:
    // Restarts the sequence from this seed.
    static void seed(std::uint64_t value);
    // Restarts the sequence from the system's entropy.
    static void seedFromSystem();

    // A uniformly drawn 32-bit value.
    static std::uint32_t next();
    // Uniform in [0, bound); 0 for a bound of 0 or 1.
    static std::uint32_t below(std::uint32_t bound);
    // Uniform in [0, 1).
    static double unit();

    // The source as a standard random bit generator, for the standard algorithms
    // (std::shuffle and the distributions): every value comes from next().
    struct Bits {
        using result_type = std::uint32_t;
        static constexpr result_type min() { return 0; }
        static constexpr result_type max() { return 0xffffffffu; }
        result_type operator()() const { return next(); }
    };
};

}  // namespace zhost
