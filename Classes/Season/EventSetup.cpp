#include "Season/EventSetup.h"

#include "Cards/CardLegendScreen.h"
#include "Season/EventBuyItemScreen.h"
#include "Season/EventScreen.h"
#include "Season/KaloEventManager.h"
#include "Season/TriviaScreen.h"

void EventSetup::install()
{
    // Made now: its first use registers the event currency answers the rewards read.
    KaloEventManager::sharedManager();
    EventScreenLinks& event = EventScreen::links();
    event.startTrivia = &TriviaScreen::startWithServerRequest;
    event.showBuyItem = [](const EventItem& item) {
        EventItem copy = item;
        EventBuyItemScreen::startWithItem(copy);
    };
    EventBuyItemScreen::links().showCardLegend = &CardLegendScreen::showScreenForCardKey;
}
