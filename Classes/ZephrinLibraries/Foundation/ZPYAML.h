#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace YAML {
class Node;
}

// Reads YAML documents as JSON. Scalars are typed by the engine's own rules, not YAML's:
// yes/no words become booleans, number-like texts become doubles, "<digits>%S" forces a
// string and a YAML null becomes the string "null". Data files are written against these
// rules, so they must not drift. Every reader goes through the bounded builder
// (ZPYAMLBuilder.h) with its default limits: a document that expands past them, or holds text
// that is not UTF-8, is refused with a ZPYAMLRefused (a YAML::Exception).
class ZPYAML {
public:
    ZPYAML() = delete;

    // A resource of the bundle; a name that is not there reads as an empty document.
    // The YAML library's errors reach the caller.
    static nlohmann::json readYAMLFile(std::string name);
    // A regular file of the device (a pipe or device is not read; nor is a file over 16 MiB).
    // Any failure is recorded as a "BadYAML" crash report and raised as a plain std::exception.
    static nlohmann::json readYAMLFileAtPath(std::string path);
    // The YAML library's errors reach the caller.
    static nlohmann::json readYAMLString(std::string text);

    // The scalar typed by the rules above; readers of other YAML sources use it to stay in
    // step. A number beyond the range of a double raises std::out_of_range.
    static nlohmann::json scalarToJSON(std::string scalar);
    // Places scalarToJSON(scalar) into the parent: appended when inArray, else set under key.
    static void convertToNumberIfNeeded(std::string scalar, nlohmann::json& parent, std::string key, bool inArray);
};

// The document converted as the value of one member of a scratch object.
nlohmann::json convertNodeToJSON(YAML::Node& node);
// Places the converted node into the parent: appended when inArray, else set under key
// (replacing an earlier value).
void convertNodeToJSONRecursive(YAML::Node& node, nlohmann::json& parent, std::string key, bool inArray);
// Every byte through std::toupper.
std::string str_toupper(std::string text);
