#pragma once

// Dates in milliseconds that read back as exactly a server second. At today's dates not every
// second has one (milliseconds over 1000 are sparser than seconds), so a test that needs "due
// exactly now" moves the virtual clock on by microseconds until the seconds it uses have one.

#include <functional>
#include <initializer_list>

namespace zhost {
class HostClock;
}

namespace zptest {

// True when seconds * 1000 divided by 1000 gives the same seconds back.
bool hasExactMilliseconds(double seconds);

// Moves `clock` on until every offset from the server time has an exact millisecond date, and
// returns that server time in seconds; a test failure when no such time comes within a second.
double exactServerSeconds(zhost::HostClock& clock, std::initializer_list<double> offsets = {0.0});

}  // namespace zptest
