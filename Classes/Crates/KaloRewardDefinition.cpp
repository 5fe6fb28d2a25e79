/*
 * Reads a catalogue entry into plain fields and derives from them what a pack guarantees and which
 * rare card it might add. Both constructors store the JSON in definition first and then run
 * readDefinition on it. The two derived results depend on the card part, where a draw with a
 * single variant at odds of 1 counts as guaranteed, and on the rarity column of the variant's
 * store row. Nothing is cached: each call reads the rows again and can report the same bad row
 * again.
 */
#include "Crates/KaloRewardDefinition.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "Cards/KaloCollectableCardRewardDefinition.h"
#include "Common/KaloConstants.h"
#include "Common/KaloRarityHelpers.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

using nlohmann::json;

namespace reward_definition_detail {

const char* const kWho = "KaloRewardDefinition KaloRewardDefinition";

void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// Logs without an alert, unlike report().
void wrongType(const std::string& key, const json& value)
{
    ZPLogMessage(std::string(kWho) + ": \"" + key + "\" has the wrong type (" + value.dump() +
                 "); the default is kept");
}

// A number cut toward zero, or a boolean as 1 / 0.
void readAmount(const json& object, const char* key, std::int32_t& field)
{
    const auto it = object.find(key);
    if (it == object.end())
        return;
    if (it->is_boolean()) {
        field = it->get<bool>() ? 1 : 0;
    } else if (it->is_number() && std::isfinite(it->get<double>())) {
        // Going through double loses no precision that matters: int32 values are exact, and larger
        // ones end at the clamp anyway. 2.9 gives 2 and 5e9 gives 2,147,483,647.
        const double whole = std::trunc(it->get<double>());
        field = static_cast<std::int32_t>(std::clamp(whole, double(std::numeric_limits<std::int32_t>::min()),
                                                     double(std::numeric_limits<std::int32_t>::max())));
    } else {
        wrongType(key, *it);
    }
}

void readText(const json& object, const char* key, std::string& field)
{
    const auto it = object.find(key);
    if (it == object.end())
        return;
    if (it->is_string())
        field = it->get<std::string>();
    else
        wrongType(key, *it);
}

// The variant's "rarity" column; nothing (reported) without a row or with a column that is no
// whole number.
std::optional<int> variantRarity(const std::string& variantKey, const std::string& missingText)
{
    const ZPRow row =
        ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloCollectableSetVariant, variantKey);
    if (!row.exists) {
        report(missingText + variantKey);
        return std::nullopt;
    }
    const std::string& text = row["rarity"];
    int rarity = 0;
    // from_chars must use up the whole text. "3" gives 3, while "3a", " 3", "+3" and an empty text
    // are refused, as is a number too large for an int.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rarity);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        report("KaloRewardDefinition: variant " + variantKey + " has no whole-number rarity (" + text + ")");
        return std::nullopt;
    }
    return rarity;
}

}  // namespace reward_definition_detail

// Parentheses rather than braces, because nlohmann::json can read a braced value as a one-element
// array.
KaloRewardDefinition::KaloRewardDefinition(const json& source) : definition(source) { readDefinition(); }

// source has been moved from by the time the body runs, so readDefinition reads the member
// instead.
KaloRewardDefinition::KaloRewardDefinition(json&& source) : definition(std::move(source)) { readDefinition(); }

void KaloRewardDefinition::readDefinition()
{
    using namespace reward_definition_detail;
    const json& source = definition;
    // Anything but an object leaves all the fields at their defaults, without a log line.
    if (!source.is_object())
        return;
    readAmount(source, "GoldCoins", goldCoins);
    readAmount(source, "ClanCoins", clanCoins);
    readAmount(source, "Attachments", attachmentCount);
    readAmount(source, "Patterns", patternCount);
    readAmount(source, "Guns", gunCount);
    readAmount(source, "LegendaryStickers", legendaryStickers);
    readAmount(source, "RareStickers", rareStickers);
    readAmount(source, "EpicStickers", epicStickers);
    readAmount(source, "UncommonStickers", uncommonStickers);
    readAmount(source, "CommonStickers", commonStickers);
    readText(source, "FromSheet", fromSheet);
    readAmount(source, "Rubies", rubies);
    readText(source, "ImageKey", imageKey);
    // Depends on ImageKey having been read above. The fallback is for an absent key only: a
    // preview key of the wrong type is logged and previewImageKey stays empty.
    if (source.contains("PreviewImageKey"))
        readText(source, "PreviewImageKey", previewImageKey);
    else
        previewImageKey = imageKey;
    if (const auto items = source.find("ItemList"); items != source.end()) {
        if (items->is_array()) {
            // A bad entry is skipped on its own and the others stay. The "type+key" form is not
            // checked here; makeGuaranteedList passes over entries that do not fit it.
            for (const json& item : *items)
                if (item.is_string())
                    itemList.push_back(item.get<std::string>());
                else
                    wrongType("ItemList", item);
        } else {
            wrongType("ItemList", *items);
        }
    }
    // Without "Cards" the pointer stays null, which both derived methods test before use.
    if (const auto part = source.find("Cards"); part != source.end())
        cards = std::make_shared<KaloCollectableCardRewardDefinition>(*part);
}

