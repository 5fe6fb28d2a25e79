#include "Cards/KaloCollectableCardManager.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "Product/KaloOwnedItemsManager.h"
#include "Product/ZPProductConfigManager.h"
#include "Collection/KaloCardManager.h"
#include "Collection/KaloOwnedCardRarity.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

using nlohmann::json;

namespace kalo_collectable_card_detail {

constexpr int kHighestRarity = 5;
constexpr double kMsPerDay = 8.64e7;
constexpr const char* kGunType = "KaloGun";
constexpr const char* kPatternType = "KaloPattern";
constexpr const char* kAttachmentType = "KaloAttachment";
// Progress toward a variant and group that start-up did not see.
constexpr int kUnknownGroupTotal = 100;

ZPZephrinObjectManager* store()
{
    return ZPZephrinObjectManager::sharedManager();
}

// Developer alerts are silent on this host: each also goes to the log.
void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

std::vector<ZPRow> rawRows(const std::string& sql, std::vector<std::string> params = {},
                           const std::string& type = KaloTables::KaloCollectableCards)
{
    return store()->getPackagesForTypeWithRawSQL(type, sql, std::move(params));
}

// The whole text as a decimal integer; false for anything else ("NULL", "", "3.0", "2x").
bool wholeInt(const std::string& text, int& out)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty())
        return false;
    out = value;
    return true;
}

double serverTimeMs()
{
    return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
}

bool isAwardText(const std::string& text)
{
    return text == "1";
}

// The global card data: null until the server's first answer.
json& globalCardData()
{
    static json data;
    return data;
}

// The card's [count, buy, sell] array; null when the card is not listed as an array.
const json* globalEntry(const std::string& cardKey)
{
    const json& data = globalCardData();
    if (!data.is_object())
        return nullptr;
    const auto found = data.find(cardKey);
    if (found == data.end() || !found->is_array())
        return nullptr;
    return &*found;
}

// A whole number of the server's data; anything that is not a number counts 0.
int entryInt(const json& value)
{
    if (value.is_number_integer()) {
        const auto number = value.get<long long>();
        return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number))
            return static_cast<int>(std::clamp(std::trunc(number), double(INT_MIN), double(INT_MAX)));
    }
    return 0;
}

// A price moved by one for each price point it reaches, counted from the lowest.
int movedPrice(int price, const std::vector<int>& pricePoints, int step)
{
    int moved = price;
    for (int point : pricePoints) {
        if (point > price)
            break;
        moved += step;
    }
    return moved;
}

struct ScoreRule {
    int basePoints;
    double decayBase;
    int decayThreshold;
};

// Tier variants first, then the rarity.
ScoreRule scoreRule(const std::string& variantKey, int rarity)
{
    static const std::vector<std::pair<std::string, int>> tiers = {
        {"Tier1", 1}, {"Tier2", 5}, {"Tier3", 25}, {"Tier4", 125}, {"Tier5", 625}};
    for (const auto& [tier, points] : tiers)
        if (variantKey == tier)
            return {points, 0.0, 0};
    static const ScoreRule byRarity[] = {{1, 0.0, 0},       {50, 0.0, 0},      {500, 0.64, 5000},
                                         {2000, 0.64, 700}, {10000, 0.64, 40}, {50000, 0.64, 3}};
    return byRarity[rarity];
}

std::string frameSpriteForTier(const std::string& variantKey)
{
    static const std::vector<std::pair<std::string, std::string>> tiers = {
        {"Tier1", "t1_card"}, {"Tier2", "t2_card"}, {"Tier3", "t3_card"}, {"Tier4", "t4_card"}, {"Tier5", "t5_card"}};
    for (const auto& [tier, sprite] : tiers)
        if (variantKey == tier)
            return sprite;
    return "";
}

// The player's collectable cards as the gun screens and the sort ask for them.
class ManagerOwnedCardRarity final : public KaloOwnedCardRarity {
public:
    int ownedRarityForGun(const std::string& gunKey) override
    {
        return KaloCollectableCardManager::sharedManager()->getOwnedRarityForGun(gunKey);
    }
    bool ownsCardForGun(const std::string& gunKey) override
    {
        return KaloCollectableCardManager::sharedManager()->ownedGuns.count(gunKey) > 0;
    }
    std::string highestOwnedCardForGun(const std::string& gunKey) override
    {
        return KaloCollectableCardManager::getHighestOwnedCardForGun(gunKey);
    }
    int countGunsWithRarityAtLeast(int rarity) override
    {
        return KaloCollectableCardManager::sharedManager()->countGunsWithOwnedRarityAtLeast(rarity);
    }
};

class ManagerCardsForGun final : public KaloCollectableCardsForGun {
public:
    std::string getCardsWithOwnedRowForGun(const std::string& gunKey) override
    {
        return KaloCollectableCardManager::getHighestCardWithOwnedRowForGun(gunKey);
    }
};

const char* const kGunCardsSelect =
    "SELECT KaloCollectableCards.itemKey AS itemKey, KaloCollectableCards.rarity AS rarity, "
    "KaloCollectableCards.\"key\" AS \"key\", KaloOwnedCollectableCards.count AS count FROM KaloCollectableCards "
    "LEFT JOIN KaloOwnedCollectableCards ON KaloOwnedCollectableCards.card = KaloCollectableCards.key "
    "WHERE KaloCollectableCards.itemType = 'KaloGun' AND KaloCollectableCards.itemKey = ? ";

