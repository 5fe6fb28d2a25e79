#pragma once

#include <string>

class ZPNodeFactory;
class ZPProductNodeFactoryBase;

// The running product's names, resource package types and node factories. The game fills
// the second group right after installing its hooks; engine code reads it directly.
class ZPProductManager {
public:
    // The one instance, made on first use and never destroyed.
    static ZPProductManager* sharedManager();

    ZPProductManager(const ZPProductManager&) = delete;
    ZPProductManager& operator=(const ZPProductManager&) = delete;

    // The engine's defaults; read by nothing, kept for reference.
    std::string defaultName = "Zephrinvale Base";
    std::string defaultShortName = "ZPBase";
    std::string defaultStickerPackageType = "ZPDefault";
    std::string defaultMenuPackageType = "ZPDefault";
    std::string defaultAttachmentPackageType = "ZPDefault";
    std::string defaultPatternPackageType = "ZPDefault";
    std::string defaultMainItemPackageType = "ZPDefault";
    std::string defaultDebugFolder = "ZPDebug";
    // The engine's own node factory, set when the manager is made.
    ZPNodeFactory* defaultNodeFactory = nullptr;

    // The running product, as the game sets it.
    std::string name = "Zephrinvale Base";
    std::string shortName = "ZPBase";
    std::string stickerPackageType = "ZPDefault";
    std::string menuPackageType = "ZPDefault";
    std::string attachmentPackageType = "ZPDefault";
    std::string patternPackageType = "ZPDefault";
    std::string mainItemPackageType = "ZPDefault";
    std::string debugFolder = "ZPDebug";
    // The node factory hook installed when the manager was made (null, with a report, when
    // none was); resource packages create their nodes through it.
    ZPProductNodeFactoryBase* productNodeFactory = nullptr;

private:
    ZPProductManager();
    ~ZPProductManager() = default;
};
