#pragma once

#include <cstdint>

namespace zcore {

// Smallest power of two >= x for 1 <= x <= 2^30; 0 for x <= 0 and when the answer does not fit an int.
int zcNextPOT(int x);

namespace utils {

// Reads a number with at most seven digits after the point (the rest is dropped, not rounded).
// Leading blanks are skipped, reading stops at the first character that does not fit, and
// nothing readable (or a null pointer) gives 0. Independent of the process locale.
double atof(const char* text);

// Wall-clock seconds since the Unix epoch, microseconds as the fraction.
double gettime();
// Wall-clock milliseconds since the Unix epoch.
int64_t getTimeInMilliseconds();

} // namespace utils

// A lock that does nothing: it gives no mutual exclusion.
class Lock {
public:
    void lock() {}
    void unlock() {}
};

} // namespace zcore