// The key of the gun's highest-rarity card meeting the owned-row condition; "" without one.
std::string highestGunCard(const std::string& gunKey, const char* ownedCondition)
{
    const std::vector<ZPRow> rows =
        rawRows(std::string(kGunCardsSelect) + ownedCondition + "ORDER BY KaloCollectableCards.rarity DESC;", {gunKey});
    return rows.empty() ? std::string() : rows.front()["key"];
}

// A set's print times as parsed from one version of its row (a text that does not parse is kept
// as "discarded").
struct SetPrintTimes {
    bool exists = false;
    json start;
    json end;
};

// Each set's print times parsed once per version of its row, for the process: the store hands
// out the same shared row for as long as nothing can have changed it, and a new one after, so a
// kept entry is only used for the very row it was parsed from.
class ParsedSetTimes {
public:
    static ParsedSetTimes& shared()
    {
        static ParsedSetTimes* const kept = new ParsedSetTimes();
        return *kept;
    }

    std::shared_ptr<const SetPrintTimes> of(const std::string& setKey)
    {
        std::shared_ptr<const ZPRow> row = store()->getSharedPackageForType(KaloTables::KaloCollectableSets, setKey);
        {
            std::lock_guard<std::mutex> guard(lock_);
            const auto found = kept_.find(setKey);
            if (found != kept_.end() && found->second.row == row)
                return found->second.times;
        }
        auto times = std::make_shared<SetPrintTimes>();
        times->exists = row->exists;
        if (row->exists) {
            times->start = ZPJSON::parseOutside((*row)["groupStartPrint"]);
            times->end = ZPJSON::parseOutside((*row)["groupEndPrint"]);
        }
        std::lock_guard<std::mutex> guard(lock_);
        if (kept_.size() >= kMostKept)
            kept_.clear();
        // Holding the row keeps its address from being taken by a later version.
        kept_.insert_or_assign(setKey, Kept{std::move(row), times});
        return times;
    }

private:
    struct Kept {
        std::shared_ptr<const ZPRow> row;
        std::shared_ptr<const SetPrintTimes> times;
    };
    static constexpr std::size_t kMostKept = 512;
    std::mutex lock_;
    std::unordered_map<std::string, Kept> kept_;
};

// The print times of the sets one evaluation meets, each the same for the whole evaluation.
class PrintPeriods {
public:
    using Set = SetPrintTimes;
    const Set& of(const std::string& setKey)
    {
        auto found = sets_.find(setKey);
        if (found == sets_.end())
            found = sets_.emplace(setKey, ParsedSetTimes::shared().of(setKey)).first;
        return *found->second;
    }

private:
    std::unordered_map<std::string, std::shared_ptr<const SetPrintTimes>> sets_;
};

// The group's time in a parsed print-time object: false when the object has no such member;
// throws when the member is no number.
bool groupTime(const json& times, const std::string& groupKey, double& out)
{
    if (times.is_discarded())
        throw std::invalid_argument("print times do not parse");
    if (!times.is_object() || !times.contains(groupKey))
        return false;
    out = times.at(groupKey).get<double>();
    return true;
}

// Whether the row's group is in its print period; see isCardOutOfPrint.
bool rowOutOfPrint(const ZPRow& card, const std::string& cardKey, PrintPeriods& periods)
{
    if (!card.exists) {
        report("Failed to find card when looking for out of print status");
        return true;
    }
    const PrintPeriods::Set& set = periods.of(card["setKey"]);
    if (!set.exists) {
        report("Failed to find set specified by row");
        return true;
    }
    try {
        double end = 0;
        return groupTime(set.end, card["groupKey"], end) && serverTimeMs() > end;
    } catch (const std::exception&) {
        report("Error occurred while trying to determine if " + cardKey + " is out of print.");
        return false;
    }
}

// See projectPrintRunCount.
int projectedCount(const ZPRow& cardRow, PrintPeriods& periods)
{
    if (!cardRow.exists)
        return 0;
    const int count = KaloCollectableCardManager::getGlobalCardCount(cardRow["key"]);
    const PrintPeriods::Set& set = periods.of(cardRow["setKey"]);
    if (!set.exists) {
        report("No set when projecting count?");
        return count;
    }
    double start = 0;
    double end = 0;
    try {
        if (set.start.is_discarded() || set.end.is_discarded())
            throw std::invalid_argument("print times do not parse");
        if (!groupTime(set.start, cardRow["groupKey"], start) || !groupTime(set.end, cardRow["groupKey"], end))
            return count;
    } catch (const std::exception&) {
        report("Failed to parse JSON times in set");
        return count;
    }
    const double now = serverTimeMs();
    // A period that ends before it starts has nothing to project over.
    if (now > end || end <= start)
        return count;
    const double sinceStart = now - start;
    const double days = std::trunc(sinceStart / kMsPerDay);
    int rarity = -1;
    const bool legalRarity = wholeInt(cardRow["rarity"], rarity) && rarity >= 0 && rarity <= kHighestRarity;
    if (days <= 6 && legalRarity) {
        static const int fixedCounts[] = {500000, 50000, 5000, 700, 40, 3};
        return fixedCounts[rarity];
    }
    static const double damping[] = {10.0, 10.0, 9.0, 8.0, 7.0, 6.0, 5.0, 4.0, 4.5, 4.0, 3.5, 3.0, 2.5, 2.0};
    const double damp = (days > 13 || days < 0) ? 1.5 : damping[static_cast<int>(days)];
    const double fraction = sinceStart / (end - start);
    // Only a card of an unknown rarity gets here at the very start of its period.
    if (fraction <= 0)
        return count;
    const double projected = ((count / fraction) - count) / damp + count;
    return static_cast<int>(std::clamp(std::trunc(projected), double(INT_MIN), double(INT_MAX)));
}

