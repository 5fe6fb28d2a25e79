#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class KaloCollectableCardRewardDefinition;

// One line of what a pack guarantees. Types: 0 cards of no guaranteed rarity, 1..6 guaranteed
// cards of rarity 0..5, 7 an avatar, 8 rubies, 9 a profile banner, 10 a profile title.
struct GuaranteedRewardEntry {
    std::int32_t type = 0;
    std::int32_t count = 0;
    // The item's key for types 7, 9 and 10; "" otherwise.
    std::string key;

    bool operator==(const GuaranteedRewardEntry&) const = default;
};

// What a card pack, crate, season pass reward, clan reward or event store item contains, as
// the catalogue defines it (before anything is granted). Built from the catalogue's JSON and
// held by shared pointer; the screens read its fields directly. Members of the wrong JSON type
// keep their defaults (one log line each). Main thread only (the views read variant rows).
class KaloRewardDefinition {
public:
    explicit KaloRewardDefinition(const nlohmann::json& definition);
    // Takes the tree over instead of copying it: catalogues build hundreds of these.
    explicit KaloRewardDefinition(nlohmann::json&& definition);

    // What the pack guarantees, sorted by type (each type at most once).
    std::vector<GuaranteedRewardEntry> makeGuaranteedList() const;
    // "Might Contain an Additional <Rarity> Card" / "Chest Might Contain <Rarity> Card" for the
    // rarest extra draw with odds below 1 in 25; "" when there is none or no card part.
    std::string getMightContainText() const;

    std::int32_t clanCoins = 0;
    std::int32_t goldCoins = 0;
    std::int32_t rubies = 0;
    std::int32_t gunCount = 0;
    std::int32_t attachmentCount = 0;
    std::int32_t patternCount = 0;
    std::int32_t legendaryStickers = 0;
    std::int32_t epicStickers = 0;
    std::int32_t rareStickers = 0;
    std::int32_t uncommonStickers = 0;
    std::int32_t commonStickers = 0;
    std::string imageKey;
    std::string previewImageKey;
    std::string fromSheet;
    // Fixed items, each "<object type>+<key>".
    std::vector<std::string> itemList;
    std::shared_ptr<KaloCollectableCardRewardDefinition> cards;
    // Set after construction from the crate row's "isStickerPack".
    bool isStickerPack = false;
    // Set by the season pass on the rewards of its tracks.
    bool claimable = false;
    bool claimed = false;
    nlohmann::json definition;

private:
    // Fills the fields from `definition`.
    void readDefinition();
};
