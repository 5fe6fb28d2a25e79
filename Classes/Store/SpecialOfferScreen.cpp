/*
 * Presents one special offer, built from its row and the cards and reticles handed in, and runs
 * its purchase. The offer is stored in the shared instance before the showing starts, because
 * loadAll reads the members to pick a layout and didLoadAll reads them again to fill it. Rewards
 * go into a cluster of one to three positions, while the cards reach the screen through the
 * collection viewer callbacks, which index the same cards vector. A purchase runs as a chain of
 * spinner, server command and store purchase, where each step starts from the success of the one
 * before.
 */
#include "Store/SpecialOfferScreen.h"

#include <algorithm>

#include "Actions/ZPActionController.h"
#include "Product/KaloServerCommand.h"
#include "Cards/CardLegendScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "Common/KaloRowNumbers.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPStatTrackingManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Store/KaloSpecialOfferManager.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace special_offer_screen_detail {

const char* const kScreenName = "SpecialOfferScreen";
// Tied to positionsFor, which has position names for one, two and three rewards only; a higher
// limit also needs a cluster action and text nodes for the new count.
constexpr std::size_t kMostRewards = 3;
constexpr std::size_t kMostCardCellType = 8;
// populateCellWithItem reads these by index as nodes 1, 2 and 3, so a change of order or number
// here must be matched there.
const std::vector<std::string> kCardCellNodeNames = {"CardBack", "NeedFlag", "RarityIcon"};

// A column the row lacks, or one the server never sent (stored as "NULL"), reads as empty.
std::string offerText(const ZPRow& row, const std::string& column)
{
    const std::string& text = row[column];
    return text == "NULL" ? std::string() : text;
}

// "rubies" as a whole number (an empty column is none); false when it is no number.
bool readRubies(const ZPRow& row, int32_t& rubies)
{
    // Empty text succeeds with 0, so an offer without rubies still gets its other rewards. Only
    // text that cannot be read returns false, and that empties the whole list in buildRewardList.
    const std::string text = offerText(row, "rubies");
    rubies = 0;
    return text.empty() || readLeadingInt(text, rubies);
}

// Characters of UTF-8 text (continuation bytes not counted).
std::size_t characterCount(const std::string& text)
{
    // A continuation byte has the top bits 10, which the mask 0xC0 turns into 0x80. The two bytes
    // C3 A9 of an accented e therefore count once: C3 gives C0 and is counted, A9 gives 80 and is
    // not.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The reward position nodes of n rewards, in reward order.
std::vector<std::string> positionsFor(std::size_t n)
{
    // The numbers used stay symmetric about 3: one reward takes the middle position, two take 2
    // and 4, three take the odd ones. Any other count yields an empty list, so a caller must check
    // the count before indexing.
    switch (n) {
    case 1: return {"RewardPos3"};
    case 2: return {"RewardPos2", "RewardPos4"};
    case 3: return {"RewardPos1", "RewardPos3", "RewardPos5"};
    default: return {};
    }
}

// A card counts as needed when the player has no owned row for it, when the row's count cannot be
// read, or when the count is 0. The row's existence is tested first, so the column is read only
// from a real row.
bool needsCard(const std::string& cardKey)
{
    const ZPRow owned =
        ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloOwnedCollectableCards, cardKey);
    int32_t count = 0;
    return !owned.exists || !readLeadingInt(owned["count"], count) || count == 0;
}

// The failure ending shared by the server command and the store purchase. Both leave the spinner
// from buy on screen, so it is taken down before the message appears.
void removeSpinnerAndShow(const std::string& message)
{
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    ZPShowMessage(message, "ERROR");
}

}  // namespace special_offer_screen_detail

SpecialOfferScreen::SpecialOfferScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    screenLayer = 54.0f;
    unloadOnStop = true;
    passesTouchesThrough = false;
    // Only a starting value: loadAll deletes this object and allocates another for the layout the
    // offer needs, so the pointer must own a heap object.
    baseResourceInfo = new ZPBaseResourceInfo(kPlainLayout);
}

