#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "ObjectStore/ZPRow.h"

// One earned crate slot of the user record ("crateSlots" / "earned"), read once: empty,
// judging or ready, and the player's contest entry it belongs to. A snapshot: it never
// rereads the list, and its status only ever falls to 0 (a slot whose entry is not in the
// store reads as empty for good). Held by shared pointer; main thread only.
class KaloEarnedCrateDataParser {
public:
    static constexpr int kStatusEmpty = 0;
    static constexpr int kStatusJudging = 1;
    static constexpr int kStatusReady = 2;

    // Reads slot `index` of the list; an index out of range or an unknown status shows the
    // "Error" message and reads as empty.
    KaloEarnedCrateDataParser(const nlohmann::json& earned, int index);

    // 0 empty, 1 judging, 2 ready; 0 from the first time the entry row is missing.
    int getStatus();
    // A copy of the player's entry row of the slot's contest; exists is false when there is
    // none. A found row is looked up once; a missing one on every call.
    ZPRow getContestRow();
    // The same after forgetting the cached row (after a sync brought newer entries).
    ZPRow refreshContestRow();
    // The entry's "percentile" / "position"; 0 when the row lacks them or they are no number.
    float getPercentile();
    int getPosition();

    int slotIndex = 0;
    std::string statusText;
    std::string contestKey;
    std::string crateType;
    int statusCode = kStatusEmpty;
    ZPRow contestRow;
};

// Whether one of the three earned slots is free, so the player may enter another contest.
bool hasEmptyEarnedCrateSlot();
