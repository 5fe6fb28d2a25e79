#pragma once

// Filling the trade hub's cells: nodes arrive as the cell's root followed by the named nodes in
// the order the cell type lists them; a node that is missing or of another type is skipped.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec4.h"
#include "Foundation/ZPJSONValue.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

namespace trade_card_cells {

inline std::shared_ptr<NodeBase> nodeAt(const NodeVector& nodes, size_t i) { return i < nodes.size() ? nodes[i] : nullptr; }

void setLabel(const NodeVector& nodes, size_t i, const std::string& text);
void setWebImage(const NodeVector& nodes, size_t i, const std::string& type, const std::string& key);
void setStars(const NodeVector& nodes, size_t first, int rating);
// The layout's colour of each container seen, so a recycled cell loses a tint it no longer earns.
using ContainerColours = std::unordered_map<const NodeBase*, zcore::Vec4>;
// The clan-mate tint on the row's container when the name starts with "[" and the tag; any
// other row shows the container's own colour.
void tintClanMate(const NodeVector& nodes, size_t container, const std::string& name, const std::string& clanTag,
                  ContainerColours& colours);

// A member read for a cell: its value when present and of the type, else the fallback. The
// records were checked (and alerted) when they came in, so nothing is reported here.
template <typename T>
T read(const nlohmann::json& record, const std::string& key, T fallback)
{
    if (!record.is_object())
        return fallback;
    const auto found = record.find(key);
    if (found == record.end())
        return fallback;
    const std::optional<T> value = ZPJSONValue::as<T>(*found);
    return value ? *value : fallback;
}

// The expected kind of each member a cell reads: true for a text, false for a number.
using MemberKinds = std::unordered_map<std::string, bool>;
// Names the members of a record from the server whose type is not the one expected; empty
// when the record is sound. A record that is no object gives "record".
std::string wrongMembers(const nlohmann::json& record, const MemberKinds& kinds);

std::string currentUserID();

} // namespace trade_card_cells
