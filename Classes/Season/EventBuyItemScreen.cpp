/*
 * Sells one offer of the running event's store in a popup that a single shared screen object shows
 * again for each item. startWithItem stores a copy of the offer in the screen and shows it; the
 * load then ends in didLoadAll, which picks one fill method by the offer's type and lastly fills
 * the buy button. The fill methods read two kinds of rows: the store row by the offer's primaryKey
 * for the description, and the content row for names and rarity. A charm needs more: charmItem
 * must be set before the load, and its model lives in previewController, which is advanced, drawn
 * and released beside the screen's own nodes. Taps come in through handleNodeActivity, and a
 * purchase leaves through KaloServerCommand.
 */
#include "Season/EventBuyItemScreen.h"

#include "Actions/ZPActionController.h"
#include "Product/KaloOwnedItemsManager.h"
#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloCharmPreview.h"
#include "Common/KaloConstants.h"
#include "Common/KaloRowNumbers.h"
#include "Crates/KaloRewardDefinition.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Season/KaloEventManager.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace event_buy_detail {
// Key under which sharedScreen finds the one instance.
const char* const kScreenName = "EventBuyItemScreen";
const char* const kStoreTable = "KaloEventStoreItem";
const char* const kOfferError = "There was an error finding your offer. Please reopen the window.";
const char* const kAlreadyOwnedTitle = "ALREADY OWNED";
const char* const kAlreadyOwnedText = "You already own this item. Because it is not tradable, you can only buy one.";
// The crate layout numbers its boxes from 1, so the node names run from CardBox1 to CardBox3.
constexpr int kCardBoxes = 3;

// A key that is not found shows as a row whose exists flag is false, which requireRows tests.
ZPRow rowOf(const std::string& table, const std::string& key)
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType(table, key);
}

// Takes the text by value because toUppercase changes its argument in place; the caller's row text
// stays as it was.
std::string upper(std::string text)
{
    ZPString::toUppercase(text);
    return text;
}

// 0..5 from the row's "rarity"; anything else shows as common.
std::size_t rarityIndex(const ZPRow& row)
{
    int32_t rarity = 0;
    // The upper bound is the size of the sprite table, so the result can index that table without
    // another check. With six sprites, "5" gives 5, while "6", "-1" and unreadable text give 0.
    if (!readLeadingInt(row["rarity"], rarity) || rarity < 0 ||
        rarity >= static_cast<int32_t>(KaloRarity::RarityCardSprites.size()))
        return 0;
    return static_cast<std::size_t>(rarity);
}

// Name of the layout action that adds the content for a type. Null for None and Currency, and
// didLoadAll then runs no action.
const char* contentAction(EventItemType type)
{
    switch (type) {
    case EventItemType::Banner: return "AddBannerContent";
    case EventItemType::Charm: return "AddCharmContent";
    case EventItemType::CrateOneUp: return "AddCrateContent";
    case EventItemType::Card: return "AddCardContent";
    case EventItemType::PlayerTitle: return "AddTitleContent";
    default: return nullptr;
    }
}
}  // namespace event_buy_detail

// The preview camera is made once here and kept across showings, while the charm's controller is
// built anew at each load.
EventBuyItemScreen::EventBuyItemScreen()
    : previewCamera(std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 410, 0), 0.0f, 0.0f, false, false))
{
    // Half a step above EventScreen, which uses layer 49.0.
    screenLayer = 49.5f;
    passesTouchesThrough = false;
    // Unloading at each stop makes the next showing run didLoadAll again, which is what puts a new
    // item's content into the shared screen.
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
}

EventBuyItemScreen::~EventBuyItemScreen() = default;

EventBuyItemScreen* EventBuyItemScreen::screen()
{
    return sharedScreen<EventBuyItemScreen>(event_buy_detail::kScreenName);
}

EventBuyItemLinks& EventBuyItemScreen::links()
{
    // Made at the first call with empty slots, so a slot has to be tested before it is called.
    static EventBuyItemLinks links;
    return links;
}

