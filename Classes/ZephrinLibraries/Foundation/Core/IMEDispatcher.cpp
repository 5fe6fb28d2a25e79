#include "Foundation/Core/IMEDispatcher.h"

#include <algorithm>
#include <list>
#include <vector>

#include "Foundation/Core/Types.h"

namespace zcore {

// --- IMEDelegate ---

IMEDelegate::IMEDelegate()
{
    IMEDispatcher::sharedDispatcher()->addDelegate(this);
}

IMEDelegate::~IMEDelegate()
{
    IMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

bool IMEDelegate::attachWithIME()
{
    return IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool IMEDelegate::detachWithIME()
{
    return IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

void IMEDelegate::insertText(const char*, std::size_t) {}
void IMEDelegate::controlKey(EventKeyboard::KeyCode) {}

const std::string& IMEDelegate::getContentText()
{
    return STD_STRING_EMPTY;
}

void IMEDelegate::keyboardWillShow(IMEKeyboardNotificationInfo&) {}
void IMEDelegate::keyboardDidShow(IMEKeyboardNotificationInfo&) {}
void IMEDelegate::keyboardWillHide(IMEKeyboardNotificationInfo&) {}
void IMEDelegate::keyboardDidHide(IMEKeyboardNotificationInfo&) {}

// --- IMEDispatcher ---

class IMEDispatcher::Impl {
public:
    bool isRegistered(IMEDelegate* delegate) const
    {
        return std::find(delegates.begin(), delegates.end(), delegate) != delegates.end();
    }

    std::list<IMEDelegate*> delegates;  // most recently registered first
    IMEDelegate* attached = nullptr;
};

IMEDispatcher::IMEDispatcher() : _impl(new Impl) {}

IMEDispatcher::~IMEDispatcher()
{
    // A delegate outliving the dispatcher at exit then finds no record rather than a freed one.
    delete _impl;
    _impl = nullptr;
}

IMEDispatcher* IMEDispatcher::sharedDispatcher()
{
    static IMEDispatcher instance;
    return &instance;
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate)
{
    if (_impl == nullptr || delegate == nullptr || _impl->isRegistered(delegate)) {
        return;
    }
    _impl->delegates.push_front(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate)
{
    if (_impl == nullptr || delegate == nullptr) {
        return;
    }
    auto it = std::find(_impl->delegates.begin(), _impl->delegates.end(), delegate);
    if (it == _impl->delegates.end()) {
        return;
    }
    if (_impl->attached == delegate) {
        _impl->attached = nullptr;
    }
    _impl->delegates.erase(it);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate)
{
    if (_impl == nullptr || delegate == nullptr || !_impl->isRegistered(delegate)) {
        return false;
    }
    if (IMEDelegate* old = _impl->attached) {
        if (old == delegate) {
            return true;
        }
        if (!old->canDetachWithIME() || !delegate->canAttachWithIME()) {
            return false;
        }
        _impl->attached = nullptr;
        old->didDetachWithIME();
    } else if (!delegate->canAttachWithIME()) {
        return false;
    }
    _impl->attached = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate)
{
    if (_impl == nullptr || delegate == nullptr || _impl->attached != delegate || !delegate->canDetachWithIME()) {
        return false;
    }
    _impl->attached = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, std::size_t length)
{
    if (_impl == nullptr || text == nullptr || length == 0 || _impl->attached == nullptr) {
        return;
    }
    _impl->attached->insertText(text, length);
}

void IMEDispatcher::dispatchDeleteBackward()
{
    if (_impl != nullptr && _impl->attached != nullptr) {
        _impl->attached->deleteBackward();
    }
}

void IMEDispatcher::dispatchControlKey(EventKeyboard::KeyCode keyCode)
{
    if (_impl != nullptr && _impl->attached != nullptr) {
        _impl->attached->controlKey(keyCode);
    }
}

const std::string& IMEDispatcher::getContentText()
{
    if (_impl != nullptr && _impl->attached != nullptr) {
        return _impl->attached->getContentText();
    }
    return STD_STRING_EMPTY;
}

void IMEDispatcher::dispatchKeyboardEvent(void (IMEDelegate::*event)(IMEKeyboardNotificationInfo&),
                                          IMEKeyboardNotificationInfo& info)
{
    if (_impl == nullptr) {
        return;
    }
    // A delegate may be destroyed or made by another one's handler: walk a snapshot and skip
    // the ones that are gone by the time their turn comes.
    const std::vector<IMEDelegate*> snapshot(_impl->delegates.begin(), _impl->delegates.end());
    for (IMEDelegate* delegate : snapshot) {
        if (_impl != nullptr && _impl->isRegistered(delegate)) {
            (delegate->*event)(info);
        }
    }
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    dispatchKeyboardEvent(&IMEDelegate::keyboardWillShow, info);
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info)
{
    dispatchKeyboardEvent(&IMEDelegate::keyboardDidShow, info);
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    dispatchKeyboardEvent(&IMEDelegate::keyboardWillHide, info);
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info)
{
    dispatchKeyboardEvent(&IMEDelegate::keyboardDidHide, info);
}

}  // namespace zcore
