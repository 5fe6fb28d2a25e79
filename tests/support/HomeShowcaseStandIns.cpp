#include "HomeShowcaseStandIns.h"

#include "Home/HomeScreenV2.h"
#include "Widgets/CarouselItem.h"

namespace zptest {

using json = nlohmann::json;

std::shared_ptr<HomeShowcaseStandIns> HomeShowcaseStandIns::install()
{
    auto standIns = std::make_shared<HomeShowcaseStandIns>();
    std::weak_ptr<HomeShowcaseStandIns> weak = standIns;
    HomeLinks& links = HomeScreenV2::links();
    links.carouselItemsForEntries = [weak](const json& entries, const std::string&, int, bool numbered) {
        std::vector<std::shared_ptr<CarouselItem>> items;
        const auto self = weak.lock();
        if (!self || !entries.is_array())
            return items;
        ++self->entryBuilds;
        self->lastNumbered = numbered;
        int counter = 0;
        for (const json& entry : entries) {
            ++counter;
            // The design is JSON held inside a string; parsing without exceptions lets a broken
            // one become an empty image name.
            const json design = json::parse(entry.value("design", std::string("{}")), nullptr, false);
            json data = {{"BottomSubTitle1", entry.value("designName", "")}};
            if (numbered)
                data["BottomTitle1"] = "#" + std::to_string(counter);
            auto item = std::make_shared<CarouselItem>(
                std::vector<std::pair<std::string, std::string>>{{"KaloGun", design.is_object() ? design.value("K", "") : ""}},
                data);
            item->userID = entry.value("userID", "");
            items.push_back(item);
        }
        return items;
    };
    links.activeStoreItems = [weak] {
        const auto self = weak.lock();
        return self ? self->activeStoreItems : json::array();
    };
    links.previewCardsForStoreItem = [](const json& item) {
        std::vector<std::string> keys;
        for (const json& key : item.value("Preview", json::array()))
            keys.push_back(key.get<std::string>());
        return keys;
    };
    links.storeSections = [weak] {
        const auto self = weak.lock();
        return self ? self->sections : std::vector<json>();
    };
    // The first variant names the images, or the group when there are none: variants {"A"} with a
    // count of 2 give "...+A-0" and "...+A-1".
    links.activeVariantsForSets = [weak](const std::vector<std::string>& variants, const std::string& group) {
        std::vector<std::string> images;
        const auto self = weak.lock();
        const int count = self ? self->variantImagesPerItem : 0;
        for (int i = 0; i < count; ++i)
            images.push_back("KaloCollectableSetVariant+" + (variants.empty() ? group : variants.front()) + "-" +
                             std::to_string(i));
        return images;
    };
    links.openStoreAtSet = [weak](const std::string& setKey, ZPScreen*) {
        if (const auto self = weak.lock())
            self->storeOpenedAt.push_back(setKey);
    };
    // The caller must keep this pointer for as long as the showcase is used.
    return standIns;
}

std::string showcaseSequence(const std::vector<std::shared_ptr<CarouselItem>>& items)
{
    std::string text;
    for (const std::shared_ptr<CarouselItem>& item : items) {
        if (!text.empty())
            text += ' ';
        if (!item || item->imagePairs.empty()) {
            text += '?';
            continue;
        }
        if (item->imagePairs[0].first == "KaloCollectableCards") {
            // Drops the first and last character: "P12a" has size 4, so substr(1, 2) gives "12"
            // and the text "p12".
            const std::string& key = item->imagePairs[0].second;  // "P<j>a"
            text += "p" + key.substr(1, key.size() - 2);
            continue;
        }
        const std::string name = item->data.value("BottomSubTitle1", "");  // "D<i>"
        text += "d" + (name.empty() ? std::string("?") : name.substr(1));
        if (item->data.contains("BottomTitle1"))
            text += item->data["BottomTitle1"].get<std::string>();
    }
    return text;
}

}  // namespace zptest
