/*
 * Shows one clan emblem component and lets a player buy it or raise it to its next rarity. The two
 * static show methods write the mode, key, prices, ownership data and callback into one shared
 * screen object. Loading then works out the owned rarity, settles the target key and fills the
 * nodes. A tap goes through handleNodeActivity to buyCurrentItem or upgradeTouched, which check
 * the balance before sendCommand sends the request with its cost. The answer either closes the
 * screen and runs the callback, or shows an error and leaves the screen open. Costs use -1 for
 * "could not be read", which blocks sending, while 0 is a real price.
 */
#include "ClanEmblems/EmblemUpgradeBuyScreen.h"

#include <cmath>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "ClanEmblems/EmblemLayers.h"
#include "ClanEmblems/NodeEmblem.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanManager.h"
#include "Common/KaloConstants.h"
#include "Common/KaloStyleHelper.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace emblem_buy_detail {

// Inclusive upper bound for a rarity, tested before rarity name and sprite tables are indexed in
// most of the fill methods; the lowest rarity is 0.
constexpr int kHighestRarity = 5;
constexpr int kFreeSearchEnd = 5;  // suffixes 0-4: the free search never looks at the top rarity
const char* const kWho = "EmblemUpgradeBuyScreen";

ZPRow emblemRow(const std::string& key)
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloEmblemLayer, key);
}

// Takes its argument by value because toUppercase changes the string in place; the caller's text
// stays as it was.
std::string upper(std::string text)
{
    ZPString::toUppercase(text);
    return text;
}

// A whole decimal number in a row column; fallback for an empty or unreadable one.
int wholeNumber(const std::string& text, int fallback)
{
    // An empty text returns early, and the length check below turns away trailing characters: "12"
    // gives 12, while "12abc" stops after two of five characters and gives the fallback. A number
    // too large for int makes stoi throw, which also ends in the fallback.
    if (text.empty())
        return fallback;
    std::size_t used = 0;
    try {
        const int value = std::stoi(text, &used);
        return used == text.size() ? value : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

// Builds the table name, a plus sign and the base key without a rarity suffix, so one ownership
// entry stands for all rarities of a component.
std::string ownershipItem(const std::string& baseKey)
{
    return KaloTables::KaloEmblemLayer + "+" + baseKey;
}

// The first ownership entry of the component, or null.
const json* ownershipEntry(const json& ownership, const std::string& baseKey)
{
    if (!ownership.is_array())
        return nullptr;
    const std::string item = ownershipItem(baseKey);
    for (const json& entry : ownership) {
        if (!entry.is_object())
            continue;
        const auto found = entry.find("typeAndItem");
        if (found != entry.end() && found->is_string() && found->get<std::string>() == item)
            return &entry;
    }
    return nullptr;
}

// Accepts whole and fractional JSON numbers; a fraction is cut toward zero, so 2.9 becomes 2. An
// absent or non-numeric member gives the fallback.
int64_t integerMember(const json& entry, const char* key, int64_t fallback)
{
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_number())
        return fallback;
    return found->is_number_float() ? static_cast<int64_t>(std::trunc(found->get<double>())) : found->get<int64_t>();
}

// One element of an "UpgradeCost" array; -1 (reported) when the value cannot be read.
int64_t upgradeCost(const char* array, int rarity)
{
    if (rarity < 1 || rarity > kHighestRarity)
        return 0;
    // A local copy that has to outlive the costs pointer, since that pointer refers to an array
    // inside it.
    const json emblems = ZPProductConfigManager::sharedManager()->getConfiguration(ClanEmblems);
    const json* costs = nullptr;
    if (emblems.is_object()) {
        const auto upgrade = emblems.find("UpgradeCost");
        if (upgrade != emblems.end() && upgrade->is_object()) {
            const auto found = upgrade->find(array);
            if (found != upgrade->end() && found->is_array())
                costs = &*found;
        }
    }
    const std::size_t index = static_cast<std::size_t>(rarity - 1);
    // The order of these tests matters: the index is checked before the element is touched, and
    // its type before it is read as a number. A negative cost counts as unreadable, so it can't be
    // mistaken for a credit.
    if (!costs || index >= costs->size() || !(*costs)[index].is_number() || (*costs)[index].get<double>() < 0) {
        const std::string report = std::string(kWho) + ": the emblem configuration has no readable UpgradeCost " +
                                   array + " for rarity " + std::to_string(rarity);
        ZPAlertMessage(report);
        ZPLogMessage(report);
        return -1;
    }
    return static_cast<int64_t>((*costs)[index].get<double>());
}

// Logs the detail for developers but shows the player a general message. It sends nothing itself
// and doesn't stop the caller, so callers must return after it.
void reportUnreadablePrice(const std::string& what)
{
    ZPLogMessage(std::string(kWho) + ": " + what + "; nothing is sent");
    ZPShowMessage("The price of this emblem could not be read. Please try again later.", "ERROR");
}

void showOnlyLeadersPopup()
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "ONLY LEADERS CAN USE CLAN COINS",
        "Clan coins are owned by the clan itself and can only be used by the clan leader. You may purchase other "
        "emblems with rubies, but the emblem will still be owned by the clan.",
        {"OK"}, [](int) {});
}

} // namespace emblem_buy_detail

