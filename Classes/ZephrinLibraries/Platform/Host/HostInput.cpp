/*
 * Turns SDL events into touches on a view, typing for a text input and application state changes.
 * Each poll first brings the keyboard's visibility up to date, then drains the SDL queue through
 * one dispatcher that hands each event to the handler for its kind. Fingers and the mouse are
 * tracked separately between press and release, so that moves without a known press are dropped
 * and held touches can be cancelled when the window goes away. The press notification name stands
 * apart from this: it is shared by the whole process, not kept per input object.
 */
#include "Platform/Host/HostInput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "Foundation/Core/IMEDispatcher.h"
#include "Foundation/Core/ScreenChange.h"
#include "Foundation/ZPNotificationManager.h"

namespace zhost {

namespace {

using KeyCode = zcore::EventKeyboard::KeyCode;

// SDL's clipboard, window and text input calls below are made only while this holds, so a run
// without video does without them.
bool videoRunning()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

std::string readSdlClipboard()
{
    if (!videoRunning()) {
        return std::string();
    }
    char* text = SDL_GetClipboardText();
    if (text == nullptr) {
        return std::string();
    }
    // SDL hands over ownership of the text, so it is copied before being freed.
    std::string result(text);
    SDL_free(text);
    return result;
}

// Keys that type nothing but an edit field may act on.
bool controlKeyFor(SDL_Keycode key, KeyCode& out)
{
    // For a key outside this list out is left as it was and the result is false.
    switch (key) {
    case SDLK_ESCAPE: out = KeyCode::KEY_ESCAPE; return true;
    case SDLK_TAB: out = KeyCode::KEY_TAB; return true;
    case SDLK_DELETE: out = KeyCode::KEY_DELETE; return true;
    case SDLK_HOME: out = KeyCode::KEY_HOME; return true;
    case SDLK_END: out = KeyCode::KEY_END; return true;
    case SDLK_LEFT: out = KeyCode::KEY_LEFT_ARROW; return true;
    case SDLK_RIGHT: out = KeyCode::KEY_RIGHT_ARROW; return true;
    case SDLK_UP: out = KeyCode::KEY_UP_ARROW; return true;
    case SDLK_DOWN: out = KeyCode::KEY_DOWN_ARROW; return true;
    default: return false;
    }
}

}  // namespace

HostInput::HostInput()
{
    configureHints();
}

// The visibility listener holds nothing of this input, so it may outlive it.
HostInput::~HostInput() = default;

void HostInput::configureHints()
{
    // Each touch arrives once: as a finger, never also as a synthesised mouse click (and the
    // other way round).
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

void HostInput::setTextInput(HostTextInput* textInput)
{
    // The previous text input loses its listener first, so its later visibility changes no longer
    // switch SDL's text input on or off.
    if (textInput_ != nullptr) {
        textInput_->setKeyboardVisibilityListener(nullptr);
    }
    textInput_ = textInput;
    if (textInput_ == nullptr) {
        return;
    }
    // Text input (and with it the system's input method window) runs only while the
    // keyboard counts as shown.
    textInput_->setKeyboardVisibilityListener([](bool shown) {
        if (!videoRunning()) {
            return;
        }
        if (shown) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    });
    if (videoRunning() && !textInput_->takesText()) {
        SDL_StopTextInput();  // SDL starts with text input on
    }
}

void HostInput::pollEvents(std::uint64_t /*refresh*/)
{
    syncKeyboard();
    // Without SDL's event system only the keyboard sync above takes place.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        handleEvent(event);
    }
}

// A function-local static is made on first use, so the name can be set before any HostInput
// exists.
std::string& pressNotificationName()
{
    static std::string name;
    return name;
}

void HostInput::setPressNotification(std::string name) { pressNotificationName() = std::move(name); }

const std::string& HostInput::pressNotification() { return pressNotificationName(); }

void HostInput::postPress()
{
    // A copy is taken because an observer may set another name while this notification is being
    // sent.
    const std::string name = pressNotificationName();
    if (!name.empty())
        ZPNotificationManager::sharedManager()->emitNotification(name, nullptr);
}

// Runs before each text event and each key passed to the text input as well as once per poll, so a
// change caused by one event is taken in before the next one of the same batch.
void HostInput::syncKeyboard()
{
    if (textInput_ != nullptr) {
        textInput_->syncKeyboardVisibility();
    }
}

void HostInput::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        handleFinger(event);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
        handleMouse(event);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handleKey(event);
        break;
    case SDL_TEXTINPUT:
        syncKeyboard();
        if (textInput_ != nullptr) {
            textInput_->typeText(std::string(event.text.text));
        }
        break;
    case SDL_TEXTEDITING:
        syncKeyboard();
        if (textInput_ != nullptr) {
            textInput_->composeText(std::string(event.edit.text));
        }
        break;
    case SDL_WINDOWEVENT:
        handleWindow(event);
        break;
    case SDL_QUIT:
        sendState(HostEvent::Quit);
        break;
    default:
        break;
    }
}

// --- touches ---

