#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class NodeBase;

// Other values are kept as read and written back.
enum class ZPItemModificationType : int32_t {
    Move = 1,
    AlterState = 2,
    Remove = 3,
};

// One change the player made to a node of an item's own package (moved to a mount and rail
// position, set to a state, taken off), kept so it can be replayed on a fresh node tree.
// Written as compact JSON: "N" node, "MN" mount, "P" rail position, "MT" type, "ST" state.
class ZPModification {
public:
    ZPModification() = default;
    // Anything but an object gives all defaults; members of the wrong type are reported,
    // keep their defaults, and the whole modification goes to analytics once.
    explicit ZPModification(const nlohmann::json& value);

    void parseZPModificationDictionary_Version_1(const nlohmann::json& value);
    nlohmann::json flattenTo_Version_1() const;
    nlohmann::json flatten() const;
    // Made from the JSON, so the copy has no baseResourceID or itemPath.
    std::shared_ptr<ZPModification> deepCopy() const;

    std::string getModTypeString() const;
    std::string toString() const;
    // Hands this to the first node of the list with nodeName; false when there is none.
    bool handleWithNodes(std::vector<std::shared_ptr<NodeBase>>& nodes);

    ZPItemModificationType modType = ZPItemModificationType::Remove;
    std::string nodeName;
    std::string baseResourceID;
    std::string mountNodeName;
    float positionPercent = 0.5f;
    int32_t state = 0;
    std::string itemPath;
};
