// The bundled demo pistol (KaloGun+DemoPistol, drawn at build time) on the firing screen of a
// 256 x 192 headless surface: installed by the start-up scan, reached through the real
// dependency installer and built by the real item generation, the virtual clock. The
// player's card is given by the fixed card lookup.

#include "../Screens/BundledScreensKit.h"

#include <cmath>

#include "Actions/ZPActionController.h"
#include "ObjectStore/ZPFileManager.h"
#include "FixedCardLookup.h"
#include "GunParts/NodeMagazine.h"
#include "GunParts/NodeShell.h"
#include "GunParts/NodeSlide.h"
#include "GunParts/NodeSlideCatch.h"
#include "Guns/GunFiringScreen.h"
#include "Guns/NodeFrame.h"
#include "App/ZPProductNodeFactory.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPRow.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/NodeTouch.h"

namespace demo_pistol_test_detail {
using nlohmann::json;

template <class T>
std::shared_ptr<T> demoNode(ZPNodeController& controller, const std::string& type, const std::string& name = "")
{
    return std::dynamic_pointer_cast<T>(controller.getRootNode()->getFirstDescendantMatching(type, "", "", name, "", ""));
}

// Colours of the sheet's parts, as drawn (tools/make_demo_content).
bool isFlashColour(const std::array<uint8_t, 4>& c) { return c[0] > 230 && c[1] > 160 && c[2] > 50 && c[2] < c[0]; }
bool isMagazineColour(const std::array<uint8_t, 4>& c) { return c[2] > c[0] + 40 && c[2] > 90; }
} // namespace demo_pistol_test_detail

using namespace demo_pistol_test_detail;

class DemoPistol : public zptest::screens::BundledScreensFixture {
protected:
    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        ZPScreen::hideAll();
        frames(2);
        cards = zptest::FixedCardLookup::installForGame("DemoPistol");
        GunFiringScreen::showScreenForItem("DemoPistol");
        settle();
        firing = GunFiringScreen::screen();
        ASSERT_TRUE(shown("GunFiringScreen"));
        ASSERT_NE(firing->gunController, nullptr) << "the gun was built";
        gun = firing->gunController;
        pistol = demoNode<NodeFrame>(*gun, "NodeFramePistol");
        slide = demoNode<NodeSlide>(*gun, "NodeSlide");
        slideCatch = demoNode<NodeSlideCatch>(*gun, "NodeSlideCatch");
        ASSERT_TRUE(pistol && slide && slideCatch);
    }

    // The screen pixel of a point of the gun's world.
    zcore::Vec2 toScreen(float x, float y)
    {
        firing->gunTransform->inverseTransformTouchPoints(x, y);
        return zcore::Vec2(x, y);
    }
    zcore::Vec2 centreOf(const std::shared_ptr<NodeBase>& node)
    {
        const zcore::Rect rect = node->getRenderBoundingRect();
        return toScreen(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
    }
    // Screen pixels per millimetre of the gun's world along x and y (y grows down on screen).
    zcore::Vec2 pixelsPerMM()
    {
        const zcore::Vec2 a = toScreen(0, 0);
        const zcore::Vec2 b = toScreen(10, 10);
        return zcore::Vec2((b.x - a.x) / 10.0f, (b.y - a.y) / 10.0f);
    }

    void touch(int event, zcore::Vec2 at)
    {
        ZPMultiTouchManager::sharedManager()->addTouchEventToCache(event, {{1, at}});
        frame();
    }
    // A drag of the given millimetres in steps, from a screen point, after a first move of ten
    // pixels that wakes the drag (the slide's and the magazine's touches follow after eight).
    void drag(zcore::Vec2 from, float dxMM, float dyMM, int steps = 8)
    {
        const zcore::Vec2 scale = pixelsPerMM();
        const float length = std::hypot(dxMM * scale.x, dyMM * scale.y);
        touch(ZPTouchEvent::Began, from);
        from = zcore::Vec2(from.x + 10.0f * dxMM * scale.x / length, from.y + 10.0f * dyMM * scale.y / length);
        touch(ZPTouchEvent::Moved, from);
        zcore::Vec2 at = from;
        for (int i = 1; i <= steps; ++i) {
            at = zcore::Vec2(from.x + dxMM * scale.x * i / steps, from.y + dyMM * scale.y * i / steps);
            touch(ZPTouchEvent::Moved, at);
        }
        touch(ZPTouchEvent::Ended, at);
    }
    // Rack from the slide's front half: right past its full travel, and let go.
    void rack()
    {
        drag(toScreen(-30.0f, 38.0f), 30.0f, 0.0f);
        frames(20);
    }
    void tap(zcore::Vec2 at)
    {
        touch(ZPTouchEvent::Began, at);
        touch(ZPTouchEvent::Ended, at);
    }
    std::shared_ptr<NodeBase> flash() { return demoNode<NodeBase>(*gun, "", "Flash"); }
    // A case thrown out of the port (the magazine's own full-magazine round is a shell too).
    std::shared_ptr<NodeShell> thrownCase()
    {
        if (auto spent = demoNode<NodeShell>(*gun, "NodeShell", "SpentShell"))
            return spent;
        return demoNode<NodeShell>(*gun, "NodeShell", "NotSpentShell");
    }
    std::shared_ptr<NodeMagazine> magazine() { return pistol->getMagazine(); }

    std::shared_ptr<zptest::FixedCardLookup> cards;
    GunFiringScreen* firing = nullptr;
    std::shared_ptr<ZPNodeController> gun;
    std::shared_ptr<NodeFrame> pistol;
    std::shared_ptr<NodeSlide> slide;
    std::shared_ptr<NodeSlideCatch> slideCatch;
};