// Entry point for a purchase. The ownership test comes first, so a refused offer leaves the shared
// screen and its current item untouched.
void EventBuyItemScreen::startWithItem(EventItem& offered)
{
    using namespace event_buy_detail;
    // Just these two kinds are looked up as owned, each in its own table, the same pairing as in
    // isEventItemOwned. Cards, crates and charms can be bought repeatedly.
    if (offered.type == EventItemType::Banner || offered.type == EventItemType::PlayerTitle) {
        const std::string& table =
            offered.type == EventItemType::Banner ? KaloTables::KaloProfileBanner : KaloTables::KaloProfileTitle;
        if (KaloOwnedItemsManager::sharedManager()->isItemOwned(table, offered.itemKey)) {
            ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(kAlreadyOwnedTitle, kAlreadyOwnedText, {"OK"},
                                                                  [](int) {});
            return;
        }
    }
    EventBuyItemScreen* shown = screen();
    // Copied, so the popup does not depend on the caller's offer staying alive. It must be set
    // before the screen is shown, because didLoadAll chooses the content by item.type.
    shown->item = offered;
    if (offered.type != EventItemType::Charm) {
        shown->showWithTransition(ZPTransitionType::LayDown);
        return;
    }
    // For a charm, itemKey is the attachment's key and not the card's. The item is stored before
    // the install starts because setupCharmPreview reads it during the load that follows.
    shown->charmItem = std::make_shared<ZPItem>(KaloTables::KaloAttachment, offered.itemKey);
    // The screen appears from the callback, once the model's packages are there. The callback
    // captures nothing and fetches the shared screen again.
    KaloCharmPreview::installPackages(*shown->charmItem, [] {
        EventBuyItemScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
    });
}

// Maps the activity names sent by the layout to methods. True means the activity was handled here;
// an unknown name returns false.
bool EventBuyItemScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "buyButtonTapped")
        buyTapped();
    else if (activity == "buyInfoTapped")
        buyInfoTapped();
    else if (activity == "charmTapped")
        swingCharm();
    else if (activity == "backButtonTapped")
        hideWithTransition(ZPTransitionType::PickUp);
    else
        return false;
    return true;
}

