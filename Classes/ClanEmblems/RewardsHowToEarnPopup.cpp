/*
 * Turns the configured claim rewards into text rows and feeds them to a collection viewer. Loading
 * reads the configuration once into rows and then makes the screen the viewer's delegate; the
 * viewer asks getCollectionDetails for the row count and node names, and populateCellWithItem for
 * a cell's contents. Both read the same rows vector, so it is filled before the delegate is set. A
 * configuration without the rewards object ends in an empty list.
 */
#include "ClanEmblems/RewardsHowToEarnPopup.h"

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

namespace how_to_earn_detail {

struct RowDefinition {
    const char* key;
    const char* label;
    const char* icon;
};

// Array order is display order, since rowsForRewards walks this table and not the JSON. The key
// must match the configuration exactly, while the label is what the player reads: "Tier5" against
// "Tier 5".
const RowDefinition kRows[] = {
    {"Mythical", "Mythical", "mythical_card"}, {"Legendary", "Legendary", "legendary_card"},
    {"Epic", "Epic", "epic_card"},             {"Rare", "Rare", "rare_card"},
    {"Uncommon", "Uncommon", "uncommon_card"}, {"Common", "Common", "common_card"},
    {"Tier5", "Tier 5", "t5_card"},            {"Tier4", "Tier 4", "t4_card"},
    {"Tier3", "Tier 3", "t3_card"},            {"Tier2", "Tier 2", "t2_card"},
    {"Tier1", "Tier 1", "t1_card"},
};

const char* const kCellType = "ProbabilityItem";

} // namespace how_to_earn_detail

RewardsHowToEarnPopup::RewardsHowToEarnPopup()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+RewardsHowToEarnPopup");
    screenLayer = 18.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

RewardsHowToEarnPopup* RewardsHowToEarnPopup::screen()
{
    return sharedScreen<RewardsHowToEarnPopup>("RewardsHowToEarnPopup");
}

std::vector<HowToEarnRow> RewardsHowToEarnPopup::rowsForRewards(const nlohmann::json& xpClaimReward)
{
    std::vector<HowToEarnRow> built;
    if (!xpClaimReward.is_object())
        return built;
    for (const auto& definition : how_to_earn_detail::kRows) {
        const auto value = xpClaimReward.find(definition.key);
        if (value == xpClaimReward.end())
            continue;
        // A float such as 12.0 or a quoted number fails this test too; its row is left out and the
        // remaining keys are still read. With Epic 40, Rare "10" and Common 5 the result is two
        // rows, Epic then Common.
        if (!value->is_number_integer()) {
            report(std::string("RewardsHowToEarnPopup: \"XPClaimReward\" \"") + definition.key + "\" is no integer");
            continue;
        }
        built.push_back({definition.label, definition.icon,
                         ZPMath::numberToCommaSeperated(static_cast<long>(value->get<int64_t>()))});
    }
    return built;
}

void RewardsHowToEarnPopup::buildRows()
{
    // Cleared first so that both early returns leave an empty list and not the rows of an earlier
    // load.
    rows.clear();
    const nlohmann::json section = ZPProductConfigManager::sharedManager()->getConfiguration(ClanConfig);
    if (!section.is_object())
        return;
    const auto rewards = section.find("XPClaimReward");
    if (rewards == section.end())
        return;
    rows = rowsForRewards(*rewards);
}

void RewardsHowToEarnPopup::didLoadAll()
{
    ZPScreen::didLoadAll();
    buildRows();
    // The delegate pointer shares ownership with the screen's own shared pointer while pointing at
    // its delegate base, so the object never gets a second, separate owner count.
    if (auto viewer = typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "RewardsHowToEarnPopup", true))
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

bool RewardsHowToEarnPopup::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity != "backButtonTapped")
        return false;
    hideWithTransition(ZPTransitionType::PickUp);
    return true;
}

void RewardsHowToEarnPopup::itemWasTapped(int, int, int, NodeCollectionViewer*) {}

void RewardsHowToEarnPopup::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                                 NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    using how_to_earn_detail::kCellType;
    sections.push_back({kCellType, "", static_cast<int>(rows.size())});
    cellNodeNames[kCellType] = {"RarityIcon", "RarityLabel", "RarityValue"};
}

void RewardsHowToEarnPopup::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                                 NodeCollectionViewer*)
{
    if (flatIndex < 0 || static_cast<size_t>(flatIndex) >= rows.size()) {
        report("Out of index item");
        return;
    }
    const HowToEarnRow& row = rows[static_cast<size_t>(flatIndex)];
    // Node 0 is the cell's root, so the names listed in getCollectionDetails start at 1: icon,
    // label, value. Reordering that list means changing these indices.
    if (nodes.size() > 1 && nodes[1])
        nodes[1]->setSprite(row.icon);
    if (nodes.size() > 2)
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[2]))
            label->setText(row.label);
    if (nodes.size() > 3)
        if (auto value = std::dynamic_pointer_cast<NodeTextLabel>(nodes[3]))
            value->setText(row.value);
}
