#pragma once

#include <string>
#include <string_view>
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

    // Outside JSON (server replies, downloaded data, messages, files named on the command line)
    // nests at most this deep: copying, comparing and writing a value recurse once per level.
    static constexpr int kMaxOutsideDepth = 256;
    // Whether the arrays and objects of text nest at most maxDepth levels. A scan that skips
    // strings; the rest of the syntax is left to the parser.
    static bool nestsAtMost(std::string_view text, int maxDepth);
    // The same for a value: scalars nest 0 levels, [] and {} one. Recurses at most maxDepth + 1
    // levels, whatever the value's depth.
    static bool valueNestsAtMost(const nlohmann::json& value, int maxDepth);
    // parse(text, nullptr, false) for outside text: a discarded value when it is not JSON or
    // nests deeper than maxDepth (refused before parsing, with a log line).
    static nlohmann::json parseOutside(std::string_view text, int maxDepth = kMaxOutsideDepth);
    // The refusal of parseOutside alone, for readers that parse outside text their own way:
    // false, with the same log line, when the text nests deeper than maxDepth.
    static bool admitsOutside(std::string_view text, int maxDepth = kMaxOutsideDepth);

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