// Fills the freshly loaded layout. Without a node controller or a "Background" node, the content
// and the price are both skipped, but the base class still gets its call.
void EventBuyItemScreen::didLoadAll()
{
    const std::shared_ptr<NodeBase> background = nodeNamed("Background", true, nullptr);
    if (nodeController && background) {
        // The action runs on the background before the switch below, since the fill methods look
        // up their nodes by name and those nodes belong to the content of this type.
        if (const char* action = event_buy_detail::contentAction(item.type))
            if (std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
                actions->runAction(json(action), background, "", 0.0f, false);
        switch (item.type) {
        case EventItemType::Banner: fillBanner(); break;
        case EventItemType::PlayerTitle: fillTitle(); break;
        case EventItemType::Card: fillCard(); break;
        case EventItemType::CrateOneUp: fillCrate(); break;
        case EventItemType::Charm: fillCharm(); break;
        default: break;
        }
        // Common to all types, so the price is set even when a fill method stopped early on a
        // missing row.
        fillBuyButton();
    }
    ZPScreen::didLoadAll();
}

// Guards the texts of the fill methods. A null contentRow means that the offer needs the store row
// alone, as a crate does; a non-null one must exist as well.
bool EventBuyItemScreen::requireRows(const ZPRow& storeRow, const ZPRow* contentRow)
{
    if (storeRow.exists && (!contentRow || contentRow->exists))
        return true;
    ZPShowMessage(event_buy_detail::kOfferError, "ERROR");
    return false;
}

// A node missing from the layout is skipped. A row without a usable rarity gets the first sprite,
// through rarityIndex.
void EventBuyItemScreen::setRarityCard(const std::string& nodeName, const ZPRow& row)
{
    if (std::shared_ptr<NodeBase> card = nodeNamed(nodeName, true, nullptr))
        card->setSprite(KaloRarity::RarityCardSprites[event_buy_detail::rarityIndex(row)]);
}

// The image is requested from itemKey before the rows are checked, so a missing row leaves the
// preview in place and holds back just the texts and the rarity card.
void EventBuyItemScreen::fillBanner()
{
    using namespace event_buy_detail;
    if (auto preview = std::dynamic_pointer_cast<NodeWebImage>(nodeNamed("BannerPreview", true, nullptr)))
        preview->swapToImage(KaloTables::KaloProfileBanner, item.itemKey);
    const ZPRow store = rowOf(kStoreTable, item.primaryKey);
    const ZPRow banner = rowOf(KaloTables::KaloProfileBanner, item.itemKey);
    if (!requireRows(store, &banner))
        return;
    setTextNode("BannerDescriptionText", store["description"], true);
    // A banner named "Sunset" reads "BUY SUNSET BANNER".
    setTextNode("ItemLabel", "BUY " + upper(banner["name"]) + " BANNER", true);
    setRarityCard("BannerRarityCard", banner);
}

void EventBuyItemScreen::fillTitle()
{
    using namespace event_buy_detail;
    // The label holds no name from a row, so it can be set ahead of the row check; the title
    // itself appears in quotes in the preview node.
    setTextNode("ItemLabel", "BUY PLAYER TITLE", true);
    const ZPRow store = rowOf(kStoreTable, item.primaryKey);
    const ZPRow title = rowOf(KaloTables::KaloProfileTitle, item.itemKey);
    if (!requireRows(store, &title))
        return;
    setTextNode("TitleDescriptionText", store["description"], true);
    setTextNode("TitlePreview", "\"" + title["name"] + "\"", true);
    setRarityCard("TitleRarityCard", title);
}

// Works like fillBanner, with itemKey naming the collectable card.
void EventBuyItemScreen::fillCard()
{
    using namespace event_buy_detail;
    if (auto preview = std::dynamic_pointer_cast<NodeWebImage>(nodeNamed("CardPreview", true, nullptr)))
        preview->swapToImage(KaloTables::KaloCollectableCards, item.itemKey);
    const ZPRow store = rowOf(kStoreTable, item.primaryKey);
    const ZPRow card = rowOf(KaloTables::KaloCollectableCards, item.itemKey);
    if (!requireRows(store, &card))
        return;
    setTextNode("CardDescriptionText", store["description"], true);
    setTextNode("ItemLabel", "BUY " + upper(card["name"]) + " CARD", true);
    setRarityCard("RarityCard", card);
}

// A crate has no content row of its own: its name and description come from the store row, its
// picture from crateImageKey and its featured cards from cardKeys.
void EventBuyItemScreen::fillCrate()
{
    using namespace event_buy_detail;
    if (auto preview = std::dynamic_pointer_cast<NodeWebImage>(nodeNamed("CratePreview", true, nullptr)))
        preview->swapToImage(KaloTables::KaloCrate, item.crateImageKey);
    if (auto featured = std::dynamic_pointer_cast<NodeWebImage>(nodeNamed("CardFeaturePreview", true, nullptr))) {
        std::vector<std::string> previews;
        // EventItem strips the table prefix from these keys, and swapToImages is given full
        // "table+key" names, so the prefix is put back here.
        for (const std::string& key : item.cardKeys)
            previews.push_back(KaloTables::KaloCollectableCards + "+" + key);
        featured->swapToImages(previews);
    }
    const ZPRow store = rowOf(kStoreTable, item.primaryKey);
    if (!requireRows(store, nullptr))
        return;
    setTextNode("CrateDescriptionText", store["description"], true);
    setTextNode("ItemLabel", "BUY " + upper(store["name"]), true);
    fillCardBoxes();
}

// Lists the guaranteed rewards of a crate in up to three boxes and removes the boxes left over.
// For entries of types 3, 9 and 0, box 1 shows rarity index 2, the 9 is skipped, box 2 shows
// "Base" and box 3 is detached.
void EventBuyItemScreen::fillCardBoxes()
{
    // Number of the next free box. It moves on only after an entry was shown, so skipped entries
    // leave no gap.
    int box = 1;
    if (item.reward) {
        for (const GuaranteedRewardEntry& entry : item.reward->makeGuaranteedList()) {
            if (box > event_buy_detail::kCardBoxes)
                break;
            // Types 0 to 6 are card rewards; others, such as the banner (9) and title (10) that
            // EventItem tests for, have no card icon to show.
            if (entry.type < 0 || entry.type > 6)
                continue;
            const std::string n = std::to_string(box);
            setTextNode("CardQuantity" + n, "x" + std::to_string(entry.count), true);
            std::shared_ptr<NodeBase> icon = nodeNamed("CardIcon" + n, true, nullptr);
            if (entry.type == 0) {
                setTextNode("CardName" + n, "Base", true);
                if (icon)
                    icon->setSprite("general_card");
            } else {
                // Type 0 is taken by "Base", so types 1 to 6 map to rarity indexes 0 to 5, in step
                // with the names, colors and sprites.
                const std::size_t rarity = static_cast<std::size_t>(entry.type - 1);
                if (std::shared_ptr<NodeTextLabel> name = setTextNode("CardName" + n, KaloRarity::RarityNames[rarity], true))
                    name->setColor(KaloRarity::RarityColors[rarity]);
                if (icon)
                    icon->setSprite(KaloRarity::RarityCardSprites[rarity]);
            }
            ++box;
        }
    }
    // Continues from the first unused box; without a reward that is box 1, and all three go.
    // Detaching affects just this load, since the next showing loads the layout again.
    for (; box <= event_buy_detail::kCardBoxes; ++box)
        if (std::shared_ptr<NodeBase> unused = nodeNamed("CardBox" + std::to_string(box), true, nullptr))
            if (std::shared_ptr<NodeBase> parent = unused->getParent().lock())
                parent->detachChild(*unused);
}

// A charm is sold through the card that unlocks it, so the name, picture and rarity come from
// cardKey, while the model shown comes from charmItem.
void EventBuyItemScreen::fillCharm()
{
    using namespace event_buy_detail;
    // Built before the row check, so the model appears even if the offer's rows are missing.
    setupCharmPreview();
    const ZPRow store = rowOf(kStoreTable, item.primaryKey);
    const ZPRow card = rowOf(KaloTables::KaloCollectableCards, item.cardKey);
    if (!requireRows(store, &card))
        return;
    setTextNode("CharmDescriptionText", store["description"], true);
    if (auto preview = std::dynamic_pointer_cast<NodeWebImage>(nodeNamed("CharmCardPreview", true, nullptr)))
        preview->swapToImage(KaloTables::KaloCollectableCards, item.cardKey);
    setTextNode("ItemLabel", "BUY " + upper(card["name"]), true);
    setRarityCard("CharmRarityCard", card);
}

void EventBuyItemScreen::setupCharmPreview()
{
    // Passes a weak pointer to this screen, so the call is given no ownership of it. The
    // controller and the camera used here are the ones that render later draws with.
    previewController = KaloCharmPreview::build(weak_from_this(), previewCamera, templateNamed("AttachMount"), charmItem);
}

void EventBuyItemScreen::fillBuyButton()
{
    // A layout without a "BuyButton" of the right class ends here, with no price shown.
    auto button = std::dynamic_pointer_cast<NodeButton>(nodeNamed("BuyButton", true, nullptr));
    if (!button)
        return;
    button->setText(std::to_string(item.cost));
    const std::shared_ptr<NodeBase>& icon = button->getIconNode();
    if (!icon || !nodeController)
        return;
    // The button's own icon stops drawing and serves as the place for the currency icon created
    // below.
    icon->setRenderEnabled(false);
    json currency = templateNamed("CurrencyIcon");
    // Assigning by key to a JSON value such as a string or an array throws, so a template that is
    // not an object is replaced by an empty one.
    if (!currency.is_object())
        currency = json::object();
    // The currency picture comes from the running event's own package, so the same template works
    // for each event.
    currency["SpriteMapBaseResourceID"] = "KaloEvent+" + KaloEventManager::sharedManager()->getCurrentEventKey();
    ZPNodeFactory::createAndLoad<NodeBase>("RubyIcon", icon, currency);
}

void EventBuyItemScreen::buyTapped()
{
    // A balance equal to the price is enough: with a cost of 50, 50 goes on and 49 gets the
    // message. In that case the popup stays open and nothing is sent.
    if (ZPProductUserManager::sharedManager()->eventCurrency < item.cost) {
        ZPFadingTextPopup::showText("You do not have enough " +
                                    KaloEventManager::sharedManager()->getCurrentEventCurrencyName());
        return;
    }
    // The popup leaves before the request is sent, which takes its buy button away while the
    // spinner covers the wait.
    hideWithTransition(ZPTransitionType::PickUp);
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // Both callbacks remove the spinner added above, one on success and one on error. They capture
    // nothing from this screen, so its hiding or a new item does not affect them.
    KaloServerCommand::buyEventItem(
        item.primaryKey, item.cost, [](const json&) { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); },
        [](const json&, const std::string& error) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(error, "ERROR");
        });
}

