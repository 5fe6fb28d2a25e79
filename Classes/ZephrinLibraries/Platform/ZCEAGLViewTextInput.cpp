#include "Platform/ZCEAGLViewTextInput.h"

#include <cstdint>
#include <utility>

#include "Foundation/Core/Director.h"
#include "Platform/GLView.h"
#include "Platform/ZCEAGLView.h"
#include "Platform/ZPKeyboardBridge.h"

int getFixedOrientation(int /*orientation*/)
{
    // Every supported system reports keyboard frames in portrait coordinates.
    return kInterfaceOrientationPortrait;
}

ZCEAGLViewTextInput::ZCEAGLViewTextInput(ZCEAGLView& view) : view_(view)
{
    view_.retain();
    textField_.setDelegate(this);
    view_.setTouchesAfterKeyboardShowHandler([this] { handleTouchesAfterKeyboardShow(); });
    view_.setHostTextInput(this);
    initializeCustomAccessoryView();
}

ZCEAGLViewTextInput::~ZCEAGLViewTextInput()
{
    view_.setTouchesAfterKeyboardShowHandler(nullptr);
    if (view_.hostTextInput() == this)
        view_.setHostTextInput(nullptr);
    ZPKeyboardBridge& bridge = ZPKeyboardBridge::shared();
    if (bridge.screen() == this) {
        bridge.setScreen(nullptr);
    }
    view_.release();
}

// --- accessory bar ---

void ZCEAGLViewTextInput::initializeCustomAccessoryView()
{
    const float width = view_.frame().size.width;
    AccessoryBar bar;
    bar.frame = zcore::Rect(0.0f, 0.0f, width, width * 0.04f);
    const float barWidth = bar.frame.size.width;
    const float barHeight = bar.frame.size.height;

    const float fieldHeight = barHeight * 0.8f;
    bar.fieldFrame = zcore::Rect(barWidth * 0.03f, (barHeight - fieldHeight) * 0.5f, barWidth * 0.7f, fieldHeight);
    bar.doneButtonFrame = zcore::Rect(bar.fieldFrame.getMaxX() + barWidth * 0.005f, bar.fieldFrame.origin.y,
                                      barWidth * 0.15f, fieldHeight);
    bar.doneButtonTitle = "Done";
    accessoryBar_ = std::move(bar);

    textCapLength_ = kDefaultTextCapLength;
    ZPKeyboardBridge::shared().setScreen(this);
}

// --- sent by the keyboard bridge ---

void ZCEAGLViewTextInput::startKeyboard(const std::string& text, int limit)
{
    // The view takes the focus just long enough to bring up the keyboard with the bar ...
    view_.becomeFirstResponder();
    canBecomeFirstResponder();
    textCapLength_ = limit;
    // ... then the field takes it over.
    textField_.becomeFirstResponder();
    view_.resignFirstResponder();
    textField_.setText(text);
    syncKeyboardVisibility();
}

void ZCEAGLViewTextInput::setText(const std::string& text, int limit)
{
    textCapLength_ = limit;
    textField_.setText(text);
}

void ZCEAGLViewTextInput::endKeyboard()
{
    view_.resignFirstResponder();
    textField_.resignFirstResponder();
    syncKeyboardVisibility();
}

// --- field delegate and actions ---

bool ZCEAGLViewTextInput::textFieldShouldChange(ZCAccessoryTextField& field, const std::string& newText)
{
    const std::size_t newLength = ZCAccessoryTextField::utf16Length(newText);
    // Compared unsigned: a negative cap is no limit.
    const auto cap = static_cast<std::uint64_t>(static_cast<std::int64_t>(textCapLength_));
    if (newLength <= cap) {
        return true;
    }
    // A text already over the cap (the cap was lowered) can still be shortened.
    return newLength < ZCAccessoryTextField::utf16Length(field.text());
}

void ZCEAGLViewTextInput::textFieldDidChange(ZCAccessoryTextField& field)
{
    field.setText(ZPKeyboardBridge::shared().typedTextChanged(field.text()));
}

void ZCEAGLViewTextInput::doneButtonPressed()
{
    ZPKeyboardBridge::shared().stopEdit();
    textField_.resignFirstResponder();
    syncKeyboardVisibility();
}