// The score of one card row; 1 with an alert for a missing card or an illegal rarity.
int scoreForRow(const ZPRow& card, const std::string& cardKey, bool scaledByGlobalCounts, PrintPeriods& periods)
{
    if (!card.exists) {
        report("Failed to find card for score:" + cardKey);
        return 1;
    }
    int rarity = -1;
    if (!wholeInt(card["rarity"], rarity) || rarity < 0 || rarity > kHighestRarity) {
        report("Illegal rarity for card for score:" + cardKey);
        return 1;
    }
    const ScoreRule rule = scoreRule(card["variantKey"], rarity);
    int points = rule.basePoints;
    if (isAwardText(card["isAward"]))
        points = static_cast<int>(static_cast<float>(points) * 8.0f);
    const bool outOfPrint = rowOutOfPrint(card, cardKey, periods);
    if (outOfPrint)
        points *= 2;
    if (rule.decayThreshold != 0 && scaledByGlobalCounts) {
        const int global = KaloCollectableCardManager::getGlobalCardCount(cardKey);
        const double held = (!outOfPrint && rule.decayThreshold > global) ? rule.decayThreshold : global;
        const double factor = std::pow(rule.decayBase, std::log2(held / rule.decayThreshold + 1.0));
        points = static_cast<int>(points * factor);
    }
    return points;
}

// The summed score of the keys, their rows taken from the map (a key without one scores 1).
int scoreForKeys(const std::vector<std::string>& cardKeys, const std::unordered_map<std::string, ZPRow>& rows,
                 bool scaledByGlobalCounts, PrintPeriods& periods)
{
    static const ZPRow missing;
    int total = 0;
    for (const std::string& key : cardKeys) {
        const auto found = rows.find(key);
        total += scoreForRow(found == rows.end() ? missing : found->second, key, scaledByGlobalCounts, periods);
    }
    return total;
}

}  // namespace kalo_collectable_card_detail

namespace ccm = kalo_collectable_card_detail;

KaloCollectableCardManager* KaloCollectableCardManager::sharedManager()
{
    static KaloCollectableCardManager* manager = new KaloCollectableCardManager();
    return manager;
}

KaloCollectableCardManager::KaloCollectableCardManager()
{
    KaloOwnedCardRarity::registerHook(std::make_shared<ccm::ManagerOwnedCardRarity>());
    KaloCollectableCardsForGun::registerHook(std::make_shared<ccm::ManagerCardsForGun>());
    KaloOwnedItemsManager::installCollectableCardKeys(KaloCollectableCardKeys{
        [](const std::string& gunKey) { return sharedManager()->ownedGuns.count(gunKey) > 0; },
        [](const std::string& patternKey) { return sharedManager()->ownedPatterns.count(patternKey) > 0; }});
}

// ---- Lifecycle and notifications ----

void KaloCollectableCardManager::reset()
{
    ZPNotificationManager::sharedManager()->unsubscribeFromAllNotifications(this);
    ownedGuns.clear();
    ownedPatterns.clear();
}

bool KaloCollectableCardManager::startup()
{
    rebuildItemOwnership();
    rebuildVariantGroupTotals();
    rebuildVariantGroupOwnedCounts();
    rebuildSetRewardProgress();
    subscribeToTableUpdates();
    loadTradingFeePricePoints();
    return true;
}

void KaloCollectableCardManager::receiveNotification(std::string name, void*)
{
    if (name == ZPZephrinObjectManager::getNotificationNameForTypeUpdate(KaloTables::KaloOwnedCollectableCards))
        rebuildItemOwnership();
    rebuildSetRewardProgress();
}

void KaloCollectableCardManager::subscribeToTableUpdates()
{
    ZPNotificationManager* notifications = ZPNotificationManager::sharedManager();
    notifications->subscribeToNotification(
        ZPZephrinObjectManager::getNotificationNameForTypeUpdate(KaloTables::KaloOwnedCollectableCards), this);
    notifications->subscribeToNotification(
        ZPZephrinObjectManager::getNotificationNameForTypeUpdate(KaloTables::KaloUserRewardComplete), this);
}

void KaloCollectableCardManager::loadTradingFeePricePoints()
{
    tradingFeePricePoints.clear();
    const json economy = ZPProductConfigManager::sharedManager()->getConfiguration(EconomyConfig);
    if (!economy.is_object())
        return;
    const auto points = economy.find("TradingFeePricePoints");
    if (points == economy.end() || !points->is_array())
        return;
    for (const json& point : *points)
        if (point.is_number())
            tradingFeePricePoints.push_back(ccm::entryInt(point));
}

// ---- Cache rebuilds ----

