/*
 * Turns the source entries of merges into SQL over the owned cards, and the rows that come back
 * into a number of possible merges or a list of eligible cards. Counting descends from all groups
 * to one group, its merge rows and their entries; each entry then runs one query made of head,
 * flag conditions, filter conditions and tail. Column names and operators enter the SQL as plain
 * text, so an entry has to pass getMergeEntryProblem before its filters are written. Counting and
 * listing bind text filter values as parameters, whose numbers follow the order in which the
 * conditions are written.
 */
#include "Merging/KaloMergeRules.h"

#include <cctype>
#include <charconv>
#include <functional>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Common/KaloConstants.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

using nlohmann::json;

namespace merge_rules_detail {

constexpr const char* kIllegalFiltering = "Illegal Filtering. This should not be possible";
constexpr const char* kIllegalFilteringType = "Illegal Filtering. Bad type. This should not be possible";
constexpr const char* kCountColumn = "KaloOwnedCollectableCards.count";
// The alias keeps the column name that the outer SUM(count) reads. A card owned 3 times
// contributes 2.
constexpr const char* kSpareCountColumn = "(KaloOwnedCollectableCards.count - 1) as count";
constexpr std::pair<const char*, const char*> kKeyFilters[] = {{"Set", "KaloCollectableCards.setKey = "},
                                                                {"Variant", "KaloCollectableCards.variantKey = "},
                                                                {"Group", "KaloCollectableCards.groupKey = "}};
// The inner join drops owned rows that have no card row. The left join keeps cards whose itemKey
// matches no KaloGun row, with null in the gun columns.
constexpr const char* kCountJoin =
    "\nFROM\n    KaloOwnedCollectableCards\n    INNER JOIN KaloCollectableCards ON KaloOwnedCollectableCards.card = "
    "KaloCollectableCards.key\n    LEFT JOIN KaloGun ON KaloCollectableCards.itemKey = KaloGun.\"key\"";

// Developer alerts are silent on this host, so they are logged too.
void reportMergeRules(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// A text literal whatever the server sent: a double quote inside is doubled.
std::string quotedText(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

bool isPlainIdentifier(std::string_view text)
{
    // The casts to unsigned char matter: isalpha and isalnum are undefined for negative char
    // values. A space, a quote or a further dot in the text makes it fail.
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
        return false;
    for (const char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

// "ID", "name", or Table.column of a table the queries join: server data names columns,
// never arbitrary SQL.
bool isAllowedColumn(const std::string& text)
{
    if (text == "ID" || text == "name")
        return true;
    // The split is at the first dot, so "KaloGun.a.b" leaves "a.b" as the column, which
    // isPlainIdentifier refuses. Both views point into text and are valid only as long as it is.
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos)
        return false;
    const std::string_view table(text.data(), dot);
    const std::string_view column(text.data() + dot + 1, text.size() - dot - 1);
    const bool knownTable =
        table == "KaloOwnedCollectableCards" || table == "KaloCollectableCards" || table == "KaloGun";
    return knownTable && isPlainIdentifier(column);
}

bool isAllowedOperator(const std::string& text)
{
    static const char* const kOperators[] = {"=", "!=", "<", "<=", ">", ">="};
    for (const char* allowed : kOperators)
        if (text == allowed)
            return true;
    // LIKE is the one remaining operator and is accepted in upper or lower case, so another length
    // can be refused before the copy is made.
    if (text.size() != 4)
        return false;
    std::string upper;
    for (const char c : text)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "LIKE";
}

// Limit's length as the filter counts it: a value that is not an array counts as one element.
std::size_t limitLength(const json& limit)
{
    // A Limit of 5 has length 1 and so fails the multiple-of-3 test, while an empty array has
    // length 0, passes and adds no condition.
    return limit.is_array() ? limit.size() : 1;
}

bool isFilterValue(const json& value)
{
    return value.is_string() || value.is_number() || value.is_boolean();
}

// The value must have passed isFilterValue: whatever is not a text or a number is read as a bool
// at the end, and get<bool> throws on other types.
std::string writtenFilterValue(const json& value)
{
    if (value.is_string())
        return quotedText(value.get<std::string>());
    // Unsigned is tested first because is_number_integer is true for unsigned values too, and one
    // above the int64_t maximum would not survive the signed read.
    if (value.is_number_unsigned())
        return std::to_string(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return std::to_string(value.get<std::int64_t>());
    if (value.is_number_float()) {
        // Fixed notation with six decimals, whatever the locale.
        char buffer[400];
        // The largest double has 309 digits before the point; with sign, point and six decimals
        // that is 317 characters, so the buffer cannot run out. 0.5 is written as "0.500000".
        const auto written =
            std::to_chars(buffer, buffer + sizeof buffer, value.get<double>(), std::chars_format::fixed, 6);
        return std::string(buffer, written.ptr);
    }
    return value.get<bool>() ? "TRUE" : "FALSE";
}

// The first decimal integer of a store value ("12", "12.0"); false when it has none.
bool parseLeadingInt(const std::string& text, long long& value)
{
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (first != last && *first == '+')
        ++first;
    // Parsing stops at the first character that is not a digit, so "12.0" gives 12. Empty text,
    // text without a number and a number too large for long long return false and leave value
    // unchanged.
    return std::from_chars(first, last, value).ec == std::errc();
}

bool isForcedMatch(const json& entry)
{
    const auto force = entry.find("ForceFullMatch");
    // The type is tested before get<bool>, which throws on anything else. Without a Match there is
    // no value to group by, so ForceFullMatch alone does not count as forced.
    return force != entry.end() && force->is_boolean() && force->get<bool>() && entry.contains("Match");
}

// An unusable entry allows nothing; the player sees the two filtering texts, the developer
// the rest.
bool checkUsableEntry(const json& entry)
{
    const std::string problem = getMergeEntryProblem(entry);
    if (problem.empty())
        return true;
    if (problem == kIllegalFiltering || problem == kIllegalFilteringType)
        ZPShowMessage(problem, "ERROR");
    else
        reportMergeRules("KaloMergeRules: unusable source entry: " + problem + " (" + entry.dump() + ")");
    return false;
}

ZPZephrinObjectManager* mergeStore()
{
    return ZPZephrinObjectManager::sharedManager();
}

bool hasTextMatch(const json& entry)
{
    // The order of the tests matters: reading a missing key through operator[] of a const json is
    // undefined. An entry that is not an object gives false and so gets the query heads without a
    // breakdown column.
    return entry.is_object() && entry.contains("Match") && entry["Match"].is_string();
}

// A "?N" for the text, which goes to params: keys from the server never become SQL.
std::string boundText(const std::string& text, std::vector<std::string>& params)
{
    // Pushing first makes the new size the parameter's number, counted from 1: with two texts
    // already in params this returns "?3".
    params.push_back(text);
    return "?" + std::to_string(params.size());
}

// The Set, Variant, Group and Limit conditions of a usable object entry, each text written by
// writeText.
std::string filterConditionsWith(const json& entry, bool& firstCondition,
                                 const std::function<std::string(const std::string&)>& writeText)
{
    std::string sql;
    // The order of kKeyFilters fixes the order of the conditions. get<std::string> throws on a
    // value that is not a text, which is why the entry has to be usable.
    for (const auto& [key, column] : kKeyFilters)
        if (const auto filter = entry.find(key); filter != entry.end())
            appendMergeCondition(sql, column + writeText(filter->get<std::string>()), firstCondition);
    const auto limit = entry.find("Limit");
    if (limit == entry.end() || limit->is_null())
        return sql;
    // Each step takes one column, operator, value triple. ["name", "LIKE", "A%",
    // "KaloCollectableCards.itemKey", "!=", 5] becomes "KaloCollectableCards.name LIKE ?1 AND
    // KaloCollectableCards.itemKey != 5" when texts are bound and no other filter is set. Numbers
    // and bools are written directly, texts go through writeText.
    for (std::size_t i = 0; i + 2 < limit->size(); i += 3) {
        const json& value = (*limit)[i + 2];
        appendMergeCondition(sql,
                             getMatchColumn((*limit)[i].get<std::string>()) + " " + (*limit)[i + 1].get<std::string>() +
                                 " " + (value.is_string() ? writeText(value.get<std::string>()) : writtenFilterValue(value)),
                             firstCondition);
    }
    return sql;
}

// The conditions of a usable entry with every text bound; "" when it has none.
std::string boundFilterConditions(const json& entry, std::vector<std::string>& params)
{
    if (!entry.is_object())
        return "";
    // Starting with a set flag leaves the result without a leading " AND "; the caller adds one if
    // something precedes it.
    bool first = true;
    return filterConditionsWith(entry, first, [&params](const std::string& text) { return boundText(text, params); });
}

// The conditions every count of these flags starts with.
std::string countFlagConditions(bool duplicatesOnly, bool unlockedOnly)
{
    // The result is never empty, because one of the two count conditions is always written. The
    // query heads end in "AND" and countUsableEntry joins its filters with " AND ", so both depend
    // on that.
    std::string sql;
    bool first = true;
    appendMergeCondition(sql,
                         duplicatesOnly ? "KaloOwnedCollectableCards.count > 1" : "KaloOwnedCollectableCards.count > 0",
                         first);
    if (unlockedOnly)
        appendMergeCondition(sql, "KaloOwnedCollectableCards.locked = FALSE", first);
    return sql;
}

// The merges of one entry from its count rows: grouped rows are one value of the Match each.
int mergesFromTotals(const std::vector<ZPRow>& rows, int quantity, bool grouped)
{
    // An SQL SUM over no rows yields one row holding null instead of no row at all, which is why
    // the text "NULL" is tested besides the empty result.
    if (rows.empty() || !rows[0].has("card_count") || rows[0]["card_count"] == "NULL")
        return 0;
    int merges = 0;
    for (const ZPRow& row : rows) {
        if (grouped && row["breakdown"] == "NULL")
            continue;
        long long copies = 0;
        // One unreadable total discards the whole entry, including the groups already added,
        // instead of returning a partial sum.
        if (!parseLeadingInt(row["card_count"], copies)) {
            reportMergeRules("Error parsing database total");
            return 0;
        }
        // A quantity of 0 allows no merges and must not reach the division. With quantity 5,
        // grouped totals of 7 and 4 give 1 + 0 = 1 merge, while the same 11 cards in one ungrouped
        // total give 2.
        if (quantity != 0)
            merges += static_cast<int>(copies / quantity);
    }
    return merges;
}

// The count query of one usable entry.
int countUsableEntry(const json& entry, bool duplicatesOnly, bool unlockedOnly)
{
    const auto [head, tail] = buildMergeCountQuery(entry, duplicatesOnly);
    std::vector<std::string> params;
    // The pieces must be joined in this order: head and flag conditions inside the subquery's
    // WHERE, then the filters, and last the tail that closes the subquery.
    std::string sql = head + countFlagConditions(duplicatesOnly, unlockedOnly);
    if (const std::string filters = boundFilterConditions(entry, params); !filters.empty())
        sql += " AND " + filters;
    sql += tail;
    const std::vector<ZPRow> rows =
        mergeStore()->getPackagesForTypeWithRawSQL(KaloTables::KaloOwnedCollectableCards, sql, std::move(params));
    // The grouped flag has to agree with the GROUP BY chosen in buildMergeCountQuery, so both ask
    // isForcedMatch. Otherwise the totals of separate values would be read as one, or the reverse.
    return mergesFromTotals(rows, getMergeQuantity(entry), entry.is_object() && isForcedMatch(entry));
}

// The sum of countMergesForEntry over the entries.
int countEntries(const std::vector<const json*>& entries, bool duplicatesOnly, bool unlockedOnly)
{
    // Each entry is counted by its own query, so a card that two entries admit adds to both
    // counts.
    int merges = 0;
    for (const json* entry : entries)
        merges += countMergesForEntry(*entry, duplicatesOnly, unlockedOnly);
    return merges;
}

// getMergeSource of a merge row already read.
json mergeSourceOfRow(const ZPRow& row, const std::string& mergeKey)
{
    // An error comes back as a JSON text in place of the list, so callers must test for a text
    // before they read entries from the result.
    if (!row.exists)
        return json("Failed to find source row for key " + mergeKey);
    json source = ZPJSON::parseOutside(row["source"]);
    if (source.is_discarded())
        return json("Invalid data found for merge row. Contact support");
    return source;
}

// Adds the source's entries to entries; false (alert) when the source cannot be read.
bool collectSourceEntries(const json& source, const std::string& mergeKey, std::vector<const json*>& entries)
{
    if (source.is_string()) {
        reportMergeRules(source.get<std::string>());
        return false;
    }
    if (!source.is_array()) {
        // A null source also returns false, but without an alert.
        if (!source.is_null())
            reportMergeRules("KaloMergeRules countMergesForRow: the source is not a list (" + mergeKey + ")");
        return false;
    }
    // The pointers refer to elements inside source, so the caller must keep source alive and
    // unchanged for as long as it uses entries.
    for (const json& entry : source)
        entries.push_back(&entry);
    return true;
}

}  // namespace merge_rules_detail

std::string getMergeEntryProblem(const json& entry)
{
    using namespace merge_rules_detail;
    // An entry that is not an object carries no filters to check and counts as usable.
    if (!entry.is_object())
        return "";
    if (const auto quantity = entry.find("Quantity"); quantity != entry.end()) {
        if (!quantity->is_number())
            return "\"Quantity\" is not a number";
        // The range is tested on the double because converting one that does not fit an int is
        // undefined. 3000000000 is refused here, while 2.9 passes and is cut to 2 by
        // getMergeQuantity.
        const double value = quantity->get<double>();
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return "\"Quantity\" is out of range";
    }
    if (const auto force = entry.find("ForceFullMatch"); force != entry.end() && !force->is_boolean())
        return "\"ForceFullMatch\" is not a bool";
    if (const auto match = entry.find("Match"); match != entry.end()) {
        if (!match->is_string())
            return "\"Match\" is not a text";
        if (!isAllowedColumn(match->get<std::string>()))
            return "\"Match\" is not a known column";
    }
    for (const char* key : {"Set", "Variant", "Group"})
        if (const auto filter = entry.find(key); filter != entry.end() && !filter->is_string())
            return std::string("\"") + key + "\" is not a text";
    const auto limit = entry.find("Limit");
    if (limit == entry.end() || limit->is_null())
        return "";
    // Tested before the length, which would count an object as one element and give the text meant
    // for the player instead of the developer's.
    if (limit->is_object())
        return "\"Limit\" is an object";
    // This also keeps single values out of the loop below, since their length is 1. What goes on
    // is an array of whole triples, so i + 1 and i + 2 stay in range: 6 elements are two triples,
    // 4 are refused.
    if (limitLength(*limit) % 3 != 0)
        return kIllegalFiltering;
    for (std::size_t i = 0; i < limit->size(); i += 3) {
        const json& column = (*limit)[i];
        const json& op = (*limit)[i + 1];
        if (!column.is_string() || !op.is_string())
            return "a \"Limit\" column or operator is not a text";
        if (!isAllowedColumn(column.get<std::string>()))
            return "\"Limit\" names an unknown column";
        if (!isAllowedOperator(op.get<std::string>()))
            return "\"Limit\" has an operator other than =, !=, <, <=, >, >=, LIKE";
        // Null, arrays and objects are refused here, because writtenFilterValue has no way to
        // write them.
        if (!isFilterValue((*limit)[i + 2]))
            return kIllegalFilteringType;
    }
    return "";
}

void appendMergeCondition(std::string& sql, const std::string& condition, bool& firstCondition)
{
    if (firstCondition)
        firstCondition = false;
    else
        sql += " AND ";
    sql += condition;
}

// A text that is not an alias comes back as it is and goes into the SQL unbound. The check against
// the known tables is in getMergeEntryProblem, not here.
std::string getMatchColumn(const std::string& text)
{
    if (text == "ID")
        return "KaloCollectableCards.key";
    if (text == "name")
        return "KaloCollectableCards.name";
    return text;
}

// Writes the same conditions as the counting and listing queries, but with the texts quoted in
// place instead of bound, so the result needs no parameter list. When it returns "" early,
// firstCondition is left as it was.
std::string buildMergeFilterConditions(const json& entry, bool& firstCondition)
{
    using namespace merge_rules_detail;
    if (!entry.is_object() || !checkUsableEntry(entry))
        return "";
    return filterConditionsWith(entry, firstCondition, quotedText);
}

std::pair<std::string, std::string> buildMergeCountQuery(const json& entry, bool duplicatesOnly)
{
    using namespace merge_rules_detail;
    const std::string countColumn = duplicatesOnly ? kSpareCountColumn : kCountColumn;
    const bool hasMatch = merge_rules_detail::hasTextMatch(entry);
    // The head ends in "AND", so at least one condition has to follow before the tail closes the
    // subquery.
    if (!hasMatch)
        return {"\nSELECT SUM(count) as card_count\nFROM\n(\n\nSELECT\n    KaloOwnedCollectableCards.card,\n" +
                    countColumn + "\n" + kCountJoin + "\nWHERE KaloOwnedCollectableCards.count > 0 AND\n",
                ");"};
    // In SQL a comparison with null is not true, so the breakdown test drops cards whose Match
    // column is null as well as those holding the text "NULL".
    const std::string matched = countColumn + "," + getMatchColumn(entry["Match"].get<std::string>()) +
                                " as breakdown " + kCountJoin +
                                "\nWHERE breakdown != \"NULL\" AND KaloOwnedCollectableCards.count > 0 AND\n";
    // A forced match needs one total per value, since cards of different values cannot share a
    // merge. Without the force, Match only filters out cards that have no value, and one total is
    // enough.
    if (isForcedMatch(entry))
        return {"\nSELECT SUM(count) as card_count,\nbreakdown\n\nFROM\n(\nSELECT\n    KaloOwnedCollectableCards.card,\n" +
                    matched,
                ") GROUP BY breakdown;"};
    return {"\nSELECT SUM(count) as card_count\n\nFROM\n(\nSELECT\n    KaloOwnedCollectableCards.card,\n" + matched, ");"};
}

// The head ends in "AND" and white space; getEligibleCards either appends a condition or cuts that
// ending off again.
std::string buildEligibleCardsQuery(const json& entry)
{
    const bool hasMatch = merge_rules_detail::hasTextMatch(entry);
    if (!hasMatch)
        return "\n    SELECT\n        KaloOwnedCollectableCards.card,\n        KaloOwnedCollectableCards.count\n    FROM\n"
               "        KaloOwnedCollectableCards\n        INNER JOIN KaloCollectableCards ON "
               "KaloOwnedCollectableCards.card = KaloCollectableCards.key\n        LEFT JOIN KaloGun ON "
               "KaloCollectableCards.itemKey = KaloGun.\"key\"\n    WHERE\n            KaloOwnedCollectableCards.count > 0 "
               "AND\n    ";
    // The breakdown column is there for the WHERE test; getEligibleCards reads only card and count
    // from the rows.
    return "\n        SELECT\n            KaloOwnedCollectableCards.card,\n            KaloOwnedCollectableCards.count,\n"
           "        " +
           getMatchColumn(entry["Match"].get<std::string>()) +
           " as breakdown \n        FROM\n                KaloOwnedCollectableCards\n                INNER JOIN "
           "KaloCollectableCards ON KaloOwnedCollectableCards.card = KaloCollectableCards.key\n                LEFT "
           "JOIN KaloGun ON KaloCollectableCards.itemKey = KaloGun.\"key\"\n        WHERE breakdown != \"NULL\" AND\n"
           "        KaloOwnedCollectableCards.count > 0 AND\n        ";
}

int getMergeQuantity(const json& entry)
{
    using namespace merge_rules_detail;
    if (!entry.is_object())
        return 1;
    const auto quantity = entry.find("Quantity");
    if (quantity == entry.end())
        return 1;
    // Only Quantity is wrapped in a new object for the check, so a fault in another key of the
    // entry does not change the quantity returned.
    if (!getMergeEntryProblem(json{{"Quantity", *quantity}}).empty()) {
        reportMergeRules("KaloMergeRules getMergeQuantity: \"Quantity\" is not a number of merges (" + quantity->dump() +
                         ")");
        return 0;
    }
    // A fraction is cut toward zero: 2.5 gives 2, and 0.5 gives 0, with which mergesFromTotals
    // counts no merges.
    return quantity->is_number_float() ? static_cast<int>(quantity->get<double>()) : quantity->get<int>();
}

int countMergesForEntry(const json& entry, bool duplicatesOnly, bool unlockedOnly)
{
    using namespace merge_rules_detail;
    // The check must come before any SQL is built, because the Match column and the Limit columns
    // and operators are inserted as plain text.
    if (!checkUsableEntry(entry))
        return 0;
    return countUsableEntry(entry, duplicatesOnly, unlockedOnly);
}

json getMergeSource(const std::string& mergeKey)
{
    return merge_rules_detail::mergeSourceOfRow(
        merge_rules_detail::mergeStore()->getPackageForType(KaloTables::KaloMerge, mergeKey), mergeKey);
}

int countMergesForRow(const std::string& mergeKey, bool duplicatesOnly, bool unlockedOnly)
{
    using namespace merge_rules_detail;
    const json source = getMergeSource(mergeKey);
    // These pointers refer into source, which therefore has to stay in scope until countEntries
    // returns.
    std::vector<const json*> entries;
    if (!collectSourceEntries(source, mergeKey, entries))
        return 0;
    return countEntries(entries, duplicatesOnly, unlockedOnly);
}

int countMergesForGroup(const std::string& groupKey, bool duplicatesOnly, bool unlockedOnly)
{
    using namespace merge_rules_detail;
    ZPZephrinObjectManager* store = mergeStore();
    const ZPRow group = store->getPackageForType(KaloTables::KaloMergeGroup, groupKey);
    if (!group.exists)
        return 0;
    const json merges = ZPJSON::parseOutside(group["merges"]);
    bool listOfTexts = merges.is_array();
    // The loop stops at the first element that is not a text, and one such element rejects the
    // whole group. An empty array passes and leads to a count of 0.
    for (std::size_t i = 0; listOfTexts && i < merges.size(); ++i)
        listOfTexts = merges[i].is_string();
    if (!listOfTexts) {
        reportMergeRules("Bas YAML for row " + groupKey);
        return 0;
    }
    // Every counted row's entries, counted together once the rows are read.
    std::vector<json> sources;
    // Room for every key is taken up front, so push_back never relocates the sources while entries
    // points into them.
    sources.reserve(merges.size());
    std::vector<const json*> entries;
    for (const json& key : merges) {
        const std::string mergeKey = key.get<std::string>();
        const ZPRow merge = store->getPackageForType(KaloTables::KaloMerge, mergeKey);
        // A missing merge row is reported and skipped; the group's other merges still count.
        if (!merge.exists) {
            reportMergeRules("MergeGroup referenced non-existant merge " + mergeKey);
            continue;
        }
        if (merge.isUsable() && merge["showNotifications"] == "1") {
            sources.push_back(mergeSourceOfRow(merge, mergeKey));
            // The return value is not needed: a source that cannot be read adds no entries, and
            // the loop goes on with the next merge.
            collectSourceEntries(sources.back(), mergeKey, entries);
        }
    }
    return countEntries(entries, duplicatesOnly, unlockedOnly);
}

int countAllMerges(bool duplicatesOnly, bool unlockedOnly)
{
    ZPZephrinObjectManager* store = merge_rules_detail::mergeStore();
    // Many small reads: one shared lock and snapshot for all of them.
    store->beginReadTransaction();
    int total = 0;
    for (const ZPRow& group : store->getPackagesForType(KaloTables::KaloMergeGroup))
        if (group.isUsable())
            total += countMergesForGroup(group["key"], duplicatesOnly, unlockedOnly);
    store->endTransaction();
    return total;
}

std::unordered_map<std::string, int32_t> getEligibleCards(const json& entry, bool duplicatesOnly, bool unlockedOnly)
{
    using namespace merge_rules_detail;
    std::unordered_map<std::string, int32_t> cards;
    if (!checkUsableEntry(entry))
        return cards;
    std::string sql = buildEligibleCardsQuery(entry);
    // The head already ends in "AND", so the first condition must go in without another one. If
    // the flag is still set after the filters, nothing was appended.
    bool first = true;
    if (unlockedOnly)
        appendMergeCondition(sql, "KaloOwnedCollectableCards.locked = FALSE", first);
    if (duplicatesOnly)
        reportMergeRules("only Duplicates not implemented");
    std::vector<std::string> params;
    // The filters arrive already joined and are appended as one condition. With unlockedOnly and a
    // Set the clause ends in "locked = FALSE AND KaloCollectableCards.setKey = ?1".
    if (const std::string filters = boundFilterConditions(entry, params); !filters.empty())
        appendMergeCondition(sql, filters, first);
    if (first) {
        // Nothing followed the head's last "AND": the clause ends at "count > 0".
        while (!sql.empty() && std::isspace(static_cast<unsigned char>(sql.back())))
            sql.pop_back();
        // The white space has to go first, since the comparison looks at exactly the last three
        // characters.
        if (sql.size() >= 3 && sql.compare(sql.size() - 3, 3, "AND") == 0)
            sql.erase(sql.size() - 3);
        while (!sql.empty() && std::isspace(static_cast<unsigned char>(sql.back())))
            sql.pop_back();
    }
    sql += ";";
    for (const ZPRow& row :
         mergeStore()->getPackagesForTypeWithRawSQL(KaloTables::KaloOwnedCollectableCards, sql, std::move(params))) {
        long long count = 0;
        // The count is parsed as long long and compared with the int32_t limits before the cast,
        // so a large value is reported instead of being changed by it. A bad row is left out and
        // the others stay.
        if (!parseLeadingInt(row["count"], count) || count < std::numeric_limits<int32_t>::min() ||
            count > std::numeric_limits<int32_t>::max()) {
            reportMergeRules("KaloMergeRules getEligibleCards: a count is not a number (" + row["card"] + ")");
            continue;
        }
        cards[row["card"]] = static_cast<int32_t>(count);
    }
    return cards;
}

std::vector<GroupOwnedCardCount> getEligibleCardsPerEntry(const json& source, bool duplicatesOnly, bool unlockedOnly)
{
    std::vector<GroupOwnedCardCount> pools;
    if (!source.is_array())
        return pools;
    // An unusable entry still adds a record, with no cards in it, so record i belongs to source[i]
    // and lines up with element i of getForcedMatchKeys.
    for (const json& entry : source)
        pools.push_back({getMergeQuantity(entry), getEligibleCards(entry, duplicatesOnly, unlockedOnly)});
    return pools;
}

std::vector<std::string> getForcedMatchKeys(const json& source)
{
    std::vector<std::string> keys;
    if (!source.is_array())
        return keys;
    for (const json& entry : source) {
        // Entries arrive here unchecked, so the type of Match is tested before get<std::string>,
        // which would throw. An unforced entry adds an empty text to keep the positions aligned
        // with the source.
        const bool forced = entry.is_object() && merge_rules_detail::isForcedMatch(entry) && entry["Match"].is_string();
        keys.push_back(forced ? entry["Match"].get<std::string>() : std::string());
    }
    return keys;
}