void HostInput::handleFinger(const SDL_Event& event)
{
    const SDL_TouchFingerEvent& finger = event.tfinger;
    // Touches that SDL makes out of mouse events are dropped here as well as by the hint, since
    // handleMouse already reports the mouse.
    if (view_ == nullptr || finger.touchId == SDL_MOUSE_TOUCHID) {
        return;
    }
    const zcore::Size size = view_->frame().size;
    ZCTouchPoint point;
    // Finger 3 becomes id 0x1003, which keeps low finger ids clear of the mouse's 1 and 2. A
    // normalised x of 0.25 in a view 960 wide gives 240.
    point.id = kFingerTouchIdBase + static_cast<std::intptr_t>(finger.fingerId);
    point.x = finger.x * size.width;
    point.y = finger.y * size.height;

    if (event.type == SDL_FINGERDOWN) {
        fingers_[point.id] = point;
        view_->touchesBegan({point});
        return;
    }
    auto it = fingers_.find(point.id);
    if (it == fingers_.end()) {
        return;  // its press was never seen (or was cancelled)
    }
    if (event.type == SDL_FINGERMOTION) {
        // Force is filled in only for moves whose device reports pressure; otherwise the point
        // keeps its default force fields.
        if (finger.pressure > 0.0f) {
            point.force = finger.pressure;
            point.maximumPossibleForce = 1.0f;
        }
        it->second = point;
        view_->touchesMoved({point});
    } else {
        // Forgotten before the view is told, so a cancel set off by the view's reaction does not
        // report this finger again.
        fingers_.erase(it);
        view_->touchesEnded({point});
    }
}

std::vector<ZCTouchPoint> HostInput::mouseTouches(const SDL_Event& event, int x, int y) const
{
    const zcore::Size size = view_->frame().size;
    // Mouse positions are window points; the view may be drawn into a window of another size.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // Motion events come through here too; SDL keeps windowID at the same place in both event
    // structs, so reading it through button serves for either.
    if (SDL_Window* window = videoRunning() ? SDL_GetWindowFromID(event.button.windowID) : nullptr) {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window, &w, &h);
        if (w > 0 && h > 0) {
            // In a window 480 wide showing a view 960 wide the scale is 2, so a click at x 100
            // lands at 200. With no window or an empty one the position passes through unscaled.
            scaleX = size.width / static_cast<float>(w);
            scaleY = size.height / static_cast<float>(h);
        }
    }
    std::vector<ZCTouchPoint> touches(1);
    touches[0].id = kMouseTouchId;
    touches[0].x = static_cast<float>(x) * scaleX;
    touches[0].y = static_cast<float>(y) * scaleY;
    // In a 960 by 640 view a touch at (200, 100) gets its mirror at (760, 540), so the midpoint of
    // the two stays at the centre during the drag.
    if (pinching_) {
        ZCTouchPoint mirror;
        mirror.id = kMirrorTouchId;
        mirror.x = size.width - touches[0].x;
        mirror.y = size.height - touches[0].y;
        touches.push_back(mirror);
    }
    return touches;
}

void HostInput::handleMouse(const SDL_Event& event)
{
    if (view_ == nullptr) {
        return;
    }
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        // A further left press while the button counts as down is ignored, so touch 1 cannot begin
        // twice.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || mouseDown_) {
            return;
        }
        mouseDown_ = true;
        // Decided once, at the press: letting go of Ctrl during the drag must not change the
        // number of touches. The tracked key and SDL's modifier state are both asked, and either
        // is enough.
        pinching_ = ctrlHeld_ || (SDL_GetModState() & KMOD_CTRL) != 0;
        mouseTouches_ = mouseTouches(event, event.button.x, event.button.y);
        view_->touchesBegan(mouseTouches_);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) {
            return;
        }
        moveMouseTouches(mouseTouches(event, event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || !mouseDown_) {
            return;
        }
        // Worked out before pinching_ is cleared, as mouseTouches() reads it; otherwise the mirror
        // touch would begin but not end.
        mouseTouches_ = mouseTouches(event, event.button.x, event.button.y);
        mouseDown_ = false;
        pinching_ = false;
        view_->touchesEnded(mouseTouches_);
        mouseTouches_.clear();
        break;
    default:
        break;
    }
}

