#pragma once

// Stand-ins for the later areas the home screen's showcase asks through its link slots: the
// contests' entry builder and the store's items, previews, sections and variants. Installed
// into HomeScreenV2::links() for the test's process.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class CarouselItem;

namespace zptest {

struct HomeShowcaseStandIns {
    // Store items as the store lists them: {"Set", "Name", "Group", "VariantsToShow",
    // "StartDate", "EndDate"} plus "Preview", the preview card keys this stand-in answers.
    nlohmann::json activeStoreItems = nlohmann::json::array();
    // The store's sections, each an array of store items.
    std::vector<nlohmann::json> sections;
    // Image IDs per variant key ("KaloCollectableSetVariant+<key>" unless given here).
    int variantImagesPerItem = 4;

    // What the showcase asked.
    int entryBuilds = 0;
    bool lastNumbered = false;
    std::vector<std::string> storeOpenedAt;

    // Every entry becomes an image entry ("KaloGun", its design's "K") whose data holds the
    // design name as "BottomSubTitle1" and, numbered, "#<n>" as "BottomTitle1"; userID is the
    // entry's. A pack is told apart by its "KaloCollectableCards" images.
    static std::shared_ptr<HomeShowcaseStandIns> install();
};

// "d<i>" for an entry whose design name is "D<i>", "p<j>" for a pack whose first preview key
// is "P<j>a", "#<n>" appended to a numbered entry; joined by spaces.
std::string showcaseSequence(const std::vector<std::shared_ptr<CarouselItem>>& items);

}  // namespace zptest
