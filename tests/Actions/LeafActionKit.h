#pragma once

// Shared pieces of the leaf action tests: a delegate that writes down every activity with the
// kind of data it came with, and a node with properties of every storage kind (an int and a
// double behind pointers, a number held in its JSON data) that records what it is told.

#include <memory>
#include <string>
#include <vector>

#include "ActionTestKit.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"

namespace zptest::actions {

// One received activity: "name|node|detail", detail being the JSON dump, the texts as a JSON
// array, or "touch"/"none".
class RecordingDelegate final : public NodeDelegate, public std::enable_shared_from_this<RecordingDelegate> {
public:
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data) override
    {
        std::string detail = "none";
        if (const json* value = data.getJSON()) {
            detail = value->dump();
        } else if (const Strings* texts = data.getTexts()) {
            detail = json(*texts).dump();
        } else if (data.getTouch()) {
            detail = "touch";
        }
        received.push_back(activity + "|" + (node ? node->getName() : "") + "|" + detail);
        return true;
    }
    Strings received;
};

// A screen-like receiver that takes its activities' parameters as JSON only, as screens do.
class JSONOnlyDelegate final : public NodeDelegate {
public:
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData& data) override
    {
        if (const json* value = data.expectJSON(activity, "JSONOnlyDelegate"))
            accepted.push_back(activity + "|" + value->dump());
        return true;
    }
    Strings accepted;
};

class ProbeNode : public RecordingNode {
public:
    using RecordingNode::RecordingNode;

    bool getPointerForKey(const std::string& key, void** out, ValueTypes* type) const override
    {
        auto* self = const_cast<ProbeNode*>(this);
        if (key == "Count" || key == "Precise") {
            if (out)
                *out = key == "Count" ? static_cast<void*>(&self->count) : static_cast<void*>(&self->precise);
            if (type)
                *type = key == "Count" ? ValueTypeInt : ValueTypeDouble;
            return true;
        }
        return NodeBase::getPointerForKey(key, out, type);
    }
    json getJSONValueForKey(const std::string& key) const override
    {
        return key == "Spread" ? json(spread) : NodeBase::getJSONValueForKey(key);
    }
    bool setNodeValue(const json& value, const std::string& key) override
    {
        setCalls.push_back(key + "=" + value.dump());
        if (key == "Spread") {
            spread = value.is_number() ? value.get<double>() : spread;
            return true;
        }
        return NodeBase::setNodeValue(value, key);
    }
    void notify(const std::string& message, NodeBase& sender) override
    {
        notes.push_back(message + " from " + sender.getName());
    }

    int count = 0;
    double precise = 0.0;
    double spread = 0.0;
    Strings setCalls;
    Strings notes;
};

// Running an action also runs its first frame.
inline constexpr float kFrame = 1.0f / 60.0f;

class LeafActionTest : public ActionTest {
protected:
    void TearDown() override { ZPNodeController::setDelegateLookup(nullptr); }

    std::shared_ptr<ProbeNode> addProbe(const std::string& name, NodeBase* parent = nullptr)
    {
        NodeBase& under = parent ? *parent : *controller->getRootNode();
        auto node = ZPNodeFactory::create<ProbeNode>(json::parse(R"({"Type":"Base"})"), name, nullptr, "", "",
                                                     under.weak_from_this());
        controller->addNodeAndInitializeTree(node, under);
        node->setCalls.clear();
        return node;
    }

    // Makes screen the receiver of the controller's tree, as the screen layer does.
    void installScreen(const std::shared_ptr<NodeDelegate>& screen)
    {
        std::weak_ptr<NodeDelegate> weak = screen;
        ZPNodeController::setDelegateLookup([weak](const ZPNodeController&) { return weak.lock(); });
    }
};

}  // namespace zptest::actions
