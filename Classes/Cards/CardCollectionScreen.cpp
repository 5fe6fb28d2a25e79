/*
 * Runs the card collection screen: it loads the caches, turns the player's actions into new grid
 * states and fills the viewer's cells. Loading reads the owned cards first, then the catalogue and
 * the filter, and from these builds the first state. An action rebuilds or edits stagedState and
 * starts the viewer's transition; the viewer then asks for the collection details, and that call
 * copies stagedState to displayedState. Cell filling and taps use displayedState, so their flat
 * indexes match the grid on screen even while a newer state is waiting. The filter popup and the
 * locked-card reading are reached through the function slots in links().
 */
#include "Cards/CardCollectionScreen.h"

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "Cards/CardGridControls.h"
#include "Cards/CardGroupAndSetDetailsScreen.h"
#include "Cards/CollectableCardScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Product/KaloHub.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace card_collection_screen_detail {
const char* const kMarketLayout = "KaloMenu+V8_CardCollectionScreen";
const char* const kPlainLayout = "KaloMenu+V11_CardCollectionScreen";
const char* const kViewerName = "CollectionViewer";
constexpr float kOutOfSight = -10000.0f;
const std::vector<std::string> kPlainCellNodes = {"CardWebImage", "CardOwnedCount", "CircleInner"};
// The order is fixed by populateCellWithItem, which addresses nodes by position, one higher than
// here: "BuyFlag" is entry 3 in this list and node 4 in the cell. Seven names therefore make the
// eight nodes it checks for.
const std::vector<std::string> kMarketCellNodes = {"CardWebImage", "CardOwnedCount", "CircleInner", "BuyFlag",
                                                   "BuyPrice",     "SellFlag",       "SellPrice"};
// Positions are again shifted by one: the label is node 1 and the icon node 2 in
// populateTitleCellWithItem.
const std::vector<std::string> kTitleNodes = {"TitleLabel", "RarityIcon"};

void linkMissing(const std::string& what)
{
    ZPLogMessage("CardCollectionScreen: no link is installed for " + what + "; nothing happens.");
}

void alert(const std::string& text)
{
    ZPLogMessage("CardCollectionScreen: " + text);
    ZPAlertMessage(text);
}

using CardGridControls::cardsFound;
using CardGridControls::cellNode;
using CardGridControls::setText;

// The title cell's badge: the rarity sprites by rarity, then the five tiers.
std::string raritySpriteForTitle(const std::string& title)
{
    // The titles must match kSectionTitles of the builder letter for letter. "AWARDS" has no
    // entry, so it yields the empty text and its title cell shows no icon.
    static const std::vector<std::pair<std::string, std::string>> sprites = {
        {"COMMON", KaloRarity::RarityCardSprites[0]},    {"UNCOMMON", KaloRarity::RarityCardSprites[1]},
        {"RARE", KaloRarity::RarityCardSprites[2]},      {"EPIC", KaloRarity::RarityCardSprites[3]},
        {"LEGENDARY", KaloRarity::RarityCardSprites[4]}, {"MYTHICAL", KaloRarity::RarityCardSprites[5]},
        {"TIER 1 BASE SET", "t1_card"},                  {"TIER 2 BASE SET", "t2_card"},
        {"TIER 3 BASE SET", "t3_card"},                  {"TIER 4 BASE SET", "t4_card"},
        {"TIER 5 BASE SET", "t5_card"}};
    for (const auto& [name, sprite] : sprites)
        if (name == title)
            return sprite;
    return "";
}
} // namespace card_collection_screen_detail

CardCollectionScreen::CardCollectionScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    // Allocated on the heap because loadAll deletes it and puts the layout for the current market
    // setting in its place.
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+CardCollectionScreen");
    unloadOnStop = true;
    forgetOnReset = true;
    screenLayer = 7.0f;
    passesTouchesThrough = false;
}

CardCollectionScreen::~CardCollectionScreen() = default;

CardCollectionScreen* CardCollectionScreen::screen()
{
    return sharedScreen<CardCollectionScreen>("CardCollectionScreen");
}

