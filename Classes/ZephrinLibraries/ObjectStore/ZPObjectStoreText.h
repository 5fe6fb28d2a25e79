#pragma once

#include <string>
#include <string_view>

class ZPRow;

// Numbers as the object store keeps them in text, independent of the process locale.
namespace ZPObjectStoreText {

// "%f" of the value: six decimals, '.' as the decimal mark ("10000.000000").
std::string fixed(double value);
// The leading number of the text ("3", "3.000000", "-1.5e3"); false when there is none.
bool parseNumber(const std::string& text, double& value);

// The name of the collation every column of the store has; SQLite applies it to every
// comparison and order of a column, so a number written as "10000.000000" meets the literal
// 10000 as a number while the text itself stays as written.
inline constexpr const char* kCollationName = "ZPNUMERIC";

// Whether the whole text is a decimal number: an optional sign, digits with an optional
// point (at least one digit), an optional exponent ("e" or "E", optional sign, digits).
// No spaces, no "inf", "nan" or hexadecimal.
bool isDecimalNumber(std::string_view text);

// The store's order of two column texts, <0, 0 or >0: the empty text first, then decimal
// numbers by their exact value ("9" < "10", "10" equals "10.000000" and "1e1", "-0" equals
// "0"), then every other text byte by byte. A total order, so indexes may use it.
int compare(std::string_view a, std::string_view b);

// The row's text of the column, "" when the row lacks it or it is SQL NULL (which reads
// "NULL"): for values that name something (a key, a hint), where "NULL" would pass for one.
const std::string& textOrEmpty(const ZPRow& row, const std::string& column);

}  // namespace ZPObjectStoreText