EmblemUpgradeBuyScreen::EmblemUpgradeBuyScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+UpgradeBuyScreen");
    screenLayer = 20.0f;
    passesTouchesThrough = true;
    unloadOnStop = true;
}

EmblemUpgradeBuyScreen::~EmblemUpgradeBuyScreen() = default;

EmblemUpgradeBuyScreen* EmblemUpgradeBuyScreen::screen()
{
    return sharedScreen<EmblemUpgradeBuyScreen>("EmblemUpgradeBuyScreen");
}

EmblemStoreLinks& EmblemUpgradeBuyScreen::links()
{
    // Created on the first call and kept for the rest of the run. Callers receive a reference, so
    // assigning to its slots installs the links for later uses.
    static EmblemStoreLinks links;
    return links;
}

// All fields are written before the transition starts because didLoadAll reads them. The screen
// object is shared, so another call replaces the earlier item, ownership list and callback.
void EmblemUpgradeBuyScreen::showForPurchase(const ClanStoreItem& item, const json& ownership,
                                             std::function<void()> done)
{
    EmblemUpgradeBuyScreen* self = screen();
    self->isPurchase = true;
    self->emblemKey = item.key;
    self->purchaseRubyPrice = item.rubyPrice;
    self->purchaseClanCoinPrice = item.clanCoinPrice;
    self->onDone = std::move(done);
    self->ownershipList = ownership;
    self->showWithTransition(ZPTransitionType::LayDown);
}

// Leaves the purchase prices alone; upgrades take their prices from fillUpgradePrices. The key
// given here is only a request, as correctUpgradeTarget may change it once the owned rarity is
// known.
void EmblemUpgradeBuyScreen::showForUpgrade(const std::string& key, const json& ownership, std::function<void()> done)
{
    EmblemUpgradeBuyScreen* self = screen();
    self->isPurchase = false;
    self->emblemKey = key;
    self->onDone = std::move(done);
    self->ownershipList = ownership;
    self->showWithTransition(ZPTransitionType::LayDown);
}

bool EmblemUpgradeBuyScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                                const NodeActivityData& data)
{
    (void)node;
    (void)data;
    if (activity == "buyButtonTapped") {
        // Only a non-leader facing a ruby price of exactly 0 is stopped here, since that item can
        // be paid for with clan coins alone. A negative price passes on purpose of the test being
        // "not 0", and buyCurrentItem then reports it as unreadable.
        if (KaloClanManager::sharedManager()->isClanLeader() || purchaseRubyPrice != 0)
            showClanOwnershipWarningIfNeeded([this] { buyCurrentItem(); });
        else
            emblem_buy_detail::showOnlyLeadersPopup();
        return true;
    }
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    if (activity == "upgradeCoinsButtonTapped") {
        // Clan coins go straight to the upgrade, while the ruby button below first shows
        // non-leaders the warning that the clan will own what they pay for.
        upgradeTouched(false);
        return true;
    }
    if (activity == "upgradeRubiesButtonTapped") {
        showClanOwnershipWarningIfNeeded([this] { upgradeTouched(true); });
        return true;
    }
    return false;
}

// The order matters. The owned rarity decides the upgrade target, correctUpgradeTarget may change
// emblemKey, and the fill methods read that key. The viewer gets its delegate last, when
// variantKeys already holds the cells that getCollectionDetails counts.
void EmblemUpgradeBuyScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    findOwnedRarity();
    if (!isPurchase)
        correctUpgradeTarget();
    removeModeNodes();
    fillVariants();
    fillPreview();
    fillTitleAndRarity();
    if (isPurchase)
        fillBuyButton();
    else
        fillUpgradePrices();
    if (auto viewer = typedNodeNamed<NodeCollectionViewer>("TabViewer", emblem_buy_detail::kWho))
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void EmblemUpgradeBuyScreen::unloadAll() { ZPScreen::unloadAll(); }

void EmblemUpgradeBuyScreen::advanceByTime(float seconds) { ZPScreen::advanceByTime(seconds); }

// An ownership entry settles the matter, and -1 results if it lacks a numeric "maxRarity". Without
// an entry, the first usable row among suffixes 0 to 4 decides: if "_0" is unusable and "_1" is
// usable and free, the owned rarity is 1. If that first usable row isn't free the search ends at
// -1, meaning nothing is owned.
void EmblemUpgradeBuyScreen::findOwnedRarity()
{
    using namespace emblem_buy_detail;
    ownedMaxRarity = -1;
    const std::string baseKey = getEmblemBaseKey(emblemKey);
    if (const json* entry = ownershipEntry(ownershipList, baseKey)) {
        ownedMaxRarity = static_cast<int>(integerMember(*entry, "maxRarity", -1));
        return;
    }
    for (int suffix = 0; suffix < kFreeSearchEnd; ++suffix) {
        const ZPRow row = emblemRow(baseKey + "_" + std::to_string(suffix));
        if (!row.exists || !row.isUsable())
            continue;
        if (row["isFree"] == "1")
            ownedMaxRarity = suffix;
        // Returns whether or not the row was free; later suffixes are not looked at once a usable
        // row has been found.
        return;
    }
}

// Rarities are bought one step at a time. Asking for rarity 4 while owning 1 moves emblemKey to
// suffix 2 and tells the player so. With nothing owned (-1) the target is 0. With 5 owned the next
// would be 6, which is out of range, so the message appears and the key stays unchanged.
void EmblemUpgradeBuyScreen::correctUpgradeTarget()
{
    using namespace emblem_buy_detail;
    const int rarity = getEmblemRarity(emblemKey);
    if (rarity == ownedMaxRarity + 1)
        return;
    const int next = ownedMaxRarity + 1;
    const std::string nextKey = getEmblemBaseKey(emblemKey) + "_" + std::to_string(next);
    // The range is tested first, so the rarity name lookup below gets an index from 0 to 5.
    if (next >= 0 && next <= kHighestRarity && emblemRow(nextKey).exists) {
        emblemKey = nextKey;
        ZPFadingTextPopup::showText("Upgrade to " + KaloRarity::RarityNames[static_cast<std::size_t>(next)] +
                                    " first");
        return;
    }
    ZPShowMessage("Correct rarity not found", "There was an issue finding the correct emblem to upgrade to.");
}

