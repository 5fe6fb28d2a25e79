#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "ObjectStore/ZPRow.h"

// The range's firing modes; a gun row names its mode by the first one-character code of its
// "firingModes" list ("1" and every unknown code are SemiAutomatic).
enum KaloRangeFiringMode : int {
    SemiAutomatic = 0,
    PumpAction = 1,
    TwoRoundBurst = 2,
    ThreeRoundBurst = 3,
    FullAuto = 4,
    Volley = 5,
};

// How one gun handles on the range at one level. The four float stats lie in 0-0.64 at
// level 0 and are raised by the level's offset (level 5 spans 0.36-1.0).
struct KaloRangeGunStats {
    std::string key;
    std::string name;
    int rateOfFire = 0;
    int rounds = 0;
    float stability = 0.0f;
    float reload = 0.0f;
    float recoilVertControl = 0.0f;
    float recoilHorControl = 0.0f;
    int firingMode = SemiAutomatic;
};

// The range's data: which guns may go onto the range, which range levels are offered, how a
// gun handles there, and which package a range key loads. Reads the object store on every
// call except for the handling stats, which are worked out for all guns once (a key that is
// not cached rebuilds them once, for rows that arrived later). Reports go to the log and the
// developer alert. Main thread only.
class KaloRangeManager {
public:
    // Made on first use; never destroyed, like the other managers the screens reach.
    static KaloRangeManager* sharedManager();

    // The usable "KaloGun" rows matching gunFilter (all when it is empty), launchers left out.
    // The filter runs read-only as one statement; a failing filter gives no rows. The rows hold
    // only "key", "name", "gunType", "isActive" and "productTarget".
    std::vector<ZPRow> getRangeGuns();
    // The usable "KaloRange" rows carrying "Standard" (normal mode) or every tag of the running
    // event (event mode; none when the event has no tags). Tags are quoted into the clause.
    std::vector<ZPRow> getAvailableRanges(bool eventMode);
    // Six entries, level 0 first; empty only when no usable gun exists at all.
    std::vector<KaloRangeGunStats> getStatsForGun(const std::string& gunKey);
    // SemiAutomatic for a missing, empty or unreadable list ("Bad fire mode in gun row" for
    // text that is not a list of codes).
    int getFiringModeForRow(const ZPRow& gunRow);
    // "Semi Automatic" ... "Volley" for 0-5; "" for any other number.
    std::string getFiringModeName(int mode);
    // The key whose package "KaloRange+<key>" is loaded: the row's "proxyTo" when it holds two
    // or more characters (one step only), else the key; "" when there is no such row.
    std::string resolveRangeKey(const std::string& rangeKey);
    // The same for a row at hand: its "proxyTo" when that names a range (two or more
    // characters; SQL NULL names none), else ownKey.
    static std::string rangeKeyForRow(const ZPRow& row, const std::string& ownKey);

    // The clause of getAvailableRanges for these tags: one quoted LIKE per tag, joined by AND.
    static std::string tagClause(const std::vector<std::string>& tags);

    const std::vector<float> levelOffsets{0.0f, 0.04f, 0.10f, 0.18f, 0.28f, 0.36f};
    std::unordered_map<std::string, std::vector<KaloRangeGunStats>> statsCache;
    // An SQL condition over "KaloGun" columns written by the range lobby; empty for no filter.
    std::string gunFilter;

    void buildStatsCache();
    KaloRangeGunStats makeGunStats(const ZPRow& gunRow);
    // Spreads each stat over 0..(1 - topOffset); a stat equal over all entries reads the middle.
    void normalizeStats(std::vector<KaloRangeGunStats>& list, float topOffset);

private:
    KaloRangeManager() = default;
};