void HostInput::moveMouseTouches(const std::vector<ZCTouchPoint>& target)
{
    // A finger reports the path it travels; a pointer may jump far between two events (a
    // quick flick, a remote desktop, a program moving it). The touch areas ignore the step
    // that leaves their sensitivity square, so a jump that crosses it in one event would move
    // nothing: the jump is reported as the path a finger would have taken.
    const std::vector<ZCTouchPoint> from = mouseTouches_;
    // Touches are paired by index below, so lists of different length cannot be interpolated and
    // go out as a single move.
    if (from.size() != target.size()) {
        mouseTouches_ = target;
        view_->touchesMoved(mouseTouches_);
        return;
    }
    // The first touch alone sets the number of steps; a mirror moves equally far in the opposite
    // direction.
    const float dx = target[0].x - from[0].x;
    const float dy = target[0].y - from[0].y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // A move of 20 points gives ceil(2.5) = 3 steps of about 6.7 points. No movement still gives
    // one step, which also keeps the division by steps valid. Beyond 2048 points the cap of 256
    // holds and the steps grow longer than 8.
    const int steps = std::clamp(static_cast<int>(std::ceil(distance / kMouseStepPoints)), 1, kMaxMouseSteps);
    for (int step = 1; step <= steps; ++step) {
        const float t = static_cast<float>(step) / static_cast<float>(steps);
        std::vector<ZCTouchPoint> touches = target;
        // The last step keeps the exact target, so rounding cannot leave the touch slightly off.
        if (step < steps) {
            for (std::size_t i = 0; i < touches.size(); ++i) {
                touches[i].x = from[i].x + (target[i].x - from[i].x) * t;
                touches[i].y = from[i].y + (target[i].y - from[i].y) * t;
            }
        }
        // Stored before the view is called, so a cancel at that point reports the position just
        // sent.
        mouseTouches_ = touches;
        view_->touchesMoved(mouseTouches_);
    }
}

void HostInput::cancelHeldTouches()
{
    // With no view there is nobody to tell, but the state is still cleared so that old touches do
    // not carry over to a view set later.
    if (view_ == nullptr) {
        fingers_.clear();
        mouseDown_ = false;
        pinching_ = false;
        mouseTouches_.clear();
        return;
    }
    std::vector<ZCTouchPoint> held;
    for (const auto& entry : fingers_) {
        held.push_back(entry.second);
    }
    if (mouseDown_) {
        held.insert(held.end(), mouseTouches_.begin(), mouseTouches_.end());
    }
    // The tracking state is emptied before the view hears of the cancel; a release that arrives
    // later finds no press and is dropped.
    fingers_.clear();
    mouseDown_ = false;
    pinching_ = false;
    mouseTouches_.clear();
    // The view reports at most ten touches of one event, so a larger crowd goes in batches.
    const std::size_t batch = HostTouchView::kMaxTouchesPerEvent;
    // Twelve held touches, for instance, go out as one call with ten and one with two.
    for (std::size_t first = 0; first < held.size(); first += batch) {
        const std::size_t last = std::min(held.size(), first + batch);
        view_->touchesCancelled(std::vector<ZCTouchPoint>(held.begin() + static_cast<std::ptrdiff_t>(first),
                                                          held.begin() + static_cast<std::ptrdiff_t>(last)));
    }
}

// --- keys ---

void HostInput::handleKey(const SDL_Event& event)
{
    const SDL_Keysym& key = event.key.keysym;
    // Handled ahead of the text input check, since a pinch needs the Ctrl state even when no text
    // input is set.
    if (key.sym == SDLK_LCTRL || key.sym == SDLK_RCTRL) {
        ctrlHeld_ = event.type == SDL_KEYDOWN;
        return;
    }
    // Does not return: the space key goes on through the checks below, and its character reaches a
    // text input separately as SDL_TEXTINPUT.
    if (event.type == SDL_KEYDOWN && key.sym == SDLK_SPACE && event.key.repeat == 0) {
        postPress();
    }
    if (event.type != SDL_KEYDOWN || textInput_ == nullptr) {
        return;
    }
    syncKeyboard();
    const bool repeat = event.key.repeat != 0;
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    if (key.sym == SDLK_BACKSPACE) {
        textInput_->pressBackspace();  // held down, it keeps deleting
    } else if (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) {
        // A held Return submits once and a held Ctrl+V pastes once, while Backspace and the
        // control keys act on repeats as well.
        if (!repeat) {
            textInput_->pressReturn();
        }
    } else if (ctrl && key.sym == SDLK_v) {
        if (!repeat) {
            textInput_->paste(clipboardReader_ ? clipboardReader_() : readSdlClipboard());
        }
    } else {
        KeyCode code = KeyCode::KEY_NONE;
        // Other keys are ignored here, because the characters they type arrive as SDL_TEXTINPUT
        // events.
        if (controlKeyFor(key.sym, code)) {
            textInput_->pressControlKey(code);
        }
    }
}

// --- window ---

void HostInput::sendState(HostEvent event)
{
    if (stateSink_) {
        stateSink_(event);
    } else {
        HostApplication::handleEvent(event);
    }
}

void HostInput::handleWindow(const SDL_Event& event)
{
    // The display may have lost the window's pixels (exposed, resized, shown again): the next
    // frame presents them again even if nothing in it changed.
    if (event.window.event != SDL_WINDOWEVENT_CLOSE)
        zcore::ScreenChange::mark();
    switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        sendState(HostEvent::Quit);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        // The fingers are gone with the window: their touches end as cancelled.
        cancelHeldTouches();
        sendState(HostEvent::EnterBackground);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        sendState(HostEvent::EnterForeground);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Unless focusIsActive_ is set, focus changes send no state event.
        if (focusIsActive_) {
            sendState(HostEvent::ResignActive);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (focusIsActive_) {
            sendState(HostEvent::BecomeActive);
        }
        break;
    default:
        break;
    }
}

}  // namespace zhost
