#pragma once

#include <cstddef>
#include <string>

// The text field of the keyboard's accessory bar, for a host without an on-screen keyboard:
// a UTF-8 buffer the user edits at its end, with a text field's focus flag. Every user edit
// is one change the delegate may refuse; programmatic setText is not offered to it. The
// text is always valid UTF-8. Main thread only.
class ZCAccessoryTextField {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // Whether the edit that would leave newText in the field may happen.
        virtual bool textFieldShouldChange(ZCAccessoryTextField& field, const std::string& newText) = 0;
        // After a user edit happened.
        virtual void textFieldDidChange(ZCAccessoryTextField& field) = 0;
    };

    const std::string& text() const { return text_; }
    // Replaces the text without asking the delegate. Of text that is not valid UTF-8 only the
    // valid start is kept.
    void setText(const std::string& text);

    void setDelegate(Delegate* delegate) { delegate_ = delegate; }

    // A secure field (a password) shows one bullet per character instead of its text.
    void setSecureTextEntry(bool secure) { secureTextEntry_ = secure; }
    bool isSecureTextEntry() const { return secureTextEntry_; }
    // What the field shows: the text, or "\u2022" per character when secure.
    std::string displayText() const;

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return firstResponder_; }

    // Typing or pasting: appends the text as one edit. False, with nothing changed, for
    // empty or invalid UTF-8 text or when the delegate refuses.
    bool insertText(const std::string& utf8);
    // Removes the last whole character (code point). False when empty or refused.
    bool deleteBackward();

    // Length as the platform string counts it: UTF-16 units of valid UTF-8 text.
    static std::size_t utf16Length(const std::string& utf8);
    // Whether the bytes are well-formed UTF-8.
    static bool isValidUTF8(const std::string& bytes);

private:
    bool edit(std::string newText);

    std::string text_;
    Delegate* delegate_ = nullptr;
    bool firstResponder_ = false;
    bool secureTextEntry_ = false;
};
