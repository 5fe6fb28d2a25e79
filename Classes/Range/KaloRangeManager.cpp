/*
 * Serves range data from the object store: which guns and ranges to offer, which package a range
 * key leads to, and how a gun handles at six levels. Row queries go to the store on each call,
 * while handling stats come from a cache. getStatsForGun fills it through buildStatsCache, which
 * collects raw figures from makeGunStats, scales them against one another in normalizeStats and
 * then adds the level offsets. A raw figure means nothing until the whole list is known, so that
 * order matters.
 */
#include "Range/KaloRangeManager.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPObjectStoreText.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Season/KaloEventManager.h"

namespace range_manager_detail {
const char* const kGunTable = "KaloGun";
const char* const kRangeTable = "KaloRange";

void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// Catalogue numbers; a column without a (finite) number reads 0.
long wholeNumber(const std::string& text)
{
    // strtol sets errno on overflow but does not clear it on success, so a stale error would turn
    // a good number into 0. Text such as "30 rounds" reads 30.
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return errno == 0 ? value : 0;
}

double decimalNumber(const std::string& text)
{
    const double value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

std::vector<ZPRow> usableRows(std::vector<ZPRow> rows)
{
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const ZPRow& row) { return !row.isUsable(); }), rows.end());
    return rows;
}

// The LIKE pattern text of a tag: % and _ stand for themselves through the ESCAPE character.
std::string likeLiteral(const std::string& tag)
{
    std::string out;
    for (char c : tag) {
        // The backslash is escaped too, since it is the ESCAPE character in tagClause: a_b becomes
        // a\_b.
        if (c == '\\' || c == '%' || c == '_')
            out += '\\';
        out += c;
    }
    return out;
}
} // namespace range_manager_detail

KaloRangeManager* KaloRangeManager::sharedManager()
{
    // Never destroyed: screens may reach it while statics die.
    static KaloRangeManager* const instance = new KaloRangeManager();
    return instance;
}

std::vector<ZPRow> KaloRangeManager::getRangeGuns()
{
    using namespace range_manager_detail;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    // The filter comes from server rows: the store runs a clause read-only and as one statement.
    // Only the picker's columns: a whole gun row is some forty texts to decode and free.
    static const std::vector<std::string> columns{"key", "name", "gunType", "isActive", "productTarget"};
    std::vector<ZPRow> rows = store->getColumnsForTypeWhere(kGunTable, columns, gunFilter);
    // Launchers are dropped after the query, so gunFilter needs no condition for them. A column
    // tested here has to be in the list above.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const ZPRow& row) { return !row.isUsable() || row["gunType"] == "Launcher"; }),
               rows.end());
    return rows;
}

std::string KaloRangeManager::tagClause(const std::vector<std::string>& tags)
{
    std::string clause;
    for (const std::string& tag : tags) {
        if (!clause.empty())
            clause += " AND ";
        std::string quoted;
        for (char c : range_manager_detail::likeLiteral(tag)) {
            // A quote inside an SQL string literal is doubled; a single one would end the literal
            // early.
            if (c == '\'')
                quoted += '\'';
            quoted += c;
        }
        // The commas make it a whole-tag match: Standard is found in ",Standard,Night," but not in
        // ",StandardPlus,". The column has to begin and end with a comma for its outer tags to
        // match.
        clause += "tags LIKE '%," + quoted + ",%' ESCAPE '\\'";
    }
    return clause;
}

std::vector<ZPRow> KaloRangeManager::getAvailableRanges(bool eventMode)
{
    using namespace range_manager_detail;
    std::vector<std::string> tags{"Standard"};
    if (eventMode) {
        tags = KaloEventManager::sharedManager()->getRangeGameTags();
        if (tags.empty())
            return {};
    }
    return usableRows(ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(kRangeTable, tagClause(tags)));
}

