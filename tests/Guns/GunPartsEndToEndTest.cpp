// The firing screen on a 256 x 192 headless surface with guns whose ammo indicator sits in the
// layout: the fixture packages of tests/fixtures/gun-packages installed by the start-up scan,
// reached through the real dependency installer and built by the real item generation, the
// cross-controller messages relayed by the real screen, the virtual clock, OpenAL Soft's null
// device for the cylinder's ticks. Captures are written as PNG ($KALOVEX_TEST_OUTPUT or the
// working folder).

#include "FiringScreenKit.h"

#include <set>

#include "Audio/ZPAudioManager.h"
#include "AudioFixtures.h"
#include "BeltFedFixture.h"
#include "FixedCardLookup.h"
#include "GunParts/NodeAmmoBelt.h"
#include "GunParts/NodeAmmoIndicator.h"
#include "GunParts/NodeCylinder.h"
#include "GunParts/NodeMagazine.h"
#include "GunParts/NodeShell.h"
#include "Guns/GunFiringScreen.h"
#include "Guns/NodeFrame.h"
#include "App/ZPProductNodeFactory.h"
#include "Items/ZPItem.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPFont.h"
#include "Rendering/ZPOpenGLManager.h"
#include "SceneGraph/NodeRoot.h"
#include "Screens/ZPAppDelegateBase.h"
#include "Screens/ZPMultiTouchManager.h"

namespace gun_parts_e2e_detail {
namespace fs = std::filesystem;
using nlohmann::json;

// The colours of the fixture sheet: loaded icons green, spent icons red, the box blue.
bool isIconGreen(const uint8_t* c) { return c[1] > 200 && c[0] < 60 && c[2] < 60; }
bool isIconRed(const uint8_t* c) { return c[0] > 200 && c[1] < 60 && c[2] < 60; }
bool isTextWhite(const uint8_t* c) { return c[0] > 220 && c[1] > 220 && c[2] > 220; }

int countColourPixels(const std::vector<uint8_t>& rgba, bool (*colour)(const uint8_t*))
{
    int count = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        count += colour(&rgba[i]) ? 1 : 0;
    return count;
}

// Clusters of pixels of one colour along a row band: their centre x, left to right.
std::vector<float> blobsInBand(const std::vector<uint8_t>& rgba, int width, int top, int bottom,
                               bool (*colour)(const uint8_t*))
{
    std::vector<int> hits(static_cast<size_t>(width), 0);
    for (int y = std::max(top, 0); y < bottom; ++y)
        for (int x = 0; x < width; ++x)
            hits[static_cast<size_t>(x)] += colour(&rgba[(static_cast<size_t>(y) * width + x) * 4]) ? 1 : 0;
    std::vector<float> centres;
    int start = -1;
    for (int x = 0; x <= width; ++x) {
        const bool on = x < width && hits[static_cast<size_t>(x)] > 0;
        if (on && start < 0)
            start = x;
        if (!on && start >= 0) {
            centres.push_back((start + x - 1) / 2.0f);
            start = -1;
        }
    }
    return centres;
}

std::string gunPartsCaptureFolder()
{
    const char* out = std::getenv("KALOVEX_TEST_OUTPUT");
    return out && *out ? std::string(out) : fs::current_path().string();
}
} // namespace gun_parts_e2e_detail

using namespace gun_parts_e2e_detail;

class GunPartsEndToEnd : public zptest::guns::FiringScreenFixture {
protected:
    // These guns share the gun-parts sheet and a tick sound, so they are copied here instead.
    std::vector<std::string> fixtureGuns() const override { return {}; }

