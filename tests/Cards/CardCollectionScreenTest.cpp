// The card collection over its bundled layouts on the headless surface, with the real screen
// manager, the real collection viewer and its 0.75 s transitions on the virtual clock, the real
// option picker, search form and message popup, and the real object store holding a small card
// catalogue and the player's cards.

#include "../Home/HomeScreenKit.h"

#include <map>
#include <string>
#include <vector>

#include "Cards/CardCollectionScreen.h"
#include "Cards/CollectableCardScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Home/HomeLinksSetup.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPOptionSelectScreen.h"
#include "TextCount.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextEdit.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

namespace card_collection_screen_test {

using Keys = std::vector<std::string>;
using Sort = CardCollectionScreenSortType;

class CardCollectionScreenTest : public zptest::home::HomeScreenFixture {
protected:
    void SetUp() override
    {
        HomeScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        struct Card {
            const char* key;
            const char* name;
            const char* rarity;
            const char* variant;
        };
        for (const Card& card : {Card{"AK47_Rust", "Rusty Rifle", "0", "Base"}, Card{"M4_Plain", "Akimbo Carbine", "0", "Base"},
                                 Card{"Glock_T1", "Glock Tier", "0", "Tier1"}, Card{"Viper_Epic", "Viper", "3", "Base"},
                                 Card{"Legend_Lock", "Legend", "4", "Base"}})
            put("KaloCollectableCards", {{"key", card.key}, {"name", card.name}, {"itemType", "KaloGun"},
                                         {"rarity", card.rarity}, {"variantKey", card.variant}, {"setKey", "Alpha"},
                                         {"groupKey", "G1"}, {"isAward", "0"}, {"isActive", "1"},
                                         {"productTarget", "128"}, {"dateModified", "1"}});
        put("KaloCollectableSets", {{"key", "Alpha"}, {"groupEndPrint", "{}"}});
        // Owned: three, one and one locked pair; M4_Plain's row holds no copy any more.
        for (const auto& [card, count, locked] : {std::tuple{"AK47_Rust", "3", "0"}, std::tuple{"Glock_T1", "1", "0"},
                                                  std::tuple{"Legend_Lock", "2", "1"}, std::tuple{"M4_Plain", "0", "0"}})
            put("KaloOwnedCollectableCards", {{"key", card}, {"card", card}, {"count", count}, {"locked", locked},
                                              {"dateModified", "100"}});
    }

    void TearDown() override
    {
        CardCollectionScreen::links() = CardCollectionLinks();
        if (screens)
            zptest::capturedStdout([&] { screens->reset(); });
        HomeScreenFixture::TearDown();
    }

    static void put(const std::string& table, std::unordered_map<std::string, std::string> columns)
    {
        ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(ZPRow(table, std::move(columns))));
    }

    CardCollectionScreen* showCards()
    {
        CardCollectionScreen* cards = CardCollectionScreen::screen();
        log += zptest::capturedStdout([&] {
            cards->show();
            settle();
        });
        EXPECT_TRUE(shown("CardCollectionScreen"));
        return cards;
    }

    // Frames until the viewer's transition has ended.
    void rebuild(CardCollectionScreen& cards)
    {
        ASSERT_NE(cards.collectionViewer, nullptr);
        for (int i = 0; i < 90 && cards.collectionViewer->transitionActive; ++i)
            frame();
        frame();
        EXPECT_FALSE(cards.collectionViewer->transitionActive);
    }

    static std::map<int, NodeVector> itemCells(CardCollectionScreen& cards)
    {
        std::map<int, NodeVector> cells;
        for (const auto& [index, placed] : cards.collectionViewer->activeCells)
            if (placed.nodes.size() > 3 && placed.nodes[1] && placed.nodes[1]->getName() == "CardWebImage")
                cells[index] = placed.nodes;
        return cells;
    }

    static bool renders(CardCollectionScreen& cards, const std::string& nodeName)
    {
        std::shared_ptr<NodeBase> node = cards.nodeNamed(nodeName, false, nullptr);
        return node && node->getRenderEnabled();
    }

    static std::vector<std::string> titles(const std::vector<NodeCollectionSection>& sections)
    {
        std::vector<std::string> names;
        for (const NodeCollectionSection& section : sections)
            names.push_back(section.title + " " + std::to_string(section.itemCount) + " " + section.cellType);
        return names;
    }

    std::string log;
};

} // namespace card_collection_screen_test

using namespace card_collection_screen_test;

