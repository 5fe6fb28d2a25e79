#include "Cards/KaloCollectableCardManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "Cards/KaloCollectableCardDetail.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPJSON.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

// Trade evaluation: the server's global counts and prices, the print periods and projected print
// runs, the card scores and the rejection reason of an offer.

using nlohmann::json;

namespace kalo_collectable_card_detail {

constexpr double kMsPerDay = 8.64e7;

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
