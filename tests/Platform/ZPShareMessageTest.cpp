/*
 * Checks that a share item hands its text to every listed activity except the Facebook one, which
 * gets no item, while the placeholder is the text itself.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/ZPShareMessage.h"

namespace {

TEST(ZPShareMessage, EveryActivityButFacebookGetsTheText)
{
    ZPShareMessage item("Look at my gun!");
    struct Case {
        std::string activity;
        // nullopt means no item at all, which differs from an empty string.
        std::optional<std::string> item;
    };
    // The identifier is compared whole: one that merely contains "PostToFacebook" still gets the
    // text, and so does an empty one.
    const std::vector<Case> cases = {
        {"com.apple.UIKit.activity.PostToFacebook", std::nullopt},
        {"com.apple.UIKit.activity.PostToTwitter", "Look at my gun!"},
        {"com.apple.UIKit.activity.Message", "Look at my gun!"},
        {"com.apple.UIKit.activity.CopyToPasteboard", "Look at my gun!"},
        {"com.example.PostToFacebookClone", "Look at my gun!"},
        {"", "Look at my gun!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(item.itemForActivityType(c.activity), c.item) << c.activity;
    EXPECT_EQ(item.activityViewControllerPlaceholderItem(), "Look at my gun!");
}

}  // namespace
