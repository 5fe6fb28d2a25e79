#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// Copying, merging and small queries over JSON values. Objects iterate in
// ascending byte order of their keys, so every "in key order" below is that order.
class ZPJSON {
public:
    ZPJSON() = delete;

    // An independent copy made through compact text; non-negative integers
    // come back as unsigned integers.
    static nlohmann::json deepCopy(const nlohmann::json& value);
    // The parsed file, or null (with an alert) when it cannot be read or parsed.
    static nlohmann::json loadFromFile(std::string path);

    // merge() of a text copy of the source: safe when the source is the target
    // itself or lies inside it.
    static void deepMerge(nlohmann::json& target, const nlohmann::json& source);
    // Shallow merge: an object source sets the target's top-level members
    // (replacing nested objects whole), an array source is appended, anything
    // else leaves the target alone.
    static void merge(nlohmann::json& target, const nlohmann::json& source);
    // Deep merge of package data: objects on both sides merge recursively,
    // everything else in the source replaces the destination's member.
    // Note the order: source first, destination second.
    static void mergeNestedPackageData(const nlohmann::json& source, nlohmann::json& destination);

    // True for an empty list; else only when the dictionary is an object
    // holding every key (a null value counts as present).
    static bool allKeysExist(const nlohmann::json& dictionary, std::vector<std::string> keys);
    // The keys of the members whose values are not objects, as JSON strings.
    static nlohmann::json flattenDataDictionary(const nlohmann::json& dictionary);
    // Whether any element equals the text; elements must be strings.
    static bool arrayContainsString(const nlohmann::json& array, std::string text);
    static std::vector<std::string> getKeysFromDict(const nlohmann::json& dictionary);

    // object[key] for an object (or null, which becomes one) that is being written in key
    // order: a key after every present one is added without a search. Any key works.
    static nlohmann::json& appendMember(nlohmann::json& object, std::string key);
};