SpecialOfferScreen::~SpecialOfferScreen() = default;

SpecialOfferScreen* SpecialOfferScreen::screen()
{
    return sharedScreen<SpecialOfferScreen>(special_offer_screen_detail::kScreenName);
}

void SpecialOfferScreen::showScreenForOffer(std::string offerKey, std::vector<std::string> cards,
                                            std::vector<std::string> reticles, std::string offerSet,
                                            std::string offerGroup, std::string offerVariant)
{
    // There is one instance, so a second call overwrites the offer of the first. productId is not
    // set here; loadAll takes it from the offer's row.
    SpecialOfferScreen* shown = screen();
    shown->offerKey = std::move(offerKey);
    shown->cards = std::move(cards);
    shown->reticles = std::move(reticles);
    shown->offerSet = std::move(offerSet);
    shown->offerGroup = std::move(offerGroup);
    shown->offerVariant = std::move(offerVariant);
    // Must come after all the assignments above, since the load that belongs to a showing reads
    // these members.
    shown->showWithTransition(ZPTransitionType::LayDown);
}

bool SpecialOfferScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "buyButtonTapped") {
        buy();
        return false;
    }
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    return false;
}

// Callers return right after this call and leave the nodes alone, since the popup is already off
// the stack.
void SpecialOfferScreen::hideAtOnce(const std::string& text)
{
    report(text);
    hide();
}

std::string SpecialOfferScreen::chooseLayout(const ZPRow& row) const
{
    using namespace special_offer_screen_detail;
    if (cards.empty())
        return kPlainLayout;
    // Rubies that are no whole number count as none, as the reward list reads them.
    int32_t rubies = 0;
    // Cards with rubies "500" give the layout with a reward area; cards with an empty rubies
    // column, no reticles and no gold pass give the cards-only one. The rubies are read only when
    // there are no reticles, as one reticle already settles it.
    const bool others = !reticles.empty() || (readRubies(row, rubies) && rubies != 0) || offerText(row, "hasGoldPass") == "1";
    return others ? kWithCardsLayout : kCardsOnlyLayout;
}

void SpecialOfferScreen::loadAll()
{
    const ZPRow row = KaloSpecialOfferManager::offerRow(offerKey);
    if (!row.exists) {
        // Nothing would be loaded and the modal would hold the touches with nothing to close it.
        hideAtOnce("Missing SpecialOffer Row: " + offerKey);
        return;
    }
    productId = special_offer_screen_detail::offerText(row, "iAP");
    // The info object is owned through a raw pointer, so the old one is freed before it is
    // replaced. The new layout has to be in place before the base class loads, which is why that
    // call comes last.
    delete baseResourceInfo;
    baseResourceInfo = new ZPBaseResourceInfo(chooseLayout(row));
    ZPScreen::loadAll();
}

