#pragma once

#include <map>
#include <string>
#include <vector>

#include "Cards/StickerSheetScreenDelegate.h"

namespace zptest {

// A sticker sheet delegate answering fixed counts (0 for a sticker not listed) and recording taps.
class FixedStickerCounts : public StickerSheetScreenDelegate {
public:
    explicit FixedStickerCounts(std::map<std::string, int> counts = {}, int otherwise = 0)
        : counts(std::move(counts)), otherwise(otherwise)
    {
    }
    int getOwnedStickerCount(const std::string& stickerKey) override
    {
        const auto found = counts.find(stickerKey);
        return found == counts.end() ? otherwise : found->second;
    }
    void stickerWasTapped(const std::string& stickerKey) override { taps.push_back(stickerKey); }

    std::map<std::string, int> counts;
    int otherwise = 0;
    std::vector<std::string> taps;
};

}  // namespace zptest
