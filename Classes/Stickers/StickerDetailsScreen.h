#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// One sticker over the sheet: its name, copies owned, rarity as bubble and coloured name, and
// its picture, which fades in once its art is installed. Registered as "StickerDetailsScreen";
// unloads when hidden. Main thread only.
class StickerDetailsScreen : public ZPScreen {
public:
    StickerDetailsScreen();

    static StickerDetailsScreen* screen();
    static void showForSticker(const std::string& stickerKey);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void fillStickerDetails();
    void createPreview();

    std::string stickerKey;
};
