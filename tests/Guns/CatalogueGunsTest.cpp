// The catalogue guns the demo player owns and fires (drawn at build time by make_demo_content),
// each on the firing screen of a 256 x 192 headless surface, installed by the start-up scan and
// built by the real item generation on the virtual clock: drawn, their sounds present and
// preloaded, worked by hand into a first shot, and a skin saved on them keeps only the zones
// their sheets draw; on every gun the demo content draws, each touch area covers the part it
// works. The player's card is given by the fixed card lookup.

#include <set>

#include "../Screens/BundledScreensKit.h"

#include "Actions/ZPActionController.h"
#include "Audio/ZPAudioManager.h"
#include "FixedCardLookup.h"
#include "GunKeyTestNames.h"
#include "GunParts/NodeAmmoIndicator.h"
#include "GunParts/NodeMagazine.h"
#include "Guns/GunFiringScreen.h"
#include "Guns/NodeFrame.h"
#include "Items/ZPItem.h"
#include "Skinning/ItemSkinValue.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPRow.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "TestFiles.h"
#include "TextCount.h"

namespace catalogue_guns_test_detail {

using nlohmann::json;

struct GunCase {
    const char* key;
    const char* frameType;
    int rounds;
    // Where the hand grabs the part that chambers a round (millimetres of the gun's world) and
    // how far right it pulls it.
    float grabX, grabY, pullMM;
    // The zones its skin sheet draws, numbered from 1.
    int skinZones;
};

std::ostream& operator<<(std::ostream& out, const GunCase& c) { return out << c.key; }

const GunCase kCatalogueGuns[] = {
    {"AK-47", "NodeFrameClosedBolt", 30, 30.0f, 27.0f, 30.0f, 5},
    {"Glock17", "NodeFramePistol", 17, -30.0f, 38.0f, 30.0f, 6},
    {"M4", "NodeFrameClosedBolt", 30, 30.0f, 27.0f, 30.0f, 5},
    {"M1911", "NodeFramePistol", 7, -30.0f, 38.0f, 30.0f, 6},
};

bool isCatalogueFlashColour(const std::array<uint8_t, 4>& c) { return c[0] > 230 && c[1] > 160 && c[2] > 50 && c[2] < c[0]; }

} // namespace catalogue_guns_test_detail

using namespace catalogue_guns_test_detail;

// A catalogue gun the player owns, on its firing screen.
class CatalogueGunOnScreen : public zptest::screens::BundledScreensFixture {
protected:
    void showGun(const char* key)
    {
        ZPScreen::hideAll();
        frames(2);
        cards = zptest::FixedCardLookup::installForGame(key);
        GunFiringScreen::showScreenForItem(key);
        settle();
        firing = GunFiringScreen::screen();
        ASSERT_TRUE(shown("GunFiringScreen"));
        ASSERT_NE(firing->gunController, nullptr) << "the gun was built";
        gun = firing->gunController;
    }
    std::shared_ptr<zptest::FixedCardLookup> cards;
    GunFiringScreen* firing = nullptr;
    std::shared_ptr<ZPNodeController> gun;
};

class CatalogueGun : public CatalogueGunOnScreen, public ::testing::WithParamInterface<GunCase> {
protected:
    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        showGun(GetParam().key);
        if (HasFatalFailure())
            return;
        frame = std::dynamic_pointer_cast<NodeFrame>(
            gun->getRootNode()->getFirstDescendantMatching(GetParam().frameType, "", "", "", "", ""));
        ASSERT_NE(frame, nullptr) << GetParam().frameType;
    }

    zcore::Vec2 toScreen(float x, float y)
    {
        firing->gunTransform->inverseTransformTouchPoints(x, y);
        return zcore::Vec2(x, y);
    }
    void touch(int event, zcore::Vec2 at)
    {
        ZPMultiTouchManager::sharedManager()->addTouchEventToCache(event, {{1, at}});
        BundledScreensFixture::frame();
    }
    // A drag right of the given millimetres in steps, after a first move of ten pixels that
    // wakes it.
    void dragRight(zcore::Vec2 from, float mm)
    {
        const float perMM = (toScreen(10, 0).x - toScreen(0, 0).x) / 10.0f;
        touch(ZPTouchEvent::Began, from);
        from.x += 10.0f;
        touch(ZPTouchEvent::Moved, from);
        zcore::Vec2 at = from;
        for (int i = 1; i <= 8; ++i) {
            at = zcore::Vec2(from.x + mm * perMM * static_cast<float>(i) / 8.0f, from.y);
            touch(ZPTouchEvent::Moved, at);
        }
        touch(ZPTouchEvent::Ended, at);
    }
    std::shared_ptr<NodeFrame> frame;
};