void KaloCollectableCardManager::rebuildItemOwnership()
{
    ownedGuns.clear();
    ownedPatterns.clear();
    ownedAttachments.clear();
    highestOwnedRarityByGun.clear();
    patternsWithCards.clear();
    gunsWithCards.clear();
    attachmentsWithCards.clear();

    const std::string owned =
        "SELECT KaloCollectableCards.itemKey AS itemKey, KaloCollectableCards.itemType AS itemType, COUNT(*) AS total, "
        "MAX(KaloCollectableCards.rarity) AS rarity, COALESCE( SUM( KaloOwnedCollectableCards.count ), 0 ) AS owned "
        "FROM KaloCollectableCards LEFT JOIN KaloOwnedCollectableCards ON KaloOwnedCollectableCards.card = "
        "KaloCollectableCards.key WHERE KaloCollectableCards.isActive = TRUE AND KaloOwnedCollectableCards.count > 0 "
        "GROUP BY KaloCollectableCards.itemKey;";
    for (const ZPRow& row : ccm::rawRows(owned)) {
        int ownedCount = 0;
        int rarity = 0;
        if (!ccm::wholeInt(row["owned"], ownedCount) || !ccm::wholeInt(row["rarity"], rarity)) {
            ccm::report("KaloCollectableCardManager: skipped an owned item with a malformed count or rarity: " +
                        row["itemKey"]);
            continue;
        }
        if (ownedCount <= 0)
            continue;
        const std::string& type = row["itemType"];
        if (type == ccm::kGunType) {
            ownedGuns.insert(row["itemKey"]);
            highestOwnedRarityByGun[row["itemKey"]] = rarity;
        } else if (type == ccm::kPatternType) {
            ownedPatterns.insert(row["itemKey"]);
        } else if (type == ccm::kAttachmentType) {
            ownedAttachments.insert(row["itemKey"]);
        }
    }

    // Only the item and its kind are read here: the owned counts' join would cost as much as the
    // rest of the rebuild and change neither.
    const std::vector<ZPRow> items = ccm::rawRows(
        "SELECT KaloCollectableCards.itemKey AS itemKey, KaloCollectableCards.itemType AS itemType, COUNT(*) AS total, "
        "MAX(KaloCollectableCards.rarity) AS rarity FROM KaloCollectableCards WHERE KaloCollectableCards.isActive = "
        "TRUE GROUP BY KaloCollectableCards.itemKey;");
    for (const ZPRow& row : items) {
        const std::string& type = row["itemType"];
        if (type == ccm::kGunType)
            gunsWithCards.insert(row["itemKey"]);
        else if (type == ccm::kPatternType)
            patternsWithCards.insert(row["itemKey"]);
        else if (type == ccm::kAttachmentType)
            attachmentsWithCards.insert(row["itemKey"]);
    }
}

void KaloCollectableCardManager::rebuildVariantGroupTotals()
{
    variantGroupTotals.clear();
    const std::vector<ZPRow> rows =
        ccm::rawRows("SELECT KaloCollectableCards.variantKey AS variantKey, KaloCollectableCards.variantKey || '+' || "
                     "KaloCollectableCards.groupKey as combinedKey, COUNT(*) AS total FROM KaloCollectableCards WHERE "
                     "KaloCollectableCards.isActive = TRUE GROUP BY KaloCollectableCards.variantKey, "
                     "KaloCollectableCards.groupKey;");
    for (const ZPRow& row : rows) {
        int total = 0;
        if (ccm::wholeInt(row["total"], total))
            variantGroupTotals[row["combinedKey"]] = total;
    }
}

void KaloCollectableCardManager::rebuildVariantGroupOwnedCounts()
{
    variantGroupOwnedCounts.clear();
    const std::vector<ZPRow> rows = ccm::rawRows(
        "SELECT KaloCollectableCards.variantKey AS variantKey, KaloCollectableCards.groupKey AS groupKey, "
        "KaloCollectableCards.variantKey || '+' || KaloCollectableCards.groupKey as combinedKey, COUNT(*) AS total "
        "FROM KaloCollectableCards LEFT JOIN KaloOwnedCollectableCards ON KaloOwnedCollectableCards.card = "
        "KaloCollectableCards.key WHERE KaloCollectableCards.isActive = TRUE AND KaloOwnedCollectableCards.count > 0 "
        "GROUP BY KaloCollectableCards.variantKey, KaloCollectableCards.groupKey;");
    for (const ZPRow& row : rows) {
        int total = 0;
        if (ccm::wholeInt(row["total"], total))
            variantGroupOwnedCounts[row["combinedKey"]] = total;
    }
}

void KaloCollectableCardManager::rebuildSetRewardProgress()
{
    // The double-quoted texts are string literals: they name no column. The completed rewards
    // are read once into a set the database indexes; joined directly, the table was scanned
    // again for every group.
    const std::vector<ZPRow> rows = ccm::rawRows(
        "WITH claims AS MATERIALIZED ( SELECT reward, dateModified FROM KaloUserRewardComplete ) "
        "SELECT subquery.setKey AS setKey, subquery.variantKey AS variantKey, subquery.groupKey AS groupKey, "
        "subquery.collected AS collected, subquery.total AS total, "
        "COALESCE( claims.dateModified, 0 ) AS claimDate, KaloCollectableSetVariant.rewards AS rewards, "
        "CASE WHEN( KaloCollectableSetVariant.rewards LIKE \"%\"\"\" || subquery.groupKey || \"\"\"%\" ) "
        "THEN TRUE ELSE FALSE END AS HasReward FROM ( SELECT KaloCollectableCards.groupKey AS groupKey, "
        "KaloCollectableCards.setKey AS setKey, KaloCollectableCards.variantKey AS variantKey, "
        "COALESCE( SUM( KaloOwnedCollectableCards.count >= 1 ), 0 ) AS collected, "
        "COUNT(KaloCollectableCards.\"key\") AS total FROM KaloCollectableCards LEFT JOIN KaloOwnedCollectableCards "
        "ON KaloOwnedCollectableCards.card = KaloCollectableCards.key WHERE KaloCollectableCards.isActive = TRUE "
        "GROUP BY KaloCollectableCards.setKey, KaloCollectableCards.variantKey, KaloCollectableCards.groupKey ) "
        "AS subquery LEFT JOIN claims ON claims.reward == \"SetReward-\" || subquery.setKey || \"-\" || "
        "subquery.groupKey || \"-\" || subquery.variantKey LEFT JOIN KaloCollectableSetVariant ON "
        "subquery.variantKey == KaloCollectableSetVariant.\"key\" WHERE claimDate == 0 AND HasReward == TRUE AND "
        "collected > 0");
    completedSetRewards.clear();
    inProgressSetRewards.clear();
    const double now = ccm::serverTimeMs();
    // A row names its variant's rewards (only a row whose variant exists and names the group
    // passes the statement); each variant's text is parsed once, null when it does not parse.
    std::unordered_map<std::string, json> parsedRewards;
    for (const ZPRow& row : rows) {
        try {
            SetRewardProgress progress;
            progress.setKey = row["setKey"];
            progress.variantKey = row["variantKey"];
            progress.groupKey = row["groupKey"];
            if (!ccm::wholeInt(row["collected"], progress.collected) || !ccm::wholeInt(row["total"], progress.total))
                throw std::invalid_argument("malformed count");
            auto parsed = parsedRewards.find(progress.variantKey);
            if (parsed == parsedRewards.end())
                parsed = parsedRewards.emplace(progress.variantKey, ZPJSON::parseOutside(row["rewards"])).first;
            const json& rewards = parsed->second;
            if (rewards.is_discarded())
                throw std::invalid_argument("rewards do not parse");
            if (!rewards.is_object() || !rewards.contains(progress.groupKey))
                continue;
            const json& reward = rewards.at(progress.groupKey);
            if (reward.is_object() && reward.contains("Deadline") && now > reward.at("Deadline").get<double>())
                continue;
            (progress.collected < progress.total ? inProgressSetRewards : completedSetRewards).push_back(progress);
        } catch (const std::exception&) {
            ccm::report("Had an exception while parsing variant reward");
        }
    }
}

