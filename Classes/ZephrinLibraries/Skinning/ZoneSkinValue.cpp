/*
 * Reads zone skins from JSON and writes them back, with an optional lookup table that stores
 * repeated definitions once. A zone is written as a colour array, an object, or an index into the
 * table; reading accepts the same three forms and builds sub-zones through the constructor, under
 * limits kept per thread. Copying, comparing and taking differences go through the written form,
 * so what is not written is not copied or compared. While a ZoneDefinitionIndexScope is alive for
 * a table, a hash index replaces the linear search for equal definitions. The remaining methods
 * walk the sub-zones to collect keys, colours and dependencies, or build the pattern's texture
 * matrix.
 */
#include "Skinning/ZoneSkinValue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPNarrow.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPProductManager.h"
#include "Skinning/SkinJSONRead.h"

using nlohmann::json;

namespace zone_skin_detail {

// 255.1, not 255: a channel read as k / 255 writes back as k. A channel no int can hold
// (only a broken material row gives one) writes as 0.
int channelInteger(float value)
{
    int result = 0;
    // For example, 200 is read as about 0.78431 and gives 200.08 here, so a float that landed
    // slightly below 200 / 255 still writes as 200.
    return zpint::narrow(static_cast<double>(value) * 255.1, result) ? result : 0;
}

// Lookup entries may refer to each other: a reference back to an entry still being read never
// ends, and entries that share sub-entries can name exponentially many zones, so one read is
// bounded in depth and in zones. Real skins nest a few levels and hold tens of zones.
constexpr int kMaxZoneDepth = 16;
// Depth alone would not do: with two references per level, 16 levels already reach tens of
// thousands of zones.
constexpr std::size_t kMaxZonesPerRead = 4096;

// State of one whole read, shared by the nested constructors. The depth falls again as zones are
// finished, but the zone count only grows until the outermost zone is done.
struct ZoneRead {
    std::vector<const json*> entriesInProgress;
    int depth = 0;
    std::size_t zones = 0;
    bool limitReported = false;
};
// Points at the outermost scope's ZoneRead, or is null between reads. It is kept per thread
// because sub-zones are built by the public constructor, which has no parameter to pass it along.
thread_local ZoneRead* activeZoneRead = nullptr;

// One zone of the read on this thread; the outermost zone starts the read.
class ZoneReadScope {
public:
    // Each scope carries a ZoneRead, but only the owner's is used; inner scopes count in the one
    // already active.
    ZoneReadScope() : owner(activeZoneRead == nullptr)
    {
        if (owner)
            activeZoneRead = &own;
        ++activeZoneRead->depth;
        ++activeZoneRead->zones;
    }
    ~ZoneReadScope()
    {
        --activeZoneRead->depth;
        if (owner)
            activeZoneRead = nullptr;
    }
    ZoneReadScope(const ZoneReadScope&) = delete;
    ZoneReadScope& operator=(const ZoneReadScope&) = delete;

