// The range's options popup over its bundled layout on the headless surface with the real
// screen manager and environment store: what it shows, what closing stores and saves, and
// stored values of the wrong type.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "../Screens/BundledScreensKit.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Range/TargetRangeOptionsPopupScreen.h"
#include "SceneGraph/NodeActivityData.h"
#include "Widgets/NodeCheckbox.h"
#include "Widgets/NodeSlider.h"

namespace range_options_popup_test {

using nlohmann::json;
using Popup = TargetRangeOptionsPopupScreen;

const char* const kKeys[] = {"HorizontalInvertKey", "VerticalInvertKey", "RangeSensitivityKey"};

class TargetRangeOptionsPopupTest : public zptest::screens::BundledScreensFixture {
protected:
    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* key : kKeys)
            env()->removeAllDataForKey(key);
    }

    static ZPEnvironmentManager* env() { return ZPEnvironmentManager::sharedManager(); }

    Popup* open()
    {
        Popup* popup = Popup::screen();
        popup->showWithTransition(ZPTransitionType::LayDown);
        settle();
        EXPECT_TRUE(shown("TargetRangeOptionsPopupScreen"));
        return popup;
    }
    static std::shared_ptr<NodeCheckbox> box(Popup& popup, const char* name)
    {
        return popup.typedNodeNamed<NodeCheckbox>(name, "test", true);
    }
    static std::shared_ptr<NodeSlider> slider(Popup& popup)
    {
        return popup.typedNodeNamed<NodeSlider>("SensitivitySlider", "test", true);
    }
    // DONE; true when the popup went away.
    bool close(Popup& popup)
    {
        EXPECT_TRUE(popup.handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
        settle();
        return !shown("TargetRangeOptionsPopupScreen") && !popup.isScreenLoaded();
    }
};

} // namespace range_options_popup_test

using namespace range_options_popup_test;

// On a new device both boxes are clear and the slider stands at 3/7 (sensitivity 4). The popup
// is a modal layer above the range screen that unloads when it goes.
TEST_F(TargetRangeOptionsPopupTest, FirstUseShowsTheDefaults)
{
    Popup* popup = open();
    ASSERT_NE(popup->baseResourceInfo, nullptr);
    EXPECT_EQ(popup->baseResourceInfo->getBaseResourceID(), "KaloMenu+TargetRangeOptionsPopup");
    EXPECT_FLOAT_EQ(popup->screenLayer, 99.6f);
    EXPECT_FALSE(popup->passesTouchesThrough);
    EXPECT_TRUE(popup->unloadOnStop);
    ASSERT_NE(box(*popup, "InvertHorCheck"), nullptr);
    ASSERT_NE(box(*popup, "InvertVertCheck"), nullptr);
    ASSERT_NE(slider(*popup), nullptr);
    EXPECT_FALSE(box(*popup, "InvertHorCheck")->currentStatus);
    EXPECT_FALSE(box(*popup, "InvertVertCheck")->currentStatus);
    EXPECT_FLOAT_EQ(slider(*popup)->getCurrentStatus(), 3.0f / 7.0f);
    EXPECT_FALSE(Popup::isHorizontalInverted());
    EXPECT_FALSE(Popup::isVerticalInverted());
    EXPECT_FLOAT_EQ(Popup::getSensitivity(), 4.0f);
}

// Closing stores what the controls show (the slider's 0..1 as 1..8) at the persistent level and
// saves it, so a later launch reads it; with no range screen active nothing else happens.
TEST_F(TargetRangeOptionsPopupTest, ClosingStoresAndSavesWhatTheControlsShow)
{
    struct Case {
        bool horizontal, vertical;
        float slider, sensitivity;
    };
    for (const Case& c : {Case{false, true, 0.0f, 1.0f}, Case{true, false, 1.0f, 8.0f}, Case{true, true, 0.5f, 4.5f}}) {
        SCOPED_TRACE(c.slider);
        Popup* popup = open();
        ASSERT_NE(slider(*popup), nullptr);
        box(*popup, "InvertHorCheck")->setCurrentStatus(c.horizontal);
        box(*popup, "InvertVertCheck")->setCurrentStatus(c.vertical);
        slider(*popup)->setCurrentStatus(c.slider);
        std::string printed;
        bool closed = false;
        printed = zptest::capturedStdout([&] { closed = close(*popup); });
        EXPECT_TRUE(closed);
        EXPECT_EQ(printed.find("aim settings"), std::string::npos) << "no range screen to refresh: " << printed;
        const ZPEnvironmentManager relaunched;
        EXPECT_EQ(relaunched.getDataForKey("HorizontalInvertKey"), json(c.horizontal));
        EXPECT_EQ(relaunched.getDataForKey("VerticalInvertKey"), json(c.vertical));
        EXPECT_FLOAT_EQ(relaunched.getValueForKey<float>("RangeSensitivityKey", 0.0f), c.sensitivity);

        // The next opening shows the stored values.
        popup = open();
        EXPECT_EQ(box(*popup, "InvertHorCheck")->currentStatus, c.horizontal);
        EXPECT_EQ(box(*popup, "InvertVertCheck")->currentStatus, c.vertical);
        EXPECT_NEAR(slider(*popup)->getCurrentStatus(), c.slider, 1e-6);
        EXPECT_TRUE(close(*popup));
    }
}

// Only DONE closes: any other activity is not handled and stores nothing.
TEST_F(TargetRangeOptionsPopupTest, OtherActivitiesAreNotHandled)
{
    Popup* popup = open();
    box(*popup, "InvertHorCheck")->setCurrentStatus(true);
    EXPECT_FALSE(popup->handleNodeActivity("sensitivityChanged", nullptr, NodeActivityData()));
    settle();
    EXPECT_TRUE(shown("TargetRangeOptionsPopupScreen"));
    EXPECT_FALSE(env()->doesDataExistForKey("HorizontalInvertKey"));
}

// Only the setters write these keys; a value of another type (an older build, a hand-edited
// file) reads the default instead of throwing, and the popup shows the defaults.
TEST_F(TargetRangeOptionsPopupTest, StoredValuesOfTheWrongTypeReadTheDefaults)
{
    const int level = ZPEnvironmentManagerDataLevel::Persistent;
    env()->setData<json>(json("yes"), "HorizontalInvertKey", level);
    env()->setData<json>(json(1), "VerticalInvertKey", level);
    env()->setData<json>(json("fast"), "RangeSensitivityKey", level);
    EXPECT_FALSE(Popup::isHorizontalInverted());
    EXPECT_FALSE(Popup::isVerticalInverted());
    EXPECT_FLOAT_EQ(Popup::getSensitivity(), 4.0f);
    Popup* popup = open();
    EXPECT_FALSE(box(*popup, "InvertHorCheck")->currentStatus);
    EXPECT_FALSE(box(*popup, "InvertVertCheck")->currentStatus);
    EXPECT_FLOAT_EQ(slider(*popup)->getCurrentStatus(), 3.0f / 7.0f);

    Popup::setHorizontalInverted(true);
    Popup::setSensitivity(6.0f);
    EXPECT_TRUE(Popup::isHorizontalInverted());
    EXPECT_FLOAT_EQ(Popup::getSensitivity(), 6.0f);
    EXPECT_FALSE(ZPEnvironmentManager().doesDataExistForKey("RangeSensitivityKey")) << "the setters do not save";
}
