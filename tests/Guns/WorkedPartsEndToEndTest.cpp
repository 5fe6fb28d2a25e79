// Worked gun parts on the firing screen: the fixture bolt-action rifle worked by touches, the
// fixture gun whose safety switch must be on before it fires, and the fixture three-mode gun
// whose lever changes the mode display of the screen's own layout, in the screen's other node
// controller.

#include "FiringScreenKit.h"

#include "GunParts/NodeBolt.h"
#include "GunParts/NodeMagazine.h"
#include "Guns/NodeFireActivator.h"
#include "Guns/NodeFiringModeIndicator.h"
#include "Guns/NodeFiringModeSelectorSwitch.h"
#include "Guns/NodeFrameBoltAction.h"
#include "Guns/NodeFrameSimple.h"
#include "SceneGraph/NodeTouch.h"

namespace worked_parts_e2e_detail {
// Pixels of one pure colour channel (the mode display's colours) in an RGBA picture.
struct ChannelCounts {
    int red = 0;
    int green = 0;
    int blue = 0;
};

ChannelCounts pureColours(const std::vector<uint8_t>& rgba)
{
    ChannelCounts counts;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const bool r = rgba[i] > 200;
        const bool g = rgba[i + 1] > 200;
        const bool b = rgba[i + 2] > 200;
        const bool rOff = rgba[i] < 40;
        const bool gOff = rgba[i + 1] < 40;
        const bool bOff = rgba[i + 2] < 40;
        counts.red += (r && gOff && bOff) ? 1 : 0;
        counts.green += (g && rOff && bOff) ? 1 : 0;
        counts.blue += (b && rOff && gOff) ? 1 : 0;
    }
    return counts;
}
} // namespace worked_parts_e2e_detail

using namespace worked_parts_e2e_detail;

class WorkedPartsEndToEnd : public zptest::guns::FiringScreenFixture {
protected:
    std::vector<std::string> fixtureGuns() const override { return {"TestBoltRifle", "TestThreeMode", "TestActivator"}; }

    void addPackages(const std::string& packageDir) override
    {
        FiringScreenFixture::addPackages(packageDir);
        namespace fs = std::filesystem;
        // The screen's layout with the mode display in place of the shipped one.
        const fs::path layout = fs::path(zptest::fixturesDir()) / "gun-packages" / "mode-display-screen" /
                                "KaloMenu+GunFiringScreen+Data.yaml";
        fs::copy_file(layout, fs::path(packageDir) / layout.filename(), fs::copy_options::overwrite_existing);
    }

    // Moves a held finger by steps of dx pixels until done() holds; false when it never does.
    template <class Done>
    bool dragUntil(zcore::Vec2& finger, float dx, Done done)
    {
        for (int i = 0; i < 40 && !done(); ++i) {
            finger.x += dx;
            touch(ZPTouchEvent::Moved, finger);
        }
        return done();
    }

    // Works the bolt with one finger: back to full travel, then home.
    void workBolt(GunFiringScreen& firing, NodeBolt& bolt, NodeFrameBoltAction& rifle, size_t& shellsAtFullTravel)
    {
        zcore::Vec2 finger = screenPointOf(firing, bolt.getTouch());
        touch(ZPTouchEvent::Began, finger);
        EXPECT_TRUE(dragUntil(finger, 5.0f, [&rifle] { return rifle.boltFullyOpen; }));
        shellsAtFullTravel = shellNodes(*firing.gunController);
        EXPECT_TRUE(dragUntil(finger, -5.0f, [&rifle] { return rifle.boltClosed; }));
        touch(ZPTouchEvent::Ended, finger);
    }

    size_t shellNodes(ZPNodeController& gun) const
    {
        return gun.getRootNode()->getAllDescendantsMatching("NodeShell", "", "", "", "", "").size();
    }

    // Taps the trigger and runs frames until the shot has gone (the chamber holds a spent case).
    bool pullTrigger(GunFiringScreen& firing, NodeFrameBoltAction& rifle)
    {
        auto trigger = firing.gunController->getRootNode()->getFirstDescendantMatching("", "", "", "Trigger_Touch", "", "");
        if (!trigger)
            return false;
        tapAt(screenPointOf(firing, trigger));
        for (int i = 0; i < 30 && rifle.chamberState != 2; ++i)
            frame();
        return rifle.chamberState == 2;
    }
};

