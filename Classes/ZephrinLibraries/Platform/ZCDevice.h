#pragma once

// Small engine-level device services.
namespace zcore {

class Device {
public:
    static int getDPI();
    static void setAccelerometerEnabled(bool isEnabled);
    static void setAccelerometerInterval(float interval);
    static void setKeepScreenOn(bool value);
    static void vibrate(float duration);
};

// A modal alert with the title, the message and a single "OK" button; returns at once.
void MessageBox(const char* message, const char* title);

// Writes the text and a line feed to standard output.
void LuaLog(const char* text);

}  // namespace zcore
