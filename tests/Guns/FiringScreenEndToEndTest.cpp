// The firing screen with the fixture pistol: its design built in the screen's gun controller,
// the hint for new players, touches that rack the slide and fire, and the saving of part states.

#include "FiringScreenKit.h"

#include "GunParts/NodeMagazine.h"
#include "GunParts/NodeMultiState.h"
#include "GunParts/NodeSlide.h"
#include "GunParts/NodeSlideCatch.h"
#include "Guns/NodeFrame.h"
#include "Items/ZPModification.h"
#include "SceneFrame.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPStoreReviewHelper.h"
#include "Screens/ZPOverlayScreen.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTouch.h"

namespace firing_screen_e2e_detail {
using nlohmann::json;

// Hears the screen notifications it subscribed to.
class NotificationListener : public ZPScreen {
public:
    void gotScreenNotification(const std::string& notificationName, nlohmann::json&) override
    {
        heard.push_back(notificationName);
    }
    std::vector<std::string> heard;
};

// A pixel of the gun's grey parts, as opposed to the black clear, the white flash and the coloured parts.
bool isGunGrey(const std::vector<uint8_t>& rgba, size_t pixel)
{
    const uint8_t* c = &rgba[pixel * 4];
    return c[0] > 40 && c[0] < 200 && c[0] == c[1] && c[1] == c[2];
}

int greyPixels(const std::vector<uint8_t>& rgba)
{
    int count = 0;
    for (size_t i = 0; i < rgba.size() / 4; ++i)
        count += isGunGrey(rgba, i) ? 1 : 0;
    return count;
}

// Pixels grey in one picture and not in the other.
int greyMoved(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int count = 0;
    for (size_t i = 0; i < a.size() / 4 && i < b.size() / 4; ++i)
        count += isGunGrey(a, i) != isGunGrey(b, i) ? 1 : 0;
    return count;
}

bool isWhite(const std::array<uint8_t, 4>& c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }
} // namespace firing_screen_e2e_detail

using namespace firing_screen_e2e_detail;

class FiringScreenEndToEnd : public zptest::guns::FiringScreenFixture {
protected:
    GunFiringScreen* showPistol() { return showGun("TestPistol"); }

    // The design drawn by a controller of its own (not the screen's) in one frame: its lit pixels.
    int litPixelsOfAFreshController()
    {
        auto controller = ZPNodeController::createNodeController();
        std::make_shared<ZPItem>("KaloGun", "TestPistol")->generateInNodeController(controller, nullptr, true, "");
        auto camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 400), 0.0f, 0.0f, false, false);
        camera->goToRect(controller->getBoundingRectForRootTree(), 0.05f, 0.0f);
        controller->setTransform(camera);
        zptest::drawSceneFrame(*glManager, *camera, *controller);
        const auto rgba = gl->readPixels();
        int lit = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            lit += (rgba[i] > 40 || rgba[i + 1] > 40 || rgba[i + 2] > 40) ? 1 : 0;
        return lit;
    }
};

TEST_F(FiringScreenEndToEnd, TheCardsDesignIsBuiltAndANewPlayerGetsTheGlowAndLaterTheHint)
{
    ZPEnvironmentManager::sharedManager()->removeAllDataForKey("GunHelpOnGunLoad");
    GunFiringScreen* firing = showPistol();
    ASSERT_NE(firing->gunController, nullptr);
    ZPNodeController& gun = *firing->gunController;
    auto pistol = firstOfType<NodeFrame>(gun, "NodeFramePistol");
    ASSERT_NE(pistol, nullptr) << "the frame comes from the product factory";
    ASSERT_NE(firstOfType<NodeSlide>(gun, "NodeSlide"), nullptr);
    ASSERT_NE(firstOfType<NodeSlideCatch>(gun, "NodeSlideCatch"), nullptr);
    ASSERT_NE(pistol->getMagazine(), nullptr);
    EXPECT_EQ(pistol->getMagazine()->getRoundCount(), 7);
    EXPECT_EQ(firing->staleUserMessage, 4);

    // The first gun load switches the help on for good and glows the touchable parts.
    EXPECT_EQ(setting("GunHelpOnGunLoad"), json(true));
    auto slide = firstOfType<NodeSlide>(gun, "NodeSlide");
    frames(15);
    EXPECT_GT(slide->getJSONValueForKey("GlowPercent").get<float>(), 0.0f);

    // Five seconds on, the hint for a pistol fades in.
    EXPECT_FALSE(firing->hintDone);
    for (int i = 0; i < 300; ++i)
        frame();
    EXPECT_TRUE(firing->hintDone);
    ASSERT_NE(ZPFadingTextPopup::node, nullptr);
    EXPECT_EQ(ZPFadingTextPopup::node->getText(), "Drag right to pull the slide and chamber a round.");
}