// The home screen's cards button slides the collection in; it lists the owned cards only, in
// small cells drawn white with their counts, and its back button slides the home screen back.
TEST_F(CardCollectionScreenTest, HomeOpensTheOwnedCardsInSmallCellsAndBackReturnsHome)
{
    HomeLinksSetup::install();
    HomeScreenV2* home = showHome();
    log += zptest::capturedStdout([&] {
        EXPECT_TRUE(activity(*home, "cardsTapped"));
        EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::SlideLeftReplace);
        settle();
    });
    ASSERT_TRUE(shown("CardCollectionScreen"));
    EXPECT_FALSE(shown("HomeScreenV2"));
    CardCollectionScreen* cards = CardCollectionScreen::screen();
    ASSERT_NE(cards->baseResourceInfo, nullptr);
    EXPECT_EQ(cards->baseResourceInfo->getBaseResourceID(), "KaloMenu+V11_CardCollectionScreen");
    EXPECT_FALSE(cards->showMarket);
    EXPECT_EQ(zptest::countOf(log, "CardCollectionScreen: no link is installed for the card filter popup"), 1u) << log;

    ASSERT_NE(cards->collectionViewer, nullptr);
    EXPECT_EQ(titles(cards->collectionViewer->sections),
              (Keys{"LEGENDARY 1 CollectionSmall", "COMMON 1 CollectionSmall", "TIER 1 BASE SET 1 CollectionSmall"}));
    EXPECT_EQ(cards->displayedState.cardKeys, (Keys{"Legend_Lock", "AK47_Rust", "Glock_T1"}));
    EXPECT_FALSE(cards->defaultFilter.includeNotOwned) << "the collection's reset filter";
    EXPECT_EQ(cards->ownedCounts.count("M4_Plain"), 0u) << "only rows holding a copy";

    const auto cells = itemCells(*cards);
    ASSERT_EQ(cells.size(), 3u);
    const std::map<int, std::string> counts = {{0, "2"}, {1, "3"}, {2, "1"}};
    for (const auto& [index, nodes] : cells) {
        SCOPED_TRACE(index);
        EXPECT_EQ(nodes[1]->getColor(), zcore::Vec4(1, 1, 1, 1));
        EXPECT_TRUE(nodes[2]->getRenderEnabled());
        EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(nodes[2])->getText(), counts.at(index));
        EXPECT_TRUE(nodes[3]->getRenderEnabled());
        auto image = std::dynamic_pointer_cast<NodeWebImage>(nodes[1]);
        ASSERT_NE(image, nullptr);
        EXPECT_NE(image->getImageFileName().find(cards->displayedState.cardKeys[static_cast<size_t>(index)]),
                  std::string::npos)
            << image->getImageFileName();
    }

    EXPECT_TRUE(activity(*cards, "backButtonTapped"));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::SlideRightReplace);
    settle();
    EXPECT_TRUE(shown("HomeScreenV2"));
    EXPECT_FALSE(shown("CardCollectionScreen"));
    EXPECT_FALSE(activity(*cards, "noSuchActivity"));
}

// Every action builds into the staged state; the viewer hands it over at the middle of its
// transition, and until then cells and taps read the displayed state.
TEST_F(CardCollectionScreenTest, ActionsStageABuildThatTheViewerTakesOverAtItsMidpoint)
{
    CardCollectionScreen* cards = showCards();
    cards->toggleCardSize();
    EXPECT_EQ(cards->stagedState.cellType, "CollectionLarge");
    EXPECT_EQ(cards->displayedState.cellType, "CollectionSmall");
    ASSERT_TRUE(cards->collectionViewer->transitionActive);
    frames(20);  // a third of a second: not yet at the midpoint
    EXPECT_EQ(cards->displayedState.cellType, "CollectionSmall");
    frames(5);
    EXPECT_EQ(cards->displayedState.cellType, "CollectionLarge");
    rebuild(*cards);
    EXPECT_EQ(titles(cards->collectionViewer->sections)[0], "LEGENDARY 1 CollectionLarge");
    EXPECT_EQ(cards->nodeNamed("BigCardBackgorund", false, nullptr)->getColor(), zcore::Vec4(1, 1, 1, 1));
    EXPECT_EQ(cards->nodeNamed("SmallCardText", false, nullptr)->getColor(), zcore::Vec4(0.2f, 0.2f, 0.22f, 1));
    EXPECT_EQ(cards->nodeNamed("BigCardText", false, nullptr)->getColor(), zcore::Vec4(0.69f, 0.137f, 0.137f, 1));

    // Sorting by owned count: the most copies first within each section.
    cards->sortTouched();
    settle();
    ASSERT_TRUE(shown("ZPOptionSelectScreen"));
    ZPOptionSelectScreen* picker = ZPOptionSelectScreen::screen();
    EXPECT_EQ(picker->title, "SORT BY");
    EXPECT_EQ(picker->options, (Keys{"NAME", "OWNED COUNT", "GLOBAL COUNT", "DATE COLLECTED"}));
    picker->optionCallback("BACK_PRESSED", -1);
    EXPECT_FALSE(cards->collectionViewer->transitionActive) << "backing out changes nothing";
    EXPECT_EQ(textOf(*cards, "SortDefaultText"), "SORT");
    cards->sortOptionChosen("DATE COLLECTED");
    EXPECT_EQ(cards->stagedState.sortType, Sort::DateCollected);
    EXPECT_FALSE(cards->datesCollected.empty()) << "read on first use";
    EXPECT_EQ(textOf(*cards, "SortDefaultText"), "DATE COLLECTED");
    EXPECT_EQ(cards->stagedState.cellType, "CollectionLarge") << "a sort keeps the cell size";
    rebuild(*cards);
    EXPECT_EQ(cards->displayedState.sortType, Sort::DateCollected);
}