    // False, reported once per read, when this zone lies past the bounds.
    bool withinLimits()
    {
        ZoneRead& read = *activeZoneRead;
        // Both bounds are inclusive: level 16 and zone 4096 are still read. A zone past them skips
        // readValue and so keeps its default members.
        if (read.depth <= kMaxZoneDepth && read.zones <= kMaxZonesPerRead)
            return true;
        if (!read.limitReported) {
            read.limitReported = true;
            SkinJSONRead::reportBadValue(read.depth > kMaxZoneDepth ? "zones nested deeper than 16 levels"
                                                                    : "zones past 4096 in one zone");
        }
        return false;
    }

private:
    bool owner;
    ZoneRead own;
};

// Marks a lookup entry as being read; false when it already is.
class LookupEntryScope {
public:
    // Entries are told apart by address, so the table must not change during a read. Only the
    // chain in progress is listed, which lets two sibling zones use the same entry.
    explicit LookupEntryScope(const json* entry)
    {
        auto& entries = activeZoneRead->entriesInProgress;
        entered = std::find(entries.begin(), entries.end(), entry) == entries.end();
        if (entered)
            entries.push_back(entry);
    }
    ~LookupEntryScope()
    {
        // Scopes end in reverse order of their start, so the last entry is the one this scope
        // added.
        if (entered)
            activeZoneRead->entriesInProgress.pop_back();
    }
    LookupEntryScope(const LookupEntryScope&) = delete;
    LookupEntryScope& operator=(const LookupEntryScope&) = delete;
    bool isNew() const { return entered; }

private:
    bool entered = false;
};

// Reads the material row's number column; nothing when it is missing or not a number.
std::optional<float> materialColumn(const ZPRow& row, const char* column)
{
    const std::string& text = row[column];
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // The whole text must be a number: "0.5x" stops early and is refused. strtof also accepts
    // "nan" and "inf", which the finiteness test turns away.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The written colour [r, g, b] with shine, or shine and alpha.
json colorDefinition(const int* channels, std::size_t count)
{
    json definition = json::array();
    // The reference to the underlying vector gives access to reserve, which json itself does not
    // offer.
    auto& list = definition.get_ref<json::array_t&>();
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        list.emplace_back(channels[i]);
    return definition;
}

// "Z" and "C" of a written item skin or zone: equal entries become copies of the first.
void deduplicateMembers(json& owner)
{
    // operator[] would add a null "Z" to an owner without one, so deduplicateFlattenedStructure
    // tests for the member first.
    json& zones = owner["Z"];
    if (!zones.is_object())
        return;
    std::vector<std::string> names;
    for (auto item = zones.begin(); item != zones.end(); ++item)
        names.push_back(item.key());
    // Maps each duplicate's name to the name kept. With "1" and "3" equal and "2" different, "C"
    // becomes {"3": "1"} and "Z" keeps "1" and "2".
    json copies = json::object();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (copies.contains(names[i]))
            continue;
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            if (!copies.contains(names[j]) && zones[names[j]] == zones[names[i]])
                copies[names[j]] = names[i];
        }
    }
    // Erased only after all comparisons, which still read these members.
    for (auto item = copies.begin(); item != copies.end(); ++item)
        zones.erase(item.key());
    if (!copies.empty())
        owner["C"] = copies;
}

}  // namespace zone_skin_detail

// Gives the zones to lay over oldZones to arrive at newZones; equal ones are left out. From {"1":
// a, "2": b} to {"2": c, "3": d} the result is {"1": {"T": -1}, "2": c, "3": d}.
json ZoneSkinValue::zoneDifference(const json& oldZones, const json& newZones)
{
    json difference = json::object();
    for (auto item = oldZones.begin(); item != oldZones.end(); ++item) {
        if (!newZones.contains(item.key()))
            difference[item.key()] = json{{"T", -1}};
    }
    for (auto item = newZones.begin(); item != newZones.end(); ++item) {
        auto old = oldZones.find(item.key());
        if (old == oldZones.end() || *old != item.value())
            difference[item.key()] = item.value();
    }
    return difference;
}

ZoneSkinValue::ZoneSkinValue(const json& value, const json* table)
{
    zone_skin_detail::ZoneReadScope scope;
    if (scope.withinLimits())
        readValue(value, table);
}

// Copies by writing and reading back, so sub-zones become new objects rather than shared ones.
// Channels are rounded to steps of 1 / 255, and a material is looked up again by its key.
ZoneSkinValue::ZoneSkinValue(const ZoneSkinValue& other)
{
    zone_skin_detail::ZoneReadScope scope;
    if (scope.withinLimits())
        readValue(other.flatten(), nullptr);
}

ZoneSkinValue& ZoneSkinValue::operator=(const ZoneSkinValue& other)
{
    // The right side is a temporary, so this relies on a move assignment operator; resolved to
    // this same function it would recurse without end.
    if (this != &other)
        *this = ZoneSkinValue(other.flatten(), nullptr);
    return *this;
}

