/*
 * Defines the product's names, package types, debug folder and store keys. Positions in iAPItems
 * matter: counted from 0, "salebundle100" is 19 and "salebundle30" is 20, so sorting the list or
 * inserting an entry shifts what the screens pick.
 */
#include "Platform/ZPProduct.h"

#include "Platform/Host/HostPaths.h"

namespace ZPProduct {

const std::string Name = "Kalovex";
const std::string ShortName = "Kalovex";
const std::string StickerPackageType = "KaloSticker";
const std::string MenuPackageType = "KaloMenu";
const std::string AttachmentPackageType = "KaloAttachment";
const std::string PatternPackageType = "KaloPattern";
const std::string MainItemPackageType = "KaloGun";
const std::string DebugFolder = "KaloDebug";

// Filled by a call during static initialization, so static initializers in other source files
// can't rely on it being ready.
const std::string iAPPrefix = zhost::HostPaths::storeProductPrefix();

// "salebundle30" follows "salebundle100": the screens index this order.
const std::vector<std::string> iAPItems = {
    "subscription7", "subscription30", "subscription365", "everything2",   "everything1",   "coins6500",
    "coins2500",     "coins1200",      "coins550",        "coins210",      "coins100",      "goldpass",
    "salebundle1",   "salebundle2",    "salebundle3",     "salebundle5",   "salebundle10",  "salebundle20",
    "salebundle50",  "salebundle100",  "salebundle30",    "salebundle200", "salebundle250", "salebundle300",
    "rubies80",      "rubies500",      "rubies1200",      "rubies2500",    "rubies6500",    "rubies14000",
};

}  // namespace ZPProduct