// ---- Ownership and rarity ----

int KaloCollectableCardManager::getOwnedRarityForGun(const std::string& gunKey) const
{
    const auto found = highestOwnedRarityByGun.find(gunKey);
    return found == highestOwnedRarityByGun.end() ? 0 : found->second;
}

int KaloCollectableCardManager::countGunsWithOwnedRarityAtLeast(int rarity) const
{
    return static_cast<int>(std::count_if(highestOwnedRarityByGun.begin(), highestOwnedRarityByGun.end(),
                                          [rarity](const auto& entry) { return entry.second >= rarity; }));
}

int KaloCollectableCardManager::getHighestOwnedRarity()
{
    const std::vector<ZPRow> rows = ccm::rawRows(
        "SELECT MAX(KaloCollectableCards.rarity) AS rarity\n"
        "FROM KaloCollectableCards\n"
        "LEFT JOIN KaloOwnedCollectableCards ON KaloOwnedCollectableCards.card = KaloCollectableCards.key\n"
        "WHERE KaloCollectableCards.isActive = TRUE AND KaloOwnedCollectableCards.count > 0;");
    int rarity = 0;
    if (rows.empty() || !ccm::wholeInt(rows.front()["rarity"], rarity))
        return 0;
    return rarity;
}

std::string KaloCollectableCardManager::getHighestOwnedCardForGun(const std::string& gunKey)
{
    return ccm::highestGunCard(gunKey, "AND KaloOwnedCollectableCards.count > 0 ");
}

std::string KaloCollectableCardManager::getHighestCardWithOwnedRowForGun(const std::string& gunKey)
{
    return ccm::highestGunCard(gunKey, "AND KaloOwnedCollectableCards.count IS NOT NULL ");
}

// ---- Catalogue rows ----

std::vector<ZPRow> KaloCollectableCardManager::getAllCardsForGun(const std::string& gunKey)
{
    return ccm::rawRows("SELECT * FROM KaloCollectableCards WHERE KaloCollectableCards.itemType = 'KaloGun' AND "
                        "KaloCollectableCards.itemKey = ? ORDER BY KaloCollectableCards.rarity DESC;",
                        {gunKey});
}

ZPRow KaloCollectableCardManager::getCardSetVariantJoinRow(const std::string& cardKey)
{
    if (cardKey.empty()) {
        ccm::report("KaloCollectableCardManager getCardSetVariantJoinRow: Empty card key provided.");
        return ZPRow();
    }
    // The variant's imageCardKey comes after the set's, so the row keeps the variant's.
    const std::vector<ZPRow> rows = ccm::rawRows(
        "SELECT KaloCollectableCards.key AS \"key\", KaloCollectableCards.groupKey AS groupKey, "
        "KaloCollectableCards.imageHeight AS imageHeight, KaloCollectableCards.imageWidth AS imageWidth, "
        "KaloCollectableCards.itemKey AS itemKey, KaloCollectableCards.itemType AS itemType, "
        "KaloCollectableCards.name AS cardName, KaloCollectableCards.pixelsPerMillimeter AS pixelsPerMillimeter, "
        "KaloCollectableCards.points AS points, KaloCollectableCards.rarity AS rarity, "
        "KaloCollectableCards.setKey AS setKey, KaloCollectableCards.shader AS shader, "
        "KaloCollectableCards.variantKey AS variantKey, KaloCollectableSets.imageCardKey AS imageCardKey, "
        "KaloCollectableSets.name AS setName, KaloCollectableSetVariant.imageCardKey AS imageCardKey, "
        "KaloCollectableSetVariant.isAward AS isAward, KaloCollectableSetVariant.name AS variantName, "
        "KaloCollectableSetVariant.nameLong AS nameLong FROM KaloCollectableCards INNER JOIN KaloCollectableSets ON "
        "KaloCollectableCards.setKey = KaloCollectableSets.key INNER JOIN KaloCollectableSetVariant ON "
        "KaloCollectableCards.variantKey = KaloCollectableSetVariant.key WHERE KaloCollectableCards.key = ?",
        {cardKey});
    if (rows.empty()) {
        ccm::report("KaloCollectableCardManager getCardSetVariantJoinRow: No set and variant found for card key " +
                    cardKey + ".");
        return ZPRow();
    }
    return rows.front();
}