// Dispatches on the JSON kind: a number is an index into table, an array a colour, an object the
// full form. Other kinds leave the defaults in place. It must run under a ZoneReadScope, because
// LookupEntryScope uses the active read.
void ZoneSkinValue::readValue(const json& value, const json* table)
{
    if (value.is_number()) {
        const double raw = value.get<double>();
        const long long index = std::isfinite(raw) ? static_cast<long long>(raw) : -1;
        if (table == nullptr || table->is_null() || index < 0) {
            ZPAlertMessage("Bad Lookup Data! Index out of range");
            return;
        }
        if (!table->is_array()) {
            SkinJSONRead::reportBadValue("a lookup table that is not an array");
            return;
        }
        if (index >= static_cast<long long>(table->size())) {
            ZPAlertMessage("Bad Lookup Data! Index out of range");
            return;
        }
        const json& entry = (*table)[static_cast<std::size_t>(index)];
        // An index that leads to another index is not followed; the zone keeps its defaults.
        if (entry.is_number())
            return;
        // Held while the entry is read, so that a sub-zone deep inside it that points back to the
        // same entry is noticed and stopped.
        zone_skin_detail::LookupEntryScope inProgress(&entry);
        if (!inProgress.isNew()) {
            SkinJSONRead::reportBadValue("a lookup entry that refers back to itself");
            return;
        }
        readValue(entry, table);
        return;
    }
    if (value.is_array()) {
        // Fewer than three channels is not a colour: the zone keeps its defaults.
        float channels[5] = {1.0f, 1.0f, 1.0f, shine, alpha};
        // The order is red, green, blue, shine, alpha, and elements after the fifth are ignored.
        // Values gather in a local array, so a bad channel leaves the zone untouched instead of
        // half changed.
        for (std::size_t i = 0; i < value.size() && i < 5; ++i) {
            if (!value[i].is_number()) {
                SkinJSONRead::reportBadValue("a colour with a channel that is not a number");
                return;
            }
            auto channel = SkinJSONRead::channelValue(value[i]);
            if (!channel) {
                SkinJSONRead::reportBadValue("a colour with a channel outside 0 to 255");
                return;
            }
            channels[i] = *channel;
        }
        if (value.size() < 3) {
            SkinJSONRead::reportBadValue("a colour of fewer than three channels");
            return;
        }
        type = ZoneSkinType::Color;
        red = channels[0];
        green = channels[1];
        blue = channels[2];
        shine = channels[3];
        alpha = channels[4];
        return;
    }
    if (value.is_object())
        readObject(value, table);
}

void ZoneSkinValue::readObject(const json& value, const json* table)
{
    using namespace SkinJSONRead;
    // Applied first, so that the members read below override what the material set.
    if (auto key = value.find("M"); key != value.end() && key->is_string())
        setToMaterial(key->get<std::string>());
    if (auto found = value.find("L"); found != value.end())
        loops = !(found->is_number() && *found == 0);
    if (auto v = number(value, "sT")) {
        uint32_t whole = 0;
        // Negative input becomes 0. Larger values pass through 32 unsigned bits, so 3000000000 is
        // held as -1294967296 and flattenStructure, casting back to unsigned, writes 3000000000
        // again.
        if (*v < 0)
            subtype = 0;
        else if (zpint::narrow(static_cast<double>(*v), whole))
            subtype = static_cast<int32_t>(whole);
        else
            reportBadValue("\"sT\" beyond the range of a 32-bit unsigned integer");
    }
    // From here on, a helper that returns nothing leaves the member at its default or at the
    // material's value.
    if (auto v = channel(value, "S"))
        shine = *v;
    if (auto v = channel(value, "A"))
        alpha = *v;
    if (auto v = channel(value, "R"))
        red = *v;
    if (auto v = channel(value, "G"))
        green = *v;
    if (auto v = channel(value, "B"))
        blue = *v;
    if (auto v = integer(value, "T"))
        type = *v;
    if (auto v = text(value, "P"))
        patternKey = *v;
    if (auto v = number(value, "TSX"))
        patternScaleX = *v;
    if (auto v = number(value, "TSY"))
        patternScaleY = *v;
    if (auto v = number(value, "TR"))
        patternRotation = *v;
    if (auto v = number(value, "TX"))
        patternOffsetX = *v;
    if (auto v = number(value, "TY"))
        patternOffsetY = *v;
    // Copies in "C" name zones of "Z", so without "Z" there is nothing more to read.
    if (!value.contains("Z"))
        return;
    const json* zones = object(value, "Z");
    if (zones != nullptr) {
        // Each sub-zone's constructor joins the read already active on this thread and so counts
        // towards its limits.
        for (auto item = zones->begin(); item != zones->end(); ++item)
            subZones[item.key()] = std::make_shared<ZoneSkinValue>(item.value(), table);
    }
    if (const json* copies = object(value, "C")) {
        for (auto item = copies->begin(); item != copies->end(); ++item) {
            const bool present = zones != nullptr && item->is_string() && zones->contains(item->get<std::string>());
            if (!present) {
                ZPAlertMessage("Attempted to copy zone which was not present");
                continue;
            }
            // A zone given in "Z" wins over a copy of the same name. The test above has already
            // ruled out a null zones pointer.
            if (subZones.count(item.key()) == 0)
                subZones[item.key()] = std::make_shared<ZoneSkinValue>((*zones)[item->get<std::string>()], nullptr);
        }
    }
}

