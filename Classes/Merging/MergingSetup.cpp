/*
 * Connects the home screen's merge count and merge screen links to this area, turning the count's
 * integer arguments into booleans.
 */
#include "Merging/MergingSetup.h"

#include "Home/HomeScreenV2.h"
#include "Merging/KaloMergeRules.h"
#include "Merging/MergeCardScreen.h"

void MergingSetup::install()
{
    HomeScreenV2::links().countAllMerges = [](int duplicatesOnly, int unlockedOnly) {
        return countAllMerges(duplicatesOnly != 0, unlockedOnly != 0);
    };
    HomeScreenV2::links().showMergeCards = [] {
        MergeCardScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
    };
}
