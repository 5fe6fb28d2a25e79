#include "ObjectStore/ZPPackageData.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "Foundation/ZPString.h"
#include "Foundation/ZPYAML.h"

using nlohmann::json;

namespace {

// Thrown from inside the event handler to stop the parser at the first limit crossed.
class LimitExceeded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A finished value: for scalars only the text is kept, because a scalar used as a map key
// is not typed.
struct Value {
    enum class Kind { Scalar, Null, Collection };
    Kind kind = Kind::Null;
    std::string raw;
    json value;
    std::size_t nodes = 1;
    std::size_t bytes = 0;
    int height = 1;
};

// Builds the JSON of one document from the parser's events. The parser emits events on the
// way down, so a limit stops it before it goes any deeper or expands any further.
class BoundedBuilder : public YAML::EventHandler {
public:
    explicit BoundedBuilder(const ZPPackageData::Limits& limits) : limits_(limits) {}

    bool hasRoot() const { return hasRoot_; }
    json takeRoot() { return std::move(root_); }

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}

    void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override
    {
        Value value;
        value.kind = Value::Kind::Null;
        value.raw = "null";
        value.value = "null";  // the engine's rule for a YAML null
        charge(1, 0);
        finish(std::move(value), anchor);
    }

    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t anchor, const std::string& text) override
    {
        Value value;
        value.kind = Value::Kind::Scalar;
        value.raw = text;
        value.bytes = text.size();
        charge(1, text.size());
        finish(std::move(value), anchor);
    }

    void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override
    {
        auto found = anchors_.find(anchor);
        if (found == anchors_.end())
            throw LimitExceeded("an alias refers to a node that encloses it");
        const Value& anchored = found->second;
        if (static_cast<int>(frames_.size()) + anchored.height > limits_.maxDepth)
            throw LimitExceeded("nesting deeper than " + std::to_string(limits_.maxDepth) + " levels");
        // Checked before copying, so an exponential alias chain is refused at no cost.
        charge(anchored.nodes, anchored.bytes);
        finish(Value(anchored), 0);
    }

    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override
    {
        open(false, anchor);
    }
    void OnSequenceEnd() override { close(); }

    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override
    {
        open(true, anchor);
    }
    void OnMapEnd() override { close(); }

private:
    struct Frame {
        bool isMap = false;
        YAML::anchor_t anchor = 0;
        json container;
        bool haveKey = false;
        std::string key;
        std::size_t nodes = 1;
        std::size_t bytes = 0;
        int height = 1;
    };

    void charge(std::size_t nodes, std::size_t bytes)
    {
        nodes_ += nodes;
        bytes_ += bytes;
        if (nodes_ > limits_.maxNodes)
            throw LimitExceeded("expands to more than " + std::to_string(limits_.maxNodes) + " values");
        if (bytes_ > limits_.maxTextBytes)
            throw LimitExceeded("expands to more than " + std::to_string(limits_.maxTextBytes) + " bytes of text");
    }

    bool atKey() const { return !frames_.empty() && frames_.back().isMap && !frames_.back().haveKey; }

    void open(bool isMap, YAML::anchor_t anchor)
    {
        if (atKey())
            throw LimitExceeded("a map key that is not a plain value");
        if (static_cast<int>(frames_.size()) >= limits_.maxDepth)
            throw LimitExceeded("nesting deeper than " + std::to_string(limits_.maxDepth) + " levels");
        charge(1, 0);
        Frame frame;
        frame.isMap = isMap;
        frame.anchor = anchor;
        frame.container = isMap ? json::object() : json::array();
        frames_.push_back(std::move(frame));
    }

    void close()
    {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        Value value;
        value.kind = Value::Kind::Collection;
        value.value = std::move(frame.container);
        value.nodes = frame.nodes;
        value.bytes = frame.bytes;
        value.height = frame.height;
        finish(std::move(value), frame.anchor);
    }

    // Scalars are typed only here: a scalar used as a map key keeps its text.
    static json element(Value value)
    {
        return value.kind == Value::Kind::Scalar ? ZPYAML::scalarToJSON(std::move(value.raw)) : std::move(value.value);
    }

    void finish(Value value, YAML::anchor_t anchor)
    {
        if (anchor != 0)
            anchors_[anchor] = value;

        if (frames_.empty()) {
            if (!hasRoot_) {
                root_ = element(std::move(value));
                hasRoot_ = true;
            }
            return;
        }

        Frame& parent = frames_.back();
        parent.nodes += value.nodes;
        parent.bytes += value.bytes;
        parent.height = std::max(parent.height, value.height + 1);

        if (parent.isMap && !parent.haveKey) {
            if (value.kind == Value::Kind::Collection)
                throw LimitExceeded("a map key that is not a plain value");
            parent.key = value.raw;  // keys keep their text: the engine does not type them
            parent.haveKey = true;
            return;
        }

        if (parent.isMap) {
            parent.container[parent.key] = element(std::move(value));  // a repeated key: the later wins
            parent.haveKey = false;
        } else {
            parent.container.push_back(element(std::move(value)));
        }
    }

    const ZPPackageData::Limits& limits_;
    std::vector<Frame> frames_;
    std::map<YAML::anchor_t, Value> anchors_;
    std::size_t nodes_ = 0;
    std::size_t bytes_ = 0;
    json root_;
    bool hasRoot_ = false;
};

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

