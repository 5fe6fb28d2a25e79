/*
 * Connects the store's popups and the card store schedule to slots that other screens own.
 * install() fills those slots with functions whose bodies run when a slot's owner calls them, so
 * player and schedule state is read at that time. The showcase functions work as a pair:
 * showcaseItems() flattens each active item to JSON, and showcasePreview() rebuilds from such JSON
 * an item that the schedule's preview lookup accepts.
 */
#include "Store/StorePopupsSetup.h"

#include <nlohmann/json.hpp>

#include "Product/KaloPopupManager.h"
#include "Cards/NewCardPackPopup.h"
#include "Cards/CardsToCollectScreen.h"
#include "Collection/CollectionScreen.h"
#include "Cards/CardStoreSchedule.h"
#include "Store/CollectableStoreScreen.h"
#include "Store/StarterPackScreen.h"
#include "Store/UnlockAllGunsScreen.h"

// The hub's showcase passes items as their configuration objects; the resolved group rides
// along in "Group", so the preview is taken for the group the schedule resolved.
nlohmann::json StorePopupsSetup::showcaseItems()
{
    nlohmann::json items = nlohmann::json::array();
    for (const CardStoreItem& item : getActiveStoreItems()) {
        nlohmann::json data = item.itemData;
        // Written on the copy, so it replaces any "Group" the configuration object already
        // carried.
        data["Group"] = item.groupKey;
        items.push_back(std::move(data));
    }
    return items;
}

std::vector<std::string> StorePopupsSetup::showcasePreview(const nlohmann::json& itemData)
{
    CardStoreItem item;
    item.itemData = itemData;
    // A missing or non-string member reads as an empty string; without the type test,
    // get<std::string>() would throw on another type.
    const auto text = [&itemData](const char* key) {
        const auto found = itemData.find(key);
        return found != itemData.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    item.setKey = text("Set");
    item.groupKey = text("Group");
    const auto variants = itemData.find("VariantsToShow");
    if (variants != itemData.end() && variants->is_array())
        for (const nlohmann::json& variant : *variants)
            if (variant.is_string())
                item.variantsToShow.push_back(variant.get<std::string>());
    return getPreviewCardsForStoreItem(item);
}

std::vector<nlohmann::json> StorePopupsSetup::storeSections()
{
    std::vector<nlohmann::json> sections;
    const nlohmann::json configuration = loadCardStoreConfiguration();
    const auto found = configuration.is_object() ? configuration.find("Sections") : configuration.end();
    if (found == configuration.end() || !found->is_array())
        return sections;
    // An entry that is not an object still takes a slot, as null, so positions match the
    // configuration: an object with two items, the number 5 and an empty object give a two-item
    // array, null and an empty array.
    for (const nlohmann::json& section : *found)
        sections.push_back(section.is_object() ? section.value("Items", nlohmann::json::array()) : nlohmann::json());
    return sections;
}

void StorePopupsSetup::install()
{
    KaloPopupSteps& steps = KaloPopupManager::sharedManager()->steps;
    steps.isStarterOfferAvailable = &StarterPackScreen::isStarterOfferAvailable;
    steps.showStarterPack = &StarterPackScreen::showScreenIfAvailable;
    steps.showUnlockAllGuns = [](const std::string& gunKey, const std::string&) {
        UnlockAllGunsScreen::showScreenIfNeeded(gunKey, false);
    };
    CollectionScreen::links().showUnlockAllGuns = [](const std::string& gunKey) {
        UnlockAllGunsScreen::showScreenIfNeeded(gunKey, true);
    };
    CardsToCollectScreen::links().unlockAllGunsScreen = [] {
        return static_cast<ZPScreen*>(UnlockAllGunsScreen::screen());
    };

    NewCardPackPopup::links().firstActiveStoreItems = []() -> std::optional<ActiveCardStoreItems> {
        auto [endingSoonest, newest] = getFirstActiveStoreItem();
        // The first item alone decides: when it is empty the slot reports no offer, without
        // looking at the newest.
        if (endingSoonest.isEmpty())
            return std::nullopt;
        return ActiveCardStoreItems{std::move(endingSoonest), std::move(newest)};
    };
    NewCardPackPopup::links().previewCardsForStoreItem = &getPreviewCardsForStoreItem;
}
