#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/IMEDispatcher.h"
#include "Platform/Host/HostView.h"
#include "Platform/ZCAccessoryTextField.h"

class ZCEAGLView;

namespace zcore {
class GLView;
}

// Interface orientations as the platform numbers them.
constexpr int kInterfaceOrientationPortrait = 1;
// The orientation keyboard frames are read in: portrait on every supported system.
int getFixedOrientation(int orientation);

// The EAGL view's connection to the keyboard. Two ways of typing:
//  - input method: while the view itself has the focus, typed text, backspaces and marked
//    (composing) text go to the input-method dispatcher and so to the attached node;
//  - accessory field: the keyboard bridge opens the field above the keyboard with a text and
//    a length limit; every edit goes through the bridge to the active node and the field
//    shows what the node accepted.
// It also turns keyboard show/hide notifications into input-method keyboard events in
// engine coordinates and keeps the caret rectangle.
//
// On the host there is no on-screen keyboard: the keyboard counts as shown while the view or
// the field has the focus, and the show/hide notifications are made up when that changes
// (syncKeyboardVisibility), with a keyboard of keyboardHeight points at the bottom of the
// view. The host's keys arrive through typeText, composeText, pressBackspace, pressReturn,
// paste and pressControlKey.
//
// Made right after the view; it holds a reference to the view while it lives. Main thread only.
class ZCEAGLViewTextInput : public ZCAccessoryTextField::Delegate, public zhost::HostTextInput {
public:
    static constexpr int kDefaultTextCapLength = 100;
    // The platform's small system font size; the caret sits this far above the keyboard.
    static constexpr float kSmallSystemFontSize = 12.0f;
    static constexpr double kKeyboardAnimationDuration = 0.25;

    // A keyboard notification: its name and the keyboard's frames in view points (y down).
    struct KeyboardNotification {
        enum class Name { WillShow, DidShow, WillHide, DidHide, Other };
        Name name = Name::Other;
        zcore::Rect beginFrame;
        zcore::Rect endFrame;
        double duration = 0.0;
    };

    // The accessory bar's layout in view points (the bar at the top of the keyboard).
    struct AccessoryBar {
        zcore::Rect frame;
        zcore::Rect fieldFrame;
        zcore::Rect doneButtonFrame;
        std::string doneButtonTitle;
    };

    // Hooks itself into the view (touches while the keyboard is shown) and builds the
    // accessory bar, which hands this text input to the keyboard bridge.
    explicit ZCEAGLViewTextInput(ZCEAGLView& view);
    ~ZCEAGLViewTextInput() override;
    ZCEAGLViewTextInput(const ZCEAGLViewTextInput&) = delete;
    ZCEAGLViewTextInput& operator=(const ZCEAGLViewTextInput&) = delete;

    ZCEAGLView& view() const { return view_; }

    // --- accessory bar ---
    void initializeCustomAccessoryView();
    const AccessoryBar& customAccessoryView() const { return accessoryBar_; }
    ZCAccessoryTextField& textField() { return textField_; }
    int textCapLength() const { return textCapLength_; }

    // --- sent by the keyboard bridge ---
    // Opens the keyboard with the field focused, holding text, limited to limit.
    void startKeyboard(const std::string& text, int limit);
    void setText(const std::string& text, int limit);
    void endKeyboard();

    // --- field delegate and actions ---
    // Allows the edit when the new text's length is at most the cap (a negative cap allows
    // any length); an edit that shortens the text is always allowed.
    bool textFieldShouldChange(ZCAccessoryTextField& field, const std::string& newText) override;
    // Hands the field's text to the bridge and shows what the bridge gives back.
    void textFieldDidChange(ZCAccessoryTextField& field) override;
    void doneButtonPressed();

    // --- responder status ---
    // Drops the marked text; true when the view may take the focus.
    bool canBecomeFirstResponder();

    // --- key input (the input-method path) ---
    bool hasText() const { return false; }
    // Drops the marked text and sends valid UTF-8 text to the dispatcher.
    void insertText(const std::string& text);
    void deleteBackward();
    // Stores the composing text (nothing is sent yet).
    void setMarkedText(const std::string& text);
    // Sends the composing text, if any, as typed text.
    void unmarkText();
    const std::optional<std::string>& markedText() const { return markedText_; }
    int autocapitalizationType() const { return 0; }
    zcore::Rect caretRectForPosition() const { return caretRect_; }

    // --- keyboard notifications ---
    void onUIKeyboardNotification(const KeyboardNotification& notification);
    // The last will-show notification.
    const std::optional<KeyboardNotification>& keyboardShowNotification() const { return keyboardShowNotification_; }
    bool isKeyboardShown() const;
    // Resigns the field when it has the focus (a touch began while the keyboard is shown).
    void handleTouchesAfterKeyboardShow();
    // Delivers the stored will-show notification again.
    void doAnimationWhenAnotherEditBeClicked();
    // The GL view whose viewport and scale convert keyboard frames; the Director's when unset.
    void setGLView(zcore::GLView* glView) { glView_ = glView; }

    // --- host keyboard ---
    enum class InputMode {
        None,            // no focus: keys are ignored
        AccessoryField,  // the field has the focus
        InputMethod,     // the view has the focus
    };
    InputMode inputMode() const;
    // inputMode() is not None.
    bool takesText() const override { return inputMode() != InputMode::None; }

    // Keyboard height in points (0: the keyboard covers nothing).
    void setKeyboardHeight(float points) { keyboardHeight_ = points < 0.0f ? 0.0f : points; }
    float keyboardHeight() const { return keyboardHeight_; }
    // Posts will/did show or will/did hide when the focus came or went since the last call.
    void syncKeyboardVisibility() override;
    // Told true or false each time the made-up keyboard appears or goes (text input on/off).
    void setKeyboardVisibilityListener(std::function<void(bool shown)> listener) override;

    // Committed text from the host keyboard.
    void typeText(const std::string& utf8) override;
    // The host input method's composing text ("" when the composition is dropped).
    void composeText(const std::string& utf8) override;
    void pressBackspace() override;
    // The field's "Done"; a line feed for the input method, as a keyboard's return key types.
    void pressReturn() override;
    // A paste is one edit: a field refuses it whole when the result would be too long.
    void paste(const std::string& utf8) override;
    // Keys that type nothing (escape, arrows ...), for the input method only.
    void pressControlKey(zcore::EventKeyboard::KeyCode key) override;

private:
    void dropMarkedText() { markedText_.reset(); }
    zcore::GLView* glView() const;
    KeyboardNotification makeKeyboardNotification(KeyboardNotification::Name name, bool showing) const;

    ZCEAGLView& view_;
    zcore::GLView* glView_ = nullptr;

    int textCapLength_ = kDefaultTextCapLength;
    ZCAccessoryTextField textField_;
    AccessoryBar accessoryBar_;
    std::optional<std::string> markedText_;
    zcore::Rect caretRect_;
    std::optional<KeyboardNotification> keyboardShowNotification_;

    float keyboardHeight_ = 0.0f;
    bool keyboardVisible_ = false;   // as last posted by syncKeyboardVisibility
    bool viewHadFocus_ = false;
    std::function<void(bool)> visibilityListener_;
};