std::vector<GuaranteedRewardEntry> KaloRewardDefinition::makeGuaranteedList() const
{
    std::vector<GuaranteedRewardEntry> list;
    if (cards) {
        // Cards listed by key are taken off the total and get no line of their own. With count 5,
        // one listed card and two guaranteed draws of rarity 2, the list gets {3, 2} and then {0,
        // 2}.
        int remaining = cards->count - static_cast<int>(cards->cardList.size());
        // Ordered by key, so the rows are read in a fixed order.
        std::map<std::string, int> guaranteedPerVariant;
        for (const auto& chance : cards->variantChance)
            if (chance.size() == 1 && chance.begin()->second == 1)
                ++guaranteedPerVariant[chance.begin()->first];
        std::map<int, int> perRarity;
        // A variant whose rarity cannot be read is left out here, but its cards stay in remaining
        // and so end up in the type 0 line. The same goes for a rarity outside 0..5.
        for (const auto& [variant, count] : guaranteedPerVariant)
            if (const auto rarity = reward_definition_detail::variantRarity(variant, "Did not find variant row "))
                perRarity[*rarity] += count;
        for (int rarity = 0; rarity <= 5; ++rarity) {
            const auto found = perRarity.find(rarity);
            if (found == perRarity.end())
                continue;
            list.push_back({rarity + 1, found->second, ""});
            remaining -= found->second;
        }
        // remaining is signed and can drop below 0 when more cards are listed or guaranteed than
        // count says; then there is no type 0 line.
        if (remaining > 0)
            list.push_back({0, remaining, ""});
    }
    if (rubies >= 1)
        list.push_back({8, rubies, ""});
    for (const std::string& item : itemList) {
        const std::vector<std::string> parts = ZPString::splitString(item, std::string("+"));
        // An entry with no "+" or with more than one is passed over, and the scan goes on to the
        // next.
        if (parts.size() != 2)
            continue;
        int type = 0;
        if (parts[0] == KaloTables::KaloCollectableAvatars)
            type = 7;
        else if (parts[0] == KaloTables::KaloProfileBanner)
            type = 9;
        else if (parts[0] == KaloTables::KaloProfileTitle)
            type = 10;
        else
            continue;
        // One item at most: the first avatar, banner or title ends the scan.
        list.push_back({type, 1, parts[1]});
        break;
    }
    // std::sort does not keep the order of equal elements, which is harmless only while each type
    // occurs once. Lines added as 3, 0, 8, 7 come out as 0, 3, 7, 8.
    std::sort(list.begin(), list.end(),
              [](const GuaranteedRewardEntry& a, const GuaranteedRewardEntry& b) { return a.type < b.type; });
    return list;
}

std::string KaloRewardDefinition::getMightContainText() const
{
    if (!cards)
        return "";
    // Uses the same test for a guaranteed draw as makeGuaranteedList; the two must change
    // together.
    std::vector<std::string> guaranteed;
    for (const auto& chance : cards->variantChance)
        if (chance.size() == 1 && chance.begin()->second == 1)
            guaranteed.push_back(chance.begin()->first);
    std::string chosen;
    // Starting at 0 with a strict comparison means rarity 0 is never chosen, and between equal
    // rarities the first one found stays.
    int best = 0;
    for (const auto& chance : cards->variantChance) {
        if (chance.size() != 1)
            continue;
        const auto& [variant, odds] = *chance.begin();
        // Checked before the row is read, so a draw that is ruled out costs no lookup and no
        // report. Odds of 24 pass, 25 do not, and 1 is a certain draw.
        if (odds >= 25 || odds == 1)
            continue;
        const auto rarity = reward_definition_detail::variantRarity(variant, "Unable to find variant ");
        if (rarity && *rarity > best) {
            best = *rarity;
            chosen = variant;
        }
    }
    if (chosen.empty())
        return "";
    // The names stop at Mythical: a rarer variant gets no text rather than "None".
    if (best > 5) {
        reward_definition_detail::report("KaloRewardDefinition getMightContainText: rarity " + std::to_string(best) +
                                         " of variant " + chosen + " has no name");
        return "";
    }
    const std::string name = getRarityName(best);
    // Compares variant keys, not rarities: a guaranteed card of another variant with the same
    // rarity still gives the "Chest Might Contain" text.
    if (std::find(guaranteed.begin(), guaranteed.end(), chosen) != guaranteed.end())
        return "Might Contain an Additional " + name + " Card";
    return "Chest Might Contain " + name + " Card";
}
