#pragma once

#include <string>

#include "ExtensionHostAPI.h"

// The sticker browser and its data source: the stickers of one filter of the store.
class StickerVC {
public:
    explicit StickerVC(const ExtensionHostAPI* api) : api(api) {}

    // Rebuilds the store and shows its default filter again.
    void viewDidLoad();
    int numberOfStickersInStickerBrowserView() const;
    // Null for a position the store has no sticker object for.
    const ExtensionSticker* stickerBrowserViewStickerAtIndex(int index) const;
    void reloadData();
    void scrollToTop(bool animated);

    std::string selectedType;

private:
    const ExtensionHostAPI* api;
};
