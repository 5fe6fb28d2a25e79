#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class TouchInformation;

// What comes with a node activity: a JSON value (generated activities), a list of texts (a
// delegate call written as text), a touch record, or nothing. Activity names come from
// downloaded layouts, so any name can arrive with any kind; receivers ask for the kind they
// expect and get null, reported, on a mismatch. Holds no copy: valid for the call it is sent with.
class NodeActivityData {
public:
    enum class Kind { None, JSON, Texts, Touch };

    // Nothing comes along.
    NodeActivityData() = default;
    // Named makers rather than constructors: a JSON value converts from almost anything, which
    // would make an overload set ambiguous.
    static NodeActivityData ofJSON(const nlohmann::json& value) { return {Kind::JSON, &value}; }
    static NodeActivityData ofTexts(const std::vector<std::string>& texts) { return {Kind::Texts, &texts}; }
    static NodeActivityData ofTouch(const TouchInformation& touch) { return {Kind::Touch, &touch}; }

    Kind getKind() const { return kind; }
    // The payload when it is of that kind, else null (silently).
    const nlohmann::json* getJSON() const;
    const std::vector<std::string>* getTexts() const;
    const TouchInformation* getTouch() const;

    // The payload when it is of that kind; otherwise reported as "<receiver>: activity <name>
    // came with <kind> where <kind> was expected; ignored" and null.
    const nlohmann::json* expectJSON(const std::string& activity, const std::string& receiver) const;
    const std::vector<std::string>* expectTexts(const std::string& activity, const std::string& receiver) const;
    const TouchInformation* expectTouch(const std::string& activity, const std::string& receiver) const;

    // "nothing", "a JSON value", "a list of texts", "a touch record".
    static const char* describe(Kind kind);

private:
    NodeActivityData(Kind which, const void* data) : kind(which), payload(data) {}
    bool reportUnless(Kind expected, const std::string& activity, const std::string& receiver) const;

    Kind kind = Kind::None;
    const void* payload = nullptr;
};
