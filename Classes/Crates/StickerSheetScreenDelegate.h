#pragma once

#include <string>

// What the sticker sheet screen asks of the screen that opened it: how many of a sticker the
// sheet shows as owned, and what a tap on a sticker does.
class StickerSheetScreenDelegate {
public:
    virtual ~StickerSheetScreenDelegate() = default;
    virtual int ownedCountForSticker(const std::string& stickerKey) = 0;
    virtual void stickerTapped(const std::string& stickerKey) = 0;
};
