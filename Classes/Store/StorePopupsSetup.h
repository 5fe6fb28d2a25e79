#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The store's popups (starter pack, gold pass offer) and the card store schedule in other
// areas' link slots and the start-up chooser's steps, and the schedule as the hub's showcase
// reads it; the launch installs them once.
namespace StorePopupsSetup {
void install();
// The card store items whose dates enclose the server time, each its configuration object
// with the resolved group in "Group".
nlohmann::json showcaseItems();
// The preview card keys of such an item (three when it has them).
std::vector<std::string> showcasePreview(const nlohmann::json& itemData);
// The store's sections in order, each the array of its store items.
std::vector<nlohmann::json> storeSections();
} // namespace StorePopupsSetup