void SpecialOfferScreen::didLoadAll()
{
    using namespace special_offer_screen_detail;
    ZPScreen::didLoadAll();
    // Fetched again rather than kept from loadAll, so a row that has gone in between is caught
    // here.
    const ZPRow row = KaloSpecialOfferManager::offerRow(offerKey);
    if (!row.exists) {
        hideAtOnce("Did not find Offer for key:" + offerKey);
        return;
    }
    // No controller, no root and a root without children are all treated as a layout that did not
    // load.
    const std::shared_ptr<NodeRoot> root = nodeController ? nodeController->getRootNode() : nullptr;
    if (!root || root->getChildren().empty()) {
        hideAtOnce("SpecialOfferScreen didLoadAll: the layout " + baseResourceInfo->getBaseResourceID() +
                   " did not load (offer " + offerKey + ")");
        return;
    }

    if (auto crate = typedNodeNamed<NodeWebImage>("CrateImage", kScreenName, true))
        crate->swapToImage(KaloTables::KaloCrate, offerText(row, "crate"));

    const std::string valueText1 = offerText(row, "valueText1");
    const std::string valueText2 = offerText(row, "valueText2");
    // The badge needs both texts, each of at least two characters: "5X" with "VALUE" shows it,
    // while "0" or an empty column in either place takes it away.
    if (characterCount(valueText1) < 2 || characterCount(valueText2) < 2) {
        if (const std::shared_ptr<NodeBase> circle = nodeNamed("ValueCircle", true, nullptr)) {
            circle->setParent(std::weak_ptr<NodeBase>());
        } else {
            // A layout without the circle still hides the badge's texts.
            for (const char* label : {"ValueBadge", "ValueBadgeLowerText"})
                if (const std::shared_ptr<NodeBase> node = nodeNamed(label, false, nullptr))
                    node->setRenderEnabled(false);
        }
    } else {
        setTextNode("ValueBadge", valueText1, true);
        setTextNode("ValueBadgeLowerText", valueText2, true);
    }

    setTextNode("Header", offerText(row, "title"), true);
    if (auto subtitle = typedNodeNamed<NodeTextMultiLine>("SubTitle", kScreenName, true))
        subtitle->setText(offerText(row, "description"));

    const std::vector<SpecialOfferReward> rewards = buildRewardList(row);
    // Rubies, two reticles and a gold pass make four rewards and are refused. An empty list passes
    // as long as there are cards; buildRewardCluster then does nothing.
    if (rewards.size() > kMostRewards || (rewards.empty() && cards.empty())) {
        hideAtOnce("Invalid Rewards Structure. Possible Exception or bad format");
        return;
    }
    buildRewardCluster(rewards);

    // The price text comes from the platform for the product id in the row, the same column that
    // loadAll stored for the purchase.
    const std::string price = ZPPlatform::getCostStringForProduct(offerText(row, "iAP"));
    if (auto buyButton = typedNodeNamed<NodeButton>("BuyButton", kScreenName, true))
        buyButton->setText(price);

    // The shared pointer shares ownership with the screen but points at its delegate base, so no
    // second, independent owner of the screen arises.
    if (!cards.empty())
        if (auto viewer = typedNodeNamed<NodeCollectionViewer>("CardController", kScreenName, true))
            viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));

    // Reached only when the checks above have passed, so an offer that was hidden at once is not
    // recorded as shown.
    ZPStatTrackingManager::sharedManager()->markSpecialOfferShown(offerKey);
}

std::vector<SpecialOfferReward> SpecialOfferScreen::buildRewardList(const ZPRow& row) const
{
    using namespace special_offer_screen_detail;
    // The order of insertion is the display order, because buildRewardCluster puts entry i into
    // position i. Rubies "500", one reticle and hasGoldPass "1" give three entries: 500 rubies,
    // the reticle, the pass.
    std::vector<SpecialOfferReward> rewards;
    int32_t rubies = 0;
    if (!readRubies(row, rubies))
        return {};
    if (rubies >= 1)
        rewards.push_back({SpecialOfferRewardType::Rubies, rubies, ""});
    for (const std::string& reticle : reticles)
        rewards.push_back({SpecialOfferRewardType::Reticle, 1, reticle});
    if (offerText(row, "hasGoldPass") == "1")
        rewards.push_back({SpecialOfferRewardType::GoldPass, 1, ""});
    return rewards;
}