// Opens the odds for a crate or the legend for a card; for other types the tap has no effect.
void EventBuyItemScreen::buyInfoTapped()
{
    EventBuyItemLinks& open = links();
    if (item.type == EventItemType::CrateOneUp) {
        if (!open.showOddsForDefinition) {
            ZPLogMessage("EventBuyItemScreen: no link is installed for the crate odds popup; nothing happens.");
            return;
        }
        // Hands over a new copy of the reward, so the odds popup holds its own object. An offer
        // without a reward opens nothing.
        if (item.reward)
            open.showOddsForDefinition(std::make_shared<KaloRewardDefinition>(*item.reward), 0, 1, 0, item.primaryKey);
    } else if (item.type == EventItemType::Card) {
        if (!open.showCardLegend) {
            ZPLogMessage("EventBuyItemScreen: no link is installed for the card legend; nothing happens.");
            return;
        }
        open.showCardLegend(item.itemKey);
    }
}

// Used both by a tap and by the timer in advanceByTime. Without a built charm it does nothing,
// which makes a tap before or after the load harmless.
void EventBuyItemScreen::swingCharm()
{
    if (!previewController || item.type != EventItemType::Charm)
        return;
    // Restarting the wait here means that a tap also postpones the next automatic swing by the
    // full interval.
    pokeTimer = 0.0f;
    KaloCharmPreview::poke(previewController);
}

void EventBuyItemScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    if (previewController && item.type == EventItemType::Charm) {
        // The first wait is shorter, because pokeTimer starts at 2.75: the first swing comes after
        // a little more than 0.75 s, later ones after a little more than 3.5 s.
        pokeTimer += seconds;
        if (pokeTimer > kPokeInterval)
            swingCharm();
        // The preview is not part of the screen's own node tree, so it is given its time here;
        // coming after the poke, it moves in the same frame.
        previewController->advanceByTime(seconds);
    }
    if (previewCamera)
        previewCamera->advanceTime(seconds);
}

void EventBuyItemScreen::render()
{
    // Nothing is drawn until the lazy load reports success, as the preview is built during that
    // load.
    if (!loadLazily())
        return;
    KaloCharmPreview::renderOver(*this, previewCamera, previewController);
}

void EventBuyItemScreen::unloadAll()
{
    ZPScreen::unloadAll();
    // The charm's controller is separate from the layout that the base class unloads, so it is
    // released in its own step. The camera is kept for the next showing.
    KaloCharmPreview::release(previewController);
}
