#pragma once

#include <string>

// What the sticker sheet asks of the screen that drives it: how many copies of a sticker the
// player has (0 not collected, -1 collected with none left, else the count), and what a tap on
// a sticker does while browsing.
class StickerSheetScreenDelegate {
public:
    virtual ~StickerSheetScreenDelegate() = default;
    virtual int getOwnedStickerCount(const std::string& stickerKey) = 0;
    virtual void stickerWasTapped(const std::string& stickerKey) = 0;
};