// Drops the parts that belong to the other mode. They are removed and not just hidden, so showing
// the other mode later depends on a freshly loaded layout. A name that isn't found is skipped.
void EmblemUpgradeBuyScreen::removeModeNodes()
{
    const std::vector<std::string> names = isPurchase
                                               ? std::vector<std::string>{"ButtonContainer", "HeaderContainer",
                                                                          "MyPointsWrapper"}
                                               : std::vector<std::string>{"PurchaseContainer"};
    for (const std::string& nodeName : names)
        if (std::shared_ptr<NodeBase> node = nodeNamed(nodeName, false, nullptr))
            nodeController->removeNode(node);
}

void EmblemUpgradeBuyScreen::fillVariants()
{
    using namespace emblem_buy_detail;
    variantKeys.clear();
    variantRarities.clear();
    variantKeys = getEmblemVariants(getEmblemBaseKey(emblemKey));
    // Gives each key in variantKeys an entry in variantRarities, which populateCellWithItem relies
    // on. A missing row or an unreadable rarity counts as 0.
    for (const std::string& key : variantKeys) {
        const ZPRow row = emblemRow(key);
        variantRarities[key] = row.exists ? wholeNumber(row["rarity"], 0) : 0;
    }
}

void EmblemUpgradeBuyScreen::fillPreview()
{
    using namespace emblem_buy_detail;
    auto emblem = typedNodeNamed<NodeEmblem>("Component", kWho);
    const ZPRow row = emblemRow(emblemKey);
    // Without the node or the row, the preview keeps whatever the layout gave it.
    if (!emblem || !row.exists)
        return;
    if (row["layer"] != "Effect") {
        emblem->setEmblemLayers({emblemKey});
        return;
    }
    // An effect alone shows nothing: it is previewed on the clan's own emblem.
    const std::shared_ptr<KaloClan>& clan = KaloClanManager::sharedManager()->clan;
    if (clan)
        emblem->setEmblemLayers(replaceEmblemLayer(clan->getEmblemLayers(), emblemKey));
}

void EmblemUpgradeBuyScreen::fillTitleAndRarity()
{
    using namespace emblem_buy_detail;
    const ZPRow row = emblemRow(emblemKey);
    if (row.exists)
        setTextNode("TitleLabel", upper(row["name"] + " " + row["layer"]), false);
    const int rarity = getEmblemRarity(emblemKey);
    if (std::shared_ptr<NodeBase> badge = nodeNamed("ComponentRarity", false, nullptr))
        badge->setSprite(KaloRarity::RarityCardSprites[static_cast<std::size_t>(rarity)]);
}

void EmblemUpgradeBuyScreen::fillBuyButton()
{
    using namespace emblem_buy_detail;
    if (auto button = typedNodeNamed<NodeButton>("BuyButton", kWho)) {
        // A ruby price of 1 or more is shown in rubies; otherwise the button shows the clan coin
        // price. An item with 0 rubies and 300 clan coins shows 300 with the coin icon.
        const bool clanCoins = purchaseRubyPrice < 1;
        button->swapButtonIconNode(clanCoins ? "clanCoin" : "ruby");
        button->setText(std::to_string(clanCoins ? purchaseClanCoinPrice : purchaseRubyPrice));
    }
    const ZPRow row = emblemRow(emblemKey);
    if (!row.exists)
        return;
    // The fallback is -1, not 0, so an unreadable rarity fails the range check and leaves the
    // label alone instead of naming the lowest rarity.
    const int rarity = wholeNumber(row["rarity"], -1);
    if (rarity >= 0 && rarity <= kHighestRarity)
        setTextNode("BuyText", "BUY " + upper(KaloRarity::RarityNames[static_cast<std::size_t>(rarity)]), false);
}

// Dividing as double keeps the fraction: 50 of 200 gives 0.25. The result isn't capped, so 300 of
// 200 gives 1.5. A need of 0 or less returns full before any division by zero.
float EmblemUpgradeBuyScreen::progressFraction(int64_t have, int64_t need)
{
    if (need <= 0)
        return 1.0f;
    const double fraction = static_cast<double>(have) / static_cast<double>(need);
    if (!std::isfinite(fraction))
        return 1.0f;
    return static_cast<float>(fraction);
}

