#pragma once

// What the widget tests share: a controller whose camera maps pixel (px, py) of a 1024 x 1024
// view to world (px - 512, 512 - py), a host node under its root, a recording screen installed
// as every node's delegate, fonts of fixed advances ("Standard" 10, "Bold" 12 units per
// character at height 180), and widgets made through the node factory by type name.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FixedAdvanceFont.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "RecordingAction.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTouch.h"

namespace zptest::widgets {

// The screen: writes "screen <activity> <node name> <data>" into the action journal, so that
// activities and actions can be checked in one order. The data is the touch state, the JSON
// dump, the texts joined with "|" after each, or "null"; consumes decides the answer.
class RecordingScreen final : public NodeDelegate {
public:
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data) override
    {
        std::string line = "screen " + activity + " " + (node ? node->getName() : std::string("-")) + " ";
        if (const TouchInformation* touch = data.getTouch()) {
            line += touch->touchStateToString();
        } else if (const nlohmann::json* value = data.getJSON()) {
            line += value->dump();
        } else if (const std::vector<std::string>* texts = data.getTexts()) {
            for (const std::string& text : *texts)
                line += text + "|";
        } else {
            line += "null";
        }
        actionJournal().push_back(line);
        return consumes(activity);
    }
    std::function<bool(const std::string&)> consumes = [](const std::string&) { return false; };
};

// What fn writes to the log (standard output).
template <class Fn>
std::string logOf(Fn&& fn)
{
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

// The journal lines of the screen only.
inline std::vector<std::string> screenLines() { return journalOf("screen"); }

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        addFixedAdvanceFont(bundle, "Standard", 10);
        addFixedAdvanceFont(bundle, "Bold", 12);
        camera->setViewportSize(zcore::Size(1024.0f, 1024.0f));
        camera->setCurrentTransform(ZPTransformState{1024.0f, 1024.0f, 50.0f, 1.0f, 0.0f, 0.0f});
        controller->setTransform(camera);
        host = ZPNodeFactory::sharedManager()->createNode("Base", nlohmann::json::object(), "Host", nullptr, "", "",
                                                          controller->getRootNode());
        ZPNodeController::setDelegateLookup(
            [this](const ZPNodeController&) { return std::static_pointer_cast<NodeDelegate>(screen); });
        RecordingAction::registerType("Record");
        RecordingAction::registerType("PlaySound");
        actionJournal().clear();
    }
    void TearDown() override
    {
        ZPNodeController::setDelegateLookup(nullptr);
        NodeBase::setSpriteSizeLookup(nullptr);
    }

    // A widget of the factory's type under parent (the host when none), loaded.
    template <class T>
    std::shared_ptr<T> make(const std::string& type, const std::string& data, const std::string& name = "W",
                            std::shared_ptr<NodeBase> parent = nullptr)
    {
        const nlohmann::json description = nlohmann::json::parse(data);
        std::shared_ptr<NodeBase> node = ZPNodeFactory::sharedManager()->createNode(
            type, description, name, nullptr, "", "", parent ? parent : host);
        if (node) {
            node->updatePosition();
            node->onClusterLoaded();
        }
        return std::dynamic_pointer_cast<T>(node);
    }

    // Sprites measure as given here (by name, whatever their map); others as 0 x 0.
    void spriteSizes(std::map<std::string, zcore::Size> sizes)
    {
        NodeBase::setSpriteSizeLookup([sizes](const std::string& sprite, const std::string&) {
            const auto found = sizes.find(sprite);
            return found == sizes.end() ? zcore::Size(0.0f, 0.0f) : found->second;
        });
    }

    static void sendTouch(NodeTouch& area, int state)
    {
        TouchInformation info;
        info.touchState = state;
        area.handleWithTouchInfo(info);
    }

    ObjectStoreFixture bundle = makeFixedFontBundle();
    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    std::shared_ptr<ZPOpenGLTransformation> camera = std::make_shared<ZPOpenGLTransformation>();
    std::shared_ptr<NodeBase> host;
    std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
};

}  // namespace zptest::widgets
