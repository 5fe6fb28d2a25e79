#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Foundation/Core/Geometry.h"

namespace zcore {

// A key press or release. Only control keys travel this way (text goes as UTF-8), so the
// key codes are the few an edit field can act on.
class EventKeyboard {
public:
    enum class KeyCode : std::int32_t {
        KEY_NONE = 0,
        KEY_BACKSPACE,
        KEY_TAB,
        KEY_ENTER,
        KEY_ESCAPE,
        KEY_DELETE,
        KEY_HOME,
        KEY_END,
        KEY_LEFT_ARROW,
        KEY_RIGHT_ARROW,
        KEY_UP_ARROW,
        KEY_DOWN_ARROW,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed) : _keyCode(keyCode), _isPressed(isPressed) {}

    KeyCode _keyCode;
    bool _isPressed;
};

// The keyboard's frames (engine coordinates, y upwards) and the animation time of one
// show or hide.
struct IMEKeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f;
};

// A receiver of keyboard text. Every delegate is registered with the dispatcher for its
// whole life; at most one at a time is attached and gets text, backspaces and control keys.
class IMEDelegate {
public:
    // Unregisters; an attached delegate is simply forgotten (no didDetachWithIME).
    virtual ~IMEDelegate();

    virtual bool attachWithIME();
    virtual bool detachWithIME();

    // A delegate that can be typed into answers true to both.
    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}

    virtual void insertText(const char* text, std::size_t length);
    virtual void deleteBackward() {}
    virtual void controlKey(EventKeyboard::KeyCode keyCode);
    virtual const std::string& getContentText();

    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info);
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info);
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info);
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info);

protected:
    // Registers with the dispatcher.
    IMEDelegate();
    IMEDelegate(const IMEDelegate&) = delete;
    IMEDelegate& operator=(const IMEDelegate&) = delete;
};

// Routes keyboard input from the platform view to the attached delegate and keyboard
// show/hide events to every registered one. Main thread only.
class IMEDispatcher {
public:
    // The single instance, made on first use and destroyed at process exit.
    static IMEDispatcher* sharedDispatcher();

    void addDelegate(IMEDelegate* delegate);
    // An attached delegate is detached without didDetachWithIME.
    void removeDelegate(IMEDelegate* delegate);

    // False when the delegate is unknown, the attached one will not let go, or the delegate
    // will not attach; the attached delegate then stays attached.
    bool attachDelegateWithIME(IMEDelegate* delegate);
    bool detachDelegateWithIME(IMEDelegate* delegate);

    void dispatchInsertText(const char* text, std::size_t length);
    void dispatchDeleteBackward();
    void dispatchControlKey(EventKeyboard::KeyCode keyCode);
    // The attached delegate's text, or the empty text.
    const std::string& getContentText();

    // Every registered delegate, the most recently registered first.
    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

    IMEDispatcher(const IMEDispatcher&) = delete;
    IMEDispatcher& operator=(const IMEDispatcher&) = delete;

private:
    class Impl;

    IMEDispatcher();
    ~IMEDispatcher();

    void dispatchKeyboardEvent(void (IMEDelegate::*event)(IMEKeyboardNotificationInfo&),
                               IMEKeyboardNotificationInfo& info);

    Impl* _impl;
};

}  // namespace zcore