// Computes the prices as well as showing them: upgradeTouched later checks and sends the costs,
// needsMoreXP and upgradePriceUnreadable set here. It must therefore run after emblemKey is final
// and before an upgrade tap is handled.
void EmblemUpgradeBuyScreen::fillUpgradePrices()
{
    using namespace emblem_buy_detail;
    const int rarity = getEmblemRarity(emblemKey);
    const int64_t need = getXPCostForRarity(rarity);
    const int64_t have = getEmblemXP();
    upgradeClanCoinCost = getClanCoinCostForRarity(rarity);
    const int64_t rarityRubies = getRubyCostForRarity(rarity);
    const float rubiesPerXP = getRubiesPerXP();
    // One unreadable value blocks both ways to pay, even if the other currency's price was read.
    upgradePriceUnreadable = need < 0 || upgradeClanCoinCost < 0 || rarityRubies < 0 || rubiesPerXP < 0;

    // From here on unreadable values are replaced by 0 so that the labels and sums never work with
    // -1. The flag above still stops any sending.
    const int64_t knownNeed = need < 0 ? 0 : need;
    if (auto bar = typedNodeNamed<NodeProgressIndicator>("MyPointsBar", kWho))
        bar->setProgressPercent(progressFraction(have, knownNeed));
    setTextNode("MyPointsProgress",
                ZPMath::numberToCommaSeperated(static_cast<long>(have)) + "/" +
                    ZPMath::numberToCommaSeperated(static_cast<long>(knownNeed)),
                false);

    // Surplus XP counts as nothing missing, not as a negative amount. With 500 needed and 200
    // owned, 300 are missing; at 0.5 rubies per XP that adds 150 rubies, and a rarity price of 100
    // makes the total 250.
    const int64_t missing = knownNeed - have < 1 ? 0 : knownNeed - have;
    // The fraction is cut off, so 5 missing XP at 0.5 rubies each cost 2 rubies, not 3.
    const int64_t xpRubies =
        rubiesPerXP < 0 ? 0 : static_cast<int64_t>(std::trunc(rubiesPerXP * static_cast<float>(missing)));
    upgradeRubyCost = (rarityRubies < 0 ? 0 : rarityRubies) + xpRubies;
    needsMoreXP = have < knownNeed;

    auto coinsButton = typedNodeNamed<NodeButton>("Button1", kWho);
    auto rubiesButton = typedNodeNamed<NodeButton>("Button2", kWho);
    if (coinsButton && rubiesButton) {
        // A dash stands in for the price, since the costs may hold -1 or a sum with parts left
        // out.
        rubiesButton->setText(upgradePriceUnreadable ? "-" : std::to_string(upgradeRubyCost));
        coinsButton->setText(upgradePriceUnreadable ? "-" : std::to_string(upgradeClanCoinCost));
        // Restyles the coin button while XP is missing; the refusal itself is made in
        // upgradeTouched through needsMoreXP.
        if (missing >= 1)
            setButtonStyle(coinsButton, 4);
    }
    std::shared_ptr<NodeBase> info1 = nodeNamed("PurchaseInfoLabel1", false, nullptr);
    std::shared_ptr<NodeBase> info2 = nodeNamed("PurchaseInfoLabel2", false, nullptr);
    if (info1 && info2) {
        // With no XP left to buy, the ruby price has no second part to explain, so both info
        // labels are hidden.
        if (missing == 0) {
            info1->setRenderEnabled(false);
            info2->setRenderEnabled(false);
        } else {
            setTextNode("PurchaseInfoLabel2",
                        ZPMath::numberToCommaSeperated(static_cast<long>(rarityRubies < 0 ? 0 : rarityRubies)) +
                            " Rubies + " + ZPMath::numberToCommaSeperated(static_cast<long>(xpRubies)) +
                            " for remaining xp",
                        false);
        }
    }
    if (rarity >= 0 && rarity <= kHighestRarity)
        setTextNode("Headline", "UPGRADE TO " + upper(KaloRarity::RarityNames[static_cast<std::size_t>(rarity)]),
                    false);
}

