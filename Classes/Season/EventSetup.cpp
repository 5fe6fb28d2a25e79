/*
 * Connects the event screen and the item purchase popup to the trivia game, the odds popup and the
 * card legend by putting functions into their static link slots. It has to run before a player can
 * tap anything that uses those slots.
 */
#include "Season/EventSetup.h"

#include "Cards/CardLegendScreen.h"
#include "Crates/CollectableProbabilitiesPopupScreen.h"
#include "Season/EventBuyItemScreen.h"
#include "Season/EventScreen.h"
#include "Season/KaloEventManager.h"
#include "Season/TriviaScreen.h"

void EventSetup::install()
{
    // Made now: its first use registers the event currency answers the rewards read.
    KaloEventManager::sharedManager();
    EventBuyItemScreen::links().showOddsForDefinition = [](std::shared_ptr<KaloRewardDefinition> definition,
                                                           int excludeAboveEpic, int showDrawProtection, int storeIndex,
                                                           const std::string& eventKey) {
        // The slot passes these two choices as int; any value other than 0 counts as true.
        CollectableProbabilitiesPopupScreen::showPopupForDefinition(std::move(definition), excludeAboveEpic != 0,
                                                                    showDrawProtection != 0, storeIndex, eventKey);
    };
    // Must be a reference: the assignments below have to reach the shared slots, not a copy of
    // them.
    EventScreenLinks& event = EventScreen::links();
    event.startTrivia = &TriviaScreen::startWithServerRequest;
    event.showBuyItem = [](const EventItem& item) {
        EventItem copy = item;
        EventBuyItemScreen::startWithItem(copy);
    };
    EventBuyItemScreen::links().showCardLegend = &CardLegendScreen::showScreenForCardKey;
}
