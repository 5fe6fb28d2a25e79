/*
 * Builds carousel entries of two kinds, where item entries draw a preview tag from one shared
 * counter and image-pair entries leave it alone.
 */
#include "Widgets/CarouselItem.h"

#include "Items/ZPItem.h"

namespace carousel_item_detail {
// Main thread only, like the entries themselves.
int itemEntryCounter = 0;
} // namespace carousel_item_detail

CarouselItem::CarouselItem(std::shared_ptr<ZPItem> entryItem, std::string type, const nlohmann::json& entryData)
    : kind(ItemEntry), data(entryData), item(std::move(entryItem)), previewType(std::move(type))
{
    // Pre-increment gives the first entry "1" and keeps the latest tag equal to itemEntriesMade().
    previewTag = std::to_string(++carousel_item_detail::itemEntryCounter);
}

CarouselItem::CarouselItem(std::vector<std::pair<std::string, std::string>> pairs, const nlohmann::json& entryData)
    : kind(ImagePairEntry), data(entryData), imagePairs(std::move(pairs))
{
}

int CarouselItem::itemEntriesMade()
{
    return carousel_item_detail::itemEntryCounter;
}
