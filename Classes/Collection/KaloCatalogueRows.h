#pragma once

#include <string>

#include "ObjectStore/ZPRow.h"

// Reading the gun catalogue's rows of the shared store as the gun lists do: a column's text,
// and the "KaloAbbreviation" rows by key (remembered while the store stays unchanged, since
// building the lists asks for the same few keys thousands of times) or by full name (a bound
// query). Main thread only.
namespace KaloCatalogueRows {

// The column's text; false when the row lacks the column or holds SQL NULL there.
bool columnText(const ZPRow& row, const std::string& column, std::string& text);
// The row of the key; a row with exists == false when there is none. Valid until the next call.
const ZPRow& abbreviationForKey(const std::string& key);
// The first row whose "fullName" is exactly the text; exists == false when none is.
ZPRow abbreviationForFullName(const std::string& fullName);

}  // namespace KaloCatalogueRows
