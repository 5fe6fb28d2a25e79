#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// Every sticker sheet as a grid of previews, five to a row: sheets the player has a sticker of
// first, then by name; the others dimmed. A tap opens the sheet. Registered as
// "SelectStickerSheetScreen"; rebuilt at every load. Main thread only.
class SelectStickerSheetScreen : public ZPScreen {
public:
    SelectStickerSheetScreen();

    static SelectStickerSheetScreen* screen();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
};