TEST_P(CatalogueGun, IsDrawnWithItsSoundsLoadedAndFiresOnceWorked)
{
    const GunCase& c = GetParam();
    const std::string id = std::string("KaloGun+") + c.key;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloGun", c.key);
    ASSERT_TRUE(row.exists);
    EXPECT_EQ(row["isActive"], "1");

    // The whole package: its sounds in place and the ones it preloads loaded.
    for (const char* sound : {"FiringSound.wav", "SlideBack.wav", "SlideForward.wav", "DryFire.wav", "MagOut.wav", "MagIn.wav"}) {
        EXPECT_FALSE(ZPFileManager::getPathForResourceID(id + "+" + sound).empty()) << sound;
    }
    ASSERT_NE(frame->getMagazine(), nullptr);
    EXPECT_EQ(frame->getMagazine()->getRoundCount(), c.rounds);

    // The sheet is drawn: the gun covers a good part of the view.
    int lit = 0;
    const auto rgba = gl->readPixels();
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        lit += (rgba[i] > 30 || rgba[i + 1] > 30 || rgba[i + 2] > 30) ? 1 : 0;
    EXPECT_GT(lit, kWidth * kHeight / 10);

    // Worked by hand, a round goes into the chamber; a press anywhere then fires it, with its flash.
    dragRight(toScreen(c.grabX, c.grabY), c.pullMM);
    frames(30);
    ASSERT_EQ(frame->chamberState, 1) << "a round chambered";
    EXPECT_EQ(frame->getMagazine()->getRoundCount(), c.rounds - 1);
    // The press is held past the trigger's break (an automatic gun's trigger springs back
    // unfired from a quicker tap), not long enough for a second automatic shot.
    const zcore::Vec2 anywhere = toScreen(0.0f, -40.0f);
    touch(ZPTouchEvent::Began, anywhere);
    bool flashDrawn = false;
    for (int i = 0; i < 20; ++i) {
        if (auto flash = gun->getRootNode()->getFirstDescendantMatching("", "", "", "Flash", "", "")) {
            const zcore::Rect r = flash->getRenderBoundingRect();
            const zcore::Vec2 at = toScreen(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
            flashDrawn = flashDrawn || isCatalogueFlashColour(gl->pixel(static_cast<int>(at.x), static_cast<int>(at.y)));
        }
        if (i == 4)
            touch(ZPTouchEvent::Ended, anywhere);
        else
            BundledScreensFixture::frame();
    }
    EXPECT_TRUE(flashDrawn) << "the muzzle flash is drawn";
    EXPECT_EQ(frame->getMagazine()->getRoundCount(), c.rounds - 2) << "the shot chambered the next round";
    EXPECT_EQ(frame->chamberState, 1);
    // The round count lost the one whose case left; the chambered one still counts.
    frames(30);
    auto indicator = std::dynamic_pointer_cast<NodeAmmoIndicator>(
        gun->getRootNode()->getFirstDescendantMatching("NodeAmmoIndicator", "", "", "", "", ""));
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->getDisplayedRoundCount(), c.rounds - 1);
}

TEST_P(CatalogueGun, ASavedSkinKeepsTheZonesItsSheetDrawsAndNoOthers)
{
    const GunCase& c = GetParam();
    json zones = json::object();
    std::set<std::string> drawn;
    for (int zone = 1; zone <= c.skinZones + 1; ++zone) {
        zones[std::to_string(zone)] = {zone, zone, zone};
        if (zone <= c.skinZones)
            drawn.insert(std::to_string(zone));
    }
    const json text = {{"T", "KaloGun"}, {"K", c.key}, {"S", {{"Z", zones}}},
                       {"A", {{"MuzzleMount", {{{"K", "Suppressor"}, {"S", {{"Z", {{"1", {1, 1, 1}}}}}}}}}}}};
    auto item = std::make_shared<ZPItem>(text, nullptr);
    const std::string log = zptest::capturedStdout([&] { item->removeIllegalSkinData(); });
    EXPECT_EQ(log.find("lacked skin zones"), std::string::npos) << log;
    std::set<std::string> kept;
    for (const auto& [name, zone] : item->skin->zones)
        kept.insert(name);
    EXPECT_EQ(kept, drawn);
    EXPECT_EQ(zptest::countOf(log, "Removing " + std::to_string(c.skinZones + 1)), 1u) << log;
    // The attachment paints nothing of its own.
    auto suppressor = item->itemAtItemPath("/MuzzleMount/0");
    ASSERT_NE(suppressor, nullptr);
    EXPECT_TRUE(suppressor->skin->zones.empty());
}