// --- responder status ---

bool ZCEAGLViewTextInput::canBecomeFirstResponder()
{
    dropMarkedText();
    return !view_.isUseUITextField();
}

// --- key input ---

void ZCEAGLViewTextInput::insertText(const std::string& text)
{
    dropMarkedText();
    // Only whole, well-formed characters reach the node: a cut-off sequence would spoil its
    // text for good.
    if (!ZCAccessoryTextField::isValidUTF8(text)) {
        return;
    }
    zcore::IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
}

void ZCEAGLViewTextInput::deleteBackward()
{
    dropMarkedText();
    zcore::IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void ZCEAGLViewTextInput::setMarkedText(const std::string& text)
{
    if (!ZCAccessoryTextField::isValidUTF8(text)) {
        return;
    }
    if (!markedText_ || *markedText_ != text) {
        markedText_ = text;
    }
}

void ZCEAGLViewTextInput::unmarkText()
{
    if (!markedText_) {
        return;
    }
    const std::string text = std::move(*markedText_);
    dropMarkedText();
    zcore::IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
}

// --- keyboard notifications ---

zcore::GLView* ZCEAGLViewTextInput::glView() const
{
    if (glView_ != nullptr) {
        return glView_;
    }
    return zcore::Director::getInstance()->getOpenGLView();
}

void ZCEAGLViewTextInput::onUIKeyboardNotification(const KeyboardNotification& notification)
{
    zcore::Rect begin = notification.beginFrame;
    zcore::Rect end = notification.endFrame;
    const zcore::Size viewSize = view_.frame().size;

    // Frames arrive with y counted downwards from the top; the engine counts upwards.
    if (getFixedOrientation(kInterfaceOrientationPortrait) == kInterfaceOrientationPortrait) {
        begin.origin.y = viewSize.height - begin.origin.y - begin.size.height;
        end.origin.y = viewSize.height - end.origin.y - end.size.height;
    }

    // Points to pixels.
    const float scale = view_.contentScaleFactor();
    for (zcore::Rect* rect : {&begin, &end}) {
        rect->setRect(rect->origin.x * scale, rect->origin.y * scale, rect->size.width * scale,
                      rect->size.height * scale);
    }

    // Pixels to design units, the part of the drawable below the viewport counted in.
    if (zcore::GLView* glview = glView()) {
        const float offset = glview->getViewPortRect().origin.y;
        if (offset < 0.0f) {
            begin.origin.y += offset;
            begin.size.height -= offset;
            end.size.height -= offset;
        }
        const float scaleX = glview->getScaleX();
        const float scaleY = glview->getScaleY();
        if (scaleX > 0.0f && scaleY > 0.0f) {
            for (zcore::Rect* rect : {&begin, &end}) {
                rect->setRect(rect->origin.x / scaleX, rect->origin.y / scaleY, rect->size.width / scaleX,
                              rect->size.height / scaleY);
            }
        }
    }

    zcore::IMEKeyboardNotificationInfo info;
    info.begin = begin;
    info.end = end;
    info.duration = static_cast<float>(notification.duration);

    zcore::IMEDispatcher* dispatcher = zcore::IMEDispatcher::sharedDispatcher();
    switch (notification.name) {
    case KeyboardNotification::Name::WillShow:
        keyboardShowNotification_ = notification;
        dispatcher->dispatchKeyboardWillShow(info);
        break;
    case KeyboardNotification::Name::DidShow:
        dispatcher->dispatchKeyboardDidShow(info);
        caretRect_ = end;
        caretRect_.origin.y =
            viewSize.height - (end.origin.y + end.size.height + static_cast<float>(static_cast<int>(kSmallSystemFontSize)));
        caretRect_.size.height = 0.0f;
        view_.setKeyboardShown(true);
        break;
    case KeyboardNotification::Name::WillHide:
        dispatcher->dispatchKeyboardWillHide(info);
        break;
    case KeyboardNotification::Name::DidHide:
        caretRect_ = zcore::Rect::ZERO;
        dispatcher->dispatchKeyboardDidHide(info);
        view_.setKeyboardShown(false);
        break;
    case KeyboardNotification::Name::Other:
        break;
    }
}

bool ZCEAGLViewTextInput::isKeyboardShown() const
{
    return view_.isKeyboardShown();
}

void ZCEAGLViewTextInput::handleTouchesAfterKeyboardShow()
{
    if (textField_.isFirstResponder()) {
        textField_.resignFirstResponder();
        syncKeyboardVisibility();
    }
}

void ZCEAGLViewTextInput::doAnimationWhenAnotherEditBeClicked()
{
    if (keyboardShowNotification_) {
        const KeyboardNotification stored = *keyboardShowNotification_;
        onUIKeyboardNotification(stored);
    }
}

// --- host keyboard ---

ZCEAGLViewTextInput::InputMode ZCEAGLViewTextInput::inputMode() const
{
    if (textField_.isFirstResponder()) {
        return InputMode::AccessoryField;
    }
    if (view_.isFirstResponder()) {
        return InputMode::InputMethod;
    }
    return InputMode::None;
}

void ZCEAGLViewTextInput::setKeyboardVisibilityListener(std::function<void(bool shown)> listener)
{
    visibilityListener_ = std::move(listener);
}

ZCEAGLViewTextInput::KeyboardNotification ZCEAGLViewTextInput::makeKeyboardNotification(
    KeyboardNotification::Name name, bool showing) const
{
    const zcore::Size viewSize = view_.frame().size;
    const zcore::Rect onScreen(0.0f, viewSize.height - keyboardHeight_, viewSize.width, keyboardHeight_);
    const zcore::Rect offScreen(0.0f, viewSize.height, viewSize.width, keyboardHeight_);
    KeyboardNotification notification;
    notification.name = name;
    notification.beginFrame = showing ? offScreen : onScreen;
    notification.endFrame = showing ? onScreen : offScreen;
    notification.duration = kKeyboardAnimationDuration;
    return notification;
}

void ZCEAGLViewTextInput::syncKeyboardVisibility()
{
    const bool viewHasFocus = view_.isFirstResponder();
    if (viewHasFocus && !viewHadFocus_) {
        canBecomeFirstResponder();  // the view took the focus: old composing text is void
    }
    viewHadFocus_ = viewHasFocus;

    const bool shown = viewHasFocus || textField_.isFirstResponder();
    if (shown == keyboardVisible_) {
        return;
    }
    keyboardVisible_ = shown;
    if (visibilityListener_) {
        visibilityListener_(shown);
    }
    using Name = KeyboardNotification::Name;
    onUIKeyboardNotification(makeKeyboardNotification(shown ? Name::WillShow : Name::WillHide, shown));
    onUIKeyboardNotification(makeKeyboardNotification(shown ? Name::DidShow : Name::DidHide, shown));
}

void ZCEAGLViewTextInput::typeText(const std::string& utf8)
{
    switch (inputMode()) {
    case InputMode::AccessoryField:
        textField_.insertText(utf8);
        break;
    case InputMode::InputMethod:
        insertText(utf8);
        break;
    case InputMode::None:
        break;
    }
}

void ZCEAGLViewTextInput::composeText(const std::string& utf8)
{
    if (inputMode() == InputMode::InputMethod) {
        setMarkedText(utf8);
    }
}

void ZCEAGLViewTextInput::pressBackspace()
{
    switch (inputMode()) {
    case InputMode::AccessoryField:
        textField_.deleteBackward();
        break;
    case InputMode::InputMethod:
        deleteBackward();
        break;
    case InputMode::None:
        break;
    }
}

void ZCEAGLViewTextInput::pressReturn()
{
    switch (inputMode()) {
    case InputMode::AccessoryField:
        doneButtonPressed();
        break;
    case InputMode::InputMethod:
        insertText("\n");
        break;
    case InputMode::None:
        break;
    }
}

void ZCEAGLViewTextInput::paste(const std::string& utf8)
{
    typeText(utf8);
}

void ZCEAGLViewTextInput::pressControlKey(zcore::EventKeyboard::KeyCode key)
{
    if (inputMode() == InputMode::InputMethod) {
        zcore::IMEDispatcher::sharedDispatcher()->dispatchControlKey(key);
    }
}
