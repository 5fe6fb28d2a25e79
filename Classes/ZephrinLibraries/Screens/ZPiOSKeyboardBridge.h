#pragma once

#include <memory>
#include <string>

#include "Platform/ZPKeyboardBridge.h"
#include "Screens/ZPiOSKeyboardBridgeNode.h"

// Connects the engine's text-edit nodes to the platform keyboard. It remembers the view that
// owns the keyboard (its text input) and the one node being edited, forwards start, text and
// stop requests from the node to the view, and hands what the user types to the node; the
// view's field then shows the text the node accepted.
//
// The state is static. The view reaches the bridge through the platform's ZPKeyboardBridge
// seam, so its callbacks (setScreen, typedTextChanged, stopEdit) are that seam's overrides
// on the one installed instance; the node side calls the static functions.
//
// Without a view every operation does nothing; a node destroyed meanwhile is skipped. Nothing
// is reported. Main thread only; the state is not locked.
class ZPiOSKeyboardBridge : public ZPKeyboardBridge {
public:
    // The view's text input: startKeyboard, setText and endKeyboard go to it. Null until the
    // view hands itself over; the view takes itself back when it goes away.
    static ZCEAGLViewTextInput* MySystemScreen;
    // The node being edited or last edited. Replaced by startEdit, never cleared.
    static std::weak_ptr<ZPiOSKeyboardBridgeNode> ActiveTextBox;
    // True from the first startEdit until stopEdit or stopKeyboard.
    static bool keyboard_shown;

    // Puts the bridge in place of the platform's neutral one. A view that already handed
    // itself to the neutral bridge is taken over. The app's start-up calls it before making
    // the view; startEdit calls it too, so an edit always reaches the view.
    static void install();
    // The installed instance (it lives for the whole process: views and nodes call it from
    // their destructors).
    static ZPiOSKeyboardBridge& sharedBridge();

    // The node asks to be edited with its text and length limit (-1: no limit). The node
    // edited before is detached (even when it is the same one) and this one attached. An
    // open keyboard only changes its field's text and limit; otherwise it opens.
    static void startEdit(std::weak_ptr<ZPiOSKeyboardBridgeNode> node, const std::string& text, int limit);
    // Replaces the text and limit in the view's field.
    static void setText(const std::string& text, int limit);
    // Closes the keyboard from the engine side, detaching the edited node. Sent to the view
    // even when no edit was started.
    static void stopKeyboard();

    // --- the view's side (ZPKeyboardBridge) ---
    void setScreen(ZCEAGLViewTextInput* view) override;
    // The edited node's accepted text after applying text, or text unchanged without a node.
    std::string typedTextChanged(const std::string& text) override;
    // The "Done" button: detaches the node, which stays the active one. The view takes the
    // keyboard down itself.
    void stopEdit() override;

private:
    ZPiOSKeyboardBridge() = default;
};
