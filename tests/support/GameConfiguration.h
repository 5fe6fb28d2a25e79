#pragma once

#include <string>

namespace zptest {

// A remote configuration document in which every section the game reads resolves; the text
// given becomes the value at "/LoadoutConfig/FreeSlots".
std::string gameConfigurationDocument(const std::string& freeSlotsJson = "6");

// Stores the document as the "default" "KaloConfig" row of the shared store and starts the
// configuration manager on it; false when the manager refused it.
bool loadGameConfiguration(const std::string& document);

}  // namespace zptest