// Takes colour and shine from the installed material's row, using the column values as they stand.
// All four are parsed before anything is assigned, so a missing row or a bad column leaves the
// zone unchanged.
void ZoneSkinValue::setToMaterial(const std::string& key)
{
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("ZPMaterial", key);
    if (!row.exists) {
        ZPAlertMessage("Tried to apply invalid material to zone setting");
        return;
    }
    const auto r = zone_skin_detail::materialColumn(row, "R");
    const auto g = zone_skin_detail::materialColumn(row, "G");
    const auto b = zone_skin_detail::materialColumn(row, "B");
    const auto s = zone_skin_detail::materialColumn(row, "S");
    if (!r || !g || !b || !s) {
        // The row comes from the server; a broken one must not paint garbage.
        SkinJSONRead::reportBadValue("material " + key + " whose R, G, B or S is not a number");
        return;
    }
    type = ZoneSkinType::Material;
    red = *r;
    green = *g;
    blue = *b;
    shine = *s;
    materialKey = key;
    alpha = 1.0f;
    materialFlag = 1.0f;
}

json ZoneSkinValue::flatten() const { return flattenStructure(false, nullptr); }

json ZoneSkinValue::flattenAndCompress(json* table) const { return flattenStructure(true, table); }

// Writes the zone, sub-zones first. With a table the result is the definition's index, otherwise
// the definition itself. For an empty table and a pattern whose zones "1" and "2" are both [255,
// 0, 0], the colour becomes entry 0, the pattern with "Z" {"1": 0, "2": 0} becomes entry 1, and 1
// is returned.
json ZoneSkinValue::flattenStructure(bool compress, json* table) const
{
    using zone_skin_detail::channelInteger;
    // A material is written as its key alone and never enters the table; its colour is looked up
    // again on reading.
    if (type == ZoneSkinType::Material) {
        if (materialKey.empty())
            ZPAlertMessage("Flattening into material with the material field filled.");
        json result = json::object();
        result["M"] = materialKey;
        return result;
    }
    json result;
    if (type == ZoneSkinType::Color) {
        int channels[5] = {channelInteger(red), channelInteger(green), channelInteger(blue), 0, 0};
        std::size_t count = 3;
        // Channels are known by position, so an alpha needs the shine before it even when that is
        // 1: a red with alpha 0.2 is [255, 0, 0, 255, 51], while an opaque one with full shine is
        // just [255, 0, 0].
        if (alpha != 1.0f) {
            channels[count++] = channelInteger(shine);
            channels[count++] = channelInteger(alpha);
        } else if (shine != 1.0f) {
            channels[count++] = channelInteger(shine);
        }
        // An indexed table finds a colour by its channels: its JSON is made only when it is new.
        if (compress && table != nullptr && table->is_array()) {
            if (auto* scope = ZoneDefinitionIndexScope::activeFor(table))
                return scope->getOrAddColor(channels, count);
        }
        result = zone_skin_detail::colorDefinition(channels, count);
    } else {
        // Members are left out at the values tested here, such as a scale of 14. A copy comes back
        // equal only if a new zone starts with those same values, so the tests and the defaults
        // must change together.
        result = json::object();
        if (type != ZoneSkinType::Pattern)
            result["T"] = type;
        if (alpha != 1.0f)
            result["A"] = channelInteger(alpha);
        if (shine != 1.0f)
            result["S"] = channelInteger(shine);
        if (subtype != 0)
            result["sT"] = static_cast<unsigned>(subtype);
        if (!patternKey.empty()) {
            result["P"] = patternKey;
            if (patternRotation != 0.0f)
                result["TR"] = patternRotation;
            if (patternScaleX != 14.0f)
                result["TSX"] = patternScaleX;
            if (patternScaleY != 14.0f)
                result["TSY"] = patternScaleY;
            if (patternOffsetX != 0.0f)
                result["TX"] = patternOffsetX;
            if (patternOffsetY != 0.0f)
                result["TY"] = patternOffsetY;
        }
        if (loops)
            result["L"] = 1;
        if (!subZones.empty()) {
            json zones = json::object();
            // Sorted, so that equal skins fill a lookup table in the same order.
            std::vector<const decltype(subZones)::value_type*> sorted;
            sorted.reserve(subZones.size());
            for (const auto& entry : subZones)
                sorted.push_back(&entry);
            std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
            for (const auto* entry : sorted) {
                const auto& zone = entry->second;
                ZPJSON::appendMember(zones, entry->first) = zone ? zone->flattenStructure(compress, table) : json::object();
            }
            result["Z"] = std::move(zones);
        }
    }
    if (!compress)
        return result;
    if (result.is_object()) {
        // A value just below 1 can still write as 255: an alpha of 0.9998 gives 255.05. The
        // compressed form drops such a member, as it does for exactly 1.
        for (const char* key : {"R", "G", "B", "A", "S"}) {
            auto found = result.find(key);
            if (found != result.end() && *found == 255)
                result.erase(found);
        }
    }
    if (table == nullptr)
        return result;
    // The definition is not needed after this, so an indexed table takes it without a copy.
    auto* scope = table->is_array() ? ZoneDefinitionIndexScope::activeFor(table) : nullptr;
    if (scope != nullptr)
        return scope->getOrAdd(std::move(result));
    return getOrAddZoneDefinitionIndex(result, table);
}