CardCollectionLinks& CardCollectionScreen::links()
{
    // Created on first use and shared by all callers, so the slots can be filled before any screen
    // exists.
    static CardCollectionLinks slots;
    return slots;
}

// ---- lifecycle ----

void CardCollectionScreen::loadAll()
{
    using namespace card_collection_screen_detail;
    delete baseResourceInfo;
    showMarket = ZPProductConfigManager::sharedManager()->shouldShowMarket();
    baseResourceInfo = new ZPBaseResourceInfo(showMarket ? kMarketLayout : kPlainLayout);
    // Comes last so that the base class loads with the layout chosen above. showMarket is read
    // once per load, which keeps the cell node lists in step with that layout.
    ZPScreen::loadAll();
}

// The order matters: owned counts, locked cards, catalogue and filter must all be ready before the
// first build reads them, and the viewer gets its delegate only once both states are filled.
void CardCollectionScreen::didLoadAll()
{
    using namespace card_collection_screen_detail;
    ZPScreen::didLoadAll();
    searchText.clear();
    // Rows with a count of zero are not fetched, so a card missing from ownedCounts is treated as
    // not owned.
    const std::vector<ZPRow> owned =
        ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere("KaloOwnedCollectableCards", "count > 0");
    ownedCounts = ownedCardCountsFromRows(owned);
    if (links().lockedCardsFromRows)
        lockedCards = links().lockedCardsFromRows(owned);
    else {
        lockedCards.clear();
        linkMissing("the locked-card reading of the card selection");
    }
    loadCardCatalogue();
    // Both slots are needed: the popup is reset first and its filter read afterwards, so the
    // screen and the popup start from the same settings.
    if (links().resetFilter && links().getFilterSettings) {
        links().resetFilter(FilterSettings::kCollectionContext);
        stagedState.filter = links().getFilterSettings();
    } else {
        // The reset of the collection context is the record's own; the popup only shows it.
        linkMissing("the card filter popup");
        stagedState.filter.resetForContext(FilterSettings::kCollectionContext);
    }
    // Kept as the baseline that updateFilterText passes along with the staged state.
    defaultFilter = stagedState.filter;
    stagedState = buildCardCollection(defaultSortType, smallCellType, stagedState.filter, "");
    displayedState = stagedState;
    collectionViewer = typedNodeNamed<NodeCollectionViewer>(kViewerName, "CardCollectionScreen", true);
    // Shares ownership with the screen while pointing at its delegate base. shared_from_this
    // requires that the screen is already held by a shared_ptr.
    if (collectionViewer)
        collectionViewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void CardCollectionScreen::unloadAll()
{
    ZPScreen::unloadAll();
    collectionViewer.reset();
}

void CardCollectionScreen::restartTransition()
{
    if (collectionViewer)
        collectionViewer->startTransition();
}

// ---- the viewer's delegate ----

void CardCollectionScreen::getCollectionDetails(std::vector<NodeCollectionSection>& viewerSections,
                                                NodeNameLists& cellNodeNames, NodeNameLists& titleNodeNames,
                                                NodeCollectionViewer*)
{
    using namespace card_collection_screen_detail;
    // The only place after loading where the staged state becomes the displayed one. Everything
    // below describes that same copy, so the viewer's sections and the card keys used for cells
    // and taps agree.
    displayedState = stagedState;
    cellNodeNames[largeCellType] = showMarket ? kMarketCellNodes : kPlainCellNodes;
    // Small cells have no price nodes, with or without the market.
    cellNodeNames[smallCellType] = kPlainCellNodes;
    titleNodeNames[largeCellType] = kTitleNodes;
    titleNodeNames[smallCellType] = kTitleNodes;
    viewerSections = displayedState.sections;
    // The builder leaves the cell type of a section unset; it is filled in here from the state,
    // which is why a change of card size needs no new build.
    for (NodeCollectionSection& section : viewerSections)
        section.cellType = displayedState.cellType;
}

void CardCollectionScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer*)
{
    // An index that yields no card is ignored.
    if (const std::string* card = CardGridControls::cardAt(displayedState, flatIndex))
        CollectableCardScreen::showScreenForCardKey(*card);
}

