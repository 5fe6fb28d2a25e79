#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostRunLoop.h"
#include "Platform/Host/HostView.h"

union SDL_Event;

namespace zhost {

// The interactive window's input: SDL events become the EAGL view's touches, the text
// input's typing and keys, and application state events.
//  - Fingers: normalised position times the view's size; id 0x1000 + finger id.
//  - Left mouse button: touch 1. With Ctrl held at the press, a second touch (2) mirrors it
//    about the view's centre, for pinching and rotating. A motion while it is held is reported
//    as a path of steps of at most kMouseStepPoints, as a finger would report it.
//  - Text and composing text, Backspace, Return, Ctrl+V (one paste) and the control keys go
//    to the text input.
//  - Window closed: quit; minimised or hidden: background (touches held are cancelled);
//    restored or shown: foreground; focus: active state only when focusIsActive is set.
// Loop thread only.
class HostInput : public IHostEventSource {
public:
    static constexpr std::intptr_t kMouseTouchId = 1;
    static constexpr std::intptr_t kMirrorTouchId = 2;
    static constexpr std::intptr_t kFingerTouchIdBase = 0x1000;
    // The longest step, in view points, of a held mouse's reported path (about what a fast
    // finger travels between two touch reports); a farther motion is reported in steps, at
    // most kMaxMouseSteps of them.
    static constexpr float kMouseStepPoints = 8.0f;
    static constexpr int kMaxMouseSteps = 256;

    using StateSink = std::function<void(HostEvent)>;
    using ClipboardReader = std::function<std::string()>;

    // Sets the SDL hints that keep a touch from also arriving as a mouse click and back.
    HostInput();
    ~HostInput() override;
    HostInput(const HostInput&) = delete;
    HostInput& operator=(const HostInput&) = delete;

    // Neither is owned; either may be null (its events are then dropped).
    void setView(HostTouchView* view) { view_ = view; }
    void setTextInput(HostTextInput* textInput);

    // Where state events go; HostApplication::handleEvent by default.
    void setStateSink(StateSink sink) { stateSink_ = std::move(sink); }
    // Reads the clipboard for Ctrl+V; the SDL clipboard by default.
    void setClipboardReader(ClipboardReader reader) { clipboardReader_ = std::move(reader); }
    // Window focus drives the active state (off by default: an unfocused window is active).
    void setFocusIsActive(bool value) { focusIsActive_ = value; }

    // SDL_HINT_TOUCH_MOUSE_EVENTS and SDL_HINT_MOUSE_TOUCH_EVENTS "0".
    static void configureHints();

    // While a name is set, a press of the space bar (not its repeats) is also posted under it
    // through ZPNotificationManager (a screen that fires on a desktop key sets it while shown);
    // "" stops it. The left mouse button is a touch and nothing more: a drag that began with a
    // press would fire as well as aim.
    static void setPressNotification(std::string name);
    static const std::string& pressNotification();

    // Takes every pending SDL event (none when SDL's events are not running).
    void pollEvents(std::uint64_t refresh) override;
    // One event.
    void handleEvent(const SDL_Event& event);

private:
    void handleFinger(const SDL_Event& event);
    void handleMouse(const SDL_Event& event);
    void handleKey(const SDL_Event& event);
    void handleWindow(const SDL_Event& event);
    void sendState(HostEvent event);
    // The mouse touch (and its mirror while pinching) at a window position in points.
    std::vector<ZCTouchPoint> mouseTouches(const SDL_Event& event, int x, int y) const;
    // Moves the held mouse touches to target along the way there.
    void moveMouseTouches(const std::vector<ZCTouchPoint>& target);
    void cancelHeldTouches();
    void syncKeyboard();
    static void postPress();

    HostTouchView* view_ = nullptr;
    HostTextInput* textInput_ = nullptr;
    StateSink stateSink_;
    ClipboardReader clipboardReader_;
    bool focusIsActive_ = false;

    std::map<std::intptr_t, ZCTouchPoint> fingers_;  // fingers down, by touch id
    bool mouseDown_ = false;
    bool pinching_ = false;
    std::vector<ZCTouchPoint> mouseTouches_;  // last reported mouse touches
    bool ctrlHeld_ = false;
};

}  // namespace zhost
