#pragma once

// The firing screen on a 256 x 192 headless surface with the real screen manager and its
// transitions: fixture guns of tests/fixtures/gun-packages installed by the start-up scan,
// reached through the real dependency installer (all local, so at once) and built by the real
// item generation, the player's cards given by the fixed card lookup, the virtual clock.

#include "../Screens/BundledScreensKit.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FixedCardLookup.h"
#include "Guns/GunFiringScreen.h"
#include "Items/ZPItem.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPMultiTouchManager.h"

namespace zptest::guns {

class FiringScreenFixture : public zptest::screens::BundledScreensFixture {
protected:
    // The fixture guns (their keys) this test installs, each with the fixture sprite sheet.
    virtual std::vector<std::string> fixtureGuns() const { return {"TestPistol"}; }

    void addPackages(const std::string& packageDir) override
    {
        namespace fs = std::filesystem;
        const fs::path packages(packageDir);
        const fs::path fixture = fs::path(zptest::fixturesDir()) / "gun-packages";
        const fs::path sprites = fs::path(zptest::fixturesDir()) / "sprites";
        for (const std::string& key : fixtureGuns()) {
            const std::string id = "KaloGun+" + key;
            for (const std::string suffix : {"+Data.yaml", "+Package.yaml"})
                fs::copy_file(fixture / (id + suffix), packages / (id + suffix), fs::copy_options::overwrite_existing);
            fs::copy_file(sprites / "sheet.json", packages / (id + "+SpriteMap.json"),
                          fs::copy_options::overwrite_existing);
            fs::copy_file(sprites / "sheet@ZP1X.png", packages / (id + "+SpriteMap@ZP1X.png"),
                          fs::copy_options::overwrite_existing);
        }
    }

    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        ZPScreen::hideAll();
        frames(2);
        cards = zptest::FixedCardLookup::install();
        for (const std::string& key : fixtureGuns())
            cards->cards[key] = std::make_shared<ZPItem>("KaloGun", key);
        // A returning player: the flash notice was answered before.
        setSetting("HasShownDeviceFlashWarning", true);
    }

    static void setSetting(const std::string& key, const nlohmann::json& value)
    {
        ZPEnvironmentManager::sharedManager()->setData(value, key, ZPEnvironmentManagerDataLevel::Temporary);
    }
    static nlohmann::json setting(const std::string& key)
    {
        return ZPEnvironmentManager::sharedManager()->getDataForKey(key);
    }

    GunFiringScreen* showGun(const std::string& key)
    {
        GunFiringScreen::showScreenForItem(key);
        settle();
        GunFiringScreen* shownScreen = GunFiringScreen::screen();
        EXPECT_TRUE(shown("GunFiringScreen"));
        EXPECT_NE(shownScreen->gunController, nullptr);
        return shownScreen;
    }

    // The screen pixel of a node's world position in the gun view.
    static zcore::Vec2 screenPointOf(GunFiringScreen& firing, const std::shared_ptr<NodeBase>& node)
    {
        return screenPointIn(*firing.gunTransform, node);
    }

    // The screen pixel of the centre of a node drawn through camera.
    static zcore::Vec2 screenPointIn(ZPOpenGLTransformation& camera, const std::shared_ptr<NodeBase>& node)
    {
        const zcore::Rect rect = node->getRenderBoundingRect();
        float x = rect.origin.x + rect.size.width / 2;
        float y = rect.origin.y + rect.size.height / 2;
        camera.inverseTransformTouchPoints(x, y);
        return zcore::Vec2(x, y);
    }

    void touch(int event, zcore::Vec2 at)
    {
        ZPMultiTouchManager::sharedManager()->addTouchEventToCache(event, {{1, at}});
        frame();
    }

    void tapAt(zcore::Vec2 at)
    {
        touch(ZPTouchEvent::Began, at);
        touch(ZPTouchEvent::Ended, at);
    }

    template <class T>
    static std::shared_ptr<T> firstOfType(ZPNodeController& controller, const std::string& type)
    {
        return std::dynamic_pointer_cast<T>(
            controller.getRootNode()->getFirstDescendantMatching(type, "", "", "", "", ""));
    }

    std::shared_ptr<zptest::FixedCardLookup> cards;
};

} // namespace zptest::guns
