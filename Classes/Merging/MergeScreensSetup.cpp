/*
 * Connects the card collection and the merge list to the screens that serve them by storing
 * callbacks in their link slots, so those areas need not include the merge screens.
 */
#include "Merging/MergeScreensSetup.h"

#include <utility>

#include "Cards/CardCollectionScreen.h"
#include "Merging/MergeCardScreen.h"
#include "Merging/MergeGroupScreen.h"
#include "Merging/SelectCardsFilterPopup.h"

void MergeScreensSetup::install()
{
    CardCollectionLinks& collection = CardCollectionScreen::links();
    // The slot carries the mode as a plain int, so callers must pass a value of CardFilterMode.
    collection.resetFilter = [](int contextType) {
        SelectCardsFilterPopup::screen()->resetFilter(static_cast<CardFilterMode>(contextType));
    };
    collection.getFilterSettings = [] { return SelectCardsFilterPopup::screen()->getFilterSettings(); };
    collection.showPopup = [](std::function<void(const FilterSettings&)> onChange, int cardsFound, int mode) {
        SelectCardsFilterPopup::showPopup(
            [onChange = std::move(onChange)](FilterSettings settings) {
                // The popup may be opened without a listener, and calling an empty std::function
                // would throw.
                if (onChange)
                    onChange(settings);
            },
            cardsFound, static_cast<CardFilterMode>(mode));
    };
    collection.setCardsFound = [](int cardsFound) { SelectCardsFilterPopup::screen()->setCardsFound(cardsFound); };
    MergeCardScreen::links().downloadAndShowMergeGroup = &MergeGroupScreen::downloadAndShow;
}
