/*
 * Drives a reload button through notifications and touches, and checks that gun parts are created
 * under their layout names. The button tests call buildButton() first, since the other helpers and
 * checks use the button it stores. Notifications and handmade touches then go straight into the
 * button. Their effects are read from two records: the action journal, which shows how often
 * "Appear" started, and screen->activities, which holds what the button sent out.
 */
#include "GunTestKit.h"

#include <algorithm>

#include "GunParts/NodeReloadButton.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPTouchController.h"

using namespace zptest::guns;

class ReloadButtonTest : public GunTest {
public:
    // Returns void because ASSERT_TRUE leaves the enclosing function with a plain return. The
    // button joins the controller's tree before its touch is checked, as a button outside a
    // controller has none.
    void buildButton()
    {
        storeActions(R"({"Appear": {"ActionType": "Record", "Duration": 0, "TargetNode": "@ReloadButton"}})");
        button = std::dynamic_pointer_cast<NodeReloadButton>(
            make("ReloadButton", R"({"Tags": ["MagazineEmpty"]})", "ReloadButton", controller->getRootNode()));
        controller->addNodeAndInitializeTree(button, *controller->getRootNode());
        ASSERT_TRUE(button && button->getTouch());
    }
    // Calls the handler directly with the button as sender, so no screen position or hit test is
    // involved. The result is the handler's own answer, true when it took the activity.
    bool touchButton(int state)
    {
        TouchInformation info;
        info.touchState = state;
        return button->handleNodeActivity("ReloadButtonTouch", button, NodeActivityData::ofTouch(info));
    }
    // Counts whole lines equal to "Appear start", so other journal entries do not add to the
    // number.
    static long appears()
    {
        const auto& lines = zptest::actionJournal();
        return std::count(lines.begin(), lines.end(), std::string("Appear start"));
    }

    std::shared_ptr<NodeReloadButton> button;
};

TEST_F(ReloadButtonTest, AnEmptyMagazineShowsItAndATapAsksOnceForTheReload)
{
    buildButton();
    const auto touch = button->getTouch();
    EXPECT_EQ(touch->getName(), "ReloadButton_Touch");
    EXPECT_EQ(touch->getParent().lock(), button);
    // Switched off first, so that the enabled state seen in the loop can only come from the
    // notification.
    touch->setTouchEnabled(false);

    // Each report of an empty magazine shows the button again.
    for (long i = 1; i <= 2; ++i) {
        button->notify("MagazineEmpty", *button);
        EXPECT_TRUE(touch->getTouchEnabled());
        EXPECT_EQ(appears(), i);
    }
    // This message is not among the button's tags, so the count has to stay at 2.
    button->notify("MagazineReloaded", *button);
    EXPECT_EQ(appears(), 2);

    // Down and move do nothing; the touch up sends "Reload" once and disables the button.
    EXPECT_TRUE(touchButton(TouchInformation::TouchDown));
    EXPECT_TRUE(touchButton(TouchInformation::TouchMove));
    EXPECT_TRUE(screen->activities.empty());
    EXPECT_TRUE(touchButton(TouchInformation::TouchUp));
    ASSERT_EQ(screen->activities.size(), 1u);
    EXPECT_EQ(screen->activities[0].name, "CrossNodeControllerNotify");
    EXPECT_EQ(screen->activities[0].sender, "ReloadButton");
    // Compared as parsed JSON, so spacing and key order do not matter.
    EXPECT_EQ(screen->activities[0].data, json::parse(R"({"Message": "Reload", "Nodes": ["#Reload"]})"));
    EXPECT_FALSE(touch->getTouchEnabled());
    // An activity under another name is refused, whereas touch down and move above were accepted
    // although they sent nothing.
    EXPECT_FALSE(button->handleNodeActivity("SlideTouch", button, NodeActivityData()));
}

TEST_F(ReloadButtonTest, WithoutDelegateOrControllerOnlyTheTouchChanges)
{
    buildButton();
    // With no delegate to be found the message has nowhere to go, yet the touch up must still
    // disable the button.
    ZPNodeController::setDelegateLookup(nullptr);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(touchButton(TouchInformation::TouchUp));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(button->getTouch()->getTouchEnabled());
    EXPECT_TRUE(screen->activities.empty());

    // Outside a controller the button has no touch to enable and runs nothing.
    auto loose = std::dynamic_pointer_cast<NodeReloadButton>(make("ReloadButton", "{}", "Loose", nullptr));
    loose->notify("MagazineEmpty", *loose);
    EXPECT_EQ(appears(), 0);
}

TEST(WorkedPartsFactoryTest, TheWorkedPartsAreBuiltByTheirLayoutNames)
{
    auto info = std::make_shared<ZPBaseResourceInfo>("Pack+Gun+1");
    auto parent = ZPNodeFactory::create<NodeBase>(json::object(), "Gun", info, "", "", {});
    struct Case {
        const char* type;
        const char* nodeType;
    };
    for (const Case c : {Case{"Bolt", "NodeBolt"}, Case{"FireActivator", "NodeFireActivator"},
                         Case{"FiringModeSelectorSwitch", "NodeFiringModeSelectorSwitch"},
                         Case{"FiringModeIndicator", "NodeFiringModeIndicator"},
                         Case{"ReloadButton", "NodeReloadButton"}}) {
        auto node = ZPProductNodeFactory::sharedManager()->createNode(c.type, json::object(), "N", info, "", "", parent);
        // A fatal check, because the node is dereferenced right below.
        ASSERT_NE(node, nullptr) << c.type;
        EXPECT_EQ(node->getType(), c.nodeType);
        EXPECT_TRUE(node->amIOfType(c.nodeType));
        EXPECT_TRUE(node->amIOfType("NodeBase"));
        EXPECT_TRUE(ZPProductNodeFactory::isProductType(c.type));
    }
}