int KaloRangeManager::getFiringModeForRow(const ZPRow& gunRow)
{
    const nlohmann::json modes = ZPJSON::parseOutside(gunRow["firingModes"]);
    if (modes.is_discarded()) {
        range_manager_detail::report("Bad fire mode in gun row");
        return SemiAutomatic;
    }
    // An empty list stays silent, while a wrong kind of value is reported below. It has to be
    // ruled out before modes[0], which is undefined on an empty const array.
    if (modes.is_null() || ((modes.is_object() || modes.is_array()) && modes.empty()))
        return SemiAutomatic;
    if (!modes.is_array() || !modes[0].is_string()) {
        range_manager_detail::report("Bad fire mode in gun row");
        return SemiAutomatic;
    }
    const std::string code = modes[0].get<std::string>();
    // Only the first code counts: ["3","F"] gives ThreeRoundBurst. A longer code such as "10"
    // falls back without a report, as an unknown letter does in the switch.
    if (code.size() != 1)
        return SemiAutomatic;
    switch (code[0]) {
    case 'P': return PumpAction;
    case '2': return TwoRoundBurst;
    case '3': return ThreeRoundBurst;
    case 'F': return FullAuto;
    case 'V': return Volley;
    default: return SemiAutomatic;
    }
}

std::string KaloRangeManager::getFiringModeName(int mode)
{
    // Indexed by the KaloRangeFiringMode value, so the names have to keep the enum's order.
    static const char* const names[] = {"Semi Automatic", "Pump Action", "2 Round Burst",
                                        "3 Round Burst", "Full Auto", "Volley"};
    return mode >= 0 && mode < 6 ? names[mode] : "";
}

// Works out raw figures that only serve to compare guns; they may be negative or far above 1 until
// normalizeStats runs. A semi-automatic gun with weight 3.25, length 650, width 50, height 200 and
// 30 rounds gets stability 0.65 - 0.5 = 0.15, horizontal recoil 0.325 + 0.65 = 0.975, vertical
// recoil 0.975 * 0.25 = 0.244 and reload of about -11.25.
KaloRangeGunStats KaloRangeManager::makeGunStats(const ZPRow& gunRow)
{
    using namespace range_manager_detail;
    KaloRangeGunStats stats;
    stats.key = gunRow["key"];
    stats.name = gunRow["name"];
    stats.firingMode = getFiringModeForRow(gunRow);
    stats.rounds = static_cast<int>(wholeNumber(gunRow["rounds"]));
    stats.rateOfFire = static_cast<int>(wholeNumber(gunRow["ROF"]));
    if (stats.rateOfFire == 0)
        stats.rateOfFire = 300;
    if (stats.firingMode == PumpAction)
        stats.rateOfFire = 60;
    // The caps keep one extreme gun from stretching the scale for the others: weight counts up to
    // 4, length up to 800 before the division by 1000.
    const float weight = std::min(static_cast<float>(decimalNumber(gunRow["weight"])), 4.0f);
    const float length = std::min(static_cast<float>(decimalNumber(gunRow["length"])), 800.0f) / 1000.0f;
    const float width = static_cast<float>(decimalNumber(gunRow["widthInMM"]));
    const float height = static_cast<float>(decimalNumber(gunRow["heightInMM"]));
    const double stability = static_cast<double>(length) - static_cast<double>(weight) / 6.5;
    stats.stability = static_cast<float>(stability);
    stats.recoilHorControl = weight / 10.0f + length;
    // A height of 0 would give an infinite (or NaN) ratio: count the gun as square.
    const float ratio = height != 0.0f ? width / height : 1.0f;
    stats.recoilVertControl = std::isfinite(ratio) ? stats.recoilHorControl * ratio : stats.recoilHorControl;
    const bool rapid = stats.firingMode == TwoRoundBurst || stats.firingMode == ThreeRoundBurst ||
                       stats.firingMode == FullAuto;
    // Burst and automatic guns lose reload by their rate, 0.6 at 300 and at most 0.8 from 400 up.
    // The other modes, Volley included, lose a flat 0.12.
    const double fireTerm = rapid ? static_cast<double>(std::min(stats.rateOfFire, 400)) / 500.0 : 0.12;
    const double reload = (1.0 - 2.0 * stability) - 1.5 * static_cast<double>(stats.recoilHorControl) -
                          1.5 * static_cast<double>(stats.recoilVertControl) - fireTerm -
                          static_cast<double>(std::min(stats.rounds, 100)) / 3.0;
    stats.reload = static_cast<float>(reload);
    return stats;
}

