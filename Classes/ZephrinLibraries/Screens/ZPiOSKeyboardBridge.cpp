#include "Screens/ZPiOSKeyboardBridge.h"

#include <utility>

#include "Platform/ZCEAGLViewTextInput.h"

ZCEAGLViewTextInput* ZPiOSKeyboardBridge::MySystemScreen = nullptr;
std::weak_ptr<ZPiOSKeyboardBridgeNode> ZPiOSKeyboardBridge::ActiveTextBox;
bool ZPiOSKeyboardBridge::keyboard_shown = false;

ZPiOSKeyboardBridge& ZPiOSKeyboardBridge::sharedBridge()
{
    // Leaked on purpose: the view and nodes destroyed at exit still call through the seam.
    static ZPiOSKeyboardBridge* bridge = new ZPiOSKeyboardBridge();
    return *bridge;
}

void ZPiOSKeyboardBridge::install()
{
    ZPiOSKeyboardBridge& bridge = sharedBridge();
    ZPKeyboardBridge& current = ZPKeyboardBridge::shared();
    if (&current == &bridge) {
        return;
    }
    ZCEAGLViewTextInput* view = current.screen();
    ZPKeyboardBridge::install(&bridge);
    if (view != nullptr) {
        current.setScreen(nullptr);
        bridge.setScreen(view);
    }
}

void ZPiOSKeyboardBridge::setScreen(ZCEAGLViewTextInput* view)
{
    ZPKeyboardBridge::setScreen(view);
    MySystemScreen = view;
}

void ZPiOSKeyboardBridge::startEdit(std::weak_ptr<ZPiOSKeyboardBridgeNode> node, const std::string& text, int limit)
{
    install();
    if (MySystemScreen == nullptr) {
        return;
    }
    if (auto previous = ActiveTextBox.lock()) {
        previous->didDetachWithIME();
    }
    ActiveTextBox = std::move(node);
    bool secure = false;
    if (auto current = ActiveTextBox.lock()) {
        current->didAttachWithIME();
        secure = current->isSecureTextEntry();
    }
    // Set before the text arrives, so a password is never shown in the field.
    MySystemScreen->textField().setSecureTextEntry(secure);
    // The view may have put its keyboard away on its own (a touch elsewhere resigns the
    // field); then only opening it again lets the user type.
    if (keyboard_shown && !MySystemScreen->textField().isFirstResponder()) {
        keyboard_shown = false;
    }
    if (keyboard_shown) {
        MySystemScreen->setText(text, limit);
    } else {
        MySystemScreen->startKeyboard(text, limit);
        keyboard_shown = true;
    }
}

void ZPiOSKeyboardBridge::setText(const std::string& text, int limit)
{
    if (MySystemScreen != nullptr) {
        MySystemScreen->setText(text, limit);
    }
}

std::string ZPiOSKeyboardBridge::typedTextChanged(const std::string& text)
{
    if (auto node = ActiveTextBox.lock()) {
        node->setText(text);
        return node->getContentText();
    }
    return text;
}

void ZPiOSKeyboardBridge::stopEdit()
{
    if (MySystemScreen == nullptr) {
        return;
    }
    keyboard_shown = false;
    if (auto node = ActiveTextBox.lock()) {
        node->didDetachWithIME();
    }
}

void ZPiOSKeyboardBridge::stopKeyboard()
{
    if (MySystemScreen == nullptr) {
        return;
    }
    if (auto node = ActiveTextBox.lock()) {
        node->didDetachWithIME();
    }
    MySystemScreen->endKeyboard();
    keyboard_shown = false;
}