TEST_F(FiringScreenEndToEnd, TouchesRackTheSlideAndFireOneShotWithFlashAndRecoil)
{
    setSetting("GunHelpOnGunLoad", true);
    GunFiringScreen* firing = showPistol();
    ASSERT_NE(firing->gunController, nullptr);
    auto pistol = firstOfType<NodeFrame>(*firing->gunController, "NodeFramePistol");
    auto slide = firstOfType<NodeSlide>(*firing->gunController, "NodeSlide");
    auto muzzle = firstOfType<NodeBase>(*firing->gunController, "NodeMuzzle");
    auto trigger = firing->gunController->getRootNode()->getFirstDescendantMatching("", "", "", "Trigger_Touch", "", "");
    ASSERT_TRUE(pistol && slide && muzzle && trigger);

    // Rack: drag the slide back to full travel and let go.
    const zcore::Vec2 grip = screenPointOf(*firing, slide->getTouch());
    touch(ZPTouchEvent::Began, grip);
    for (int step = 1; step <= 6; ++step)
        touch(ZPTouchEvent::Moved, zcore::Vec2(grip.x + 15.0f * step, grip.y));
    EXPECT_TRUE(slide->getCycledThisPull()) << "the slide reached full travel";
    touch(ZPTouchEvent::Ended, zcore::Vec2(grip.x + 90.0f, grip.y));
    frames(30);
    EXPECT_EQ(pistol->chamberState, 1);
    EXPECT_EQ(pistol->getMagazine()->getRoundCount(), 6);
    EXPECT_TRUE(firing->hintDone) << "a chambered round ends the hint";

    // Nothing at the muzzle before the shot.
    const auto flashOf = [&muzzle] { return muzzle->getFirstDescendantMatching("", "", "", "Flash", "", ""); };
    EXPECT_EQ(flashOf(), nullptr);
    EXPECT_FLOAT_EQ(pistol->getTransformation().rotation.z, 0.0f);
    const auto atRest = gl->readPixels();
    const int gunPixels = greyPixels(atRest);
    ASSERT_GT(gunPixels, 1000) << "the screen draws the gun";

    // Tap the trigger: the pull breaks, the frame fires one shot.
    const zcore::Vec2 finger = screenPointOf(*firing, trigger);
    touch(ZPTouchEvent::Began, finger);
    touch(ZPTouchEvent::Ended, finger);
    bool kicked = false;
    for (int i = 0; i < 20 && !(flashOf() && kicked); ++i) {
        frame();
        kicked = kicked || pistol->getTransformation().rotation.z != 0.0f;
    }
    ASSERT_NE(flashOf(), nullptr) << "the muzzle added its flash cluster";
    EXPECT_TRUE(kicked) << "the recoil turned the gun";

    // On screen: a white square where the flash is, black there before; the gun's picture moved.
    const auto shot = gl->readPixels();
    const zcore::Vec2 flash = screenPointOf(*firing, flashOf());
    const int fx = static_cast<int>(flash.x);
    const int fy = static_cast<int>(flash.y);
    ASSERT_TRUE(fx >= 0 && fx < kWidth && fy >= 0 && fy < kHeight) << "the flash is in view";
    EXPECT_TRUE(isWhite(gl->pixel(fx, fy))) << "the flash is drawn at the muzzle";
    const size_t at = (static_cast<size_t>(fy) * kWidth + static_cast<size_t>(fx)) * 4;
    EXPECT_LT(atRest[at], 40) << "nothing was drawn there before the shot";
    EXPECT_GT(greyMoved(atRest, shot), gunPixels / 10) << "the recoil moved the gun on screen";
    frames(30);
    EXPECT_EQ(pistol->getMagazine()->getRoundCount(), 5) << "the shot took the next round into the chamber";
    // The springs bring the gun back to where it was.
    frames(15);
    EXPECT_LT(greyMoved(atRest, gl->readPixels()), gunPixels / 100);
}

// The screen's fade in must leave nothing behind that stops other controllers drawing.
TEST_F(FiringScreenEndToEnd, AnotherControllerDrawsTheSameWhileAndAfterTheScreenIsShown)
{
    const int before = litPixelsOfAFreshController();
    ASSERT_GT(before, 1000);
    GunFiringScreen* firing = showPistol();
    EXPECT_EQ(litPixelsOfAFreshController(), before) << "while the screen is shown";
    firing->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData());
    settle();
    settle();
    ASSERT_FALSE(shown("GunFiringScreen"));
    EXPECT_EQ(litPixelsOfAFreshController(), before) << "after the screen left";
}

