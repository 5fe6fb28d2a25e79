#pragma once

// Rows of signed tables as the server sends them: the stored row's signature computed over its
// signed columns as the store reads them back.

#include <string>

namespace zptest {

// Signs the stored row of the table with that key in the shared store; false when there is no
// such row or it did not store again.
bool signStoredRow(const std::string& table, const std::string& key);

}  // namespace zptest