// A search lists the cards whose name or key holds the text, shows the clear face and the
// quoted text; a sort keeps it; a text nothing holds says so and keeps the grid; the next tap
// on the search button clears it.
TEST_F(CardCollectionScreenTest, ASearchMatchesNamesAndKeysAndStaysThroughASort)
{
    CardCollectionScreen* cards = showCards();
    FilterSettings everything;
    cards->filterChanged(everything);
    rebuild(*cards);
    EXPECT_EQ(textOf(*cards, "FilterText"), "FILTER ENABLED");
    EXPECT_TRUE(renders(*cards, "FilterText"));
    EXPECT_FALSE(renders(*cards, "FilterDefaultText"));
    ASSERT_EQ(cards->displayedState.cardKeys.size(), 5u);

    EXPECT_TRUE(activity(*cards, "searchButtonTapped"));
    settle();
    ASSERT_TRUE(shown("ZPInputScreen"));
    ZPInputScreen* form = ZPInputScreen::screen();
    EXPECT_EQ(form->title, "FIND CARD");
    EXPECT_EQ(form->fieldTitles, Keys{"All or Part of a Card Name or Set Name"});
    EXPECT_EQ(form->buttonTexts, (Keys{"CANCEL", "SEARCH"}));
    auto field = std::dynamic_pointer_cast<NodeTextEdit>(form->nodeNamed("Field1of1", false, nullptr));
    ASSERT_NE(field, nullptr);
    field->setText("ak");
    form->handleNodeActivity("button2", nullptr, NodeActivityData());
    settle();
    rebuild(*cards);
    // "Akimbo Carbine" matches by name, AK47_Rust by key.
    EXPECT_EQ(cards->displayedState.cardKeys, (Keys{"AK47_Rust", "M4_Plain"}));
    EXPECT_EQ(cards->searchText, "ak");
    EXPECT_EQ(textOf(*cards, "FilterText"), "\"ak\" + FILTER");
    EXPECT_TRUE(renders(*cards, "XIcon"));
    EXPECT_FALSE(renders(*cards, "SearchIcon"));
    EXPECT_TRUE(renders(*cards, "Checkmark"));

    cards->sortOptionChosen("OWNED COUNT");
    rebuild(*cards);
    EXPECT_EQ(cards->displayedState.cardKeys, (Keys{"AK47_Rust", "M4_Plain"})) << "the sort keeps the search";
    EXPECT_EQ(cards->displayedState.searchText, "ak");

    cards->searchFor("zzz");
    settle();
    ASSERT_TRUE(shown("ZPEasyPopupScreen"));
    EXPECT_EQ(textOf(*ZPEasyPopupScreen::screen(), "TitleLabel"), "NO CARDS FOUND");
    auto message = std::dynamic_pointer_cast<NodeTextMultiLine>(
        ZPEasyPopupScreen::screen()->nodeNamed("ContentText", false, nullptr));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getText(), "No card was found using your search term \"zzz\"");
    EXPECT_EQ(cards->searchText, "ak");
    EXPECT_EQ(cards->stagedState.cardKeys, (Keys{"AK47_Rust", "M4_Plain"}));
    ZPEasyPopupScreen::screen()->handleNodeActivity("button1", nullptr, NodeActivityData());
    settle();

    EXPECT_TRUE(activity(*cards, "searchButtonTapped"));
    rebuild(*cards);
    EXPECT_FALSE(shown("ZPInputScreen")) << "the tap clears instead of asking";
    EXPECT_EQ(cards->searchText, "");
    EXPECT_EQ(cards->displayedState.cardKeys.size(), 5u);
    EXPECT_EQ(cards->displayedState.sortType, Sort::OwnedCount);
    EXPECT_TRUE(renders(*cards, "SearchIcon"));
    EXPECT_FALSE(renders(*cards, "XIcon"));
    EXPECT_EQ(textOf(*cards, "FilterText"), "FILTER ENABLED");
}

