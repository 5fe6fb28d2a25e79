#pragma once

// Log lines of the stand-alone audio engine, on standard output with the prefix
// "<level>/<unit> (<line>): ", e.g. "E/AudioEngine-inl (212): ". A trailing newline of the
// text is dropped (the logger adds one).

namespace zcore::experimental {

void audioEngineLog(char level, const char* unit, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace zcore::experimental

#define ZC_AUDIO_LOG(level, unit, ...) ::zcore::experimental::audioEngineLog(level, unit, __LINE__, __VA_ARGS__)
