#pragma once

#include <string>

// The game's one way into the sticker store it shares with the messaging extension: the gun
// card's sticker share hands over the image it rendered. Main thread; returns once the image is
// copied and the index saved. Failures are the store's to log; false tells the player's screen.
bool addUserSticker(const std::string& imagePath, const std::string& name, const std::string& filterKey);

namespace StickerStoreBridge {
// Fills the gun card's sticker-share link and sends the store's log lines to the game's log.
void install();
}
