#pragma once

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Core/IMEDispatcher.h"
#include "Screens/ZPiOSKeyboardBridgeNode.h"

namespace zptest {

// A text-edit node as the keyboard bridge sees it, shaped like the real one (also an
// input-method delegate, one override serving both). It keeps typed text under a byte limit,
// optionally upper-cased and limited to allowed characters, and writes "<name>:attach",
// "<name>:detach" and "<name>:setText <text>" to a log shared by several nodes.
class FakeKeyboardTextBox : public zcore::IMEDelegate, public ZPiOSKeyboardBridgeNode {
public:
    FakeKeyboardTextBox(std::string name, std::shared_ptr<std::vector<std::string>> log)
        : name_(std::move(name)), log_(std::move(log))
    {
    }

    void didAttachWithIME() override { log_->push_back(name_ + ":attach"); }
    void didDetachWithIME() override { log_->push_back(name_ + ":detach"); }
    void setText(std::string text) override
    {
        log_->push_back(name_ + ":setText " + text);
        std::string kept;
        for (char c : text) {
            if (uppercaseOnly) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            if (!allowed.empty() && allowed.find(c) == std::string::npos) {
                continue;
            }
            kept += c;
        }
        if (lengthLimit >= 0 && kept.size() > static_cast<std::size_t>(lengthLimit)) {
            kept.resize(static_cast<std::size_t>(lengthLimit));
        }
        text_ = std::move(kept);
    }
    const std::string& getContentText() override { return text_; }

    int lengthLimit = -1;
    bool uppercaseOnly = false;
    std::string allowed;  // empty: every character

private:
    std::string name_;
    std::shared_ptr<std::vector<std::string>> log_;
    std::string text_;
};

}  // namespace zptest
