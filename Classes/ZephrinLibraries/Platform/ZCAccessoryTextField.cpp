/*
 * Keeps a UTF-8 text that the user changes only at its end. Typing and deleting each build the
 * complete new text and pass it to edit(), which asks the delegate, stores the text and then
 * reports the change. Counting and deleting step by lead bytes, which relies on the validity
 * checks made when text comes in.
 */
#include "Platform/ZCAccessoryTextField.h"

#include "Foundation/Core/ZCUnicode.h"

namespace {

bool isContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

}  // namespace

bool ZCAccessoryTextField::isValidUTF8(const std::string& bytes)
{
    const auto* cursor = reinterpret_cast<const unsigned char*>(bytes.data());
    return isLegalUTF8String(&cursor, cursor + bytes.size());
}

// A one-byte, a three-byte and a four-byte character together give 1 + 1 + 2 = 4 units.
std::size_t ZCAccessoryTextField::utf16Length(const std::string& utf8)
{
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (isContinuationByte(byte)) {
            continue;
        }
        // A four-byte sequence is a character above U+FFFF: a surrogate pair.
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string ZCAccessoryTextField::displayText() const
{
    if (!secureTextEntry_)
        return text_;
    std::string bullets;
    for (const char c : text_)
        if (!isContinuationByte(static_cast<unsigned char>(c)))
            bullets += "\u2022";
    return bullets;
}

void ZCAccessoryTextField::setText(const std::string& text)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* cursor = begin;
    if (isLegalUTF8String(&cursor, begin + text.size())) {
        text_ = text;
    } else {
        // The check leaves the cursor at the first bad sequence, so the bytes before it are the
        // valid start.
        text_.assign(text, 0, static_cast<std::size_t>(cursor - begin));
    }
}

bool ZCAccessoryTextField::becomeFirstResponder()
{
    firstResponder_ = true;
    return true;
}

bool ZCAccessoryTextField::resignFirstResponder()
{
    firstResponder_ = false;
    return true;
}

bool ZCAccessoryTextField::insertText(const std::string& utf8)
{
    if (utf8.empty() || !isValidUTF8(utf8)) {
        return false;
    }
    return edit(text_ + utf8);
}

bool ZCAccessoryTextField::deleteBackward()
{
    if (text_.empty()) {
        return false;
    }
    // Steps back to the last character's lead byte: with a three-byte character ending a 5-byte
    // text, end goes 4, 3, 2 and 2 bytes stay.
    std::size_t end = text_.size() - 1;
    while (end > 0 && isContinuationByte(static_cast<unsigned char>(text_[end]))) {
        --end;
    }
    return edit(text_.substr(0, end));
}

bool ZCAccessoryTextField::edit(std::string newText)
{
    // Without a delegate, edits are always accepted.
    if (delegate_ != nullptr && !delegate_->textFieldShouldChange(*this, newText)) {
        return false;
    }
    text_ = std::move(newText);
    if (delegate_ != nullptr) {
        delegate_->textFieldDidChange(*this);
    }
    return true;
}
