#pragma once

#include <string>

// Random identifiers, and the identifier of this device.
class ZPUniqueID {
public:
    // A new random (version 4) UUID as 32 upper-case hexadecimal characters without dashes,
    // from the system's cryptographic random source. Throws std::runtime_error when that
    // source fails; an identifier from a weaker source could collide or be guessed.
    static std::string uuidString();
    // A new secret of 256 random bits from the same source, as 64 upper-case hexadecimal
    // characters. Throws std::runtime_error when the source fails.
    static std::string secretString();
    // The device identifier kept in the deep store under "ZPUniqueIDDeviceID"; made with
    // uuidString() and stored the first time. It stays the same until eraseDeviceID(), for
    // the rest of the process even when the deep store could not keep it.
    static std::string getDeviceID();
    // Forgets the device identifier; the next getDeviceID() makes a new one. True when the
    // deep store holds none afterwards.
    static bool eraseDeviceID();
};