TEST_F(WorkedPartsEndToEnd, TheBoltIsWorkedByHandBetweenShots)
{
    setSetting("GunHelpOnGunLoad", true);
    GunFiringScreen* firing = showGun("TestBoltRifle");
    ASSERT_NE(firing->gunController, nullptr);
    ZPNodeController& gun = *firing->gunController;
    auto rifle = firstOfType<NodeFrameBoltAction>(gun, "NodeFrameBoltAction");
    auto bolt = firstOfType<NodeBolt>(gun, "NodeBolt");
    ASSERT_TRUE(rifle && bolt && bolt->getTouch()) << "the rifle and its bolt come from the product factory";
    ASSERT_NE(rifle->getMagazine(), nullptr);
    EXPECT_EQ(rifle->getMagazine()->getRoundCount(), 5);
    EXPECT_EQ(firing->staleUserMessage, 2);
    EXPECT_EQ(rifle->chamberState, 0);
    EXPECT_FALSE(pullTrigger(*firing, *rifle)) << "nothing in the chamber";

    // Work the bolt: back to full travel, then home. The chamber was empty: no shell comes out.
    size_t shells = 0;
    workBolt(*firing, *bolt, *rifle, shells);
    EXPECT_EQ(shells, 0u);
    EXPECT_TRUE(rifle->boltClosed);
    EXPECT_EQ(rifle->chamberState, 1) << "pushing the bolt home chambers a round";
    EXPECT_EQ(rifle->getMagazine()->getRoundCount(), 4);
    EXPECT_TRUE(firing->hintDone) << "a chambered round ends the hint";

    // A trigger tap fires: the muzzle flashes and the case stays in the chamber.
    auto muzzle = firstOfType<NodeBase>(gun, "NodeMuzzle");
    ASSERT_NE(muzzle, nullptr);
    ASSERT_TRUE(pullTrigger(*firing, *rifle));
    EXPECT_NE(muzzle->getFirstDescendantMatching("", "", "", "Flash", "", ""), nullptr);
    // The recoil springs settle and the camera frames the gun again.
    frames(60);
    EXPECT_EQ(rifle->getMagazine()->getRoundCount(), 4) << "the bolt, not the shot, loads the next round";

    // Dragging the bolt back throws out the spent case (a new shell node on the gun); pushing
    // it home chambers the next round.
    workBolt(*firing, *bolt, *rifle, shells);
    EXPECT_EQ(shells, 1u);
    EXPECT_EQ(rifle->chamberState, 1);
    EXPECT_EQ(rifle->getMagazine()->getRoundCount(), 3);
    EXPECT_TRUE(pullTrigger(*firing, *rifle)) << "and it fires again";
}

TEST_F(WorkedPartsEndToEnd, TheLeverChangesTheModeDisplayInTheScreensOtherController)
{
    GunFiringScreen* firing = showGun("TestThreeMode");
    ASSERT_NE(firing->gunController, nullptr);
    ASSERT_NE(firing->nodeController, nullptr);
    auto display = firstOfType<NodeFiringModeIndicator>(*firing->nodeController, "NodeFiringModeIndicator");
    auto lever = firstOfType<NodeFiringModeSelectorSwitch>(*firing->gunController, "NodeFiringModeSelectorSwitch");
    auto gunFrame = firstOfType<NodeFrame>(*firing->gunController, "NodeFrame");
    ASSERT_TRUE(display && lever && gunFrame);
    EXPECT_EQ(firstOfType<NodeBase>(*firing->gunController, "NodeFiringModeIndicator"), nullptr)
        << "the display is not part of the gun";
    frames(3);

    // At load the gun announced its mode: the display shows single shot.
    const ChannelCounts loaded = pureColours(gl->readPixels());
    EXPECT_GT(loaded.red, 100) << "the display is drawn red";
    EXPECT_EQ(loaded.green, 0);

    struct Step {
        const char* mode;
        int ChannelCounts::*shown;
    };
    const Step steps[] = {{"ThreeShotBurst", &ChannelCounts::green},
                          {"FullAuto", &ChannelCounts::blue},
                          {"SingleShot", &ChannelCounts::red}};
    std::vector<uint8_t> before = gl->readPixels();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mode);
        tapAt(screenPointOf(*firing, lever));
        frames(3);
        EXPECT_EQ(gunFrame->getCurrentFiringMode(), step.mode);
        const std::vector<uint8_t> after = gl->readPixels();
        EXPECT_NE(after, before) << "the display's pixels changed";
        const ChannelCounts counts = pureColours(after);
        EXPECT_EQ(counts.*step.shown, loaded.red) << "the whole display in the mode's colour";
        before = after;
    }
}

TEST_F(WorkedPartsEndToEnd, TheSafetySwitchReadiesTheGunAndTakesItBack)
{
    setSetting("GunHelpOnGunLoad", true);
    GunFiringScreen* firing = showGun("TestActivator");
    ASSERT_NE(firing->gunController, nullptr);
    ZPNodeController& gun = *firing->gunController;
    auto simple = firstOfType<NodeFrameSimple>(gun, "NodeFrameSimple");
    auto safety = firstOfType<NodeFireActivator>(gun, "NodeFireActivator");
    auto trigger = gun.getRootNode()->getFirstDescendantMatching("", "", "", "Trigger_Touch", "", "");
    ASSERT_TRUE(simple && safety && trigger && simple->getMagazine());
    EXPECT_EQ(firing->staleUserMessage, 8);
    const auto rounds = [&simple] { return simple->getMagazine()->getRoundCount(); };
    const auto tapTrigger = [&] {
        tapAt(screenPointOf(*firing, trigger));
        frames(20);
    };

    // Off: the trigger does nothing.
    tapTrigger();
    EXPECT_EQ(rounds(), 3);

    // A double tap on the switch turns it on once; when its action completes the screen hears the
    // gun is ready and the trigger fires.
    const zcore::Vec2 atSafety = screenPointOf(*firing, safety);
    tapAt(atSafety);
    tapAt(atSafety);
    EXPECT_EQ(safety->getActivatorState(), GunFireActivator::ActivatorState::Switching);
    frames(20);
    EXPECT_EQ(safety->getActivatorState(), GunFireActivator::ActivatorState::On);
    EXPECT_TRUE(firing->hintDone) << "the switch-on reached the screen";
    tapTrigger();
    EXPECT_EQ(rounds(), 2);
    auto muzzle = firstOfType<NodeBase>(gun, "NodeMuzzle");
    ASSERT_NE(muzzle, nullptr);
    EXPECT_NE(muzzle->getFirstDescendantMatching("", "", "", "Flash", "", ""), nullptr);

    // Off again: no more shots.
    frames(30);
    tapAt(screenPointOf(*firing, safety));
    frames(20);
    EXPECT_EQ(safety->getActivatorState(), GunFireActivator::ActivatorState::Off);
    tapTrigger();
    EXPECT_EQ(rounds(), 2);
}
