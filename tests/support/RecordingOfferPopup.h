#pragma once

// Stands in for the special offer popup: takes the manager's popup slot for its lifetime (the
// slot's earlier filling comes back after) and records every offer put up, with its contents.

#include <string>
#include <vector>

#include "Store/KaloSpecialOfferManager.h"

namespace zptest {

class RecordingOfferPopup {
public:
    struct Shown {
        std::string key;
        std::vector<std::string> cards;
        std::vector<std::string> reticles;
        std::string set;
        std::string group;
        std::string variant;
    };

    RecordingOfferPopup() : previous_(KaloSpecialOfferManager::links().showScreenForOffer)
    {
        KaloSpecialOfferManager::links().showScreenForOffer =
            [this](const std::string& key, const std::vector<std::string>& cards,
                   const std::vector<std::string>& reticles, const std::string& set, const std::string& group,
                   const std::string& variant) { shown.push_back({key, cards, reticles, set, group, variant}); };
    }
    ~RecordingOfferPopup() { KaloSpecialOfferManager::links().showScreenForOffer = previous_; }
    RecordingOfferPopup(const RecordingOfferPopup&) = delete;
    RecordingOfferPopup& operator=(const RecordingOfferPopup&) = delete;

    std::vector<Shown> shown;

private:
    decltype(KaloSpecialOfferLinks::showScreenForOffer) previous_;
};

}  // namespace zptest
