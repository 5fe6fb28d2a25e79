#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Foundation/Core/IMEDispatcher.h"

namespace zptest {

// A text-edit node as the input-method dispatcher sees it: text and keys go to `calls`,
// keyboard notifications to `keyboard`.
class FakeTextNode : public zcore::IMEDelegate {
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, std::size_t length) override { calls.push_back("insert:" + std::string(text, length)); }
    void deleteBackward() override { calls.push_back("delete"); }
    void controlKey(zcore::EventKeyboard::KeyCode key) override
    {
        calls.push_back("key:" + std::to_string(static_cast<int>(key)));
    }
    void keyboardWillShow(zcore::IMEKeyboardNotificationInfo& info) override { keyboard.push_back({"willShow", info}); }
    void keyboardDidShow(zcore::IMEKeyboardNotificationInfo& info) override { keyboard.push_back({"didShow", info}); }
    void keyboardWillHide(zcore::IMEKeyboardNotificationInfo& info) override { keyboard.push_back({"willHide", info}); }
    void keyboardDidHide(zcore::IMEKeyboardNotificationInfo& info) override { keyboard.push_back({"didHide", info}); }

    // The names of the keyboard notifications received, in order.
    std::vector<std::string> keyboardNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : keyboard)
            names.push_back(entry.first);
        return names;
    }

    std::vector<std::string> calls;
    std::vector<std::pair<std::string, zcore::IMEKeyboardNotificationInfo>> keyboard;
};

}  // namespace zptest
