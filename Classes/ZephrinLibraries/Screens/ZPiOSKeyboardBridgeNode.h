#pragma once

#include <string>

// What the keyboard bridge needs of the text-edit node it edits. The text-edit widget
// implements it beside zcore::IMEDelegate, whose didAttachWithIME, didDetachWithIME and
// getContentText have the same signatures, so one override serves both.
class ZPiOSKeyboardBridgeNode {
public:
    virtual ~ZPiOSKeyboardBridgeNode() = default;

    // The node shows itself as being edited.
    virtual void didAttachWithIME() = 0;
    // The node shows itself as not being edited.
    virtual void didDetachWithIME() = 0;
    // Applies typed text under the node's own rules (length limit, upper case, allowed
    // characters).
    virtual void setText(std::string text) = 0;
    // The text the node accepted.
    virtual const std::string& getContentText() = 0;
    // Whether the keyboard's own field must mask the text (a password).
    virtual bool isSecureTextEntry() { return false; }
};