// A filter change from the popup rebuilds in name order and small cells, keeps the search and
// tells the popup the new count; the popup's reset gives the collection's filter.
TEST_F(CardCollectionScreenTest, TheFilterPopupsChangesReturnToNameOrderAndSmallCells)
{
    std::vector<std::string> calls;
    std::function<void(const FilterSettings&)> onChange;
    FilterSettings popupFilter;
    CardCollectionLinks& links = CardCollectionScreen::links();
    links.resetFilter = [&](int context) {
        calls.push_back("resetFilter " + std::to_string(context));
        popupFilter.resetForContext(context);
    };
    links.getFilterSettings = [&] { return popupFilter; };
    links.showPopup = [&](std::function<void(const FilterSettings&)> callback, int found, int mode) {
        calls.push_back("showPopup " + std::to_string(found) + " " + std::to_string(mode));
        onChange = std::move(callback);
    };
    links.setCardsFound = [&](int found) { calls.push_back("setCardsFound " + std::to_string(found)); };
    links.lockedCardsFromRows = [&](const std::vector<ZPRow>& rows) {
        std::unordered_set<std::string> locked;
        for (const ZPRow& row : rows)
            if (row["locked"] == "1")
                locked.insert(row["card"]);
        return locked;
    };

    CardCollectionScreen* cards = showCards();
    EXPECT_EQ(cards->lockedCards, (std::unordered_set<std::string>{"Legend_Lock"}));
    cards->toggleCardSize();
    cards->sortOptionChosen("OWNED COUNT");
    cards->searchFor("l");
    rebuild(*cards);
    EXPECT_TRUE(activity(*cards, "filterTouched"));
    ASSERT_TRUE(onChange);
    FilterSettings unlockedOnly = popupFilter;
    unlockedOnly.includeLocked = false;
    onChange(unlockedOnly);
    rebuild(*cards);
    EXPECT_EQ(calls, (Keys{"resetFilter 1", "showPopup 3 0", "setCardsFound 2"}));
    EXPECT_EQ(cards->displayedState.cellType, "CollectionSmall");
    EXPECT_EQ(cards->displayedState.sortType, Sort::Name);
    EXPECT_EQ(cards->displayedState.searchText, "l");
    EXPECT_EQ(cards->displayedState.cardKeys, (Keys{"AK47_Rust", "Glock_T1"}));
    EXPECT_EQ(textOf(*cards, "FilterText"), "\"l\" + FILTER");
    EXPECT_EQ(textOf(*cards, "SortDefaultText"), "OWNED COUNT") << "the labels keep the earlier choice";
    EXPECT_EQ(cards->nodeNamed("BigCardBackgorund", false, nullptr)->getColor(), zcore::Vec4(1, 1, 1, 1));

    onChange(popupFilter);
    rebuild(*cards);
    EXPECT_EQ(textOf(*cards, "FilterText"), "\"l\"") << "the reset filter with a search";
}

