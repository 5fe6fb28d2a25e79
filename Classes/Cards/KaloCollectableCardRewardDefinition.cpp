/*
 * Turns a JSON reward definition into typed fields once, in the constructor, and answers questions
 * about it from those fields afterwards. Members of the wrong type are logged and skipped, so a
 * partly malformed definition still gives a usable object with defaults in the gaps. The base
 * variant weights are rescaled to percentages on the way in, and the later methods rely on that.
 * Date lookups pick a period's card list by time, and the card and variant rows come from the card
 * manager or the store.
 */
#include "Cards/KaloCollectableCardRewardDefinition.h"

#include <cmath>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPJSONValue.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

using nlohmann::json;

namespace card_reward_definition_detail {

// A string, not a pointer: every checked read takes it by reference.
const std::string kWho = "KaloCollectableCardRewardDefinition";

// Kept for lookups that cannot be answered. Type mismatches in the definition go through the two
// functions below, which log without an alert.
void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

void logWrongType(const std::string& key, const json& value, const std::string& wanted)
{
    ZPLogMessage(std::string(kWho) + ": \"" + key + "\" holds " + ZPJSONValue::kindOf(value) + ", not " + wanted +
                 "; the default is used");
}

void logWrongElement(const std::string& key, const json& value, const std::string& wanted)
{
    ZPLogMessage(std::string(kWho) + ": an element of \"" + key + "\" holds " + ZPJSONValue::kindOf(value) +
                 ", not " + wanted + "; it is left out");
}

// The member when the definition has it as a `kind`; nullptr when absent (quietly) or of
// another kind (logged).
const json* memberOfKind(const json& definition, const std::string& key, json::value_t kind, const std::string& wanted)
{
    // An explicit null in the JSON counts as a wrong type and is logged; only an absent member is
    // quiet. The returned pointer points into the definition and must not outlive it.
    const auto it = definition.find(key);
    if (it == definition.end())
        return nullptr;
    if (it->type() != kind) {
        logWrongType(key, *it, wanted);
        return nullptr;
    }
    return &*it;
}

// An object's members of type T; members of another type are left out (logged).
template <typename T>
std::unordered_map<std::string, T> readMap(const json& object, const std::string& key)
{
    // The key argument is the name of the enclosing member and serves only the log; the map's own
    // keys come from the object.
    std::unordered_map<std::string, T> out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (const auto value = ZPJSONValue::as<T>(it.value()))
            out[it.key()] = *value;
        else
            logWrongElement(key, it.value(), ZPJSONValue::wantedKind<T>());
    }
    return out;
}

// A list of objects whose members are of type T; elements that are not objects are left out.
template <typename T>
std::vector<std::unordered_map<std::string, T>> readListOfMaps(const json& list, const std::string& key)
{
    // Positions count only the elements kept: an object, a number and an object give two maps, the
    // last at index 1. An object whose members were all left out still holds its place as an empty
    // map.
    std::vector<std::unordered_map<std::string, T>> out;
    for (const json& element : list) {
        if (element.is_object())
            out.push_back(readMap<T>(element, key));
        else
            logWrongElement(key, element, "an object");
    }
    return out;
}

}  // namespace card_reward_definition_detail

KaloCollectableCardRewardDefinition::KaloCollectableCardRewardDefinition(const json& definition)
{
    using namespace card_reward_definition_detail;
    if (definition.is_object()) {
        // Each field is passed as its own fallback, so the value it was initialised with stays
        // when the member cannot be used.
        dateLoop = ZPJSONValue::memberOr<bool>(definition, "DateLoop", dateLoop, kWho);
        count = ZPJSONValue::memberOr<int>(definition, "Count", count, kWho);
        dateSeparation = ZPJSONValue::memberOr<double>(definition, "DateSeparation", dateSeparation, kWho);
        dateStart = ZPJSONValue::memberOr<double>(definition, "DateStart", dateStart, kWho);
        baseGroup = ZPJSONValue::memberOr<std::string>(definition, "BaseGroup", baseGroup, kWho);
        baseSet = ZPJSONValue::memberOr<std::string>(definition, "BaseSet", baseSet, kWho);
        group = ZPJSONValue::memberOr<std::string>(definition, "Group", group, kWho);
        set = ZPJSONValue::memberOr<std::string>(definition, "Set", set, kWho);
        if (const json* list = memberOfKind(definition, "CardList", json::value_t::array, "an array")) {
            for (const json& element : *list) {
                if (element.is_string())
                    cardList.push_back(element.get<std::string>());
                else
                    logWrongElement("CardList", element, "a string");
            }
        }
        if (const json* weights = memberOfKind(definition, "BaseVariantPercent", json::value_t::object, "an object"))
            baseVariantPercent = readMap<float>(*weights, "BaseVariantPercent");
        if (const json* draws = memberOfKind(definition, "VariantChance", json::value_t::array, "an array"))
            variantChance = readListOfMaps<int>(*draws, "VariantChance");
        if (const json* locks = memberOfKind(definition, "VariantChanceCardLock", json::value_t::object, "an object"))
            variantChanceCardLock = readMap<std::string>(*locks, "VariantChanceCardLock");
        if (const json* periods = memberOfKind(definition, "DateCardList", json::value_t::array, "an array"))
            dateCardList = readListOfMaps<std::string>(*periods, "DateCardList");
    }
    // Has to follow the reading of CardList, and counts only the strings kept: a Count of 5 with
    // two listed cards leaves 3 random ones. It falls below 0 when the list is longer than Count.
    randomCount = count - static_cast<int>(cardList.size());

    // Weights need not add up to 100. Weights of 3 and 1 sum to 4, the scale is 0.04, and they
    // become 75 and 25. The sum must be complete before the second loop overwrites the weights.
    if (!baseVariantPercent.empty()) {
        float sum = 0.0f;
        for (const auto& [key, weight] : baseVariantPercent)
            sum += weight;
        // Weights that cancel out say nothing about the split; no division by zero.
        const float scale = sum / 100.0f;
        for (auto& [key, weight] : baseVariantPercent)
            weight = scale != 0.0f ? weight / scale : 0.0f;
        if (scale == 0.0f)
            ZPLogMessage(std::string(kWho) + ": the base variant weights sum to 0; every percentage is 0");
    }
}