void EmblemUpgradeBuyScreen::itemWasTapped(int, int, int, NodeCollectionViewer*) {}

void EmblemUpgradeBuyScreen::populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                                                  NodeVector& nodes, NodeCollectionViewer* viewer)
{
    (void)flatIndex;
    (void)cellType;
    (void)viewer;
    // The cell's root comes first, then the named nodes in the order getCollectionDetails gives.
    if (section != 0 || indexInSection < 0 || static_cast<std::size_t>(indexInSection) >= variantKeys.size() ||
        nodes.size() < 4)
        return;
    const std::shared_ptr<NodeBase>& content = nodes[1];
    const std::shared_ptr<NodeBase>& badge = nodes[2];
    const std::shared_ptr<NodeBase>& tab = nodes[3];
    const std::string& key = variantKeys[static_cast<std::size_t>(indexInSection)];
    // The lookup doesn't add an entry, because fillVariants has stored a rarity for each key in
    // variantKeys.
    const int rarity = variantRarities[key];
    if (auto image = std::dynamic_pointer_cast<NodeWebImage>(content))
        image->swapToImage(KaloTables::KaloEmblemLayer, key);
    if (badge && rarity >= 0 && rarity <= emblem_buy_detail::kHighestRarity)
        badge->setSprite(KaloRarity::RarityCardSprites[static_cast<std::size_t>(rarity)]);
    // With an owned rarity of 2, variants 0 to 2 are shown in full and 3 to 5 dimmed; an owned
    // rarity of -1 dims them all. Both cases set a colour below, so a cell that was dimmed before
    // is restored when filled again.
    const bool dimmed = rarity > ownedMaxRarity;
    if (tab)
        tab->setColor(dimmed ? zcore::Vec4(0.5f, 0.5f, 0.5f, 1.0f) : zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    if (badge)
        badge->setColor(dimmed ? zcore::Vec4(1.0f, 1.0f, 1.0f, 0.4f) : zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

void EmblemUpgradeBuyScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                                  NodeNameLists& cellNodeNames, NodeNameLists& titleNodeNames,
                                                  NodeCollectionViewer* viewer)
{
    (void)titleNodeNames;
    (void)viewer;
    sections.push_back({"CollectionSmall", "", static_cast<int>(variantKeys.size())});
    // The order of these names fixes the indices populateCellWithItem uses: "EmblemContent" is
    // node 1, "RarityIcon" 2 and "Tab" 3. A change here has to be made there as well.
    cellNodeNames["CollectionSmall"] = {"EmblemContent", "RarityIcon", "Tab"};
}

// A leader's action runs at once. For anyone else it runs only after "BUY FOR CLAN", possibly long
// after this method has returned, so the action must not hold references to the caller's local
// variables.
void EmblemUpgradeBuyScreen::showClanOwnershipWarningIfNeeded(std::function<void()> action)
{
    if (KaloClanManager::sharedManager()->isClanLeader()) {
        action();
        return;
    }
    ZPDoNotAskAgainPopupScreen::showPopup(
        "LeaderOwns", "CLANS OWN CONTENT",
        "WARNING: Your clan will own all content you purchase, and it will not follow you if you are booted or leave. "
        "The leader also gets to choose what emblem is used. You may want to ensure the leader will use what you "
        "purchase.",
        "CANCEL", "BUY FOR CLAN", [action](bool goOn) {
            if (goOn)
                action();
        });
}

// The checks go from the price to the XP, then to the balance, and each failure ends the method
// before anything is sent. Missing XP blocks only clan coins, because the ruby cost already
// includes the price of that XP.
void EmblemUpgradeBuyScreen::upgradeTouched(bool payWithRubies)
{
    if (upgradePriceUnreadable) {
        emblem_buy_detail::reportUnreadablePrice("the upgrade price of " + emblemKey + " could not be read");
        return;
    }
    if (!payWithRubies && needsMoreXP) {
        ZPFadingTextPopup::showText("You need more XP to buy with Clan Coins");
        return;
    }
    // Copies the shared pointer, so the clan object stays alive until the method ends even if the
    // manager switches to another one.
    const std::shared_ptr<KaloClan> clan = KaloClanManager::sharedManager()->clan;
    if (!clan)
        return;
    if (payWithRubies) {
        if (ZPProductUserManager::sharedManager()->rubies < upgradeRubyCost) {
            showNotEnoughRubies();
            return;
        }
    } else if (clan->coins < upgradeClanCoinCost) {
        ZPFadingTextPopup::showText("You do not have enough Clan Coins");
        return;
    }
    // The cost names just the chosen currency, for example {"Rubies": 250}.
    sendCommand("UpgradeEmblem",
                payWithRubies ? json{{"Rubies", upgradeRubyCost}} : json{{"ClanCoins", upgradeClanCoinCost}});
}

// Repeats the leader rule from the tap handler, so it also holds when this public method is called
// directly.
void EmblemUpgradeBuyScreen::buyCurrentItem()
{
    KaloClanManager* manager = KaloClanManager::sharedManager();
    if (!manager->isClanLeader() && purchaseRubyPrice == 0) {
        emblem_buy_detail::showOnlyLeadersPopup();
        return;
    }
    json cost;
    // A ruby price other than 0 takes precedence: an item at 50 rubies and 300 clan coins is
    // charged 50 rubies, and the coin price is ignored.
    if (purchaseRubyPrice != 0) {
        if (purchaseRubyPrice < 0) {
            emblem_buy_detail::reportUnreadablePrice("the ruby price of " + emblemKey + " is below 0");
            return;
        }
        if (ZPProductUserManager::sharedManager()->rubies < purchaseRubyPrice) {
            showNotEnoughRubies();
            return;
        }
        cost = {{"Rubies", purchaseRubyPrice}};
    } else {
        if (!manager->clan)
            return;
        // A line with neither price was read wrong: it is never bought for nothing.
        if (purchaseClanCoinPrice < 1) {
            emblem_buy_detail::reportUnreadablePrice("the store line of " + emblemKey + " has no price");
            return;
        }
        if (manager->clan->coins < purchaseClanCoinPrice) {
            ZPFadingTextPopup::showText("You do not have enough clan coins");
            return;
        }
        cost = {{"ClanCoins", purchaseClanCoinPrice}};
    }
    sendCommand("BuyEmblem", cost);
}

// The spinner goes up first, and each of the two answers takes it down again. The key is split
// into base key and rarity for the server, and any command other than "BuyEmblem" is sent as an
// upgrade. The callbacks hold a plain pointer to this screen, so it has to exist until the answer
// arrives.
void EmblemUpgradeBuyScreen::sendCommand(const std::string& command, const json& cost)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    const std::string baseKey = getEmblemBaseKey(emblemKey);
    const int rarity = getEmblemRarity(emblemKey);
    auto succeeded = [this](const json&) { commandSucceeded(); };
    auto failed = [this](const json&, const std::string& message) { commandFailed(message); };
    if (command == "BuyEmblem")
        KaloServerCommand::buyEmblem(baseKey, rarity, cost, succeeded, failed);
    else
        KaloServerCommand::upgradeEmblem(baseKey, rarity, cost, succeeded, failed);
}

void EmblemUpgradeBuyScreen::commandSucceeded()
{
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    hideWithTransition(ZPTransitionType::PickUp);
    if (onDone) {
        // Runs a copy because the callback may show this shared screen again, which assigns a new
        // onDone; without the copy, the running function could be destroyed under itself.
        const std::function<void()> done = onDone;
        done();
    }
    ZPFadingTextPopup::showText("Emblem is now unlocked");
}

// Neither hides the screen nor runs onDone, so the player stays on the same item and can try
// again.
void EmblemUpgradeBuyScreen::commandFailed(const std::string& message)
{
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    ZPShowMessage(message, "ERROR");
}

void EmblemUpgradeBuyScreen::showNotEnoughRubies()
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "NOT ENOUGH RUBIES", "You do not have enough rubies. Would you like to view them in the store?",
        {"CANCEL", "OPEN RUBIES"}, [](int index) {
            // Index 1 is the second button, "OPEN RUBIES"; any other answer just ends the popup.
            // The lambda captures nothing and fetches the shared screen when it runs.
            if (index == 1)
                screen()->openRubyStore();
        });
}

