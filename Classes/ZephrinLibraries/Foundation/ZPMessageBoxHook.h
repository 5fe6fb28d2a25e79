#pragma once

#include "Foundation/ZPRegisteredHook.h"

// How ZPShowMessage reaches the device's modal alert, which the platform layer above shows.
// The platform registers its hook when the engine library loads; with none registered the
// message is written as a log line instead.
class ZPMessageBoxHook : public ZPRegisteredHook<ZPMessageBoxHook> {
public:
    virtual ~ZPMessageBoxHook() = default;

    // A modal alert with the title, the message and a single "OK" button; returns at once.
    virtual void show(const char* message, const char* title) = 0;
};