ZPRow KaloCollectableCardManager::getSetForVariantKey(const std::string& variantKey)
{
    if (variantKey.empty()) {
        ccm::report("KaloCollectableCardManager getSetForVariantKey: Empty variant key provided.");
        return ZPRow();
    }
    const std::vector<ZPRow> rows = ccm::rawRows(
        "SELECT KaloCollectableSets.key AS \"key\", KaloCollectableSets.imageCardKey AS imageCardKey, "
        "KaloCollectableSets.name AS name FROM KaloCollectableSets INNER JOIN KaloCollectableSetVariant ON "
        "KaloCollectableSets.key = KaloCollectableSetVariant.setKey WHERE KaloCollectableSetVariant.key = ?",
        {variantKey}, KaloTables::KaloCollectableSets);
    if (rows.empty()) {
        ccm::report("KaloCollectableCardManager getSetForVariantKey: No set found for variant key " + variantKey + ".");
        return ZPRow();
    }
    return rows.front();
}

std::vector<ZPRow> KaloCollectableCardManager::getAllCardsForVariant(const std::string& variantKey)
{
    if (variantKey.empty()) {
        ccm::report("KaloCollectableCardManager getAllCardsForVariant: Empty variant key provided.");
        return {};
    }
    return ccm::store()->getPackagesForTypeWhere(KaloTables::KaloCollectableCards, "variantKey = ?", {variantKey});
}

std::vector<ZPRow> KaloCollectableCardManager::getNonAwardsVariantsForSetOrderedByRarity(const std::string& setKey)
{
    if (setKey.empty()) {
        ccm::report("KaloCollectableCardManager getNonAwardsVariantsForSetOrderedByRarity: Empty set key provided.");
        return {};
    }
    return ccm::store()->getPackagesForTypeWhere(KaloTables::KaloCollectableSetVariant,
                                                 "setKey = ? AND isAward = 0 ORDER BY rarity DESC", {setKey});
}

std::vector<ZPRow>
KaloCollectableCardManager::getCollectableCardsWithIDs(const std::unordered_set<std::string>& cardKeys)
{
    if (cardKeys.empty()) {
        ccm::report("KaloCollectableCardManager getCollectableCardsWithIDs: Empty card IDs set provided.");
        return {};
    }
    return ccm::store()->getPackagesForTypeWhereIn(KaloTables::KaloCollectableCards, "key",
                                                   std::vector<std::string>(cardKeys.begin(), cardKeys.end()));
}

std::vector<ZPRow> KaloCollectableCardManager::getVariantsWithIDs(const std::unordered_set<std::string>& variantKeys)
{
    if (variantKeys.empty()) {
        ccm::report("KaloCollectableCardManager getVariantsWithIDs: Empty variant IDs set provided.");
        return {};
    }
    return ccm::store()->getPackagesForTypeWhereIn(KaloTables::KaloCollectableSetVariant, "key",
                                                   std::vector<std::string>(variantKeys.begin(), variantKeys.end()));
}

std::vector<std::string> KaloCollectableCardManager::getUnownedCards(const std::string& setKey,
                                                                     const std::string& groupKey,
                                                                     const std::string& variantKey)
{
    // COALESCE makes an expression, not a column, so the store's numeric comparison of
    // columns does not reach it: the cast lets a count of "0.000000" count as unowned.
    const std::vector<ZPRow> rows = ccm::rawRows(
        "SELECT KaloCollectableCards.variantKey AS variantKey, KaloCollectableCards.groupKey AS groupKey,\n"
        "    KaloCollectableCards.setKey AS setKey, KaloCollectableCards.\"key\" AS \"key\",\n"
        "    CAST( COALESCE( KaloOwnedCollectableCards.count, 0 ) AS INTEGER ) as totalOwned\n"
        "FROM KaloCollectableCards\n"
        "LEFT JOIN KaloOwnedCollectableCards ON KaloOwnedCollectableCards.card = KaloCollectableCards.key\n"
        "WHERE KaloCollectableCards.isActive = TRUE AND totalOwned = 0"
        " AND KaloCollectableCards.setKey = ? AND KaloCollectableCards.groupKey = ?"
        " AND KaloCollectableCards.variantKey = ?",
        {setKey, groupKey, variantKey});
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const ZPRow& row : rows)
        keys.push_back(row["key"]);
    return keys;
}

std::string KaloCollectableCardManager::getRaritySpriteForCard(const std::string& cardKey, bool* isAward)
{
    // Screens ask for a dozen cards per fill: the store's shared row, not a copy.
    const std::shared_ptr<const ZPRow> row = ccm::store()->getSharedPackageForType(KaloTables::KaloCollectableCards, cardKey);
    const ZPRow& card = *row;
    if (!card.exists) {
        ccm::report("Failed to find card for rarity sprite:" + cardKey);
        if (isAward)
            *isAward = false;
        return "general_card";
    }
    if (isAward)
        *isAward = ccm::isAwardText(card["isAward"]);
    int rarity = -1;
    if (!ccm::wholeInt(card["rarity"], rarity) || rarity < 0 || rarity > ccm::kHighestRarity) {
        ccm::report("Illegal rarity for rarity sprite:" + cardKey);
        return "general_card";
    }
    const std::string tierSprite = ccm::frameSpriteForTier(card["variantKey"]);
    return tierSprite.empty() ? KaloRarity::RarityCardSprites[static_cast<std::size_t>(rarity)] : tierSprite;
}

