/*
 * Presents both sides of a trade and hands the player's answer to a callback. showScreenForTrade()
 * stores the lists on the shared screen; once the layout is loaded, didLoadAll() groups them by
 * card and fillSide() writes each side into fixed, numbered places whose node names are put
 * together from side, number and suffix. The same groups are kept for taps, so a tapped place
 * leads back to its card key. The screen carries out no trade itself: it reports yes or no and
 * leaves the rest to the callback.
 */
#include "Trading/ConfirmTradeScreen.h"

#include "Cards/CardLegendScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMath.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Trading/TradeCardPlace.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace confirm_trade_detail {
const char* const kScreen = "ConfirmTradeScreen";
constexpr float kOutOfView = 10000.0f;

// Counts copies, not distinct cards: the keys a, a, b give 3 in the heading but fill two places.
int copiesOf(const std::vector<std::string>& cards) { return static_cast<int>(cards.size()); }

// The warning of each reason the partner could flag the request for; none for a fair one.
const char* rejectionText(TradeRejectionReason reason)
{
    switch (reason) {
    case TradeRejectionReason::Rarity:
        return "WARNING: You could be flagged as unfair for requesting a higher rarity card or extra cards";
    case TradeRejectionReason::Award:
        return "WARNING: You could be flagged as unfair for requesting their reward card without enough compensation";
    case TradeRejectionReason::CardCountOffered:
        return "WARNING: You could be flagged as unfair for requesting more cards than you are giving";
    case TradeRejectionReason::OutOfPrint:
        return "WARNING: You could be flagged as unfair for requesting out of print cards for in print cards";
    case TradeRejectionReason::GlobalCount:
        return "WARNING: You could be flagged as unfair for requesting cards with lower global count than you are "
               "offering";
    default:
        return nullptr;
    }
}
} // namespace confirm_trade_detail

ConfirmTradeScreen::ConfirmTradeScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    screenLayer = 52.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

ConfirmTradeScreen* ConfirmTradeScreen::screen()
{
    return sharedScreen<ConfirmTradeScreen>(confirm_trade_detail::kScreen);
}

void ConfirmTradeScreen::showScreenForTrade(std::vector<std::string> receiving, std::vector<std::string> giving,
                                            bool fairnessWarning, std::function<void(bool)> callback)
{
    // All fields are set before the showing starts, since didLoadAll() reads them while building
    // the page. The callback of an earlier showing is replaced without being called.
    ConfirmTradeScreen* shared = screen();
    shared->receivingCards = std::move(receiving);
    shared->givingCards = std::move(giving);
    shared->fairnessWarning = fairnessWarning;
    shared->callback = std::move(callback);
    shared->showWithTransition(ZPTransitionType::LayDown);
}

void ConfirmTradeScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    receivingGroups = countCardKeys(receivingCards);
    givingGroups = countCardKeys(givingCards);
    setTextNode("ReceivingText",
                "You Are Receiving " + std::to_string(confirm_trade_detail::copiesOf(receivingCards)) + " Cards", true);
    setTextNode("GivingText", "You Are Giving " + std::to_string(confirm_trade_detail::copiesOf(givingCards)) + " Cards",
                true);
    if (fairnessWarning)
        showRejectionWarning();
    fillSide(receivingGroups, "_A", "Getting", "ReceiveBox");
    fillSide(givingGroups, "_B", "Giving", "GiveBox");
}

void ConfirmTradeScreen::showRejectionWarning()
{
    // Giving comes first here, the reverse of showScreenForTrade(). Both lists have the same type,
    // so a swap would compile and judge the trade from the partner's side.
    const TradeRejectionReason reason =
        KaloCollectableCardManager::sharedManager()->getTradeRejectionReason(givingCards, receivingCards);
    const char* text = confirm_trade_detail::rejectionText(reason);
    // A warning that was asked for can still find no reason; the layout then stays as loaded.
    if (!text)
        return;
    if (std::shared_ptr<NodeBase> item = nodeNamed("ItemLabel", true, nullptr))
        item->getTransformation().offset.y = 0.0f;
    if (std::shared_ptr<NodeTextLabel> label = setTextNode("CanBeRejectedLabel", text, true))
        label->setRenderEnabled(true);
}

