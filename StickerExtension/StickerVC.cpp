/*
 * Answers the sticker browser's queries from the shared store, using the filter key that
 * viewDidLoad picks.
 */
#include "StickerVC.h"

#include "Shared/StickerManager.h"

void StickerVC::viewDidLoad()
{
    StickerManager& store = StickerManager::sharedStickerManager();
    store.setupStickers();
    // Read after setupStickers, because loading the stock list can reset the default filter.
    selectedType = store.defaultFilter();
}

int StickerVC::numberOfStickersInStickerBrowserView() const
{
    return static_cast<int>(StickerManager::sharedStickerManager().getNumStickersOfType(selectedType));
}

const ExtensionSticker* StickerVC::stickerBrowserViewStickerAtIndex(int index) const
{
    // Cast to std::size_t, -1 would become the largest index.
    if (index < 0)
        return nullptr;
    return StickerManager::sharedStickerManager().getStickerOfType(selectedType, static_cast<std::size_t>(index));
}

void StickerVC::reloadData()
{
    api->reloadBrowser(api->host);
}

void StickerVC::scrollToTop(bool animated)
{
    api->scrollBrowserToTop(api->host, animated ? 1 : 0);
}