TEST_F(DemoPistol, TheBundledPackageHoldsTheWholePistolItsActionsAndSounds)
{
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloGun", "DemoPistol");
    ASSERT_TRUE(row.exists);
    EXPECT_EQ(row["isActive"], "1");
    EXPECT_EQ(std::stod(row["productTarget"]), 128.0) << "the desktop's target bit, as the server's row";

    ASSERT_NE(magazine(), nullptr);
    EXPECT_EQ(magazine()->getRoundCount(), 7);
    EXPECT_EQ(magazine()->getCapacity(), 7);
    EXPECT_NE(demoNode<NodeBase>(*gun, "NodeTrigger"), nullptr);
    EXPECT_NE(demoNode<NodeBase>(*gun, "NodeMuzzle"), nullptr);
    EXPECT_NE(gun->getRootNode()->getFirstDescendantMatching("", "", "", "", "FireRecoil", ""), nullptr);
    EXPECT_NE(gun->getRootNode()->getFirstDescendantMatching("", "", "", "", "DefaultTriggerTouch", ""), nullptr);
    EXPECT_NE(gun->getRootNode()->getFirstDescendantMatching("", "", "", "", "DefaultSlideTouch", ""), nullptr);
    EXPECT_FLOAT_EQ(pistol->getFlashPulseDuration(), 0.12f) << "FadeLight's duration";

    const std::string id = "KaloGun+DemoPistol";
    for (const char* name :
         {"TriggerPullSequence", "TriggerReleaseSequence", "StartFire", "EndFire", "SlideDragSequence",
          "SlideSlideBackSound", "SlideSlideForwardSound", "SlideCatchRotate", "FiringSequence",
          "FiringSequenceFinalShot", "DryFireSequence", "EmitSpentShell", "EmitNotSpentShell", "MuzzleMuzzleEmit",
          "ReloadWeapon", "FadeLight", "MagSoundRemove", "MagSoundInsert"})
        EXPECT_TRUE(gun->getActionController()->doesStoredActionExistWithName(name, id)) << name;
    // No stored firing sound: the muzzle's built-in "FiringSound.wav" comes from the gun's own package.
    EXPECT_FALSE(gun->getActionController()->doesStoredActionExistWithName("MuzzleFiringSound", id));
    for (const char* sound : {"FiringSound.wav", "SlideBack.wav", "SlideForward.wav", "DryFire.wav", "MagOut.wav", "MagIn.wav"})
        EXPECT_FALSE(ZPFileManager::getPathForResourceID(id + "+" + sound).empty()) << sound;

    // The sheet is drawn: the gun covers a good part of the view.
    int lit = 0;
    const auto rgba = gl->readPixels();
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        lit += (rgba[i] > 30 || rgba[i + 1] > 30 || rgba[i + 2] > 30) ? 1 : 0;
    EXPECT_GT(lit, kWidth * kHeight / 5);
}