void ConfirmTradeScreen::fillSide(const std::vector<std::pair<std::string, int>>& groups, const std::string& suffix,
                                  const std::string& side, const std::string& box)
{
    const std::shared_ptr<NodeBase> boxNode = nodeNamed(box, true, nullptr);
    // Places are numbered from 1 in the node names and groups from 0, so place 3 reads groups[2].
    // With two groups, places 1 and 2 are filled and 3 to 6 go through the empty branches; a
    // seventh group would have no place.
    for (int i = 1; i <= kPlaces; ++i) {
        const std::string n = std::to_string(i);
        const bool hasGroup = i <= static_cast<int>(groups.size());
        const std::string card = hasGroup ? groups[static_cast<size_t>(i - 1)].first : std::string();
        // An empty place keeps its image node as the layout loaded it.
        if (hasGroup)
            if (auto image = typedNodeNamed<NodeWebImage>("Card" + n + suffix, confirm_trade_detail::kScreen, true)) {
                image->swapToImage(KaloTables::KaloCollectableCards, card);
                image->setRenderEnabled(true);
            }

        std::shared_ptr<NodeBase> rarity = nodeNamed("RarityIcon" + side + n, false, nullptr);
        std::shared_ptr<NodeBase> award = nodeNamed("AwardRarity" + side + n, false, nullptr);
        if (rarity && award) {
            // Filled in by the sprite lookup through the pointer. It starts false, and an empty
            // place, which makes no lookup, hides its award mark as well.
            bool isAward = false;
            if (hasGroup) {
                rarity->setSprite(KaloCollectableCardManager::getRaritySpriteForCard(card, &isAward));
                rarity->setRenderEnabled(true);
            } else {
                rarity->setRenderEnabled(false);
            }
            award->setRenderEnabled(hasGroup && isAward);
        }
        // The test of hasGroup comes first, so the empty key of an unused place is not looked up.
        if (std::shared_ptr<NodeBase> flag = nodeNamed("OutOfPrintFlag" + side + n, false, nullptr))
            flag->setRenderEnabled(hasGroup && KaloCollectableCardManager::isCardOutOfPrint(card));

        // Both boxes name their count nodes alike; the box tells the sides apart.
        std::shared_ptr<NodeBase> place =
            boxNode ? boxNode->getFirstDescendantMatching("", "", "", "CardBacking" + n, "", "") : nullptr;
        // An empty place has its global count box detached from the tree; because the page is
        // unloaded on stop, the next showing loads it again.
        if (place) {
            if (!hasGroup) {
                if (auto globalBox = place->getFirstDescendantMatching("", "", "", "GlobalBoxGetting", "", ""))
                    globalBox->setParent(std::weak_ptr<NodeBase>());
            } else if (auto count = std::dynamic_pointer_cast<NodeTextLabel>(
                           place->getFirstDescendantMatching("", "", "", "GlobalCountGetting", "", ""))) {
                count->setText(ZPMath::numberTo5Digits(KaloCollectableCardManager::getGlobalCardCount(card)));
            }
        }

        std::shared_ptr<NodeBase> circle = nodeNamed("QuantityCircle" + n + suffix, false, nullptr);
        std::shared_ptr<NodeBase> quantity = nodeNamed("Card" + n + "QuantityText" + suffix, false, nullptr);
        if (circle && quantity) {
            // Copies are 0 for an empty place. Only 2 or more show a number, such as "2x"; 0 and 1
            // push the circle far along x instead of disabling it.
            const int copies = hasGroup ? groups[static_cast<size_t>(i - 1)].second : 0;
            if (copies > 1)
                setTextNode("Card" + n + "QuantityText" + suffix, std::to_string(copies) + "x", true);
            else
                circle->getTransformation().offset.x = confirm_trade_detail::kOutOfView;
        }
    }
}

bool ConfirmTradeScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                            const NodeActivityData& data)
{
    if (activity == "confirmButtonTapped" || activity == "backButtonTapped") {
        // The flow may show this screen again with new lists and callback: call a copy.
        const std::function<void(bool)> answer = callback;
        // Calling an empty std::function throws, so a screen without a callback just swallows the
        // tap.
        if (answer)
            answer(activity == "confirmButtonTapped");
        return true;
    }
    if (activity == "cardTappedGet" || activity == "cardTappedGive") {
        const int index = TradeCardPlace::groupIndexForTap(node);
        const auto& groups = activity == "cardTappedGet" ? receivingGroups : givingGroups;
        // The index is checked at both ends, so a tap that matches no group opens nothing but
        // still counts as handled.
        if (index >= 0 && index < static_cast<int>(groups.size()))
            CardLegendScreen::showScreenForCardKey(groups[static_cast<size_t>(index)].first);
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}
