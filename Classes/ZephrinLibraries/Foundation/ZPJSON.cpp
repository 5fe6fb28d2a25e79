/*
 * Copies, merges, parses and queries nlohmann JSON values. The merging functions first take their
 * own copy of the source and then move its parts into the target, so a source lying inside the
 * target cannot change or vanish halfway. Text from outside passes a nesting scan before the
 * parser sees it, while loadFromFile() parses directly and turns failures into an alert and null.
 */
#include "Foundation/ZPJSON.h"

#include <fstream>
#include <iterator>
#include <utility>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"

using nlohmann::json;

namespace {

// Moves the members or elements of an owned source into the target. The
// source is never part of the target here, so the target may grow freely.
void mergeOwned(json& target, json&& source)
{
    if (source.is_object()) {
        // A null target takes the source's kind even when the source is empty: merging {} into
        // null gives {}.
        if (target.is_null())
            target = json::object();
        for (auto it = source.begin(); it != source.end(); ++it)
            target[it.key()] = std::move(it.value());
    } else if (source.is_array()) {
        if (target.is_null())
            target = json::array();
        for (auto& element : source)
            target.push_back(std::move(element));
    }
}

void mergeNestedOwned(json&& source, json& destination)
{
    for (auto it = source.begin(); it != source.end(); ++it) {
        const std::string& key = it.key();
        json& value = it.value();
        // Only two objects under the same key are merged; any other pairing replaces. Merging
        // {"a":{"x":1},"b":2} into {"a":{"y":3},"b":{"z":4}} gives {"a":{"x":1,"y":3},"b":2}.
        if (value.is_object() && destination.is_object()) {
            auto found = destination.find(key);
            if (found != destination.end() && found->is_object()) {
                mergeNestedOwned(std::move(value), *found);
                continue;
            }
        }
        if (destination.is_null())
            destination = json::object();
        destination[key] = std::move(value);
    }
}

}  // namespace

json ZPJSON::deepCopy(const json& value)
{
    // The trip through text has effects: NaN and infinity are written as null and come back as
    // null, and a string that is not valid UTF-8 makes dump() throw.
    const std::string text = value.dump(-1, ' ', false, json::error_handler_t::strict);
    return json::parse(text, nullptr, true, false);
}

json ZPJSON::loadFromFile(std::string path)
{
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        ZPAlertMessage("Unable to open file " + path);
        return nullptr;
    }
    try {
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return json::parse(text, nullptr, true, false);
    } catch (...) {
        ZPAlertMessage("Invalid JSON in file " + path);
        return nullptr;
    }
}

bool ZPJSON::valueNestsAtMost(const json& value, int maxDepth)
{
    if (!value.is_structured())
        return true;
    // [[1]] fails with maxDepth 1: the outer array passes, then the inner one is checked with 0
    // levels left. With 2 it passes.
    if (maxDepth <= 0)
        return false;
    for (const json& element : value) {
        if (!valueNestsAtMost(element, maxDepth - 1))
            return false;
    }
    return true;
}

bool ZPJSON::admitsOutside(std::string_view text, int maxDepth)
{
    if (nestsAtMost(text, maxDepth))
        return true;
    ZPLogMessage("JSON nested deeper than " + std::to_string(maxDepth) + " levels refused");
    return false;
}

json ZPJSON::parseOutside(std::string_view text, int maxDepth)
{
    // Refusal and bad syntax give the same discarded value and neither throws, so callers have one
    // result to test with is_discarded().
    if (!admitsOutside(text, maxDepth))
        return json(json::value_t::discarded);
    return json::parse(text, nullptr, false);
}

void ZPJSON::deepMerge(json& target, const json& source)
{
    mergeOwned(target, deepCopy(source));
}

void ZPJSON::merge(json& target, const json& source)
{
    if (!source.is_object() && !source.is_array())
        return;
    // Work from a copy: the source may be the target or lie inside it, and
    // growing the target would otherwise pull it away under our feet.
    mergeOwned(target, json(source));
}

void ZPJSON::mergeNestedPackageData(const json& source, json& destination)
{
    if (source.is_null())
        return;
    // Same reason as merge(): the source may live inside the destination.
    mergeNestedOwned(json(source), destination);
}

bool ZPJSON::allKeysExist(const json& dictionary, std::vector<std::string> keys)
{
    if (keys.empty())
        return true;
    if (!dictionary.is_object())
        return false;
    for (const auto& key : keys) {
        if (!dictionary.contains(key))
            return false;
    }
    return true;
}

json ZPJSON::flattenDataDictionary(const json& dictionary)
{
    // {"a":1,"b":{"c":2},"d":[3]} gives ["a","d"]: arrays count as plain values here.
    json result = json::array();
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        if (!it.value().is_object())
            result.push_back(it.key());
    }
    return result;
}

bool ZPJSON::arrayContainsString(const json& array, std::string text)
{
    for (const auto& element : array) {
        // get_ref throws on an element that is not a string, but elements after the first match
        // are not looked at.
        if (element.get_ref<const std::string&>() == text)
            return true;
    }
    return false;
}

json& ZPJSON::appendMember(json& object, std::string key)
{
    if (object.is_null())
        object = json::object();
    auto& members = object.get_ref<json::object_t&>();
    // The end hint makes adding the greatest key cheap. If the key is already present nothing is
    // inserted and its existing value is returned, so the null is seen only for a new member.
    return members.emplace_hint(members.end(), std::move(key), nullptr)->second;
}

std::vector<std::string> ZPJSON::getKeysFromDict(const json& dictionary)
{
    std::vector<std::string> keys;
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it)
        keys.push_back(it.key());
    return keys;
}
