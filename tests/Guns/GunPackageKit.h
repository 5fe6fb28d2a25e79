#pragma once

// Gun packages given as layout text, installed in a real bundle by the start-up scan (each with
// the fixture sprite sheet) and built by the real item generation with the product node
// factory. The screen is a recording delegate, the action types include "Record" (which
// journals its starts, ends and cancels), the process clock is virtual and the test steps the
// action controller by hand.

#include "../Items/ItemNodeTestKit.h"

#include <utility>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "App/AppDelegate.h"
#include "Platform/Host/HostClock.h"
#include "RecordingAction.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "RecordingNodeDelegate.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPTouchController.h"
#include "TestFiles.h"

namespace zptest::gunpackage {

using nlohmann::json;

inline const char* const kGunPackageRow = R"(Version: 1
PixelsPerMillimeter: 8
Row:
  name: NAME
  isActive: yes
  productTarget: 255
  widthInMM: 8
  heightInMM: 8
)";

class GunPackageTest : public itemnodetest::ItemNodeTest {
protected:
    // The packages of the test, as (name after "KaloGun+", Data.yaml text); filled before SetUp
    // (in the fixture's constructor).
    std::vector<std::pair<std::string, std::string>> gunPackages;

    void addToBundle(const std::string& bundleDir) override
    {
        const std::string packages = bundleDir + "/Packages/";
        const std::string sprites = zptest::fixturesDir() + "/sprites";
        for (const auto& [name, data] : gunPackages) {
            const std::string id = "KaloGun+" + name;
            zptest::writeFile(packages + id + "+Data.yaml", data);
            std::string row = kGunPackageRow;
            row.replace(row.find("NAME"), 4, id);
            zptest::writeFile(packages + id + "+Package.yaml", row);
            itemnodetest::fs::copy_file(sprites + "/sheet.json", packages + id + "+SpriteMap.json",
                                        itemnodetest::fs::copy_options::overwrite_existing);
            itemnodetest::fs::copy_file(sprites + "/sheet@ZP1X.png", packages + id + "+SpriteMap@ZP1X.png",
                                        itemnodetest::fs::copy_options::overwrite_existing);
        }
    }

    void SetUp() override
    {
        ItemNodeTest::SetUp();
        if (HasFatalFailure())
            return;
        clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(clock);
        zptest::RecordingAction::registerType();
        zptest::actionJournal().clear();
        // The game's own node factory in place of the item tests' counting one.
        setupProductManager();
        screen = std::make_shared<zptest::RecordingNodeDelegate>();
        ZPNodeController::setDelegateLookup([weak = std::weak_ptr<zptest::RecordingNodeDelegate>(screen)](
                                                const ZPNodeController&) -> std::shared_ptr<NodeDelegate> {
            return weak.lock();
        });
    }

    void TearDown() override
    {
        ZPNodeController::setDelegateLookup(nullptr);
        ItemNodeTest::TearDown();
    }

    // Generates the package's gun into a fresh controller (with the same camera) and clears
    // the journal and the screen's record; what the generation printed.
    std::string generateGun(const std::string& name)
    {
        controller = ZPNodeController::createNodeController();
        controller->setTransform(camera);
        zptest::actionJournal().clear();
        screen->activities.clear();
        const std::string log = generate(itemnodetest::itemOf(R"({"T": "KaloGun", "K": ")" + name + R"("})"));
        actions = controller->getActionController();
        return log;
    }

    template <class T>
    std::shared_ptr<T> node(const std::string& name)
    {
        return itemnodetest::firstNamed<T>(*controller, name);
    }

    // Time moves on and the controller steps its actions and nodes, in frames of 1/60 s.
    void run(float seconds)
    {
        const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
        for (int i = 0; i < frames; ++i) {
            clock->advance(1.0f / 60.0f);
            controller->advanceByTime(1.0f / 60.0f);
        }
    }

    // A touch state sent through the touch node; the finger moves dx scaled points along X
    // (the parts multiply the screen's move by the screen scale factor).
    void touch(const std::string& touchName, int state, float dx = 0.0f)
    {
        const float scale = controller->getTransform() ? controller->getTransform()->getScreenScaleFactor() : 1.0f;
        auto target = node<NodeTouch>(touchName);
        ASSERT_NE(target, nullptr) << touchName;
        TouchInformation info;
        info.touchState = state;
        info.delta = zcore::Vec2(dx / scale, 0.0f);
        target->handleWithTouchInfo(info);
    }

    // How often the stored action of that name started since the journal was cleared.
    static int startsOf(const std::string& name)
    {
        const auto& lines = zptest::actionJournal();
        return static_cast<int>(std::count(lines.begin(), lines.end(), name + " start"));
    }

    std::shared_ptr<zhost::HostClock> clock;
    std::shared_ptr<zptest::RecordingNodeDelegate> screen;
    std::shared_ptr<ZPActionController> actions;
};

} // namespace zptest::gunpackage