// Fills one cell for the card at the flat index. The picture, count and circle apply to all cells;
// the prices only to large cells with the market on. Both outcomes of each choice are written, so
// a cell filled again for another card does not keep the earlier one's badges.
void CardCollectionScreen::populateCellWithItem(int flatIndex, int, int, std::string cellType, NodeVector& nodes,
                                                NodeCollectionViewer*)
{
    using namespace card_collection_screen_detail;
    const std::string* card = CardGridControls::cardAt(displayedState, flatIndex);
    if (!card)
        return;
    const std::string& key = *card;
    const auto [picture, countLabel, circle] = CardGridControls::showCardPicture(nodes, key);
    const auto owned = ownedCounts.find(key);
    const int count = owned == ownedCounts.end() ? 0 : owned->second;
    CardGridControls::setPictureAvailable(picture, count >= 1);
    if (countLabel) {
        countLabel->setRenderEnabled(count >= 1);
        if (count >= 1)
            setText(countLabel, std::to_string(count));
    }
    if (circle)
        circle->setRenderEnabled(count >= 1);

    std::shared_ptr<NodeBase> buyFlag = cellNode(nodes, 4);
    std::shared_ptr<NodeBase> buyPrice = cellNode(nodes, 5);
    std::shared_ptr<NodeBase> sellFlag = cellNode(nodes, 6);
    std::shared_ptr<NodeBase> sellPrice = cellNode(nodes, 7);
    // Stops here unless this is a complete market cell: the seven named nodes plus one make eight,
    // and each price node must be present.
    if (!showMarket || cellType != largeCellType || nodes.size() != 8 || !buyFlag || !buyPrice || !sellFlag ||
        !sellPrice)
        return;
    const auto [buy, sell] = KaloCollectableCardManager::getBuyAndSellPriceForCard(key);
    // A price of 0 means there is no offer. Its flag is then shifted out of view by its x offset,
    // and an offset of 0 brings it back.
    if (buy != 0) {
        buyFlag->getTransformation().offset.x = 0.0f;
        setText(buyPrice, std::to_string(buy));
        // A layout without a numeric offset keeps the count where it is.
        const json offset = templateNamed("CountOffsetFromTop");
        // The count circle moves only while the buy flag is shown; the other branch puts it back
        // to 0.
        if (circle)
            circle->getTransformation().offset.y = offset.is_number() ? offset.get<float>() : 0.0f;
    } else {
        buyFlag->getTransformation().offset.x = kOutOfSight;
        if (circle)
            circle->getTransformation().offset.y = 0.0f;
    }
    if (sell != 0) {
        sellFlag->getTransformation().offset.x = 0.0f;
        setText(sellPrice, std::to_string(sell));
    } else {
        sellFlag->getTransformation().offset.x = kOutOfSight;
    }
}

void CardCollectionScreen::populateTitleCellWithItem(int, std::string, std::string title, NodeVector& nodes,
                                                     NodeCollectionViewer*)
{
    using namespace card_collection_screen_detail;
    if (nodes.size() < 3)
        return;
    setText(nodes[1], title);
    if (!nodes[2])
        return;
    const std::string sprite = raritySpriteForTitle(title);
    if (!sprite.empty())
        nodes[2]->setSprite(sprite);
    // Hides the icon for titles without a sprite and shows it again if the cell is later used for
    // one that has a sprite.
    nodes[2]->setRenderEnabled(!sprite.empty());
}

// ---- activities ----

bool CardCollectionScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    using namespace card_collection_screen_detail;
    if (activity == "setsTapped")
        CardGroupAndSetDetailsScreen::showScreenForKeys("", "", "", nullptr);
    else if (activity == "sortTouched")
        sortTouched();
    else if (activity == "filterTouched")
        filterTouched();
    else if (activity == "cardSizeTouched")
        toggleCardSize();
    else if (activity == "backButtonTapped")
        KaloHub::returnFrom(this);
    else if (activity == "searchButtonTapped")
        searchTouched();
    else
        return false;
    // True means the activity name is known here, even if the action itself did nothing, such as a
    // filter tap without a popup installed. Unknown names return false.
    return true;
}

void CardCollectionScreen::sortTouched()
{
    CardGridControls::showSortPicker(true, [this](const std::string& text) { sortOptionChosen(text); });
}

