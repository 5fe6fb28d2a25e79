#pragma once

// The choices behind the gun card's paint, sticker and share flows, apart from the screens
// that ask them (the flows themselves are GunCardScreen::paintButtonTapped,
// stickerButtonTapped and shareButtonTapped).

#include <string>

namespace gun_card_design {

// The question asked before saving an edited design; an empty key asks nothing.
struct SaveQuestion {
    std::string key;
    std::string title;
    std::string message;
};
// By the rarest sticker the edit added and the rarest it removed (0..5): Rare (2) and
// Legendary (4) ask, a removal's question replacing an addition's.
SaveQuestion saveQuestionFor(int highestAdded, int highestRemoved);

// The side of the square sticker picture: 2000 on "mac", 618 on "apple" from OS 10 on, 0 on
// an older "apple" (not supported), -1 on any other platform.
int stickerPictureSize(const std::string& platform, int osMajorVersion);

struct StickerLabels {
    std::string type;
    std::string name;
};
// The gun row's "gunType" + "s" and "name"; "Other" and "" without a row or a type.
StickerLabels stickerLabelsForGun(const std::string& gunKey);

inline const std::string kStickerHelpURL = "https://kalovex.example/stickers.html";
// The sticker store could not save the picture (its log line says why).
inline const std::string kStickerNotAddedTitle = "STICKER NOT ADDED";
inline const std::string kStickerNotAddedMessage = "The sticker could not be saved. Please try again.";
inline const std::string kShareText = "Check out what I designed in Kalovex\nhttps://kalovex.example/";

} // namespace gun_card_design
