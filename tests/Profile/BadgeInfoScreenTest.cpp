// The badge details popup over its bundled layout with badge rows in the real store: the count
// of a multi-claim badge, the faded medal of a badge not held, the malformed user data, a badge
// without a row, and the medal's image scale worked out once from a real height.

#include "ProfileBoardsKit.h"

#include "Profile/BadgeInfoScreen.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

namespace badge_info_test {

using profile_boards_kit::json;

// Opens the badge details popup for rows put in the store, then reads its nodes, image data and
// log back. The fixture seeds four badges whose names all derive from their multi-claim text, and
// the helpers look nodes up through the one screen object returned here. That screen and its
// static imageScale outlive a single opening, so the table test closes the popup after each case
// and the scale test resets the scale before it measures. A badge without a row closes by itself,
// so its test reads the nodes frame by frame.
BadgeInfoScreen* details() { return BadgeInfoScreen::screen(); }

class BadgeInfo : public profile_boards_kit::ProfileScreensScene {
protected:
    void SetUp() override
    {
        ProfileScreensScene::SetUp();
        // A fatal failure in the base setup only returns from that function, so it has to be
        // checked before the store is used here.
        if (HasFatalFailure())
            return;
        clearTable("KaloBadge");
        // The suffix is also the isMultiClaim value: "11" gives key "Badge11", name "Badge 11" and
        // image "Medal11". The empty suffix gives key "Badge" and the name "Badge " with its
        // trailing space.
        for (const char* multi : {"1", "0", "", "11"})
            put("KaloBadge", {{"key", std::string("Badge") + multi},
                              {"name", std::string("Badge ") + multi},
                              {"description", "Earned by testing"},
                              {"imageName", "Medal" + std::string(multi)},
                              {"isMultiClaim", multi}});
    }

    // Settles before returning, so callers read the finished popup. A badge without a row cannot
    // be shown this way, because the popup has closed again by the time the scene settles.
    void showBadge(const std::string& key, const json& user)
    {
        BadgeInfoScreen::showForBadge(key, user);
        settle();
    }

    // Null when the layout has no such node at the moment, which is how the tests see that the
    // count and its caption are gone.
    std::shared_ptr<NodeBase> node(const std::string& name) { return details()->nodeNamed(name, false, nullptr); }

    std::string text(const std::string& name)
    {
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(node(name)))
            return label->getText();
        if (auto lines = std::dynamic_pointer_cast<NodeTextMultiLine>(node(name)))
            return lines->getText();
        // Differs from "", so a missing node cannot pass for a label with empty text.
        return "(none)";
    }

    // The medal the screen added under "CoreWrapper" for the badge.
    std::shared_ptr<NodeWebImage> medal(const std::string& key)
    {
        std::shared_ptr<NodeBase> wrapper = node("CoreWrapper");
        if (!wrapper)
            return nullptr;
        // Matched by type and by node name, which is the badge key, so another badge's medal under
        // the same wrapper is not returned.
        for (const std::shared_ptr<NodeBase>& child : wrapper->getChildren())
            if (auto image = std::dynamic_pointer_cast<NodeWebImage>(child))
                if (image->getName() == key)
                    return image;
        return nullptr;
    }
};

TEST_F(BadgeInfo, TheCountShowsOnlyForMultiClaimBadgesAndAnyNonZeroCountIsHeld)
{
    struct Case {
        const char* name;
        const char* badge;
        const char* user;
        const char* count;  // the number shown, or nullptr when number and caption are gone
        bool held;
        bool malformed;     // "Malformatted user data" logged
    };
    // Held means a numeric count other than 0 under the badge's own key. The text "3" therefore
    // reads as 0 and fades the medal, while -2 leaves it at full strength.
    const std::vector<Case> cases = {
        {"multi-claim held three times", "Badge1", R"({"badges": {"Badge1": 3}})", "3", true, false},
        {"multi-claim not held", "Badge1", R"({"badges": {"Other": 2}})", "0", false, false},
        {"multi-claim at 0", "Badge1", R"({"badges": {"Badge1": 0}})", "0", false, false},
        {"a negative count is held", "Badge1", R"({"badges": {"Badge1": -2}})", "-2", true, false},
        {"a count that is no number counts as 0", "Badge1", R"({"badges": {"Badge1": "3"}})", "0", false, false},
        {"badges that are no object", "Badge1", R"({"badges": [3]})", "0", false, false},
        {"no badges member", "Badge1", R"({"name": "x"})", "0", false, true},
        {"user data that is no object", "Badge1", R"([1, 2])", "0", false, true},
        {"isMultiClaim 0 hides the count", "Badge0", R"({"badges": {"Badge0": 3}})", nullptr, true, false},
        {"isMultiClaim empty hides the count", "Badge", R"({"badges": {"Badge": 1}})", nullptr, true, false},
        {"isMultiClaim 11 hides the count", "Badge11", R"({"badges": {}})", nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the opening is captured, so output from closing the previous case cannot count. The
        // capture ends before the first ASSERT, which could otherwise leave the test with it still
        // running.
        testing::internal::CaptureStdout();
        showBadge(c.badge, json::parse(c.user));
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(shown("BadgeInfoScreen"));
        // Skips the five letters of "Badge": "Badge11" leaves "11", and plain "Badge" leaves the
        // empty string at its terminator.
        EXPECT_EQ(text("DetailsBadgeTitle"), std::string("Badge ") + (c.badge + 5));
        EXPECT_EQ(text("DetailsBadgeText"), "Earned by testing");
        // Whether the nodes exist depends on isMultiClaim alone: Badge0 is held three times and
        // still has neither number nor caption.
        if (c.count) {
            EXPECT_EQ(text("DetailsBadgeCountNumber"), c.count);
            EXPECT_NE(node("DetailsBadgeCountText"), nullptr);
        } else {
            EXPECT_EQ(node("DetailsBadgeCountNumber"), nullptr);
            EXPECT_EQ(node("DetailsBadgeCountText"), nullptr);
        }
        EXPECT_EQ(log.find("Malformatted user data") != std::string::npos, c.malformed) << log;
        std::shared_ptr<NodeWebImage> image = medal(c.badge);
        ASSERT_NE(image, nullptr);
        const json& description = image->getNodeData();
        EXPECT_EQ(description.value("URL", ""), ZPZephrinObjectConfig::getWebImageResourcePath() + "Medal" +
                                                    (c.badge + 5) + "-Medal.png");
        EXPECT_EQ(description.value("Shader", ""), "Basic");
        // A held medal carries no "Color" member at all; one not held gets an alpha of 0.25.
        if (c.held)
            EXPECT_FALSE(description.contains("Color"));
        else
            EXPECT_EQ(description.value("Color", json()), json::parse("[1, 1, 1, 0.25]"));
        details()->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData());
        settle();
        EXPECT_FALSE(shown("BadgeInfoScreen"));
    }
}

