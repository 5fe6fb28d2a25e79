#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

// One gun of the sorted gun lists: its key, its sort-field values by sort label, whether it is
// owned or unreleased, its name and the text shown for the sort label the player chose.
class KaloSortableGun {
public:
    KaloSortableGun(std::string key, bool isUnreleased, nlohmann::json rowData, bool isOwned);

    // displayValue from the rowData value under label: texts as they are ("." as "???"),
    // numbers with two decimals and ".00" dropped, 0 and anything missing as "???"; empty for
    // the label "Name" or no label.
    void setDisplayValueForKey(const std::string& label);

    bool isUnreleased = false;
    nlohmann::json rowData;
    bool isOwned = false;
    std::string displayValue;
    std::string name;
    std::string key;
    // The record's place in the list that made it (the sort manager's list of all guns).
    std::size_t listIndex = 0;
};