// ---- Collection progress ----

std::map<std::string, CollectionProgressUpgrade> KaloCollectableCardManager::getCollectionProgressUpgrades()
{
    const std::unordered_map<std::string, int> previous = variantGroupOwnedCounts;
    rebuildVariantGroupOwnedCounts();
    std::map<std::string, CollectionProgressUpgrade> upgrades;
    for (const auto& [key, count] : variantGroupOwnedCounts) {
        const auto before = previous.find(key);
        const int previousCount = before == previous.end() ? 0 : before->second;
        if (previousCount >= count)
            continue;
        const auto total = variantGroupTotals.find(key);
        upgrades[key] = CollectionProgressUpgrade{
            previousCount, count, total == variantGroupTotals.end() ? ccm::kUnknownGroupTotal : total->second};
    }
    return upgrades;
}

void KaloCollectableCardManager::leaveUnshownCardsOutOfProgressBaseline(const std::vector<std::string>& cardKeys)
{
    for (const auto& [key, received] : countCardKeys(cardKeys)) {
        const std::vector<ZPRow> rows = ccm::rawRows(
            "SELECT KaloCollectableCards.variantKey || '+' || KaloCollectableCards.groupKey AS combinedKey, "
            "KaloOwnedCollectableCards.count AS owned FROM KaloCollectableCards JOIN KaloOwnedCollectableCards ON "
            "KaloOwnedCollectableCards.card = KaloCollectableCards.key WHERE KaloCollectableCards.key = ? AND "
            "KaloCollectableCards.isActive = TRUE AND KaloOwnedCollectableCards.count > 0;",
            {key});
        int owned = 0;
        if (rows.empty() || !ccm::wholeInt(rows.front()["owned"], owned) || owned != received)
            continue;
        const auto counted = variantGroupOwnedCounts.find(rows.front()["combinedKey"]);
        if (counted == variantGroupOwnedCounts.end())
            continue;
        if (--counted->second <= 0)
            variantGroupOwnedCounts.erase(counted);
    }
}

bool KaloCollectableCardManager::isNewOwnedCard(const std::string& cardKey, int receivedCount)
{
    if (cardKey.empty()) {
        ccm::report("KaloCollectableCardManager isNewOwnedCard: Empty card key provided.");
        return false;
    }
    const std::vector<ZPRow> rows =
        ccm::store()->getPackagesForTypeWhere(KaloTables::KaloOwnedCollectableCards, "card = ?", {cardKey});
    int owned = 0;
    if (rows.empty() || !ccm::wholeInt(rows.front()["count"], owned)) {
        ccm::report("KaloCollectableCardManager isNewOwnedCard: No owned card row for card key " + cardKey + ".");
        return false;
    }
    return owned == receivedCount;
}

// ---- Global counts, prices and print runs ----

void KaloCollectableCardManager::setGlobalCardCounts(const json& counts)
{
    ccm::globalCardData() = counts;
}

int KaloCollectableCardManager::getGlobalCardCount(const std::string& cardKey)
{
    const json* entry = ccm::globalEntry(cardKey);
    return entry && !entry->empty() ? ccm::entryInt(entry->front()) : 0;
}

std::pair<int, int> KaloCollectableCardManager::getBuyAndSellPriceForCard(const std::string& cardKey)
{
    const json* entry = ccm::globalEntry(cardKey);
    if (!entry || entry->size() < 3)
        return {0, 0};
    const std::vector<int>& points = sharedManager()->tradingFeePricePoints;
    return {ccm::movedPrice(ccm::entryInt((*entry)[1]), points, 1),
            ccm::movedPrice(ccm::entryInt((*entry)[2]), points, -1)};
}

bool KaloCollectableCardManager::isCardOutOfPrint(const std::string& cardKey)
{
    ccm::PrintPeriods periods;
    return ccm::rowOutOfPrint(*ccm::store()->getSharedPackageForType(KaloTables::KaloCollectableCards, cardKey), cardKey,
                              periods);
}

int KaloCollectableCardManager::projectPrintRunCount(const ZPRow& cardRow)
{
    ccm::PrintPeriods periods;
    return ccm::projectedCount(cardRow, periods);
}

// ---- Scores and trades ----

int KaloCollectableCardManager::getScoreForCards(const std::vector<std::string>& cardKeys, bool scaledByGlobalCounts)
{
    ccm::PrintPeriods periods;
    int total = 0;
    for (const std::string& key : cardKeys)
        total += ccm::scoreForRow(ccm::store()->getPackageForType(KaloTables::KaloCollectableCards, key), key,
                                  scaledByGlobalCounts, periods);
    return total;
}

bool KaloCollectableCardManager::containsAwardCard(const std::vector<std::string>& cardKeys)
{
    for (const std::string& key : cardKeys) {
        const ZPRow card = ccm::store()->getPackageForType(KaloTables::KaloCollectableCards, key);
        if (!card.exists) {
            ccm::report("Failed to find card on Award check?");
            continue;
        }
        if (ccm::isAwardText(card["isAward"]))
            return true;
    }
    return false;
}

