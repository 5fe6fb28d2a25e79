#pragma once

#include <string>
#include <vector>

#include "Store/KaloCrateConfirmHook.h"

namespace zptest {

// Stands in for the crate confirmation popup: records what it was asked and answers at once.
class RecordingCrateConfirm : public KaloCrateConfirmHook {
public:
    struct Asked {
        std::string crate;
        std::string title;
        int price = 0;
        bool skip = false;
    };
    void confirmPurchase(const std::string& crate, const std::string& title, int price, bool skip,
                         std::function<void(bool)> answer) override
    {
        asked.push_back({crate, title, price, skip});
        answer(skip || yes);
    }
    bool yes = true;
    std::vector<Asked> asked;
};

}  // namespace zptest
