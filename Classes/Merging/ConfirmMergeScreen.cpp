/*
 * Fills a modal confirmation layout from a list of picked card keys and reports the player's
 * choice through a callback. showForCards puts the list and the callback on the one shared
 * instance before it starts the transition, because didLoadAll reads the list to group the copies,
 * swap the images and set the counts. A tap only runs the callback and leaves the screen up.
 */
#include "Merging/ConfirmMergeScreen.h"

#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Widgets/NodeWebImage.h"

namespace confirm_merge_detail {
const char* const kScreenName = "ConfirmMergeScreen";
constexpr float kOutOfView = 10000.0f;
}  // namespace confirm_merge_detail

ConfirmMergeScreen::ConfirmMergeScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    screenLayer = 52.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

ConfirmMergeScreen::~ConfirmMergeScreen() = default;

ConfirmMergeScreen* ConfirmMergeScreen::screen()
{
    return sharedScreen<ConfirmMergeScreen>(confirm_merge_detail::kScreenName);
}

void ConfirmMergeScreen::showForCards(std::vector<std::string> cardKeys, std::function<void(bool)> onDone)
{
    ConfirmMergeScreen* shared = screen();
    shared->cards = std::move(cardKeys);
    shared->onDone = std::move(onDone);
    shared->showWithTransition(ZPTransitionType::LayDown);
}

void ConfirmMergeScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    groupedCards = countCardKeys(cards);
    // More distinct cards than card nodes: the extra ones are not shown.
    for (size_t k = 1; k <= groupedCards.size(); ++k) {
        // Nodes are numbered from 1 and the vector from 0, so Card1 takes groupedCards[0]. A
        // missing node is skipped and the later ones still get their image.
        const auto image =
            typedNodeNamed<NodeWebImage>("Card" + std::to_string(k), "ConfirmMergeScreen didLoadAll", true);
        if (!image)
            continue;
        image->swapToImage(KaloTables::KaloCollectableCards, groupedCards[k - 1].first);
        image->setRenderEnabled(true);
    }
    setQuantityCircles();
}

void ConfirmMergeScreen::setQuantityCircles()
{
    for (int k = 1; k <= kQuantitySlots; ++k) {
        std::shared_ptr<NodeBase> circle = nodeNamed("QuantityCircle" + std::to_string(k), true, nullptr);
        std::shared_ptr<NodeBase> text = nodeNamed("Card" + std::to_string(k) + "QuantityText", true, nullptr);
        if (!circle || !text)
            continue;
        // The size test comes first because it keeps k - 1 inside the vector. Picks A, A, B give
        // slot 1 the text "2x", while the circles of slot 2 and of the unused slots are moved out.
        if (k <= static_cast<int>(groupedCards.size()) && groupedCards[k - 1].second > 1)
            setTextNode("Card" + std::to_string(k) + "QuantityText", std::to_string(groupedCards[k - 1].second) + "x",
                        true);
        else
            circle->getTransformation().offset.x = confirm_merge_detail::kOutOfView;
    }
}

bool ConfirmMergeScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                            const NodeActivityData& data)
{
    if (activity == "confirmButtonTapped" || activity == "backButtonTapped") {
        // The callback may show this screen again with a new one; call a copy.
        const std::function<void(bool)> answer = onDone;
        // Calling an empty std::function throws, so a missing callback is skipped and the tap
        // still counts as handled.
        if (answer)
            answer(activity == "confirmButtonTapped");
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}