std::vector<ZPRow> KaloCollectableCardManager::getCardRowsForKeys(const std::vector<std::string>& cardKeys)
{
    std::vector<ZPRow> rows;
    rows.reserve(cardKeys.size());
    for (const std::string& key : cardKeys) {
        ZPRow card = ccm::store()->getPackageForType(KaloTables::KaloCollectableCards, key);
        if (!card.exists) {
            ccm::report("Failed to find card by key in Rejection Reason lookup");
            continue;
        }
        rows.push_back(std::move(card));
    }
    return rows;
}

TradeRejectionReason
KaloCollectableCardManager::getTradeRejectionReason(const std::vector<std::string>& offeredCardKeys,
                                                    const std::vector<std::string>& requestedCardKeys)
{
    // Each card row is read once and each set's print times once for the whole evaluation.
    const std::vector<ZPRow> offeredRows = getCardRowsForKeys(offeredCardKeys);
    const std::vector<ZPRow> requestedRows = getCardRowsForKeys(requestedCardKeys);
    std::unordered_map<std::string, ZPRow> rowsByKey;
    for (const std::vector<ZPRow>* rows : {&offeredRows, &requestedRows})
        for (const ZPRow& row : *rows)
            rowsByKey.emplace(row["key"], row);
    ccm::PrintPeriods periods;
    const float offeredScore = static_cast<float>(ccm::scoreForKeys(offeredCardKeys, rowsByKey, false, periods));
    const float requestedScore = static_cast<float>(ccm::scoreForKeys(requestedCardKeys, rowsByKey, false, periods));

    struct Card {
        int rarity = -1;
        bool award = false;
        bool outOfPrint = false;
        int projected = 0;
    };
    const auto cardsOf = [&periods](const std::vector<ZPRow>& rows) {
        std::vector<Card> cards;
        cards.reserve(rows.size());
        for (const ZPRow& row : rows) {
            Card card;
            if (!ccm::wholeInt(row["rarity"], card.rarity))
                card.rarity = -1;
            card.award = ccm::isAwardText(row["isAward"]);
            card.outOfPrint = ccm::rowOutOfPrint(row, row["key"], periods);
            card.projected = ccm::projectedCount(row, periods);
            cards.push_back(card);
        }
        return cards;
    };
    const std::vector<Card> offeredCards = cardsOf(offeredRows);
    const std::vector<Card> requestedCards = cardsOf(requestedRows);

    struct Level {
        int cards = 0;
        int awards = 0;
        int outOfPrint = 0;
        long long projected = 0;
    };
    const auto levelOf = [](const std::vector<Card>& cards, int rarity) {
        Level level;
        for (const Card& card : cards) {
            if (card.rarity != rarity)
                continue;
            ++level.cards;
            level.awards += card.award ? 1 : 0;
            level.outOfPrint += card.outOfPrint ? 1 : 0;
            level.projected += card.projected;
        }
        return level;
    };

    bool countLead = false;
    bool awardLead = false;
    bool printLead = false;
    for (int rarity = ccm::kHighestRarity; rarity >= 0; --rarity) {
        const Level offered = levelOf(offeredCards, rarity);
        const Level requested = levelOf(requestedCards, rarity);
        if (offered.cards > requested.cards)
            countLead = true;
        if (offered.cards != 0 || requested.cards != 0) {
            const bool sameCount = offered.cards == requested.cards;
            if (sameCount && requested.awards > offered.awards && !awardLead && offeredScore < 4.0f * requestedScore)
                return TradeRejectionReason::Award;
            if (sameCount && requested.outOfPrint > offered.outOfPrint && !printLead &&
                offeredScore < 2.0f * requestedScore)
                return TradeRejectionReason::OutOfPrint;
            if (offered.cards == 0 && requested.cards > 0 && !countLead && !(offeredScore > requestedScore))
                return TradeRejectionReason::Rarity;
            if (requested.cards > offered.cards && !countLead && !(offeredScore > requestedScore))
                return TradeRejectionReason::CardCountOffered;
            if (!countLead && 3 * requested.projected < offered.projected && offeredScore < 1.7f * requestedScore)
                return TradeRejectionReason::GlobalCount;
        }
        if (offered.awards > requested.awards)
            awardLead = true;
        if (offered.outOfPrint > requested.outOfPrint)
            printLead = true;
    }
    const int offeredScaled = ccm::scoreForKeys(offeredCardKeys, rowsByKey, true, periods);
    const int requestedScaled = ccm::scoreForKeys(requestedCardKeys, rowsByKey, true, periods);
    return 2LL * offeredScaled < requestedScaled ? TradeRejectionReason::GlobalCount : TradeRejectionReason::Unfair;
}

// ---- Free functions ----

std::vector<std::pair<std::string, int>> countCardKeys(const std::vector<std::string>& cardKeys)
{
    std::vector<std::pair<std::string, int>> counts;
    std::unordered_map<std::string, std::size_t> positions;
    for (const std::string& key : cardKeys) {
        const auto [found, inserted] = positions.emplace(key, counts.size());
        if (inserted)
            counts.emplace_back(key, 0);
        ++counts[found->second].second;
    }
    return counts;
}

bool isStickerCardKey(const std::string& cardKey)
{
    return ZPString::hasPrefix(KaloRarity::StickerCardPrefix, cardKey);
}

std::string stickerKeyFromCardKey(const std::string& cardKey)
{
    if (!isStickerCardKey(cardKey)) {
        ccm::report("Card that is not sticker passed in");
        return "";
    }
    // Only the prefix: a sticker key may itself hold the prefix's text.
    return cardKey.substr(KaloRarity::StickerCardPrefix.size());
}

std::string cardKeyFromStickerKey(const std::string& stickerKey)
{
    return KaloRarity::StickerCardPrefix + stickerKey;
}
