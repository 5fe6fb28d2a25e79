#pragma once

#include <string>
#include <vector>

// The product's constants, shared by the engine and the game.
namespace ZPProduct {

extern const std::string Name;
extern const std::string ShortName;
extern const std::string StickerPackageType;
extern const std::string MenuPackageType;
extern const std::string AttachmentPackageType;
extern const std::string PatternPackageType;
extern const std::string MainItemPackageType;
extern const std::string DebugFolder;
// The lower-case bundle identifier and "."; a store product identifier is this plus a base key.
extern const std::string iAPPrefix;
// The base keys of every store product, in the order the store screens list them.
extern const std::vector<std::string> iAPItems;

}  // namespace ZPProduct
