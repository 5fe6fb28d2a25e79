#pragma once

namespace zcore {

// Writes one printf-style debug line (the text and a newline) to standard output, flushes
// it, and hands the same line to the debug console's forwarder. Any thread may log.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same as log, under its older name.
void ZCLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every logged line, newline included. The director installs one that passes
// the line to its debug console; until then lines go to standard output only.
using LogForwarder = void (*)(const char* line);
void setLogForwarder(LogForwarder forwarder);

}  // namespace zcore