// Returns the position of the first entry equal to definition, appending it when there is none. A
// table that is not an array is replaced by an empty one, and its old content is lost.
int ZoneSkinValue::getOrAddZoneDefinitionIndex(json& definition, json* table)
{
    if (!table->is_array()) {
        ZPShowMessage("Error- Tried to use non array as lookup array in ZoneSkinValue", "Error");
        *table = json::array();
    }
    // getOrAdd consumes its argument, so it is given a copy and the caller's definition stays
    // whole.
    if (auto* scope = ZoneDefinitionIndexScope::activeFor(table))
        return scope->getOrAdd(json(definition));
    for (std::size_t i = 0; i < table->size(); ++i) {
        if ((*table)[i] == definition)
            return static_cast<int>(i);
    }
    table->push_back(definition);
    return static_cast<int>(table->size() - 1);
}

namespace zone_skin_detail {
// The innermost scope on this thread; each scope remembers the one it displaced.
thread_local ZoneDefinitionIndexScope* activeDefinitionIndexScope = nullptr;

// The result depends on the order of the calls. Object members are visited in key order, so equal
// objects still give equal hashes.
void combineDefinitionHash(std::size_t& seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Numbers hash by value whatever their stored kind (a table read back holds unsigned numbers
// where a fresh one holds signed ones).
std::size_t numberHash(double number)
{
    // The bits of the value (-0 counted as 0), mixed by a multiply: cheaper than hashing bytes.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(number == 0.0 ? 0.0 : number);
    const std::uint64_t mixed = bits * 0xff51afd7ed558ccdULL;
    return static_cast<std::size_t>(mixed ^ (mixed >> 31));
}

// Equal under json == means equal hashes.
std::size_t definitionHash(const json& value)
{
    // 3 stored as signed, unsigned or floating point compares equal in JSON, so all three take
    // this path. Large integers that collapse to one double merely collide, which getOrAdd copes
    // with.
    if (value.is_number())
        return numberHash(value.get<double>());
    // Seeding with the kind keeps an empty array, an empty object and null apart.
    std::size_t seed = static_cast<std::size_t>(value.type());
    switch (value.type()) {
    case json::value_t::object:
        for (auto item = value.begin(); item != value.end(); ++item) {
            combineDefinitionHash(seed, std::hash<std::string>{}(item.key()));
            combineDefinitionHash(seed, definitionHash(item.value()));
        }
        break;
    case json::value_t::array:
        for (const auto& element : value)
            combineDefinitionHash(seed, definitionHash(element));
        break;
    case json::value_t::string:
        combineDefinitionHash(seed, std::hash<std::string>{}(value.get_ref<const std::string&>()));
        break;
    case json::value_t::boolean:
        combineDefinitionHash(seed, value.get<bool>() ? 1 : 2);
        break;
    default:
        break;
    }
    return seed;
}

// definitionHash of the colour definition, without making it.
std::size_t colorHash(const int* channels, std::size_t count)
{
    std::size_t seed = static_cast<std::size_t>(json::value_t::array);
    for (std::size_t i = 0; i < count; ++i)
        combineDefinitionHash(seed, numberHash(static_cast<double>(channels[i])));
    return seed;
}

// entry == colorDefinition(channels, count), without making the definition.
bool isColor(const json& entry, const int* channels, std::size_t count)
{
    // The count matters: [255, 0, 0] and [255, 0, 0, 255] are separate definitions.
    if (!entry.is_array() || entry.size() != count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!(entry[i] == channels[i]))  // not !=, which holds NaN equal to any number
            return false;
    }
    return true;
}

// mask is the slot count less one, which selects a valid slot only while that count is a power of
// two.
std::size_t slotIndex(std::size_t hash, std::size_t mask)
{
    // Multiplied, then the high bits: hashes that differ only in a few bits still spread.
    const std::uint64_t mixed = static_cast<std::uint64_t>(hash) * 0x9e3779b97f4a7c15ULL;
    return static_cast<std::size_t>(mixed ^ (mixed >> 32)) & mask;
}
}  // namespace zone_skin_detail

ZoneDefinitionIndexScope::ZoneDefinitionIndexScope(json* table)
    : table(table), previous(zone_skin_detail::activeDefinitionIndexScope)
{
    zone_skin_detail::activeDefinitionIndexScope = this;
    // Takes over storage left by an earlier scope. Its slots may still describe another table, so
    // reindex has to clear them before the first search.
    slots.swap(spareSlots());
}

// Restoring the previous scope presumes that scopes on a thread end in reverse order of their
// creation.
ZoneDefinitionIndexScope::~ZoneDefinitionIndexScope()
{
    zone_skin_detail::activeDefinitionIndexScope = previous;
    // Of the two buffers the larger is kept for the next scope.
    if (slots.capacity() > spareSlots().capacity())
        slots.swap(spareSlots());
}

std::vector<ZoneDefinitionIndexScope::Slot>& ZoneDefinitionIndexScope::spareSlots()
{
    thread_local std::vector<Slot> spare;
    return spare;
}

ZoneDefinitionIndexScope* ZoneDefinitionIndexScope::activeFor(const json* table)
{
    auto* scope = zone_skin_detail::activeDefinitionIndexScope;
    // Only the innermost scope is considered: while a scope for another table is active, an outer
    // one for this table is not found and the linear search is used.
    return scope != nullptr && scope->table == table ? scope : nullptr;
}

// Probes from the hash's slot onwards, wrapping at the end. An empty slot proves the hash absent,
// and the loop ends because rememberPosition keeps at least half of the slots empty.
int ZoneDefinitionIndexScope::positionOfHash(std::size_t hash) const
{
    if (slots.empty())
        return -1;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = zone_skin_detail::slotIndex(hash, mask);; i = (i + 1) & mask) {
        if (slots[i].position < 0)
            return -1;
        if (slots[i].hash == hash)
            return slots[i].position;
    }
}

