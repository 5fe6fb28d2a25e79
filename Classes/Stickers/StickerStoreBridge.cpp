/*
 * Passes the gun card's sticker share on to the shared StickerManager and sends AppGroup's log
 * text to the game's log.
 */
#include "Stickers/StickerStoreBridge.h"

#include "Collection/GunCardScreen.h"
#include "Foundation/ZPMessages.h"
#include "Shared/AppGroup.h"
#include "Shared/StickerManager.h"

bool addUserSticker(const std::string& imagePath, const std::string& name, const std::string& filterKey)
{
    return StickerManager::sharedStickerManager().addUserSticker(imagePath, name, filterKey);
}

void StickerStoreBridge::install()
{
    AppGroup::setLogSink([](const std::string& text) { ZPLogMessage(text); });
    // What the link calls type arrives in the store as filterKey.
    GunCardScreen::links().addUserSticker = [](const std::string& path, const std::string& name,
                                               const std::string& type) { return addUserSticker(path, name, type); };
}
