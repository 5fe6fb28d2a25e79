#pragma once

#include <string>

// Numbers as the object store keeps them in text, independent of the process locale.
namespace ZPObjectStoreText {

// "%f" of the value: six decimals, '.' as the decimal mark ("10000.000000").
std::string fixed(double value);
// The leading number of the text ("3", "3.000000", "-1.5e3"); false when there is none.
bool parseNumber(const std::string& text, double& value);

}  // namespace ZPObjectStoreText
