#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class ZPRow;

// The collectable-card part of a reward (a card pack, a crate, an event item): where the cards
// come from, the cards given outright, how many cards the reward holds, which card list is in
// force on which date, how the base cards split over the set's variants and which variants
// come as extra draws with their odds. Built from the definition's "Cards" member and held by
// shared pointer; it never changes after construction.
//
// Members of another JSON type than expected keep their defaults (one log line each); list and
// map elements of the wrong type are left out. Times are milliseconds of server time.
// Main thread only (the row queries read the object store).
class KaloCollectableCardRewardDefinition {
public:
    explicit KaloCollectableCardRewardDefinition(const nlohmann::json& definition);

    // The word shown for guaranteed draws.
    std::string guaranteedText = "GUARANTEED";
    // The line standing for a guaranteed draw already counted; the odds popup compares with it.
    std::string placeholderText = "Placeholder Text";
    int count = 0;
    // count minus the cards given outright.
    int randomCount = 0;
    std::string baseGroup;
    std::string baseSet;
    std::string group;
    std::string set;
    std::vector<std::string> cardList;
    // Variant key -> percentage (the weights normalised to sum to 100; all 0 when they sum to 0).
    std::unordered_map<std::string, float> baseVariantPercent;
    // Extra draws: an object of one member names a variant and its odds N (one in N; 1 is
    // guaranteed). Objects of any other size are kept but count for nothing.
    std::vector<std::unordered_map<std::string, int>> variantChance;
    std::unordered_map<std::string, std::string> variantChanceCardLock;
    double dateSeparation = 0.0;
    double dateStart = 0.0;
    bool dateLoop = false;
    // One entry per period; its values are the card keys of that period.
    std::vector<std::unordered_map<std::string, std::string>> dateCardList;

    // A copy of the entry in force at the time; empty when none is. A period length of 0 or
    // less, or a looping list without entries, has none (with an alert).
    std::unordered_map<std::string, std::string> getDateCardListEntryForTime(double timeMs) const;
    // The card rows of the entry in force (none: the manager's empty-set alert, no rows).
    std::vector<ZPRow> getCollectableCardsForTime(double timeMs) const;
    // The variant rows of the base variants, in the store's order.
    std::vector<ZPRow> getBaseVariantRows() const;
    // One variant row per extra draw, in order; a missing variant gives a not-existing row, so
    // rows and getChanceDisplayStrings stay aligned.
    std::vector<ZPRow> getChanceVariantRows() const;
    // "12.50%" for a base variant; "" with an alert for any other key.
    std::string getBaseCardVariantPercentDisplayString(const std::string& variantKey) const;
    // One text per extra draw: "2x GUARANTEED" for the first guaranteed draw of a variant,
    // placeholderText for its later ones, "1:N" otherwise.
    std::vector<std::string> getChanceDisplayStrings() const;

private:
    // The extra draws that count (objects of exactly one member): variant key and odds.
    std::vector<std::pair<std::string, int>> extraDraws() const;
};
