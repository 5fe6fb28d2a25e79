#pragma once

// The store configuration read straight from its text into drafts of the records, without a
// whole parsed tree: only the packs' "Reward" trees are kept as JSON. Used by
// KaloCollectableStoreManager only.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace store_catalogue_reader {

// The JSON type of a member, its last occurrence winning as in a parsed object; Absent when
// missing.
enum class Kind { Absent, Null, Boolean, Number, String, Array, Object, Other };

struct Scalar {
    Kind kind = Kind::Absent;
    bool flag = false;
    double number = 0.0;
    std::string text;
};

struct CostDraft {
    Scalar goldCoins;
    Scalar rubies;
    Scalar iAP;
};

struct PackDraft {
    bool isObject = false;
    Scalar name;
    Scalar crate;
    Scalar quantity;
    Scalar personalQuantity;
    Kind costKind = Kind::Absent;
    CostDraft cost;
    Kind rewardKind = Kind::Absent;
    nlohmann::json reward;
};

struct ItemDraft {
    bool isObject = false;
    Scalar name;
    Scalar description;
    Scalar set;
    Scalar group;
    Scalar startDate;
    Scalar startDateGoldPass;
    Scalar endDate;
    Kind variantsKind = Kind::Absent;
    bool variantsAllStrings = true;
    std::vector<std::string> variants;  // the string elements only
    Kind packsKind = Kind::Absent;
    std::vector<PackDraft> packs;
};

struct SectionDraft {
    bool isObject = false;
    Scalar timed;
    Scalar sectionName;
    Kind itemsKind = Kind::Absent;
    std::vector<ItemDraft> items;
};

struct ConfigurationDraft {
    bool isObject = false;
    Scalar expireDayLimit;
    Kind specialsKind = Kind::Absent;
    std::map<std::string, PackDraft> specials;  // in key order, as a parsed object iterates
    Kind sectionsKind = Kind::Absent;
    std::vector<SectionDraft> sections;
};

// False when the text is not JSON or nests too deep for outside text.
bool readConfiguration(std::string_view text, ConfigurationDraft& configuration);
// The same drafts of values already parsed.
PackDraft packDraftOf(const nlohmann::json& value);
ItemDraft itemDraftOf(const nlohmann::json& value);
SectionDraft sectionDraftOf(const nlohmann::json& value);

// Everything the load reads has the documented type. "Sections" that is not an array is the
// load's own not-formatted case and passes here.
bool isWellFormed(const ConfigurationDraft& configuration);

}  // namespace store_catalogue_reader