INSTANTIATE_TEST_SUITE_P(DemoContent, CatalogueGun, ::testing::ValuesIn(kCatalogueGuns),
                         [](const ::testing::TestParamInfo<GunCase>& info) { return zptest::gunKeyTestName(info.param.key); });

// Every gun the demo content draws, on the firing screen: each touch area covers the whole of
// the part it works as the part is drawn (its sprite's rectangle), so a drag started anywhere on
// a magazine, a slide or a handle takes.
class CatalogueGunTouches : public CatalogueGunOnScreen, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        if (!HasFatalFailure())
            showGun(GetParam());
    }
};

TEST_P(CatalogueGunTouches, EachTouchAreaCoversThePartItWorks)
{
    int checked = 0;
    firing->gunController->getRootNode()->runBlockOnTree([&](NodeBase& node) {
        if (!node.amIOfType("NodeTouch"))
            return;
        std::shared_ptr<NodeBase> part = node.getParent().lock();
        if (!part || part->getSpriteSize().width <= 0.0f || part->amIOfType("NodeFrame"))
            return;
        const zcore::Rect touch = node.getRenderBoundingRect();
        const zcore::Rect drawn = part->getRenderBoundingRect();
        constexpr float kSlack = 0.5f;  // millimetres
        EXPECT_LE(touch.origin.x, drawn.origin.x + kSlack) << node.getName();
        EXPECT_LE(touch.origin.y, drawn.origin.y + kSlack) << node.getName();
        EXPECT_GE(touch.origin.x + touch.size.width, drawn.origin.x + drawn.size.width - kSlack) << node.getName();
        EXPECT_GE(touch.origin.y + touch.size.height, drawn.origin.y + drawn.size.height - kSlack) << node.getName();
        ++checked;
    });
    EXPECT_GE(checked, 2) << "a magazine and a part that chambers a round at least";
}

// The design carries an ammo indicator: laid out from the magazine's own round once the gun is
// built, it shows the full magazine, an icon a round (its row holds them all), inside the view
// the firing screen frames.
TEST_P(CatalogueGunTouches, ItsAmmoIndicatorShowsTheFullMagazineInTheView)
{
    frames(10);
    auto indicator = std::dynamic_pointer_cast<NodeAmmoIndicator>(
        firing->gunController->getRootNode()->getFirstDescendantMatching("NodeAmmoIndicator", "", "", "", "", ""));
    ASSERT_NE(indicator, nullptr);
    auto frame = std::dynamic_pointer_cast<NodeFrame>(
        firing->gunController->getRootNode()->getFirstDescendantMatching("NodeFrame", "", "", "", "", ""));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->getMagazine(), nullptr);
    EXPECT_EQ(indicator->getDisplayMode(), NodeAmmoIndicator::PerRound);
    EXPECT_EQ(indicator->getDisplayedRoundCount(), frame->getMagazine()->getCapacity());
    int icons = 0;
    indicator->runBlockOnTree([&icons](NodeBase& node) { icons += node.getName() == "AmmoRound" ? 1 : 0; });
    EXPECT_EQ(icons, frame->getMagazine()->getCapacity());
    const zcore::Vec3 at = indicator->getTransformation().position;
    for (float x : {at.x, at.x + firing->gunTransform->getWidth() * 0.5f}) {
        float sx = x, sy = at.y;
        firing->gunTransform->inverseTransformTouchPoints(sx, sy);
        EXPECT_TRUE(sx >= 0 && sx <= kWidth && sy >= 0 && sy <= kHeight) << sx << ", " << sy;
    }
}

INSTANTIATE_TEST_SUITE_P(DemoContent, CatalogueGunTouches,
                         ::testing::Values("DemoPistol", "M1911", "Glock17", "AK-47", "M4", "MP5", "Thompson", "Kar98k",
                                           "M1Garand", "Uzi", "FAL", "SPAS12"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return zptest::gunKeyTestName(info.param); });