void ZoneDefinitionIndexScope::rememberPosition(std::size_t hash, int position)
{
    // Grows before the slots would be more than half full: with 64 slots, the 33rd hash moves
    // everything into 128. The recursive calls below cannot grow again, as the new storage has
    // room for all the old hashes.
    if ((usedSlots + 1) * 2 > slots.size()) {
        std::vector<Slot> old(std::max<std::size_t>(kMinimumSlots, slots.size() * 2));
        slots.swap(old);
        usedSlots = 0;
        for (const Slot& slot : old) {
            if (slot.position >= 0)
                rememberPosition(slot.hash, slot.position);
        }
    }
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = zone_skin_detail::slotIndex(hash, mask);; i = (i + 1) & mask) {
        if (slots[i].position < 0) {
            slots[i] = Slot{hash, position};
            ++usedSlots;
            return;
        }
        // The first position stored for a hash stays. Filled in table order, the index therefore
        // points at the earliest entry with that hash.
        if (slots[i].hash == hash)
            return;
    }
}

void ZoneDefinitionIndexScope::reindex()
{
    // Cleared in place: the storage is kept from write to write.
    std::size_t size = kMinimumSlots;
    // Leaves room for one more entry at half load: 100 entries need at least 202 slots, so
    // doubling from a smaller power of two ends at 256.
    while (size < 2 * (table->size() + 1))
        size *= 2;
    slots.assign(size, Slot{});
    usedSlots = 0;
    // Spare room for the definitions about to be appended. This may move the entries, so
    // references into the table do not survive it.
    table->get_ref<json::array_t&>().reserve(table->size() + 64);
    for (std::size_t i = 0; i < table->size(); ++i)
        rememberPosition(zone_skin_detail::definitionHash((*table)[i]), static_cast<int>(i));
    indexedCount = table->size();
}

int ZoneDefinitionIndexScope::append(json&& definition, std::size_t hash)
{
    table->push_back(std::move(definition));
    const int position = static_cast<int>(table->size() - 1);
    // Stores nothing when another definition already has this hash; the entry is then found by the
    // plain scan in getOrAdd.
    rememberPosition(hash, position);
    indexedCount = table->size();
    return position;
}