    void addPackages(const std::string& packageDir) override
    {
        const fs::path packages(packageDir);
        const fs::path fixture = fs::path(zptest::fixturesDir()) / "gun-packages";
        const fs::path sprites = fs::path(zptest::fixturesDir()) / "sprites";
        // The belt's link map package comes with the belt-fed fixture.
        zptest::guns::copyBeltFedFixture(packageDir);
        for (const char* gun : {"TestRevolver", "TestBeltBox"}) {
            const std::string prefix = std::string("KaloGun+") + gun + "+";
            for (const char* file : {"Data.yaml", "Package.yaml"})
                fs::copy_file(fixture / (prefix + file), packages / (prefix + file), fs::copy_options::overwrite_existing);
            fs::copy_file(fixture / "GunPartsSheet.json", packages / (prefix + "SpriteMap.json"),
                          fs::copy_options::overwrite_existing);
            fs::copy_file(sprites / "sheet@ZP1X.png", packages / (prefix + "SpriteMap@ZP1X.png"),
                          fs::copy_options::overwrite_existing);
            zptest::WaveSpec tick;
            tick.frames = 4410;
            zptest::writeBytes((packages / (prefix + "Tick.wav")).string(), zptest::makeWaveBytes(tick));
        }
    }

    void SetUp() override
    {
        FiringScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The launch's engine connections: packages preload the sounds they list.
        ZPAppDelegateBase::connectEngineLayers();
        setSetting("GunHelpOnGunLoad", true);
    }

    GunFiringScreen* showGun(const std::string& gun)
    {
        cards->cards[gun] = std::make_shared<ZPItem>("KaloGun", gun);
        GunFiringScreen* firing = FiringScreenFixture::showGun(gun);
        frames(60);
        return firing;
    }

    // The screen pixel of a node's world position (not its drawn box's centre) in the gun view.
    static zcore::Vec2 screenPointOf(GunFiringScreen& firing, const NodeBase& node)
    {
        const zcore::Mat4& world = node.getTransformation().worldMatrix;
        float x = world.m[12];
        float y = world.m[13];
        firing.gunTransform->inverseTransformTouchPoints(x, y);
        return zcore::Vec2(x, y);
    }

    void capture(const std::string& name)
    {
        const std::string path = gunPartsCaptureFolder() + "/GunPartsEndToEnd-" + name + ".png";
        EXPECT_TRUE(glManager->writeCurrentFramebufferToPngAtPath(path, true, 0)) << path;
    }

};

