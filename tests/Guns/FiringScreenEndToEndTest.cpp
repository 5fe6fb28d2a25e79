// The firing screen on a 256 x 192 headless surface with the real screen manager and its
// transitions: the fixture pistol of tests/fixtures/gun-packages installed by the start-up scan,
// reached through the real dependency installer (all local, so at once) and built by the real
// item generation, the player's card given by the fixed card lookup, the virtual clock.

#include "../Screens/BundledScreensKit.h"

#include "FixedCardLookup.h"
#include "GunParts/NodeMagazine.h"
#include "GunParts/NodeMultiState.h"
#include "GunParts/NodeSlide.h"
#include "GunParts/NodeSlideCatch.h"
#include "Guns/GunFiringScreen.h"
#include "Guns/NodeFrame.h"
#include "Guns/ZPProductNodeFactory.h"
#include "Items/ZPItem.h"
#include "Items/ZPModification.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPStoreReviewHelper.h"
#include "SceneGraph/NodeRoot.h"
#include "Screens/ZPOverlayScreen.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTouch.h"

namespace firing_screen_e2e_detail {
namespace fs = std::filesystem;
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

template <class T>
std::shared_ptr<T> firstOfType(ZPNodeController& controller, const std::string& type)
{
    return std::dynamic_pointer_cast<T>(controller.getRootNode()->getFirstDescendantMatching(type, "", "", "", "", ""));
}
} // namespace firing_screen_e2e_detail

using namespace firing_screen_e2e_detail;

class FiringScreenEndToEnd : public zptest::screens::BundledScreensFixture {
protected:
    void addPackages(const std::string& packageDir) override
    {
        const fs::path packages(packageDir);
        const fs::path fixture = fs::path(zptest::fixturesDir()) / "gun-packages";
        for (const char* file : {"KaloGun+TestPistol+Data.yaml", "KaloGun+TestPistol+Package.yaml"})
            fs::copy_file(fixture / file, packages / file, fs::copy_options::overwrite_existing);
        const fs::path sprites = fs::path(zptest::fixturesDir()) / "sprites";
        fs::copy_file(sprites / "sheet.json", packages / "KaloGun+TestPistol+SpriteMap.json", fs::copy_options::overwrite_existing);
        fs::copy_file(sprites / "sheet@ZP1X.png", packages / "KaloGun+TestPistol+SpriteMap@ZP1X.png",
                      fs::copy_options::overwrite_existing);
    }

    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        ZPScreen::hideAll();
        frames(2);
        ZPProductManager* product = ZPProductManager::sharedManager();
        product->productNodeFactory = ZPProductNodeFactory::sharedManager();
        product->mainItemPackageType = "KaloGun";
        product->attachmentPackageType = "KaloAttachment";
        product->menuPackageType = "KaloMenu";
        cards = zptest::FixedCardLookup::install();
        design = std::make_shared<ZPItem>("KaloGun", "TestPistol");
        cards->cards["TestPistol"] = design;
        // A returning player: the flash notice was answered before.
        setSetting("HasShownDeviceFlashWarning", true);
    }

    static void setSetting(const std::string& key, const json& value)
    {
        ZPEnvironmentManager::sharedManager()->setData(value, key, ZPEnvironmentManagerDataLevel::Temporary);
    }
    static json setting(const std::string& key) { return ZPEnvironmentManager::sharedManager()->getDataForKey(key); }

    GunFiringScreen* showPistol()
    {
        GunFiringScreen::showScreenForItem("TestPistol");
        settle();
        GunFiringScreen* shownScreen = GunFiringScreen::screen();
        EXPECT_TRUE(shown("GunFiringScreen"));
        EXPECT_NE(shownScreen->gunController, nullptr);
        return shownScreen;
    }

    // The screen pixel of a node's world position in the gun view.
    zcore::Vec2 screenPointOf(GunFiringScreen& firing, const std::shared_ptr<NodeBase>& node)
    {
        const zcore::Rect rect = node->getRenderBoundingRect();
        float x = rect.origin.x + rect.size.width / 2;
        float y = rect.origin.y + rect.size.height / 2;
        firing.gunTransform->inverseTransformTouchPoints(x, y);
        return zcore::Vec2(x, y);
    }

    void touch(int event, zcore::Vec2 at)
    {
        ZPMultiTouchManager::sharedManager()->addTouchEventToCache(event, {{1, at}});
        frame();
    }

    std::shared_ptr<zptest::FixedCardLookup> cards;
    std::shared_ptr<ZPItem> design;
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

    // Tap the trigger: the pull breaks, the frame fires one shot.
    const zcore::Vec2 finger = screenPointOf(*firing, trigger);
    touch(ZPTouchEvent::Began, finger);
    touch(ZPTouchEvent::Ended, finger);
    bool kicked = false;
    for (int i = 0; i < 20 && !(flashOf() && kicked); ++i) {
        frame();
        kicked = kicked || pistol->getTransformation().rotation.z != 0.0f;
    }
    EXPECT_NE(flashOf(), nullptr) << "the muzzle added its flash cluster";
    EXPECT_TRUE(kicked) << "the recoil turned the gun";
    frames(30);
    EXPECT_EQ(pistol->getMagazine()->getRoundCount(), 5) << "the shot took the next round into the chamber";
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