void CardCollectionScreen::sortOptionChosen(const std::string& optionText)
{
    CardGridControls::takeSortOption(*this, optionText, [this](CardCollectionScreenSortType sortType) {
        // Must come before the build, which reads the dates or global counts from the caches that
        // this call fills on demand.
        loadForSort(sortType);
        // The search in force stays: its quoted text and the clear face remain on screen.
        stagedState = buildCardCollection(sortType, stagedState.cellType, stagedState.filter, searchText);
        restartTransition();
    });
}

// The button has two roles, decided by searchText: with a search in force it clears that search,
// otherwise it asks for a new one.
void CardCollectionScreen::searchTouched()
{
    if (!searchText.empty()) {
        stagedState =
            buildCardCollection(displayedState.sortType, displayedState.cellType, displayedState.filter, "");
        // The label reads the search of the staged state, which is now none.
        updateFilterText();
        CardGridControls::showSearchFaces(*this, false);
        searchText.clear();
        restartTransition();
        return;
    }
    CardGridControls::askForSearch(false, [this](const std::string& text) { searchFor(text); });
}

// Builds into a local state first. If nothing matches, the staged state, the label and searchText
// stay as they were, and an earlier grid remains in use.
void CardCollectionScreen::searchFor(const std::string& text)
{
    // Matched against the cached names and keys; the text never reaches a query.
    CardCollectionState built =
        buildCardCollection(displayedState.sortType, displayedState.cellType, displayedState.filter, text);
    if (built.sections.empty()) {
        CardGridControls::showNoCardsFound(text);
        return;
    }
    stagedState = std::move(built);
    updateFilterText();
    restartTransition();
    std::shared_ptr<NodeBase> searchIcon = nodeNamed("SearchIcon", true, nullptr);
    std::shared_ptr<NodeBase> xIcon = nodeNamed("XIcon", true, nullptr);
    std::shared_ptr<NodeBase> checkmark = nodeNamed("Checkmark", true, nullptr);
    // The icons change only if all three are found, so the bar never shows a partly switched set.
    if (searchIcon && xIcon && checkmark) {
        checkmark->setRenderEnabled(true);
        searchIcon->setRenderEnabled(false);
        xIcon->setRenderEnabled(true);
    }
    // From now on the search button clears instead of asking, and a new sort keeps this text.
    searchText = text;
}

void CardCollectionScreen::filterTouched()
{
    if (!links().showPopup) {
        card_collection_screen_detail::linkMissing("the card filter popup");
        return;
    }
    // The popup starts with the number of cards in the staged state; filterChanged reports a new
    // number after each change.
    links().showPopup([this](const FilterSettings& newFilter) { filterChanged(newFilter); },
                      card_collection_screen_detail::cardsFound(stagedState), 0);
}

// Rebuilds with the new filter and keeps the search of the displayed state. The default name order
// needs no loadForSort. Unlike a search, a filter that leaves no cards is accepted, and the grid
// becomes empty.
void CardCollectionScreen::filterChanged(const FilterSettings& newFilter)
{
    stagedState = buildCardCollection(defaultSortType, smallCellType, newFilter, displayedState.searchText);
    updateFilterText();
    if (links().setCardsFound)
        links().setCardsFound(card_collection_screen_detail::cardsFound(stagedState));
    if (auto viewer = typedNodeNamed<NodeCollectionViewer>(card_collection_screen_detail::kViewerName,
                                                           "CardCollectionScreen", true))
        viewer->startTransition();
}

void CardCollectionScreen::toggleCardSize()
{
    // The collection's bar needs its checkmark as well.
    if (!nodeNamed("Checkmark", true, nullptr) ||
        !CardGridControls::switchCardSize(*this, stagedState, smallCellType, largeCellType)) {
        card_collection_screen_detail::alert("Failed to find CollectionScreen menu nodes");
        return;
    }
    restartTransition();
}

// Reads stagedState, so it has to be called after a new state has been assigned, not before.
void CardCollectionScreen::updateFilterText()
{
    if (!CardGridControls::showFilterText(*this, stagedState, defaultFilter))
        card_collection_screen_detail::alert("Failed to find text nodes");
}