void EmblemUpgradeBuyScreen::openRubyStore()
{
    EmblemStoreLinks& store = links();
    if (!store.collectableStoreScreen) {
        ZPLogMessage("EmblemUpgradeBuyScreen: no link is installed for the collectable store; nothing happens.");
        return;
    }
    // The store is made before any screen is collected to leave, so a null result changes nothing
    // on display.
    ZPScreen* storeScreen = store.collectableStoreScreen();
    if (!storeScreen)
        return;
    ZPScreenManager* manager = ZPScreenManager::sharedManager();
    std::vector<ZPScreen*> leaving;
    for (const char* screenName : {"EmblemUpgradeBuyScreen", "ClanStoreScreen", "ClanMenuBar", "HomeScreenV2",
                                   "EmblemEditorScreen", "CreateClanScreen", "MyClanScreen"}) {
        ZPScreen* candidate = manager->getScreenWithName(screenName);
        // Names that have no screen, or whose screen isn't active, are left out, so the transition
        // gets only screens that are showing.
        if (candidate && candidate->isScreenActive())
            leaving.push_back(candidate);
    }
    manager->transitionScreens(ZPTransitionType::SlideRightReplace, {storeScreen}, leaving);
    // Scrolling comes after the transition has been started, and is skipped when that optional
    // slot is empty.
    if (store.scrollToLastSection)
        store.scrollToLastSection(storeScreen);
}