std::string trimmed(const std::string& text)
{
    return ZPString::trim(text, " \t\r\n");
}

}  // namespace

bool ZPPackageData::parseText(const std::string& text, json& out, std::string* error, const Limits& limits)
{
    if (text.size() > limits.maxFileBytes) {
        setError(error, "larger than " + std::to_string(limits.maxFileBytes) + " bytes");
        return false;
    }
    try {
        std::istringstream stream(text);
        YAML::Parser parser(stream);
        BoundedBuilder builder(limits);
        parser.HandleNextDocument(builder);  // only the first document, as the engine reads it
        out = builder.hasRoot() ? builder.takeRoot() : json();
        return true;
    } catch (const LimitExceeded& refused) {
        setError(error, refused.what());
    } catch (const YAML::Exception& bad) {
        setError(error, bad.what());
    } catch (const std::exception& bad) {
        // A number beyond the range of a double, or memory.
        setError(error, bad.what());
    }
    return false;
}

bool ZPPackageData::loadFile(const std::string& path, json& out, std::string* error, const Limits& limits)
{
    namespace fs = std::filesystem;
    std::error_code failure;
    const fs::file_status status = fs::status(path, failure);
    if (failure || !fs::exists(status)) {
        setError(error, "no such file: " + path);
        return false;
    }
    if (!fs::is_regular_file(status)) {
        // A device or a pipe could be read forever.
        setError(error, "not a regular file: " + path);
        return false;
    }
    const std::uintmax_t size = fs::file_size(path, failure);
    if (failure || size > limits.maxFileBytes) {
        setError(error, "larger than " + std::to_string(limits.maxFileBytes) + " bytes: " + path);
        return false;
    }

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        setError(error, "cannot be read: " + path);
        return false;
    }
    // Read at most one byte past the limit, in case the file grew since it was measured.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > limits.maxFileBytes) {
        setError(error, "larger than " + std::to_string(limits.maxFileBytes) + " bytes: " + path);
        return false;
    }
    std::string reason;
    if (!parseText(text, out, &reason, limits)) {
        setError(error, reason + ": " + path);
        return false;
    }
    return true;
}

float ZPPackageData::sanitizePixelsPerMillimeter(double value)
{
    if (std::isnan(value) || value <= 0.0)
        return 0.0f;
    if (value >= static_cast<double>(kMaxPixelsPerMillimeter))
        return kMaxPixelsPerMillimeter;
    return static_cast<float>(value);
}

float ZPPackageData::parsePixelsPerMillimeter(const std::string& text)
{
    const std::string number = trimmed(text);
    if (number.empty())
        return 0.0f;
    double value = 0.0;
    const char* end = number.data() + number.size();
    const auto [stop, failure] = std::from_chars(number.data(), end, value);
    if (stop != end)
        return 0.0f;
    if (failure == std::errc::result_out_of_range) {
        // Either huge or vanishingly small; only a huge positive one is a density.
        const bool negativeExponent = number.find("e-") != std::string::npos || number.find("E-") != std::string::npos;
        return (number[0] == '-' || negativeExponent) ? 0.0f : kMaxPixelsPerMillimeter;
    }
    if (failure != std::errc())
        return 0.0f;
    return sanitizePixelsPerMillimeter(value);
}

std::vector<std::string> ZPPackageData::dependencyList(const json& value)
{
    if (value.is_string())
        return dependencyListFromText(value.get<std::string>());
    std::vector<std::string> list;
    if (!value.is_array())
        return list;
    for (const json& entry : value) {
        if (list.size() >= kMaxDependencies)
            break;
        if (!entry.is_string())
            continue;
        std::string id = trimmed(entry.get<std::string>());
        if (!id.empty())
            list.push_back(std::move(id));
    }
    return list;
}

std::vector<std::string> ZPPackageData::dependencyListFromText(const std::string& text)
{
    const std::string content = trimmed(text);
    if (content.empty() || content == "NULL" || content == "null")
        return {};
    if (content.front() == '[') {
        const json parsed = json::parse(content, nullptr, false);
        return parsed.is_array() ? dependencyList(parsed) : std::vector<std::string>();
    }
    std::vector<std::string> list;
    std::size_t start = 0;
    while (start <= content.size() && list.size() < kMaxDependencies) {
        std::size_t comma = content.find(',', start);
        if (comma == std::string::npos)
            comma = content.size();
        std::string id = trimmed(content.substr(start, comma - start));
        if (!id.empty())
            list.push_back(std::move(id));
        start = comma + 1;
    }
    return list;
}
