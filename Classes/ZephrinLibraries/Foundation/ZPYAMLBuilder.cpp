#include "Foundation/ZPYAMLBuilder.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/node/impl.h>
#include <yaml-cpp/node/iterator.h>
#include <yaml-cpp/node/node.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>
#include <vector>

#include "Foundation/Core/ZCUnicode.h"
#include "Foundation/ZPYAML.h"

using nlohmann::json;

namespace zpyaml_builder_detail {

// A finished value of the document. Anchored values are shared by every alias that uses
// them, so nothing is copied until the JSON is made.
struct TreeValue;
using TreeRef = std::shared_ptr<const TreeValue>;

struct TreeValue {
    enum class Kind { Scalar, Null, Map, Sequence };
    Kind kind = Kind::Null;
    // A scalar's text ("null" for a null, which is also its text as a key).
    std::string text;
    // Map entries (key, value) in document order; a sequence leaves the keys empty.
    std::vector<std::pair<std::string, TreeRef>> entries;
    // What the value costs each time it is placed: values, text bytes, levels.
    std::size_t nodes = 1;
    std::size_t bytes = 0;
    int height = 1;
};

class BoundedBuilder : public YAML::EventHandler {
public:
    // With keepValues false the builder only counts: no text is copied, nothing is kept.
    BoundedBuilder(const ZPYAMLLimits& limits, bool keepValues) : limits_(limits), keepValues_(keepValues) {}

    bool hasRoot() const { return root_ != nullptr; }

    // The JSON of the document; the counts already hold it within the limits.
    json takeJSON() const { return root_ ? makeJSON(*root_) : json(); }

    void OnDocumentStart(const YAML::Mark& mark) override { mark_ = mark; }
    void OnDocumentEnd() override {}

    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override
    {
        mark_ = mark;
        charge(1, 0);
        auto value = std::make_shared<TreeValue>();
        value->kind = TreeValue::Kind::Null;
        value->text = "null";  // the engine's rule for a YAML null
        finish(std::move(value), anchor);
    }

    void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor, const std::string& text) override
    {
        mark_ = mark;
        charge(1, text.size());
        // JSON text must be UTF-8; a file that is not would fail later, wherever it is written.
        // Checked only where the text is kept: a counting pass has the same text again.
        const auto* cursor = reinterpret_cast<const unsigned char*>(text.data());
        if (keepValues_ && !isLegalUTF8String(&cursor, cursor + text.size()))
            refuse("text that is not UTF-8");
        auto value = std::make_shared<TreeValue>();
        value->kind = TreeValue::Kind::Scalar;
        if (keepValues_)
            value->text = text;
        value->bytes = text.size();
        finish(std::move(value), anchor);
    }

    void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override
    {
        mark_ = mark;
        auto found = anchors_.find(anchor);
        if (found == anchors_.end())
            refuse("an alias refers to a node that encloses it");
        const TreeRef anchored = found->second;
        if (static_cast<int>(frames_.size()) + anchored->height > limits_.maxDepth)
            refuse("nesting deeper than " + std::to_string(limits_.maxDepth) + " levels");
        // The whole expansion is charged here, though nothing is copied.
        charge(anchored->nodes, anchored->bytes);
        finish(anchored, 0);
    }

    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override
    {
        mark_ = mark;
        open(TreeValue::Kind::Sequence, anchor);
    }
    void OnSequenceEnd() override { close(); }

    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override
    {
        mark_ = mark;
        open(TreeValue::Kind::Map, anchor);
    }
    void OnMapEnd() override { close(); }

private:
    struct Frame {
        std::shared_ptr<TreeValue> value;
        YAML::anchor_t anchor = 0;
        bool haveKey = false;
        std::string key;
    };

    [[noreturn]] void refuse(const std::string& reason) const { throw ZPYAMLRefused(mark_, reason); }

    void charge(std::size_t nodes, std::size_t bytes)
    {
        nodes_ += nodes;
        bytes_ += bytes;
        if (nodes_ > limits_.maxNodes)
            refuse("expands to more than " + std::to_string(limits_.maxNodes) + " values");
        if (bytes_ > limits_.maxTextBytes)
            refuse("expands to more than " + std::to_string(limits_.maxTextBytes) + " bytes of text");
    }

    bool atKey() const
    {
        return !frames_.empty() && frames_.back().value->kind == TreeValue::Kind::Map && !frames_.back().haveKey;
    }

