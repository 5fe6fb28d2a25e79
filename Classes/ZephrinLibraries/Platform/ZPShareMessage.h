#pragma once

#include <optional>
#include <string>
#include <utility>

// The text item the share sheet offers: the same text to every activity except posting to
// Facebook, which takes no pre-filled text.
class ZPShareMessage {
public:
    static constexpr const char* kActivityTypePostToFacebook = "com.apple.UIKit.activity.PostToFacebook";

    ZPShareMessage() = default;
    explicit ZPShareMessage(std::string shareText) : text(std::move(shareText)) {}

    // What the sheet shows before an activity is chosen.
    std::string activityViewControllerPlaceholderItem() const;
    // The item for the chosen activity; none for posting to Facebook.
    std::optional<std::string> itemForActivityType(const std::string& activityType) const;

    std::string text;
};