TEST_F(BadgeInfo, ABadgeWithoutARowFillsEmptyTextsAndClosesOnTheNextFrame)
{
    // Called directly rather than through showBadge, whose settling would run past the close.
    BadgeInfoScreen::showForBadge("NoSuchBadge", json::parse(R"({"badges": {"NoSuchBadge": 2}})"));
    bool seenOpen = false;
    // Stops at the first frame with the popup loaded and shown, and the checks run inside that
    // frame because the popup is about to close. The limit of 90 frames keeps a popup that never
    // opens from hanging the test.
    for (int i = 0; i < 90 && !seenOpen; ++i) {
        frame();
        seenOpen = details()->isScreenLoaded() && shown("BadgeInfoScreen");
        if (seenOpen) {
            EXPECT_EQ(text("DetailsBadgeTitle"), "");
            EXPECT_EQ(text("DetailsBadgeText"), "");
            EXPECT_EQ(node("DetailsBadgeCountNumber"), nullptr) << "no row, no multi-claim";
            std::shared_ptr<NodeBase> wrapper = node("CoreWrapper");
            ASSERT_NE(wrapper, nullptr);
            bool medalAdded = false;
            for (const std::shared_ptr<NodeBase>& child : wrapper->getChildren())
                if (auto image = std::dynamic_pointer_cast<NodeWebImage>(child))
                    medalAdded = image->getNodeData().value("URL", "") ==
                                 ZPZephrinObjectConfig::getWebImageResourcePath() + "-Medal.png";
            EXPECT_TRUE(medalAdded);
        }
    }
    // Without this, the final check that the popup is hidden would also pass if it had never
    // opened.
    ASSERT_TRUE(seenOpen);
    settle();
    EXPECT_FALSE(shown("BadgeInfoScreen"));
}

TEST_F(BadgeInfo, TheImageScaleComesOnceFromAPositiveWrapperHeight)
{
    // Zero stands for "not worked out yet". The value is static, so an earlier test may already
    // have set it.
    BadgeInfoScreen::imageScale = 0.0f;
    showBadge("Badge1", json::parse(R"({"badges": {"Badge1": 1}})"));
    std::shared_ptr<NodeBase> wrapper = node("CoreWrapper");
    ASSERT_NE(wrapper, nullptr);
    const float height = wrapper->getRenderBoundingRect().size.height;
    ASSERT_GT(height, 0.0f);
    // For a wrapper 700 high this is 666.6667 / 560 * 0.096, about 0.1143; a taller wrapper gives
    // a smaller scale.
    const float first = 666.6667f / (height * 0.8f) * 0.096f;
    EXPECT_FLOAT_EQ(BadgeInfoScreen::imageScale, first);
    EXPECT_FLOAT_EQ(medal("Badge1")->getNodeData().value("PPM", 0.0f), first);

    // Kept: a later medal of another height reuses it.
    wrapper->setOverrideDimensions(zcore::Size(1400.0f, 1400.0f));
    const ZPRow row = store()->getPackageForType("KaloBadge", "Badge0");
    // Filled directly, without reopening the popup, so that the overridden wrapper size is the one
    // in force.
    details()->populateImage(row, true);
    // Worked out again for a height of 1400, the scale would be about 0.0571.
    EXPECT_FLOAT_EQ(BadgeInfoScreen::imageScale, first);
    EXPECT_FLOAT_EQ(medal("Badge0")->getNodeData().value("PPM", 0.0f), first);

    // A wrapper without height leaves the scale unset rather than endless, and the next medal
    // of a real height sets it.
    BadgeInfoScreen::imageScale = 0.0f;
    // A height of 0 would make the formula divide by zero, so the scale has to stay exactly 0 for
    // a later medal to set it.
    wrapper->setOverrideDimensions(zcore::Size(1400.0f, 0.0f));
    details()->populateImage(store()->getPackageForType("KaloBadge", "Badge"), true);
    EXPECT_EQ(BadgeInfoScreen::imageScale, 0.0f);
    wrapper->setOverrideDimensions(zcore::Size(1400.0f, 700.0f));
    details()->populateImage(store()->getPackageForType("KaloBadge", "Badge11"), false);
    EXPECT_GT(BadgeInfoScreen::imageScale, 0.0f);
    EXPECT_TRUE(std::isfinite(BadgeInfoScreen::imageScale));
}

}  // namespace badge_info_test