void KaloRangeManager::normalizeStats(std::vector<KaloRangeGunStats>& list, float topOffset)
{
    if (list.empty())
        return;
    // A topOffset of 0.36 leaves a span of 0.64, so raw values -12, -10 and -8 become 0, 0.32 and
    // 0.64.
    const float span = 1.0f - topOffset;
    // Each stat is scaled on its own through a pointer to member. A new float stat has to join
    // this list and the offset loop in buildStatsCache.
    for (float KaloRangeGunStats::*stat : {&KaloRangeGunStats::stability, &KaloRangeGunStats::reload,
                                           &KaloRangeGunStats::recoilVertControl, &KaloRangeGunStats::recoilHorControl}) {
        float smallest = list.front().*stat;
        float largest = smallest;
        for (const KaloRangeGunStats& entry : list) {
            smallest = std::min(smallest, entry.*stat);
            largest = std::max(largest, entry.*stat);
        }
        const float range = largest - smallest;
        for (KaloRangeGunStats& entry : list) {
            // Equal values everywhere (one gun, say) would divide by zero: they read the middle.
            const float value = range > 0.0f ? (entry.*stat - smallest) / range * span : span / 2.0f;
            entry.*stat = std::isfinite(value) ? value : span / 2.0f;
        }
    }
}

void KaloRangeManager::buildStatsCache()
{
    // The whole cache is rebuilt, because one new gun can move the smallest or largest value and
    // with it the figures of the others.
    statsCache.clear();
    std::vector<KaloRangeGunStats> raw;
    // Every gun row, but only the columns the stats and the usability check read: the whole
    // rows of a large catalogue cost most of the build.
    const std::vector<ZPRow> rows = ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWithRawSQL(
        range_manager_detail::kGunTable, "SELECT key, name, isActive, productTarget, firingModes, rounds, ROF, weight, "
                                         "length, widthInMM, heightInMM FROM KaloGun");
    raw.reserve(rows.size());
    for (const ZPRow& row : rows)
        if (row.isUsable())
            raw.push_back(makeGunStats(row));
    // Scaling comes before the offsets, so the best gun ends at 0.64 + 0.36 = 1.0 on level 5. A
    // scaled 0.30 reads 0.30, 0.34, 0.40, 0.48, 0.58 and 0.66 over the levels.
    normalizeStats(raw, levelOffsets[5]);
    for (const KaloRangeGunStats& entry : raw) {
        std::vector<KaloRangeGunStats> levels(6, entry);
        for (std::size_t k = 1; k < levels.size(); ++k) {
            levels[k].stability += levelOffsets[k];
            levels[k].reload += levelOffsets[k];
            levels[k].recoilVertControl += levelOffsets[k];
            levels[k].recoilHorControl += levelOffsets[k];
        }
        statsCache[entry.key] = std::move(levels);
    }
}

std::vector<KaloRangeGunStats> KaloRangeManager::getStatsForGun(const std::string& gunKey)
{
    bool built = false;
    if (statsCache.empty()) {
        buildStatsCache();
        built = true;
    }
    auto found = statsCache.find(gunKey);
    // Gun rows can arrive after the first build: one rebuild before giving up on the key.
    if (found == statsCache.end() && !built) {
        buildStatsCache();
        found = statsCache.find(gunKey);
    }
    if (found != statsCache.end())
        return found->second;
    range_manager_detail::report("No gun in cache for key " + gunKey);
    // An unknown key still gets six levels, those of whichever gun the unordered map holds first;
    // the key and name in them are then that gun's.
    if (statsCache.empty())
        return {};
    return statsCache.begin()->second;
}

std::string KaloRangeManager::resolveRangeKey(const std::string& rangeKey)
{
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(range_manager_detail::kRangeTable, rangeKey);
    if (!row.exists) {
        range_manager_detail::report("Unable to find range?");
        return "";
    }
    return rangeKeyForRow(row, rangeKey);
}

std::string KaloRangeManager::rangeKeyForRow(const ZPRow& row, const std::string& ownKey)
{
    const std::string& proxy = ZPObjectStoreText::textOrEmpty(row, "proxyTo");
    return proxy.size() < 2 ? ownKey : proxy;
}