TEST_F(GunPartsEndToEnd, ARevolverSpunWithADragRestsOnAChamberThatItsIndicatorMarks)
{
    GunFiringScreen* firing = showGun("TestRevolver");
    ASSERT_NE(firing->gunController, nullptr);
    ZPNodeController& gun = *firing->gunController;
    auto cylinder = firstOfType<NodeCylinder>(gun, "NodeCylinder");
    auto indicator = firstOfType<NodeAmmoIndicator>(gun, "NodeAmmoIndicator");
    auto revolver = firstOfType<NodeFrame>(gun, "NodeFrameRevolver");
    ASSERT_TRUE(cylinder && indicator && revolver);
    ASSERT_EQ(revolver->getMagazine(), cylinder);
    EXPECT_EQ(cylinder->getFullMagShell()->getParent().lock(), nullptr) << "no full-magazine shell on a cylinder";

    // The box shows six loaded rounds, one per chamber.
    ASSERT_EQ(indicator->getDisplayMode(), NodeAmmoIndicator::PerRound);
    ASSERT_EQ(indicator->getSections().size(), 6u);
    const zcore::Vec2 box = screenPointOf(*firing, *indicator);
    const int bandTop = static_cast<int>(box.y) - 6;
    const int bandBottom = static_cast<int>(box.y) + 6;
    const auto loaded = blobsInBand(gl->readPixels(), kWidth, bandTop, bandBottom, isIconGreen);
    capture("revolver-loaded");
    ASSERT_EQ(loaded.size(), 6u) << "six green icons in the box";

    // Drag the cylinder down hard and let go.
    const zcore::Vec2 grip = screenPointOf(*firing, *cylinder);
    const std::string tick = "KaloGun+TestRevolver+Tick.wav";
    std::set<unsigned int> ticks;
    touch(ZPTouchEvent::Began, grip);
    for (int step = 1; step <= 6; ++step) {
        touch(ZPTouchEvent::Moved, zcore::Vec2(grip.x, grip.y + 8.0f * step));
        for (unsigned int id : ZPAudioManager::sharedManager()->playingSoundIDsOf(tick))
            ticks.insert(id);
    }
    EXPECT_TRUE(cylinder->isDragging());
    touch(ZPTouchEvent::Ended, zcore::Vec2(grip.x, grip.y + 48.0f));
    EXPECT_GT(std::fabs(cylinder->getSpinVelocity()), 4.0f) << "released into a spin";
    int spun = 0;
    for (; spun < 600; ++spun) {
        frame();
        for (unsigned int id : ZPAudioManager::sharedManager()->playingSoundIDsOf(tick))
            ticks.insert(id);
        const float r = cylinder->getCylinderRotation();
        if (cylinder->getSpinVelocity() == 0.0f && r == std::trunc(r))
            break;
    }
    ASSERT_LT(spun, 600) << "the cylinder comes to rest";
    EXPECT_GT(spun, 30) << "it spun on for a while";
    EXPECT_GE(ticks.size(), 3u) << "chambers passing tick";
    frames(5);

    // At rest on a whole chamber; the magazine and the indicator agree on it.
    const int chamber = static_cast<int>(cylinder->getCylinderRotation());
    EXPECT_EQ(cylinder->getCurrentSection(), chamber);
    EXPECT_EQ(indicator->getCurrentSection(), 5 - chamber) << "the indicator counts sections from the end";

    // A shot marks that section's icon spent on screen: one red icon, in that section's slot.
    const zcore::Vec2 trigger = screenPointOf(*firing, *gun.getRootNode()->getFirstDescendantMatching(
                                                                 "", "", "", "Trigger_Touch", "", ""));
    touch(ZPTouchEvent::Began, trigger);
    touch(ZPTouchEvent::Ended, trigger);
    frames(20);
    capture("revolver-shot");
    const auto after = gl->readPixels();
    const auto spent = blobsInBand(after, kWidth, bandTop, bandBottom, isIconRed);
    ASSERT_EQ(spent.size(), 1u) << "one spent icon";
    const auto stillLoaded = blobsInBand(after, kWidth, bandTop, bandBottom, isIconGreen);
    EXPECT_EQ(stillLoaded.size(), 5u);
    const auto& icons = indicator->getSections()[static_cast<size_t>(5 - chamber)];
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_NEAR(spent[0], screenPointOf(*firing, *icons[0]).x, 2.0f) << "the marked icon is that chamber's";
}

TEST_F(GunPartsEndToEnd, ABoxTooNarrowForItsIconsShowsOneIconAndACounterInTheStandardFont)
{
    GunFiringScreen* firing = showGun("TestRevolver");
    ASSERT_NE(firing->gunController, nullptr);
    auto indicator = firstOfType<NodeAmmoIndicator>(*firing->gunController, "NodeAmmoIndicator");
    auto cylinder = firstOfType<NodeCylinder>(*firing->gunController, "NodeCylinder");
    ASSERT_TRUE(indicator && cylinder);
    const zcore::Vec2 box = screenPointOf(*firing, *indicator);
    const int bandTop = static_cast<int>(box.y) - 10;
    const int bandBottom = static_cast<int>(box.y) + 10;
    EXPECT_TRUE(blobsInBand(gl->readPixels(), kWidth, bandTop, bandBottom, isTextWhite).empty()) << "no text yet";

    // The box narrowed: emptied and set up again from the next template icon, it counts instead.
    indicator->setNodeValue(json(0.1), "AmmoBoxScreenWidthPercentage");
    indicator->notify("DropAll", *cylinder);
    indicator->notify("ShellPresent", *cylinder);
    frames(20);
    capture("counter");
    ASSERT_EQ(indicator->getDisplayMode(), NodeAmmoIndicator::Counter);
    EXPECT_EQ(indicator->counterText(), "x6");
    ASSERT_NE(indicator->getCounterFont(), nullptr);
    EXPECT_TRUE(indicator->getCounterFont()->hasFontData()) << "the bundled standard font";
    const auto after = gl->readPixels();
    EXPECT_EQ(blobsInBand(after, kWidth, bandTop, bandBottom, isIconGreen).size(), 1u) << "one icon";
    const auto text = blobsInBand(after, kWidth, bandTop, bandBottom, isTextWhite);
    ASSERT_FALSE(text.empty()) << "the counter text is drawn";
    EXPECT_GT(text.front(), blobsInBand(after, kWidth, bandTop, bandBottom, isIconGreen).front()) << "right of the icon";
}

