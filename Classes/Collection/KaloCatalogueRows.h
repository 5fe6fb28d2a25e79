#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "ObjectStore/ZPRow.h"

// Reading the gun catalogue's rows of the shared store as the gun lists do: a column's text,
// and the "KaloAbbreviation" rows by full name (a bound query) or, for building the lists,
// all of them at once. Main thread only.
namespace KaloCatalogueRows {

// The column's text; false when the row lacks the column or holds SQL NULL there.
bool columnText(const ZPRow& row, const std::string& column, std::string& text);
// The column's text in place; nullptr when the row lacks the column or holds SQL NULL there.
const std::string* columnValue(const ZPRow& row, const std::string& column);
// The first row whose "fullName" is exactly the text; exists == false when none is.
ZPRow abbreviationForFullName(const std::string& fullName);

// Every "KaloAbbreviation" row, read once: building the lists asks for most of them, by key
// and by full name, thousands of times while the store does not change. Finds the rows the
// one-row lookups find.
class AbbreviationRows {
public:
    AbbreviationRows();
    // The row of the key; a row with exists == false when there is none.
    const ZPRow& forKey(const std::string& key) const;
    // As abbreviationForFullName; valid until the next call.
    const ZPRow& forFullName(const std::string& fullName);

private:
    std::vector<ZPRow> rows;
    std::unordered_map<std::string, std::size_t> byKey;
    std::unordered_map<std::string, std::size_t> byFullName;  // the first row of each name
    ZPRow none;
    ZPRow asked;
};

}  // namespace KaloCatalogueRows
