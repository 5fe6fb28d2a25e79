#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>
#include <yaml-cpp/exceptions.h>

namespace YAML {
class Node;
}

// The bounds a YAML document is read under. Every value counts once per place it ends up
// in, so an alias counts again wherever it is used.
struct ZPYAMLLimits {
    int maxDepth = 1024;
    // Values after alias expansion (every scalar, map and sequence counts one).
    std::size_t maxNodes = 1'000'000;
    // Scalar and key bytes after alias expansion.
    std::size_t maxTextBytes = 64u << 20;
};

// A document over one of its limits, or with text that is not UTF-8. what() carries the
// position; msg alone is the reason.
class ZPYAMLRefused : public YAML::Exception {
public:
    ZPYAMLRefused(const YAML::Mark& mark, const std::string& reason) : YAML::Exception(mark, reason) {}
};

// The one reader behind ZPYAML and the package data: it builds the JSON of a document from
// the parser's events, counts depth, values and text as it goes (an anchored subtree is
// shared, not copied, and charged each time an alias brings it in) and makes the JSON only
// once the whole document is within bounds, so a hostile file is refused before it costs
// more than its own size. Scalars are typed by ZPYAML::scalarToJSON; keys keep their text.
namespace zpyaml {

// The first document of text; null JSON when the text holds none. Throws ZPYAMLRefused,
// the YAML library's errors, and std::out_of_range for a number beyond a double.
nlohmann::json readFirstDocument(const std::string& text, const ZPYAMLLimits& limits = ZPYAMLLimits());

// A node tree already loaded, under the same bounds and rules; null JSON for an undefined
// node. Aliased nodes are walked again wherever they occur, and charged each time.
nlohmann::json convertNode(const YAML::Node& node, const ZPYAMLLimits& limits = ZPYAMLLimits());

}  // namespace zpyaml
