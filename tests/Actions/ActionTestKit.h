#pragma once

// Shared set-up of the action tests: a real node controller whose tree holds recording nodes,
// its real action controller, and the recording leaf action registered as "Record". No GL.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "Actions/ZPActionFactory.h"
#include "Actions/ZPControlAction.h"
#include "RecordingAction.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "TextCount.h"

namespace zptest::actions {

using nlohmann::json;
using Strings = std::vector<std::string>;

class ActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecordingAction::registerType();
        actionJournal().clear();
        controller = ZPNodeController::createNodeController();
        actions = controller->getActionController();
    }

    // A recording node under parent (the root by default), found by "@" + name.
    std::shared_ptr<RecordingNode> addNode(const std::string& name, NodeBase* parent = nullptr)
    {
        NodeBase& under = parent ? *parent : *controller->getRootNode();
        auto node = ZPNodeFactory::create<RecordingNode>(json::parse(R"({"Type":"Base"})"), name, nullptr, "", "",
                                                         under.weak_from_this());
        controller->addNodeAndInitializeTree(node, under);
        return node;
    }

    std::shared_ptr<NodeBase> root() const { return controller->getRootNode(); }

    // Runs the description (JSON text) for the root through the controller.
    std::shared_ptr<ZPAction> run(const std::string& text)
    {
        return actions->runAction(json::parse(text), root(), "", 0.0f, false);
    }

    // Builds the description without running it.
    std::shared_ptr<ZPAction> build(const std::string& text, float initialPercent = 0.0f)
    {
        std::vector<std::string> ids;
        return ZPActionFactory::sharedManager()->createAction(json::parse(text), root(), ids, "", initialPercent,
                                                              json());
    }

    void step(float seconds, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            actions->advanceByTime(seconds);
    }

    bool isActive(const std::shared_ptr<ZPAction>& action) const
    {
        return action && actions->getActiveActionFromID(action->getActionID()) == action;
    }

    template <class T>
    static std::shared_ptr<T> as(const std::shared_ptr<ZPAction>& action)
    {
        return std::dynamic_pointer_cast<T>(action);
    }

    // The child actions of a control action; empty for any other.
    static std::vector<std::shared_ptr<ZPAction>> childrenOf(const std::shared_ptr<ZPAction>& action)
    {
        const auto control = as<ZPControlAction>(action);
        return control ? control->getChildren() : std::vector<std::shared_ptr<ZPAction>>();
    }

    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPActionController> actions;
};

// Installs the packages of tests/fixtures/packages/<folder> through the start-up scan of a real
// object store (as the app gets bundled packages) and gives the controller a camera of 8 pixels
// per millimetre, so that its package cache loads them. Returns what the scan printed. The
// files of builtPackages (as "KaloMenu+NineSlice") come from the built bundle beside them.
std::string installFixturePackages(const std::string& folder, ZPNodeController& controller,
                                   const std::vector<std::string>& builtPackages = {});

// What fn printed (alerts of the action classes are logged to standard output).
template <typename Fn>
std::string printedBy(Fn&& fn)
{
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

}  // namespace zptest::actions
