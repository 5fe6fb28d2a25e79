/*
 * Shows the details of one collectable card: name, rarity, series, global and owned counts, set
 * and picture. The static opener stores the card key on the shared instance and starts the
 * transition; the load callback then looks up the rows for that key in the object store and copies
 * their fields into named nodes. The back button's activity hides the screen again.
 */
#include "Cards/CardLegendScreen.h"

#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "Common/KaloRarityHelpers.h"
#include "Common/KaloRowNumbers.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace card_legend_detail {

const char* const kScreenName = "CardLegendScreen";

}  // namespace card_legend_detail

CardLegendScreen::CardLegendScreen()
{
    screenLayer = 55.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

CardLegendScreen::~CardLegendScreen() = default;

CardLegendScreen* CardLegendScreen::screen()
{
    return sharedScreen<CardLegendScreen>(card_legend_detail::kScreenName);
}

void CardLegendScreen::showScreenForCardKey(const std::string& cardKey)
{
    CardLegendScreen* shared = screen();
    // Set before the transition starts, because didLoadAll takes the card to show from this member
    // alone.
    shared->cardKey = cardKey;
    shared->showWithTransition(ZPTransitionType::LayDown);
}

bool CardLegendScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                          const NodeActivityData& data)
{
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    // Activities other than the back button go on to the base class, whose result is returned.
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

void CardLegendScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const ZPRow card = store->getPackageForType(KaloTables::KaloCollectableCards, cardKey);
    // Without a card row nothing below runs, so the text nodes and the picture are not filled.
    if (!card.exists) {
        report("Card not found");
        return;
    }
    KaloCollectableCardManager::sharedManager();

    setTextNode("GunNameLabel", card["name"], true);
    // A rarity that is no whole number stays as laid out, like one outside the table.
    int32_t rarity = -1;
    const auto rarityLabel = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("RarityValue", true, nullptr));
    // The order matters: readWholeInt fills rarity before the range test reads it. A rarity of "3"
    // sets both text and colour; "7" parses but fails the upper bound.
    if (rarityLabel && readWholeInt(card["rarity"], rarity) && rarity >= 0 && rarity <= 5) {
        rarityLabel->setText(getRarityName(rarity));
        rarityLabel->setColor(getRarityColor(rarity));
    }
    setTextNode("SeriesValue", card["groupKey"], true);
    setTextNode("GlobalCountValue", KaloCollectableCardManager::getGlobalCardCount(cardKey), true);
    const ZPRow owned = store->getPackageForType(KaloTables::KaloOwnedCollectableCards, cardKey);
    // A card the player has no row for counts as "0" instead of leaving the label unset.
    setTextNode("OwnedValue", owned.exists ? owned["count"] : std::string("0"), true);
    const ZPRow set = store->getPackageForType(KaloTables::KaloCollectableSets, card["setKey"]);
    if (set.exists)
        setTextNode("SetValue", set["name"], true);
    // The cast gives null when the node is absent or not a web image, and the picture is then
    // skipped.
    if (const auto picture = std::dynamic_pointer_cast<NodeWebImage>(nodeNamed("Card", true, nullptr)))
        picture->swapToImage(KaloTables::KaloCollectableCards, cardKey);
}