// Gives the same answer as the linear search. Equal definitions have equal hashes, so a hash not
// found settles that the definition is new, while a hash found still needs a real comparison.
int ZoneDefinitionIndexScope::getOrAdd(json&& definition)
{
    // A table changed behind the index (or a fresh one) is indexed again; a size check is enough
    // while only this scope appends to it.
    if (indexedCount != table->size() || indexedCount == 0)
        reindex();
    const std::size_t hash = zone_skin_detail::definitionHash(definition);
    const int found = positionOfHash(hash);
    if (found >= 0) {
        if ((*table)[static_cast<std::size_t>(found)] == definition)
            return found;
        // Two definitions with one hash: the plain scan keeps the first-equal-entry answer.
        for (std::size_t i = 0; i < table->size(); ++i) {
            if ((*table)[i] == definition)
                return static_cast<int>(i);
        }
    }
    return append(std::move(definition), hash);
}

// Twin of getOrAdd for colours: it hashes and compares the bare channels and makes JSON only when
// the colour has to be appended. Both must give the same position for the same colour.
int ZoneDefinitionIndexScope::getOrAddColor(const int* channels, std::size_t count)
{
    using zone_skin_detail::isColor;
    if (indexedCount != table->size() || indexedCount == 0)
        reindex();
    const std::size_t hash = zone_skin_detail::colorHash(channels, count);
    const int found = positionOfHash(hash);
    if (found >= 0) {
        if (isColor((*table)[static_cast<std::size_t>(found)], channels, count))
            return found;
        for (std::size_t i = 0; i < table->size(); ++i) {
            if (isColor((*table)[i], channels, count))
                return static_cast<int>(i);
        }
    }
    return append(zone_skin_detail::colorDefinition(channels, count), hash);
}

// Handles one level only; zones inside the sub-zones are not compared with each other.
void ZoneSkinValue::deduplicateFlattenedStructure(json& zone)
{
    if (zone.is_object() && zone.contains("Z"))
        zone_skin_detail::deduplicateMembers(zone);
}

// Zones are equal when they write the same. Reds of 0.2 and 0.201 both write as 51 and so count as
// equal, and materials compare by key alone.
bool ZoneSkinValue::operator==(const ZoneSkinValue& other) const { return flatten() == other.flatten(); }

std::shared_ptr<ZoneSkinValue> ZoneSkinValue::deepCopy() const
{
    return std::make_shared<ZoneSkinValue>(flatten(), nullptr);
}

// The result keeps this zone's own members and replaces its sub-zones by the changes that lead to
// other's. With a null other, or one that is a colour, all of this zone's sub-zones come out as
// {"T": -1}.
std::shared_ptr<ZoneSkinValue> ZoneSkinValue::differenceFrom(const std::shared_ptr<ZoneSkinValue>& other) const
{
    json mine = flatten();
    if (!mine.is_object()) {
        // A colour has no sub-zones: what shows the other is the other zone itself.
        SkinJSONRead::reportBadValue("a zone difference taken from a colour zone");
        return other ? other->deepCopy() : deepCopy();
    }
    const json theirs = other ? other->flatten() : json::object();
    const json oldZones = mine.value("Z", json::object());
    const json newZones = theirs.is_object() ? theirs.value("Z", json::object()) : json::object();
    mine["Z"] = zoneDifference(oldZones, newZones);
    return std::make_shared<ZoneSkinValue>(mine, nullptr);
}

// Collects the packages of this pattern and of the patterns nested in it. A package needed twice
// is listed twice, and a pattern that cannot be found is logged while its sub-zones are still
// searched.
std::vector<ZPPackageDependency> ZoneSkinValue::getDependenciesAtPPM(float pixelsPerMillimeter) const
{
    std::vector<ZPPackageDependency> result;
    if (type != ZoneSkinType::Pattern)
        return result;
    const std::string resourceID = ZPProductManager::sharedManager()->patternPackageType + "+" + patternKey;
    auto info = std::make_shared<ZPBaseResourceInfo>(resourceID);
    if (info->doesExist())
        result = ZPPackageDependency::dependenciesWithBaseResourceID(info, pixelsPerMillimeter, 1.0f, false);
    else
        ZPLogMessage("Failed to find resource " + resourceID + " for skins");
    for (const auto& [name, zone] : subZones) {
        if (!zone)
            continue;
        std::vector<ZPPackageDependency> more = zone->getDependenciesAtPPM(pixelsPerMillimeter);
        result.insert(result.end(), more.begin(), more.end());
    }
    return result;
}

std::unordered_set<std::string> ZoneSkinValue::getPatternKeys() const
{
    std::unordered_set<std::string> keys;
    if (type == ZoneSkinType::Pattern)
        keys.insert(patternKey);
    for (const auto& [name, zone] : subZones) {
        // merge moves the elements out of the temporary set, and keys already present are dropped
        // with it.
        if (zone)
            keys.merge(zone->getPatternKeys());
    }
    return keys;
}