void SpecialOfferScreen::buildRewardCluster(const std::vector<SpecialOfferReward>& rewards)
{
    using namespace special_offer_screen_detail;
    const std::size_t n = rewards.size();
    if (!isScreenLoaded() || n < 1 || n > kMostRewards)
        return;
    const std::shared_ptr<NodeBase> container = nodeNamed("MainContainer", true, nullptr);
    if (!container)
        return;
    // The count is part of the node and action names. For two rewards the action is
    // Add2RewardCluster, and the nodes are RewardPos2 with Reward1of2Text and RewardPos4 with
    // Reward2of2Text. The action runs first, so the nodes are looked up only once the cluster has
    // been asked for.
    const std::string count = std::to_string(n);
    if (std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
        actions->runAction(json("Add" + count + "RewardCluster"), container, "", 0.0f, false);
    const std::vector<std::string> positions = positionsFor(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::shared_ptr<NodeBase> position = nodeNamed(positions[i], false, nullptr);
        const auto text = std::dynamic_pointer_cast<NodeTextLabel>(
            nodeNamed("Reward" + std::to_string(i + 1) + "of" + count + "Text", false, nullptr));
        // A missing pair costs only this reward; the loop goes on with the others.
        if (!position || !text) {
            report("Missing needed nodes to show offer reward");
            continue;
        }
        rewards[i].showAt(position, text);
    }
}

void SpecialOfferScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                                              NodeNameLists&, NodeCollectionViewer*)
{
    using namespace special_offer_screen_detail;
    // The cell type depends on the number of cards: three cards use Type3, and eight or more all
    // use Type8.
    const std::string cellType = "Type" + std::to_string(std::min(cards.size(), kMostCardCellType));
    sections = {{cellType, "", static_cast<int>(cards.size())}};
    cellNodeNames[cellType] = kCardCellNodeNames;
}

void SpecialOfferScreen::populateCellWithItem(int, int, int indexInSection, std::string, NodeVector& nodes,
                                              NodeCollectionViewer*)
{
    // The index is checked against the current cards, because a new showing may have replaced the
    // vector since the viewer was told its size. Four nodes are expected: one that is not used
    // here, then the three of kCardCellNodeNames.
    if (indexInSection < 0 || static_cast<std::size_t>(indexInSection) >= cards.size() || nodes.size() != 4)
        return;
    const std::string& cardKey = cards[static_cast<std::size_t>(indexInSection)];
    const auto cardBack = std::dynamic_pointer_cast<NodeWebImage>(nodes[1]);
    const std::shared_ptr<NodeBase>& needFlag = nodes[2];
    if (!cardBack || !needFlag)
        return;
    cardBack->swapToImage(KaloTables::KaloCollectableCards, cardKey);
    needFlag->setRenderEnabled(special_offer_screen_detail::needsCard(cardKey));
    // The rarity icon is optional, unlike the card back and the flag: without it the cell is still
    // filled.
    if (const std::shared_ptr<NodeBase>& rarity = nodes[3])
        rarity->setSprite(KaloCollectableCardManager::getRaritySpriteForCard(cardKey));
}

void SpecialOfferScreen::itemWasTapped(int, int, int indexInSection, NodeCollectionViewer*)
{
    if (indexInSection >= 0 && static_cast<std::size_t>(indexInSection) < cards.size())
        CardLegendScreen::showScreenForCardKey(cards[static_cast<std::size_t>(indexInSection)]);
}

void SpecialOfferScreen::buy()
{
    using namespace special_offer_screen_detail;
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The offer as tapped: another showing may have replaced the members before the answers come.
    const std::string key = offerKey;
    const std::string product = productId;
    const std::string set = offerSet;
    const std::string group = offerGroup;
    const std::string variant = offerVariant;
    // The callbacks hold a plain pointer, which requires the shared screen to stay alive until the
    // answers come.
    SpecialOfferScreen* popup = this;
    // The store purchase starts inside the success callback, so a refused command ends with a
    // message and no payment is begun.
    KaloServerCommand::setSpecialOffer(
        key, cards, reticles,
        [popup, key, product, set, group, variant](const json&) {
            ZPPlatform::purchaseProduct(
                product,
                [popup, key, set, group, variant] {
                    // Runs only after a successful purchase. A failed one leaves the offer active
                    // and the popup open, so the player can tap again.
                    KaloSpecialOfferManager::sharedManager()->cancelOffer(key, set, group, variant);
                    popup->hideWithTransition(ZPTransitionType::PickUp);
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                },
                &removeSpinnerAndShow);
        },
        [](const json&, const std::string& message) { removeSpinnerAndShow(message); });
}
