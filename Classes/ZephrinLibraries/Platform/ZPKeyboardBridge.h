#pragma once

#include <string>

class ZCEAGLViewTextInput;

// The keyboard bridge as the EAGL view's text input sees it: the view hands itself over
// once, reports every edit of the accessory field and the "Done" button. The screens layer
// installs its bridge (deriving from this one); until then, and in tests, this neutral
// bridge only remembers the view and keeps typed text as it is. Main thread only.
class ZPKeyboardBridge {
public:
    virtual ~ZPKeyboardBridge() = default;

    // The view that opens and closes the keyboard (startKeyboard, setText, endKeyboard).
    virtual void setScreen(ZCEAGLViewTextInput* view) { screen_ = view; }
    // After every edit of the field: the text the edited node now holds, which the field
    // then shows. Without a node the text is kept.
    virtual std::string typedTextChanged(const std::string& text) { return text; }
    // The "Done" button.
    virtual void stopEdit() {}

    ZCEAGLViewTextInput* screen() const { return screen_; }

    // The installed bridge, or the neutral one.
    static ZPKeyboardBridge& shared();
    // Not owned; null puts the neutral bridge back. Install before the view is made, so the
    // view's setScreen reaches it.
    static void install(ZPKeyboardBridge* bridge);

protected:
    ZCEAGLViewTextInput* screen_ = nullptr;
};