int64_t EmblemUpgradeBuyScreen::getXPCostForRarity(int rarity) { return emblem_buy_detail::upgradeCost("XP", rarity); }

int64_t EmblemUpgradeBuyScreen::getClanCoinCostForRarity(int rarity)
{
    return emblem_buy_detail::upgradeCost("ClanCoins", rarity);
}

int64_t EmblemUpgradeBuyScreen::getRubyCostForRarity(int rarity)
{
    return emblem_buy_detail::upgradeCost("Rubies", rarity);
}

// A value of 0 is valid and makes missing XP free of charge, so failure has to be told apart by
// -1. A negative setting is treated as unreadable too.
float EmblemUpgradeBuyScreen::getRubiesPerXP()
{
    const json emblems = ZPProductConfigManager::sharedManager()->getConfiguration(ClanEmblems);
    if (emblems.is_object()) {
        const auto found = emblems.find("RubiesPerXP");
        if (found != emblems.end() && found->is_number() && found->get<double>() >= 0)
            return found->get<float>();
    }
    const std::string report = "EmblemUpgradeBuyScreen: the emblem configuration has no readable RubiesPerXP";
    ZPAlertMessage(report);
    ZPLogMessage(report);
    return -1.0f;
}

// Without an ownership entry the result is 0, so fillUpgradePrices counts the full XP requirement
// as missing.
int64_t EmblemUpgradeBuyScreen::getEmblemXP() const
{
    const json* entry = emblem_buy_detail::ownershipEntry(ownershipList, getEmblemBaseKey(emblemKey));
    return entry ? emblem_buy_detail::integerMember(*entry, "xp", 0) : 0;
}
