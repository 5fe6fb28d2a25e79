/*
 * Works out what the match server needs to judge a range: the targets of a layout and the firing
 * limits of a card's gun. targetsOf parses the YAML, and walk collects targets depth first while
 * adding up positions; they are then sorted, and only the schedules and points are returned. A
 * problem found on the way empties the whole result. firingOf follows a card's row to its gun,
 * combines that with the range's rules, and falls back to defaults where data is absent or of the
 * wrong type.
 */
#include "RangeLevel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

namespace zpgameserver::range_level {

namespace range_level_detail {

// Position and name serve only for sorting and are dropped once the order is settled.
struct Placed {
    std::string name;
    std::array<float, 3> position{};
    MatchServer::Target target;
};

// A layout number: a boolean counts as 1 or 0.
float number(const YAML::Node& value, float fallback)
{
    if (!value || !value.IsScalar())
        return fallback;
    const std::string text = value.Scalar();
    if (text == "true" || text == "True" || text == "yes")
        return 1.0f;
    if (text == "false" || text == "False" || text == "no")
        return 0.0f;
    char* end = nullptr;
    const double read = std::strtod(text.c_str(), &end);
    // Leading digits are enough, so "2.5s" reads as 2.5; the fallback is used only when no number
    // starts the text.
    return end != text.c_str() ? static_cast<float>(read) : fallback;
}

// Accepts a map with X, Y and Z or a sequence in that order. Each component falls back on its own:
// {Y: 2} over a fallback of 1, 1, 1 gives 1, 2, 1.
std::array<float, 3> vector3(const YAML::Node& value, std::array<float, 3> fallback)
{
    if (value && value.IsMap()) {
        fallback[0] = number(value["X"], fallback[0]);
        fallback[1] = number(value["Y"], fallback[1]);
        fallback[2] = number(value["Z"], fallback[2]);
    } else if (value && value.IsSequence()) {
        for (std::size_t i = 0; i < 3 && i < value.size(); ++i)
            fallback[i] = number(value[i], fallback[i]);
    }
    return fallback;
}

// A node's own transform keys, at its top or in its "Transformation".
YAML::Node transformKey(const YAML::Node& node, const char* key)
{
    // A key at the node's top wins over the same key in "Transformation".
    if (node[key])
        return node[key];
    const YAML::Node inner = node["Transformation"];
    return inner && inner.IsMap() ? inner[key] : YAML::Node();
}

// Each target starts with its default values and passes them as fallbacks, so a key that is absent
// or unreadable leaves its default in place.
MatchServer::Target targetFrom(const YAML::Node& node)
{
    MatchServer::Target target;
    target.startDelay = number(node["StartDelay"], target.startDelay);
    target.startDelayRandom = number(node["StartDelayRandom"], target.startDelayRandom);
    target.showCount = number(node["ShowCount"], target.showCount);
    target.showCountRandom = number(node["ShowCountRandom"], target.showCountRandom);
    target.hideTime = number(node["HideTime"], target.hideTime);
    target.hideTimeRandom = number(node["HideTimeRandom"], target.hideTimeRandom);
    target.showTime = number(node["ShowTime"], target.showTime);
    target.showTimeRandom = number(node["ShowTimeRandom"], target.showTimeRandom);
    target.transitionTime = number(node["TransitionTime"], target.transitionTime);
    const YAML::Node points = node["Points"];
    if (points && points.IsScalar()) {
        char* end = nullptr;
        const double read = std::strtod(points.Scalar().c_str(), &end);
        if (end != points.Scalar().c_str() && std::isfinite(read))
            target.points = static_cast<int>(std::clamp(std::trunc(read), -2147483648.0, 2147483647.0));
    }
    return target;
}

// `origin` is the parent's world position, and `plain` is true while no ancestor is turned or
// scaled. Only then is a world position the plain sum: a parent at 10, 0, 0 with a child at 1, 2,
// 0 puts the child at 11, 2, 0.
void walk(const YAML::Node& nodes, std::array<float, 3> origin, bool plain, std::vector<Placed>& found,
          std::string& problem)
{
    if (!nodes || !nodes.IsSequence())
        return;
    for (const YAML::Node& node : nodes) {
        if (!node.IsMap())
            continue;
        const std::array<float, 3> own = vector3(transformKey(node, "Position"), {0.0f, 0.0f, 0.0f});
        const std::array<float, 3> at = {origin[0] + own[0], origin[1] + own[1], origin[2] + own[2]};
        const bool isTarget = node["Type"] && node["Type"].IsScalar() && node["Type"].Scalar() == "Target";
        if (isTarget) {
            if (!plain)
                problem = "a target under a turned or scaled node";
            const YAML::Node name = node["Name"];
            found.push_back(Placed{name && name.IsScalar() ? name.Scalar() : std::string(), at, targetFrom(node)});
        }
        const std::array<float, 3> turn = vector3(transformKey(node, "Rotation"), {0.0f, 0.0f, 0.0f});
        const std::array<float, 3> scale = vector3(transformKey(node, "Scale"), {1.0f, 1.0f, 1.0f});
        // A node's own turn or scale does not move the node itself, only its children, so it is
        // combined with `plain` for the recursion and not for the target check above.
        const bool still = turn == std::array<float, 3>{0.0f, 0.0f, 0.0f} && scale == std::array<float, 3>{1.0f, 1.0f, 1.0f};
        walk(node["Children"], at, plain && still, found, problem);
    }
}

}  // namespace range_level_detail

std::vector<MatchServer::Target> targetsOf(const std::string& layoutText, std::string& problem)
{
    using namespace range_level_detail;
    problem.clear();
    std::vector<Placed> found;
    try {
        const YAML::Node layout = YAML::Load(layoutText);
        const YAML::Node startup = layout["StartupCluster"];
        const YAML::Node clusters = layout["Clusters"];
        if (!startup || !startup.IsScalar() || !clusters || !clusters.IsMap() || !clusters[startup.Scalar()]) {
            problem = "no startup cluster";
            return {};
        }
        walk(clusters[startup.Scalar()]["Nodes"], {0.0f, 0.0f, 0.0f}, true, found, problem);
    } catch (const YAML::Exception& error) {
        problem = std::string("not a layout: ") + error.what();
        return {};
    }
    // One misplaced target discards them all, since a partial list would shift the numbering of
    // the rest.
    if (!problem.empty())
        return {};
    // Arrays compare element by element, which gives X, then Y, then Z. Targets equal in position
    // and name keep the order in which walk met them.
    std::stable_sort(found.begin(), found.end(), [](const Placed& a, const Placed& b) {
        if (a.position != b.position)
            return a.position > b.position;
        return a.name > b.name;
    });
    std::vector<MatchServer::Target> targets;
    for (const Placed& placed : found)
        targets.push_back(placed.target);
    return targets;
}

Firing firingOf(const GameContent& content, const std::string& card, const std::string& range)
{
    using nlohmann::json;
    const json* cardRow = content.row("KaloCollectableCards", card);
    // The type is tested first because value() with a string default throws when the key holds
    // something else. Without a usable key the gun's name is empty.
    const std::string gunKey = cardRow ? cardRow->value("itemKey", json("")).is_string() ? cardRow->value("itemKey", "")
                                                                                         : std::string()
                                       : std::string();
    const json* gun = content.row("KaloGun", gunKey);
    const auto text = [](const json* row, const char* key) {
        const json value = row ? row->value(key, json()) : json();
        // Numbers are turned into text, so "rounds" may be stored as 30 or "30" and strtol reads
        // both.
        return value.is_string() ? value.get<std::string>() : value.is_number() ? value.dump() : std::string();
    };
    // Absent or broken rules parse to a discarded value without throwing, and each rule then takes
    // its fallback.
    const json rules = json::parse(text(content.row("KaloRange", range), "rules"), nullptr, false);
    const auto rule = [&rules](const char* key, float fallback) {
        return rules.is_object() && rules.value(key, json()).is_number() ? rules[key].get<float>() : fallback;
    };
    const long rounds = std::strtol(text(gun, "rounds").c_str(), nullptr, 10);
    // 30 rounds with an alteration of 1.25 make 37.5, rounded up to 38. With no gun or no readable
    // count, rounds is 0 and the magazine becomes 1 below.
    const float magazine = std::ceil(rule("MagSizeAlteration", 1.0f) * static_cast<float>(rounds));
    Firing firing;
    // The cap of a million keeps the cast to int in range, and anything not finite or below 1
    // gives one round.
    firing.magazineRounds = std::isfinite(magazine) && magazine >= 1.0f
                                ? static_cast<int>(std::min(magazine, 1.0e6f))
                                : 1;
    // With neither rule set this is the lesser of 0.4 and 5, so 0.4 seconds. Taking the minimum
    // also covers a row whose two limits are swapped.
    const double quickest = std::min(rule("ReloadTimeMin", 0.4f), rule("ReloadTimeMax", 5.0f));
    // A reload ends in a frame's step at the earliest.
    firing.reloadSeconds = std::isfinite(quickest) ? std::max(quickest, 1.0 / 60.0) : 1.0 / 60.0;
    return firing;
}

}  // namespace zpgameserver::range_level