// Answers for this zone alone; unlike getPatternKeys it does not go into the sub-zones.
std::unordered_set<std::string> ZoneSkinValue::getMaterialKeys() const
{
    if (type == ZoneSkinType::Material)
        return {materialKey};
    return {};
}

// Looks at direct sub-zones only. Gradients count too, because the subtype is not examined.
bool ZoneSkinValue::hasNestedPatterns() const
{
    if (type != ZoneSkinType::Pattern)
        return false;
    for (const auto& [name, zone] : subZones) {
        if (zone && zone->type == ZoneSkinType::Pattern)
            return true;
    }
    return false;
}

uint64_t ZoneSkinValue::packColor(float r, float g, float b)
{
    // A channel no int can hold (a broken material row) counts as 0; the sum wraps as 32 bits.
    const auto part = [](float channel) {
        int32_t whole = 0;
        return static_cast<uint32_t>(zpint::narrow(static_cast<double>(channel * 255.0f), whole) ? whole : 0);
    };
    // Red takes the lowest byte, then green, then blue: (1, 0, 1) gives 255 + 255 * 65536 =
    // 16711935.
    const uint32_t sum = part(r) + (part(g) << 8) + (part(b) << 16);
    // Passing through a signed 32-bit value extends the sign. Channels from 0 to 1 give at most
    // 16777215, so it shows only for values far outside that range.
    return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(sum)));
}

// Gathers the colours of the sub-zones, going down through nested patterns. The zone's own colour
// and those of material zones are left out, and the set holds a repeated colour once.
std::unordered_set<uint64_t> ZoneSkinValue::getActiveColors() const
{
    std::unordered_set<uint64_t> colors;
    for (const auto& [name, zone] : subZones) {
        if (!zone)
            continue;
        if (zone->type == ZoneSkinType::Color)
            colors.insert(packColor(zone->red, zone->green, zone->blue));
        else if (zone->type == ZoneSkinType::Pattern)
            colors.merge(zone->getActiveColors());
    }
    return colors;
}

// Hands out the zones themselves, not copies, so a change made through a returned pointer changes
// this skin. Nested patterns are entered, and equal colours appear once per zone.
std::vector<std::shared_ptr<ZoneSkinValue>> ZoneSkinValue::getAllColorZones() const
{
    std::vector<std::shared_ptr<ZoneSkinValue>> result;
    if (type == ZoneSkinType::Color) {
        ZPAlertMessage("getAllColorZones should only be called directly on patterns");
        return result;
    }
    if (type != ZoneSkinType::Pattern)
        return result;
    for (const auto& [name, zone] : subZones) {
        if (!zone)
            continue;
        if (zone->type == ZoneSkinType::Color) {
            result.push_back(zone);
        } else if (zone->type == ZoneSkinType::Pattern) {
            auto nested = zone->getAllColorZones();
            result.insert(result.end(), nested.begin(), nested.end());
        }
    }
    return result;
}

void ZoneSkinValue::getDebugItemList(std::unordered_set<std::string>& items) const
{
    // Adds any pattern key that is set, whatever the zone's type, whereas getPatternKeys looks
    // only at patterns.
    if (!patternKey.empty())
        items.insert(patternKey);
    for (const auto& [name, zone] : subZones) {
        if (zone)
            zone->getDebugItemList(items);
    }
}

zcore::Mat4 ZoneSkinValue::translateMatrix(zcore::Mat4 m, float x, float y)
{
    // Multiplies by a 2D translation on the right. The offset goes into the third column, not the
    // fourth, since the matrix acts on points of the form (x, y, 1).
    for (int row = 0; row < 3; ++row)
        m.m[8 + row] += x * m.m[row] + y * m.m[4 + row];
    return m;
}

// Builds the matrix for looking up the pattern's texture. The steps do not commute, so their order
// must stay. With scale 1, rotation 0 and both offsets 1, the first translation gives 0.5 and the
// last takes it back to 0, leaving the identity.
zcore::Mat4 ZoneSkinValue::transform() const
{
    zcore::Mat4 m = zcore::Mat4::IDENTITY;
    m = translateMatrix(m, patternOffsetX - 0.5f, patternOffsetY - 0.5f);
    m.scale(patternScaleX, patternScaleY, 1.0f);
    // Degrees to radians with the sign reversed: 90 becomes about -1.5708.
    m.rotateZ(static_cast<float>(static_cast<double>(patternRotation) * -6.28318530718 / 360.0));
    m = translateMatrix(m, -0.5f, -0.5f);
    return m;
}
