/*
 * Fills the customise hub's sticker editor links with lambdas that forward to StickerEditorScreen,
 * looked up through screen() on each call so that no link holds a pointer to it.
 */
#include "Stickers/StickerEditorSetup.h"

#include <memory>
#include <utility>

#include "Customisation/CustomizeGunScreen.h"
#include "Items/ZPItem.h"
#include "Skinning/ItemSkinValue.h"
#include "Stickers/StickerEditorScreen.h"

void StickerEditorSetup::install()
{
    CustomizeGunLinks::StickerEditor& editor = CustomizeGunScreen::links().stickerEditor;
    // The contest argument stays unnamed because the editor takes only the item.
    editor.showForSkin = [](std::shared_ptr<ZPItem> item, std::shared_ptr<KaloContest>) {
        StickerEditorScreen::screen()->showForSkin(std::move(item));
    };
    editor.buildSkinWithStickers = [] { return StickerEditorScreen::screen()->buildSkinWithStickers(); };
    editor.replaceSkinValue = [](std::shared_ptr<ItemSkinValue> skin) {
        StickerEditorScreen::screen()->replaceSkinValue(std::move(skin));
    };
    editor.hide = [] { StickerEditorScreen::screen()->hide(); };
    editor.unloadAll = [] { StickerEditorScreen::screen()->unloadAll(); };
}