TEST_F(DemoPistol, RackFireEmptyTheMagazineReleaseTheCatchAndReload)
{
    // Rack: the slide chambers the first round and comes forward.
    const float restX = slide->getTransformation().position.x;
    rack();
    EXPECT_EQ(pistol->chamberState, 1);
    EXPECT_EQ(magazine()->getRoundCount(), 6);
    EXPECT_FLOAT_EQ(slide->getTransformation().position.x, restX);

    // A tap anywhere goes to the trigger: one shot, with its flash at the muzzle, a flying case
    // and the next round chambered.
    tap(toScreen(-30.0f, -20.0f));
    bool flashSeen = false, flashDrawn = false, caseSeen = false;
    for (int i = 0; i < 20; ++i) {
        if (auto shown = flash()) {
            flashSeen = true;
            const zcore::Vec2 at = centreOf(shown);
            flashDrawn = flashDrawn || isFlashColour(gl->pixel(static_cast<int>(at.x), static_cast<int>(at.y)));
        }
        caseSeen = caseSeen || thrownCase() != nullptr;
        frame();
    }
    EXPECT_TRUE(flashSeen && flashDrawn) << "the flash cluster is added and drawn";
    EXPECT_TRUE(caseSeen) << "the spent case is thrown out";
    EXPECT_EQ(flash(), nullptr) << "the flash removes itself";
    EXPECT_EQ(magazine()->getRoundCount(), 5);
    EXPECT_EQ(pistol->chamberState, 1);
    frames(90);
    EXPECT_EQ(thrownCase(), nullptr) << "the cases remove themselves";

    // Six more shots empty the gun: the last one leaves the slide back on its catch.
    for (int shot = 0; shot < 6; ++shot) {
        tap(toScreen(-30.0f, -20.0f));
        frames(20);
    }
    EXPECT_EQ(magazine()->getRoundCount(), 0);
    EXPECT_EQ(pistol->chamberState, 0);
    EXPECT_EQ(slideCatch->getSlideCatchState(), NodeSlideCatch::Engaged);
    EXPECT_GT(slide->getTransformation().position.x, restX + 20.0f) << "locked back";

    // Drag the magazine down: it drops out of the grip, and a full one goes in.
    const zcore::Vec2 inGrip = centreOf(magazine());
    ASSERT_TRUE(isMagazineColour(gl->pixel(static_cast<int>(inGrip.x), static_cast<int>(inGrip.y))));
    drag(inGrip, 0.0f, -30.0f);
    frames(10);
    EXPECT_TRUE(pistol->isReloading());
    EXPECT_FALSE(isMagazineColour(gl->pixel(static_cast<int>(inGrip.x), static_cast<int>(inGrip.y))))
        << "the magazine is out of the grip";
    frames(60);
    EXPECT_FALSE(pistol->isReloading());
    EXPECT_EQ(magazine()->getRoundCount(), 7);
    EXPECT_TRUE(isMagazineColour(gl->pixel(static_cast<int>(inGrip.x), static_cast<int>(inGrip.y))));

    // A tap anywhere now reaches the catch: the slide runs forward and chambers a round.
    tap(toScreen(-30.0f, -20.0f));
    frames(30);
    EXPECT_EQ(slideCatch->getSlideCatchState(), NodeSlideCatch::Released);
    EXPECT_FLOAT_EQ(slide->getTransformation().position.x, restX);
    EXPECT_EQ(pistol->chamberState, 1);
    EXPECT_EQ(magazine()->getRoundCount(), 6);
}
