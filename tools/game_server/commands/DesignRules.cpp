// The rules of a design the player saves: the attachment editor's cap, the attachment picker's
// locks and the skin editor's pattern ownership, decided with the server's own data.
#include "DesignRules.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "OwnedItems.h"

namespace zpgameserver {

using nlohmann::json;

namespace design_rules_detail {

constexpr const char* kInvalid = "Error: Invalid loadout";
constexpr const char* kTooMany = "Error: You can only add 13 attachments to your gun!";
constexpr const char* kUnknownAttachment = "Error: Could not find attachment in database?";
constexpr const char* kLockedCharm = "Error: You must collect a card for this charm to equip it";
constexpr const char* kPatternNotOwned = "Error: To use this pattern, you must collect its corresponding card.";
constexpr int kMaxAttachments = 13;
// Palette entries may name each other: a walk is bounded as the device's reading is.
constexpr int kMaxZoneDepth = 16;
constexpr int kMaxZones = 4096;
const char* const kRarityNames[6] = {"Common", "Uncommon", "Rare", "Epic", "Legendary", "Mythical"};

struct Walk {
    Walk(CommandContext& context, const std::string& gunKey) : context(context), gunKey(gunKey) {}
    CommandContext& context;
    const std::string& gunKey;
    int gunRarity = -1;  // read when a card-gated attachment needs it
    int attachments = 0;
    int zones = 0;
    std::set<std::string> patterns;
};

void collectZone(Walk& walk, const json& zone, const json* palette, int depth)
{
    if (++walk.zones > kMaxZones || depth > kMaxZoneDepth)
        throw CommandError(kInvalid);
    if (zone.is_number()) {
        const double index = zone.get<double>();
        if (palette && std::isfinite(index) && index >= 0 && index < static_cast<double>(palette->size()))
            collectZone(walk, (*palette)[static_cast<std::size_t>(index)], palette, depth + 1);
        return;
    }
    if (!zone.is_object())
        return;
    // A zone is a pattern unless it names a material or another type.
    int type = 1;
    if (const auto material = zone.find("M");
        material != zone.end() && material->is_string() && walk.context.content.row("ZPMaterial", *material))
        type = 2;
    // The device takes any number that fits 32 bits, cut to a whole one; it keeps the type
    // otherwise.
    if (const auto given = zone.find("T"); given != zone.end() && given->is_number()) {
        const double value = std::trunc(given->get<double>());
        if (value >= -2147483648.0 && value < 2147483648.0)
            type = static_cast<int>(value);
    }
    if (const auto pattern = zone.find("P");
        type == 1 && pattern != zone.end() && pattern->is_string() && !pattern->get_ref<const std::string&>().empty())
        walk.patterns.insert(pattern->get<std::string>());
    if (const auto zones = zone.find("Z"); zones != zone.end() && zones->is_object())
        for (const json& child : *zones)
            collectZone(walk, child, palette, depth + 1);
}

std::string textIn(const json& row, const char* column)
{
    const auto found = row.find(column);
    return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The row's rarity, a decimal integer as text or number; -1 otherwise.
int rarityOf(const json& row)
{
    const auto found = row.find("rarity");
    if (found == row.end())
        return 0;
    if (found->is_number_integer())
        return found->get<std::int64_t>() >= 0 && found->get<std::int64_t>() <= 1000000 ? found->get<int>() : -1;
    const std::string text = textIn(row, "rarity");
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(text);
}

// The attachment as the picker offers it, in one of its two lists (a usable row with a type):
// a charm ("unlocksWithCard" "1") with a card of it in hand; a standard one ("0") owned, or of
// a rarity the gun's best card in hand reaches (above 5: free).
std::string attachmentRefusal(Walk& walk, const std::string& key)
{
    const json* row = walk.context.content.row("KaloAttachment", key);
    const json flag = row ? row->value("unlocksWithCard", json()) : json();
    const std::string list = flag.is_number_integer() ? flag.dump() : flag.is_string() ? flag.get<std::string>() : "";
    if (!row || !owned_items::isUsableRow(*row) || textIn(*row, "attachmentType").empty() ||
        (list != "0" && list != "1"))
        return kUnknownAttachment;
    if (list == "1")
        return owned_items::holdsCardOf(walk.context, "KaloAttachment", key) ? "" : kLockedCharm;
    if (owned_items::ownsCatalogueItem(walk.context, "KaloAttachment", key))
        return "";
    const int rarity = rarityOf(*row);
    if (rarity < 0)
        return kUnknownAttachment;
    if (rarity > 5)
        return "";
    if (walk.gunRarity < 0)
        walk.gunRarity = owned_items::heldGunRarity(walk.context, walk.gunKey);
    if (walk.gunRarity >= rarity)
        return "";
    return "Error: The " + textIn(*row, "name") + " requires a " + kRarityNames[rarity] +
           " card for this gun in order to be equipped.";
}

// The item's patterns go into the walk; its attachments are judged as they are met.
std::string walkItem(Walk& walk, const json& item, const json* palette, int depth)
{
    if (!item.is_object() || depth > kMaxZoneDepth)
        return kInvalid;
    if (const auto own = item.find("P"); own != item.end() && own->is_array())
        palette = &*own;
    if (const auto skin = item.find("S"); skin != item.end() && skin->is_object())
        if (const auto zones = skin->find("Z"); zones != skin->end() && zones->is_object())
            for (const json& zone : *zones)
                collectZone(walk, zone, palette, 0);
    const auto mounts = item.find("A");
    if (mounts == item.end() || mounts->is_null())
        return "";
    if (!mounts->is_object())
        return kInvalid;
    for (const json& list : *mounts) {
        if (!list.is_array())
            return kInvalid;
        for (const json& attachment : list) {
            if (++walk.attachments > kMaxAttachments)
                return kTooMany;
            if (!attachment.is_object() || !attachment.value("K", json()).is_string() ||
                attachment.value("T", json("KaloAttachment")) != "KaloAttachment")
                return kUnknownAttachment;
            if (std::string refused = attachmentRefusal(walk, attachment["K"].get<std::string>()); !refused.empty())
                return refused;
            if (std::string refused = walkItem(walk, attachment, palette, depth + 1); !refused.empty())
                return refused;
        }
    }
    return "";
}

}  // namespace design_rules_detail

std::string design_rules::refusal(CommandContext& context, const std::string& gunKey, const json& design)
{
    using namespace design_rules_detail;
    Walk walk(context, gunKey);
    if (std::string refused = walkItem(walk, design, nullptr, 0); !refused.empty())
        return refused;
    for (const std::string& pattern : walk.patterns)
        if (!owned_items::ownsCatalogueItem(context, "KaloPattern", pattern))
            return kPatternNotOwned;
    return "";
}

}  // namespace zpgameserver
