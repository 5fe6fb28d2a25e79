#pragma once

#include <cstdint>
#include <memory>
#include <string>

class NodeBase;
class NodeTextLabel;

// The kind of one non-card reward of a special offer.
enum class SpecialOfferRewardType : std::int32_t {
    Rubies = 0,
    GoldPass = 1,
    Reticle = 2,
};

// One non-card reward of a special offer, in display order.
struct SpecialOfferReward {
    SpecialOfferRewardType type = SpecialOfferRewardType::Rubies;
    // The rubies of a rubies reward; 1 otherwise.
    std::int32_t amount = 1;
    // Empty except for a reticle.
    std::string reticleKey;

    // Puts the reward's picture under the position node and its text on the label, as the
    // offer popup and the store's offer cell show it. A reticle without its row shows nothing.
    // Main thread only.
    void showAt(const std::shared_ptr<NodeBase>& position, const std::shared_ptr<NodeTextLabel>& text) const;
};
