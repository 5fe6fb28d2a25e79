#pragma once

// Shared set-up of the gun tests: a real node controller with its action controller, a gun
// built through the product node factory under the root, a recording screen as the controller's
// delegate, recording muzzles, a recording torch and motion data set by the test. The process
// clock is virtual, so the firing clock runs on exactly the time a test gives it.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "FakeServices.h"
#include "GunParts/NodeMagazine.h"
#include "Guns/GunMuzzle.h"
#include "Guns/NodeFrame.h"
#include "App/ZPProductNodeFactory.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/ZPDeviceManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "RecordingAction.h"
#include "RecordingNodeDelegate.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

namespace zptest::guns {

using nlohmann::json;

// A muzzle that records the effects it is asked to play, as "<name> flash", "<name> sound",
// "<name> action <n>".
class RecordingMuzzle : public NodeBase, public GunMuzzle {
public:
    using NodeBase::NodeBase;
    int getMuzzleNum() const override { return muzzleNum; }
    bool isTipMuzzle() const override { return tip; }
    std::shared_ptr<GunMuzzle> getTipMuzzle() override
    {
        return std::dynamic_pointer_cast<RecordingMuzzle>(shared_from_this());
    }
    void emitMuzzleFlash() override { played->push_back(getName() + " flash"); }
    void playFiringSound() override { played->push_back(getName() + " sound"); }
    void runMuzzleAction(int number) override { played->push_back(getName() + " action " + std::to_string(number)); }

    int muzzleNum = 0;
    bool tip = false;
    std::shared_ptr<std::vector<std::string>> played = std::make_shared<std::vector<std::string>>();
};

class RecordingTorch : public zhost::ITorch {
public:
    bool supportsTorch() const override { return true; }
    bool start() override { return true; }
    void setTorch(bool on, float level) override { switches.push_back(on ? level : -1.0f); }
    void stop() override {}
    std::vector<float> switches;  // the level of each switch; -1 for off
};

// Motion data chosen by the test.
class SetMotion : public zhost::IDeviceMotion {
public:
    void start() override {}
    void stop() override {}
    std::optional<zhost::DeviceMotion> deviceMotion() const override { return motion; }
    zhost::DeviceMotion motion;
};

class GunTest : public ::testing::Test {
public:
    void SetUp() override
    {
        fakes = FakeServices::install();
        torch = std::make_shared<RecordingTorch>();
        zhost::installForTest({.torch = torch});
        clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(clock);
        RecordingAction::registerType();
        actionJournal().clear();
        controller = ZPNodeController::createNodeController();
        actions = controller->getActionController();
        screen = std::make_shared<RecordingNodeDelegate>();
        ZPNodeController::setDelegateLookup([weak = std::weak_ptr<RecordingNodeDelegate>(screen)](
                                                const ZPNodeController&) -> std::shared_ptr<NodeDelegate> {
            return weak.lock();
        });
        info = std::make_shared<ZPBaseResourceInfo>("KaloGun+Test+1");
    }

    void TearDown() override { ZPNodeController::setDelegateLookup(nullptr); }

    static void setSetting(const std::string& key, const json& value)
    {
        ZPEnvironmentManager::sharedManager()->setData(value, key, ZPEnvironmentManagerDataLevel::Temporary);
    }

    // Stores the gun package's actions (JSON text of name -> description).
    void storeActions(const std::string& text) { actions->storeActionData(json::parse(text), info->getBaseResourceID()); }

    // A node of the product factory's type under parent (not yet loaded).
    std::shared_ptr<NodeBase> make(const std::string& type, const std::string& layout, const std::string& name,
                                   const std::shared_ptr<NodeBase>& parent)
    {
        return ZPProductNodeFactory::sharedManager()->createNode(type, json::parse(layout), name, info, "", "",
                                                                 parent);
    }

    std::shared_ptr<RecordingMuzzle> addMuzzle(const std::shared_ptr<NodeBase>& parent, int number)
    {
        auto muzzle = ZPNodeFactory::create<RecordingMuzzle>(json::object(), "Muzzle" + std::to_string(number), info,
                                                             "", "", parent);
        muzzle->muzzleNum = muzzle->muzzleNum + number;
        muzzle->played = muzzlePlays;
        return muzzle;
    }

    // A frame with the given layout and, unless magazineLayout is empty, a magazine, loaded into
    // the controller's tree.
    std::shared_ptr<NodeFrame> buildGun(const std::string& frameLayout,
                                        const std::string& magazineLayout = R"({"NumRoundsPerSection": 30})",
                                        int muzzles = 0)
    {
        frame = std::dynamic_pointer_cast<NodeFrame>(make("Frame", frameLayout, "Gun", controller->getRootNode()));
        if (!magazineLayout.empty())
            magazine = std::dynamic_pointer_cast<NodeMagazine>(make("Magazine", magazineLayout, "Mag", frame));
        for (int i = 0; i < muzzles; ++i)
            addMuzzle(frame, i);
        controller->addNodeAndInitializeTree(frame, *controller->getRootNode());
        return frame;
    }

    // One frame of the game: time moves on by seconds, then the gun and the actions step.
    void step(float seconds = 1.0f / 60.0f, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            clock->advance(seconds);
            frame->advanceByTime(seconds);
            actions->advanceByTime(seconds);
        }
    }

    // The device flash switched on in the settings and set up, as the firing screen does.
    static void enableTorch()
    {
        setSetting("ZP_Device_Flash", true);
        ZPDeviceManager::sharedZPDeviceManager()->initializeDeviceFlash();
    }

    void notifyFrame(const std::string& key) { frame->notify(key, *frame); }

    FakeServices fakes;
    std::shared_ptr<RecordingTorch> torch;
    std::shared_ptr<zhost::HostClock> clock;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPActionController> actions;
    std::shared_ptr<RecordingNodeDelegate> screen;
    std::shared_ptr<ZPBaseResourceInfo> info;
    std::shared_ptr<NodeFrame> frame;
    std::shared_ptr<NodeMagazine> magazine;
    std::shared_ptr<std::vector<std::string>> muzzlePlays = std::make_shared<std::vector<std::string>>();
};

}  // namespace zptest::guns
