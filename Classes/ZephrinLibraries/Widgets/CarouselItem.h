#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Items/ZPPreviewService.h"

class ZPItem;

// One entry of a carousel: an item shown by its generated preview (kind 0), or a fanned
// cluster of web images, one per (type, key) pair (kind 1). data holds the text blocks the
// complication renderer writes over the entry in focus. Always held by shared pointers.
class CarouselItem {
public:
    enum Kinds : int { ItemEntry = 0, ImagePairEntry = 1 };

    // An item entry; takes the next process-wide preview tag ("1", "2", ...).
    CarouselItem(std::shared_ptr<ZPItem> item, std::string previewType, const nlohmann::json& data);
    // An image-pair entry; takes no preview tag.
    CarouselItem(std::vector<std::pair<std::string, std::string>> imagePairs, const nlohmann::json& data);

    int kind = ItemEntry;
    nlohmann::json data;
    std::vector<std::pair<std::string, std::string>> imagePairs;
    std::shared_ptr<ZPItem> item;
    std::string previewTag;
    std::string previewType;
    // Set by the game; the engine never reads them.
    std::string userID;
    std::string designKey;
    // The entry's contest start date in whole seconds; with userID it names a contest entry.
    std::string contestStartDate;
    ZPPreviewDelivery previewDelivery = ZPPreviewDeliveryMemory;

    // Item entries made so far in this process.
    static int itemEntriesMade();
};
