#pragma once

#include <string>
#include <unordered_map>

// One row of an object type, passed by value. Every value is text; SQL NULL reads "NULL".
class ZPRow {
public:
    ZPRow() = default;  // the "no row" value: exists == false
    ZPRow(std::string type, std::unordered_map<std::string, std::string> data, bool exists = true);

    std::string type;                                   // the object type (table)
    std::unordered_map<std::string, std::string> data;  // column -> text
    bool exists = false;

    // "" when the column is missing.
    const std::string& operator[](const std::string& column) const;
    // Inserts the column when missing, for writes.
    std::string& operator[](const std::string& column);
    bool has(const std::string& column) const;

    // The value of the type's configured primary-key column; "" (and an alert) when the row
    // lacks it.
    std::string primaryKey() const;
    // Active and meant for this product target, or every item switched on for debugging.
    bool isUsable() const;
    // One of the configured free item keys, or the "Discord" category.
    bool isSocailFree() const;
    // The row's "signature" column matches its signed columns (tables marked Signed in the
    // configuration). False, with a report, when it is missing or does not match, and for a
    // row of no configured table (the store's "no row"); true for the other unsigned tables.
    bool isColored() const;
    // The signature of the row's signed columns as they stand (isColored's rule); "" for a
    // table that is not signed or a row lacking one of those columns (missing names it).
    std::string signedColumnsSignature(std::string* missing = nullptr) const;

    // Debug switch: every row counts as usable.
    static bool ActivateAllItems;

    // The product target index is read once per process; tests that install another index
    // forget the cached one with this.
    static void resetProductTargetIndexForTesting();
};