TEST_F(GunPartsEndToEnd, ABeltFedGunFiresThreeShotsIntoItsIndicatorAndMovesItsBeltOn)
{
    GunFiringScreen* firing = showGun("TestBeltBox");
    ASSERT_NE(firing->gunController, nullptr);
    ZPNodeController& gun = *firing->gunController;
    auto frame = firstOfType<NodeFrame>(gun, "NodeFrameSimple");
    auto indicator = firstOfType<NodeAmmoIndicator>(gun, "NodeAmmoIndicator");
    ASSERT_TRUE(frame && indicator && frame->getMagazine());
    auto belt = frame->getMagazine()->getAmmoBelt();
    ASSERT_NE(belt, nullptr) << "the magazine emitted its belt";
    ASSERT_EQ(belt->getShells().size(), 6u);
    ASSERT_EQ(indicator->getDisplayMode(), NodeAmmoIndicator::PerRound);

    const zcore::Vec2 box = screenPointOf(*firing, *indicator);
    const int bandTop = static_cast<int>(box.y) - 6;
    const int bandBottom = static_cast<int>(box.y) + 6;
    const auto loaded = gl->readPixels();
    capture("belt-loaded");
    ASSERT_EQ(blobsInBand(loaded, kWidth, bandTop, bandBottom, isIconGreen).size(), 6u) << "six loaded icons";
    const int beltPixels = countColourPixels(loaded, isTextWhite);
    ASSERT_GT(beltPixels, 100) << "the belt's white rounds are drawn";

    const zcore::Vec2 trigger = screenPointOf(*firing, *gun.getRootNode()->getFirstDescendantMatching(
                                                             "", "", "", "Trigger_Touch", "", ""));
    for (int shot = 0; shot < 3; ++shot) {
        touch(ZPTouchEvent::Began, trigger);
        touch(ZPTouchEvent::Ended, trigger);
        frames(30);
    }
    frames(30);
    capture("belt-three-shots");
    const auto after = gl->readPixels();
    EXPECT_EQ(frame->getMagazine()->getRoundCount(), 3);

    // Three spent icons and three loaded ones in the box.
    const auto spent = blobsInBand(after, kWidth, bandTop, bandBottom, isIconRed);
    const auto stillLoaded = blobsInBand(after, kWidth, bandTop, bandBottom, isIconGreen);
    EXPECT_EQ(spent.size(), 3u);
    EXPECT_EQ(stillLoaded.size(), 3u);
    // The spent ones are the first three sections of the magazine, the last three of the box.
    ASSERT_EQ(spent.size() + stillLoaded.size(), 6u);
    EXPECT_GT(spent.front(), stillLoaded.back());

    // The belt moved on by three places: the fourth round leads and half the rounds are left.
    ASSERT_EQ(belt->getShells().size(), 3u);
    EXPECT_EQ(belt->getShells().front()->name, "4_Shell");
    EXPECT_LT(countColourPixels(after, isTextWhite), beltPixels * 3 / 4) << "fewer rounds hang from the gun";
}
