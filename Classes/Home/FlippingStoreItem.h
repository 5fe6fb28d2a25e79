#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// One store item offered on the home screen's flipping card image, copied from its store row.
struct FlippingStoreItem {
    FlippingStoreItem() = default;
    // The fields of a store item; a missing or mistyped one keeps its empty value.
    explicit FlippingStoreItem(const nlohmann::json& storeItem);

    std::vector<std::string> variantsToShow;
    std::string name;
    std::string setKey;
    std::string groupKey;
    // Milliseconds since the epoch; 0 means no limit.
    double startDate = 0.0;
    double endDate = 0.0;
};