    void open(TreeValue::Kind kind, YAML::anchor_t anchor)
    {
        if (atKey())
            refuse("a map key that is not a plain value");
        if (static_cast<int>(frames_.size()) >= limits_.maxDepth)
            refuse("nesting deeper than " + std::to_string(limits_.maxDepth) + " levels");
        charge(1, 0);
        Frame frame;
        frame.value = std::make_shared<TreeValue>();
        frame.value->kind = kind;
        frame.anchor = anchor;
        frames_.push_back(std::move(frame));
    }

    void close()
    {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        finish(std::move(frame.value), frame.anchor);
    }

    void finish(TreeRef value, YAML::anchor_t anchor)
    {
        if (anchor != 0)
            anchors_[anchor] = value;

        if (frames_.empty()) {
            if (!root_)
                root_ = std::move(value);
            return;
        }

        Frame& parent = frames_.back();
        TreeValue& container = *parent.value;
        container.nodes += value->nodes;
        container.bytes += value->bytes;
        container.height = std::max(container.height, value->height + 1);

        if (container.kind == TreeValue::Kind::Map && !parent.haveKey) {
            if (value->kind == TreeValue::Kind::Map || value->kind == TreeValue::Kind::Sequence)
                refuse("a map key that is not a plain value");
            parent.key = value->text;  // keys keep their text: the engine does not type them
            parent.haveKey = true;
            return;
        }
        if (keepValues_)
            container.entries.emplace_back(
                container.kind == TreeValue::Kind::Map ? std::move(parent.key) : std::string(), std::move(value));
        parent.haveKey = false;
    }

    static json makeJSON(const TreeValue& value)
    {
        switch (value.kind) {
        case TreeValue::Kind::Scalar:
            return ZPYAML::scalarToJSON(value.text);
        case TreeValue::Kind::Null:
            return "null";
        case TreeValue::Kind::Map: {
            json object = json::object();
            for (const auto& [key, entry] : value.entries)
                object[key] = makeJSON(*entry);  // a repeated key: the later wins
            return object;
        }
        case TreeValue::Kind::Sequence: {
            json array = json::array();
            for (const auto& entry : value.entries)
                array.push_back(makeJSON(*entry.second));
            return array;
        }
        }
        return json();
    }

    const ZPYAMLLimits& limits_;
    const bool keepValues_;
    YAML::Mark mark_ = YAML::Mark::null_mark();
    std::vector<Frame> frames_;
    std::map<YAML::anchor_t, TreeRef> anchors_;
    std::size_t nodes_ = 0;
    std::size_t bytes_ = 0;
    TreeRef root_;
};

// Replays a loaded node tree as parser events; a shared node is replayed wherever it occurs.
void replayNode(const YAML::Node& node, BoundedBuilder& builder)
{
    switch (node.Type()) {
    case YAML::NodeType::Null:
        builder.OnNull(node.Mark(), 0);
        break;
    case YAML::NodeType::Scalar:
        builder.OnScalar(node.Mark(), node.Tag(), 0, node.Scalar());
        break;
    case YAML::NodeType::Sequence:
        builder.OnSequenceStart(node.Mark(), node.Tag(), 0, YAML::EmitterStyle::Default);
        for (auto it = node.begin(); it != node.end(); ++it)
            if (it->IsDefined())
                replayNode(*it, builder);
        builder.OnSequenceEnd();
        break;
    case YAML::NodeType::Map:
        builder.OnMapStart(node.Mark(), node.Tag(), 0, YAML::EmitterStyle::Default);
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (!it->second.IsDefined())
                continue;
            replayNode(it->first, builder);
            replayNode(it->second, builder);
        }
        builder.OnMapEnd();
        break;
    default:
        break;
    }
}

}  // namespace zpyaml_builder_detail

namespace zpyaml {

json readFirstDocument(const std::string& text, const ZPYAMLLimits& limits)
{
    std::istringstream stream(text);
    YAML::Parser parser(stream);
    zpyaml_builder_detail::BoundedBuilder builder(limits, true);
    parser.HandleNextDocument(builder);  // only the first document, as the engine reads it
    return builder.takeJSON();
}

json convertNode(const YAML::Node& node, const ZPYAMLLimits& limits)
{
    // A loaded tree shares aliased nodes, but a replay would copy them at every use: it is
    // counted first, so a tree that expands past the limits costs no memory.
    zpyaml_builder_detail::BoundedBuilder counter(limits, false);
    zpyaml_builder_detail::replayNode(node, counter);
    zpyaml_builder_detail::BoundedBuilder builder(limits, true);
    zpyaml_builder_detail::replayNode(node, builder);
    return builder.takeJSON();
}

}  // namespace zpyaml
