#include "Season/EventSetup.h"

#include "Cards/CardLegendScreen.h"
#include "Crates/CollectableProbabilitiesPopupScreen.h"
#include "Home/HomeScreenV2.h"
#include "Home/KaloTestCaseManager.h"
#include "Season/EventBuyItemScreen.h"
#include "Season/EventScreen.h"
#include "Season/KaloEventManager.h"
#include "Season/TriviaScreen.h"

void EventSetup::install()
{
    // Made now: its first use registers the event currency answers the rewards read.
    KaloEventManager* events = KaloEventManager::sharedManager();
    EventBuyItemScreen::links().showOddsForDefinition = [](std::shared_ptr<KaloRewardDefinition> definition,
                                                           int excludeAboveEpic, int showDrawProtection, int storeIndex,
                                                           const std::string& eventKey) {
        CollectableProbabilitiesPopupScreen::showPopupForDefinition(std::move(definition), excludeAboveEpic != 0,
                                                                    showDrawProtection != 0, storeIndex, eventKey);
    };
    HomeLinks& home = HomeScreenV2::links();
    home.isEventRunning = [events] { return events->isEventRunning(); };
    home.currentEventKey = [events] { return events->getCurrentEventKey(); };
    home.currentEventName = [events] { return events->getCurrentEventName(); };
    home.showCurrentEvent = &EventScreen::showCurrentScreen;
    EventScreenLinks& event = EventScreen::links();
    event.startTrivia = &TriviaScreen::startWithServerRequest;
    event.showBuyItem = [](const EventItem& item) {
        EventItem copy = item;
        EventBuyItemScreen::startWithItem(copy);
    };
    EventBuyItemScreen::links().showCardLegend = &CardLegendScreen::showScreenForCardKey;
    KaloTestCaseManager::links().showDebugEvent = [events](const std::string& eventKey) {
        events->debugEventWithKey(eventKey);
        EventScreen::showCurrentScreen();
    };
}