TEST_F(FiringScreenEndToEnd, LeavingSavesThePartStatesOnlyWhenTheyChanged)
{
    auto listener = std::make_shared<NotificationListener>();
    listener->subscribeGroup({"PreviewChanged"}, {});
    struct Case {
        const char* label;
        bool sightRecords;  // the live sight reports its state
        int sightState;
        bool saved;
        size_t modsAfter;   // AlterState modifications of the design afterwards
    };
    // The read-back reports every recording part's state, changed or not: any such part saves.
    const Case cases[] = {
        {"nothing recorded", false, 0, false, 0},
        {"sight set", true, 1, true, 1},
        {"sight no longer recorded", false, 0, true, 0},
    };
    size_t saves = 0;
    int stops = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GunFiringScreen* firing = showPistol();
        ASSERT_NE(firing->gunController, nullptr);
        auto sight = firstOfType<NodeMultiState>(*firing->gunController, "NodeMultiState");
        ASSERT_NE(sight, nullptr);
        sight->setNodeValue(json(c.sightRecords), "RecordModificationState");
        sight->setState(c.sightState);
        EXPECT_TRUE(firing->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
        settle();
        ++stops;
        EXPECT_FALSE(shown("GunFiringScreen"));
        EXPECT_EQ(firing->gunController, nullptr) << "hiding unloads the screen";
        saves += c.saved ? 1 : 0;
        EXPECT_EQ(cards->saves.size(), saves);
        EXPECT_EQ(listener->heard.size(), saves);
        std::shared_ptr<ZPItem> design = cards->cards["TestPistol"];
        ASSERT_EQ(design->internalModifications.size(), c.modsAfter);
        if (c.modsAfter) {
            EXPECT_EQ(design->internalModifications[0]->modType, ZPItemModificationType::AlterState);
            EXPECT_EQ(design->internalModifications[0]->nodeName, "Sight");
            EXPECT_EQ(design->internalModifications[0]->state, 1);
        }
    }
    // Each stop counted an occasion for the review prompt.
    EXPECT_EQ(setting(ZPStoreReviewHelper::kTimesReviewedKey), json(stops));
}

TEST_F(FiringScreenEndToEnd, TheFlashNoticeIsShownOncePerInstallation)
{
    ZPEnvironmentManager::sharedManager()->removeAllDataForKey("HasShownDeviceFlashWarning");
    GunFiringScreen* firing = showPistol();
    frames(5);
    EXPECT_TRUE(shown("ZPEasyPopupScreen"));
    EXPECT_EQ(setting("HasShownDeviceFlashWarning"), json(true)) << "recorded before any answer";
    ZPEasyPopupScreen::screen()->buttonCallback(1);
    EXPECT_EQ(setting("ZP_Device_Flash"), json(false));

    // Never answered or answered: a second visit shows no notice.
    ZPEasyPopupScreen::screen()->removeCurrentPopup();
    firing->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData());
    settle();
    settle();
    ASSERT_FALSE(shown("ZPEasyPopupScreen"));
    showPistol();
    frames(5);
    EXPECT_FALSE(shown("ZPEasyPopupScreen"));
}

// A first visit brings the flash notice up over the gun: the hint waits while the notice is
// up, however long the player reads it, and comes five seconds after it is answered.
TEST_F(FiringScreenEndToEnd, ANewPlayersHintComesFiveSecondsAfterTheFlashNoticeIsAnswered)
{
    ZPEnvironmentManager::sharedManager()->removeAllDataForKey("GunHelpOnGunLoad");
    ZPEnvironmentManager::sharedManager()->removeAllDataForKey("HasShownDeviceFlashWarning");
    GunFiringScreen* firing = showPistol();
    ZPFadingTextPopup::node.reset();
    frames(5);
    ASSERT_TRUE(shown("ZPEasyPopupScreen"));
    for (int i = 0; i < 600; ++i)
        frame();
    EXPECT_FALSE(firing->hintDone) << "ten seconds under the notice";
    EXPECT_EQ(ZPFadingTextPopup::node, nullptr);

    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    for (int i = 0; i < 120 && !popup->readyForInput; ++i)
        frame();
    ASSERT_TRUE(popup->readyForInput);
    std::shared_ptr<NodeBase> useFlash = popup->nodeNamed("PopupButton0", false, nullptr);
    ASSERT_NE(useFlash, nullptr);
    popup->handleNodeActivity("ButtonPressed", useFlash, NodeActivityData());
    for (int i = 0; i < 120 && shown("ZPEasyPopupScreen"); ++i)
        frame();
    ASSERT_FALSE(shown("ZPEasyPopupScreen"));
    EXPECT_EQ(setting("ZP_Device_Flash"), json(true));

    // Counted from when the notice left: not yet at 4.5 s, shown by 5.5 s.
    for (int i = 0; i < 270; ++i)
        frame();
    EXPECT_FALSE(firing->hintDone);
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_TRUE(firing->hintDone);
    ASSERT_NE(ZPFadingTextPopup::node, nullptr);
    EXPECT_EQ(ZPFadingTextPopup::node->getText(), "Drag right to pull the slide and chamber a round.");
}