std::unordered_map<std::string, std::string> KaloCollectableCardRewardDefinition::getDateCardListEntryForTime(
    double timeMs) const
{
    using card_reward_definition_detail::report;
    if (timeMs < dateStart)
        return {};
    // A period of no length would put every time past the end of the list.
    if (!(dateSeparation > 0.0)) {
        report("KaloCollectableCardRewardDefinition getDateCardListEntryForTime: the date separation is not above 0 (" +
               std::to_string(dateSeparation) + "); no card list is in force");
        return {};
    }
    // A period includes its start and excludes its end. With a start of 1000 and a separation of
    // 100, time 1250 gives 2.5 and so index 2, while 1100 gives exactly 1.
    const double index = std::trunc((timeMs - dateStart) / dateSeparation);
    const double entries = static_cast<double>(dateCardList.size());
    // Compared as doubles, so the index is converted to an integer only once it is known to fit
    // the list.
    if (index < entries)
        return dateCardList[static_cast<std::size_t>(index)];
    if (!dateLoop)
        return {};
    // Only a looping list is reported when empty; one that does not loop has already returned
    // quietly. The check also keeps the fmod below from dividing by 0.
    if (dateCardList.empty()) {
        report("KaloCollectableCardRewardDefinition getDateCardListEntryForTime: the looping card list has no entry; "
               "no card list is in force");
        return {};
    }
    // With three entries, index 7 wraps round to entry 1.
    return dateCardList[static_cast<std::size_t>(std::fmod(index, entries))];
}

std::vector<ZPRow> KaloCollectableCardRewardDefinition::getCollectableCardsForTime(double timeMs) const
{
    // The set merges a card listed under several members of the entry; the member names themselves
    // are not used.
    std::unordered_set<std::string> keys;
    for (const auto& [member, cardKey] : getDateCardListEntryForTime(timeMs))
        keys.insert(cardKey);
    return KaloCollectableCardManager::getCollectableCardsWithIDs(keys);
}

// Variants with a percentage of 0 are included too. The rows come in no promised order, so pair
// them with percentages by variant key.
std::vector<ZPRow> KaloCollectableCardRewardDefinition::getBaseVariantRows() const
{
    std::unordered_set<std::string> keys;
    for (const auto& [variant, percent] : baseVariantPercent)
        keys.insert(variant);
    return KaloCollectableCardManager::getVariantsWithIDs(keys);
}

std::vector<ZPRow> KaloCollectableCardRewardDefinition::getChanceVariantRows() const
{
    // One lookup per draw, not one query for a set of keys, so repeated variants and their order
    // survive and row i belongs to text i of getChanceDisplayStrings.
    std::vector<ZPRow> rows;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    for (const auto& [variant, odds] : extraDraws())
        rows.push_back(store->getPackageForType(KaloTables::KaloCollectableSetVariant, variant));
    return rows;
}

std::string KaloCollectableCardRewardDefinition::getBaseCardVariantPercentDisplayString(
    const std::string& variantKey) const
{
    const auto it = baseVariantPercent.find(variantKey);
    if (it == baseVariantPercent.end()) {
        card_reward_definition_detail::report(
            "KaloCollectableCardRewardDefinition getBaseCardVariantPercentDisplayString: Cannot find data for variant "
            "with key " +
            variantKey + ".");
        return "";
    }
    // The constructor has already scaled the value to a share of 100, so only the sign is added.
    return ZPString::doubleToStringWithDecimalCount(it->second, 2) + "%";
}

std::vector<std::string> KaloCollectableCardRewardDefinition::getChanceDisplayStrings() const
{
    const std::vector<std::pair<std::string, int>> draws = extraDraws();
    // Guaranteed draws of a variant are gathered into one text, with placeholders keeping the list
    // as long as the draws. Draws A at 1, A at 1 and B at 5 give "2x " with the guaranteed text,
    // then the placeholder, then "1:5".
    std::unordered_map<std::string, int> guaranteed;
    for (const auto& [variant, odds] : draws)
        if (odds == 1)
            ++guaranteed[variant];
    std::vector<std::string> texts;
    for (const auto& [variant, odds] : draws) {
        const auto counted = guaranteed.find(variant);
        if (counted != guaranteed.end() && counted->second > 0) {
            texts.push_back(std::to_string(counted->second) + "x " + guaranteedText);
            // Set to 0 rather than erased: a variant still in the map tells the placeholder branch
            // that its guaranteed draws have been announced.
            counted->second = 0;
        } else if (odds > 1) {
            texts.push_back("1:" + std::to_string(odds));
        } else if (counted != guaranteed.end()) {
            texts.push_back(placeholderText);
        } else {
            texts.push_back("1:" + std::to_string(odds));
        }
    }
    return texts;
}

// Only maps with exactly one member count as a draw; empty ones and those with several are passed
// over. Both chance methods go through here, which is what keeps their results aligned.
std::vector<std::pair<std::string, int>> KaloCollectableCardRewardDefinition::extraDraws() const
{
    std::vector<std::pair<std::string, int>> draws;
    for (const auto& draw : variantChance)
        if (draw.size() == 1)
            draws.emplace_back(draw.begin()->first, draw.begin()->second);
    return draws;
}