// With the market shown the large cells of the market layout carry the buy and sell flags with
// the manager's prices (moved by the trading fee price points); a card without a buy price
// hides its flag and keeps its count at the top. Small cells never show prices.
TEST_F(CardCollectionScreenTest, TheMarketLayoutsLargeCellsShowTheBuyAndSellPrices)
{
    loadConfiguration("{}", R"(, "ShowMarket": true, "TradingFeePricePoints": [10, 50, 100])");
    ASSERT_TRUE(KaloCollectableCardManager::sharedManager()->startup());
    KaloCollectableCardManager::setGlobalCardCounts(
        nlohmann::json::parse(R"({"AK47_Rust": [120, 40, 35], "Glock_T1": [7, 0, 5]})"));
    CardCollectionScreen* cards = showCards();
    EXPECT_TRUE(cards->showMarket);
    EXPECT_EQ(cards->baseResourceInfo->getBaseResourceID(), "KaloMenu+V8_CardCollectionScreen");
    for (const auto& [index, nodes] : itemCells(*cards))
        EXPECT_EQ(nodes.size(), 4u) << "small cells: three nodes";

    // Two large cells fill the viewer: only commons and tier 1 bring both priced cards in.
    FilterSettings commons = cards->defaultFilter;
    commons.common = commons.tier1 = true;
    cards->filterChanged(commons);
    cards->toggleCardSize();
    rebuild(*cards);
    const float countOffset = cards->templateNamed("CountOffsetFromTop").get<float>();
    ASSERT_NE(countOffset, 0.0f);
    const auto [glockBuy, glockSell] = KaloCollectableCardManager::getBuyAndSellPriceForCard("Glock_T1");
    ASSERT_EQ(glockBuy, 0);
    ASSERT_NE(glockSell, 0);
    struct Expect {
        bool buyShown;
        std::string buy;
        bool sellShown;
        std::string sell;
        float countY;
    };
    const std::map<std::string, Expect> expected = {
        {"AK47_Rust", {true, "41", true, "34", countOffset}},
        {"Glock_T1", {false, "", true, std::to_string(glockSell), 0.0f}},
    };
    const auto cells = itemCells(*cards);
    ASSERT_EQ(cells.size(), 2u);
    for (const auto& [index, nodes] : cells) {
        const std::string& key = cards->displayedState.cardKeys[static_cast<size_t>(index)];
        SCOPED_TRACE(key);
        ASSERT_EQ(nodes.size(), 8u);
        const Expect& e = expected.at(key);
        EXPECT_EQ(nodes[4]->getTransformation().offset.x, e.buyShown ? 0.0f : -10000.0f);
        EXPECT_EQ(nodes[6]->getTransformation().offset.x, e.sellShown ? 0.0f : -10000.0f);
        if (e.buyShown) {
            EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(nodes[5])->getText(), e.buy);
        }
        if (e.sellShown) {
            EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(nodes[7])->getText(), e.sell);
        }
        EXPECT_EQ(nodes[3]->getTransformation().offset.y, e.countY);
    }
}

// An unowned card that a filter lists is drawn dimmed, without its count or disc.
TEST_F(CardCollectionScreenTest, CardsNotOwnedAreDimmedWithoutACount)
{
    CardCollectionScreen* cards = showCards();
    cards->filterChanged(FilterSettings());
    rebuild(*cards);
    int dimmed = 0;
    for (const auto& [index, nodes] : itemCells(*cards)) {
        const std::string& key = cards->displayedState.cardKeys[static_cast<size_t>(index)];
        if (cards->ownedCounts.count(key))
            continue;
        SCOPED_TRACE(key);
        ++dimmed;
        EXPECT_EQ(nodes[1]->getColor(), zcore::Vec4(0.5f, 0.5f, 0.5f, 0.8f));
        EXPECT_FALSE(nodes[2]->getRenderEnabled());
        EXPECT_FALSE(nodes[3]->getRenderEnabled());
    }
    EXPECT_EQ(dimmed, 2) << "M4_Plain and Viper_Epic";
}

// A tap between a build and the middle of the viewer's transition opens the card at that index
// of the list still shown; after the hand-over, the same index is the new list's card.
TEST_F(CardCollectionScreenTest, ATapOpensTheCardOfTheListStillShown)
{
    CardCollectionScreen* cards = showCards();
    ASSERT_EQ(cards->displayedState.cardKeys.front(), "Legend_Lock");
    FilterSettings notOwned;
    notOwned.includeOwned = false;
    cards->filterChanged(notOwned);
    ASSERT_EQ(cards->stagedState.cardKeys.front(), "Viper_Epic");
    cards->itemWasTapped(0, 0, 0, cards->collectionViewer.get());
    EXPECT_EQ(CollectableCardScreen::screen()->cardKey, "Legend_Lock");
    rebuild(*cards);
    cards->itemWasTapped(0, 0, 0, cards->collectionViewer.get());
    EXPECT_EQ(CollectableCardScreen::screen()->cardKey, "Viper_Epic");
    cards->itemWasTapped(9, 0, 9, cards->collectionViewer.get());
    EXPECT_EQ(CollectableCardScreen::screen()->cardKey, "Viper_Epic") << "an index past the list opens nothing";
}

// The home screen's challenges badge counts the collectable card manager's claimable set rewards.
TEST_F(CardCollectionScreenTest, TheHomeBadgeCountsTheClaimableSetRewards)
{
    HomeLinksSetup::install();
    ASSERT_TRUE(HomeScreenV2::links().countClaimableSetRewards);
    KaloCollectableCardManager* manager = KaloCollectableCardManager::sharedManager();
    manager->completedSetRewards.clear();
    EXPECT_EQ(HomeScreenV2::links().countClaimableSetRewards(), 0);
    manager->completedSetRewards.resize(2);
    manager->inProgressSetRewards.resize(3);
    EXPECT_EQ(HomeScreenV2::links().countClaimableSetRewards(), 2) << "only the completed ones";
}
