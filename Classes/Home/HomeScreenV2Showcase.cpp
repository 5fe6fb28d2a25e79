#include "Home/HomeScreenV2.h"

#include "Foundation/ZPMessages.h"
#include "Widgets/CarouselItem.h"

// The showcase carousel and the flipping card image. Not built yet: each operation logs one
// line and gives a neutral answer.

FlippingStoreItem::FlippingStoreItem(const nlohmann::json&)
{
}

void HomeScreenV2::showChart(const std::string& name)
{
    ZPLogMessage("HomeScreenV2: the showcase chart " + name + " is not built yet; nothing happens.");
}

void HomeScreenV2::downloadAndShowChart(int chart)
{
    ZPLogMessage("HomeScreenV2: the chart download " + std::to_string(chart) + " is not built yet; nothing happens.");
}

void HomeScreenV2::showHotEntries()
{
    ZPLogMessage("HomeScreenV2: the hot entries are not built yet; nothing happens.");
}

void HomeScreenV2::showContestWinners()
{
    ZPLogMessage("HomeScreenV2: the contest winners are not built yet; nothing happens.");
}

void HomeScreenV2::fillShowcase(const nlohmann::json&, bool)
{
    ZPLogMessage("HomeScreenV2: the showcase is not built yet; nothing happens.");
}

std::vector<std::shared_ptr<CarouselItem>> HomeScreenV2::makeStorePackShowcaseItems()
{
    ZPLogMessage("HomeScreenV2: the store pack entries are not built yet; none.");
    return {};
}

void HomeScreenV2::setChartSelection(const std::string& title, const std::string&)
{
    ZPLogMessage("HomeScreenV2: the chart selection " + title + " is not built yet; nothing happens.");
}

void HomeScreenV2::setupFlippingCards()
{
    ZPLogMessage("HomeScreenV2: the flipping cards are not built yet; nothing happens.");
}

std::vector<FlippingStoreItem> HomeScreenV2::collectFlippingStoreItems()
{
    ZPLogMessage("HomeScreenV2: the flipping card items are not built yet; none.");
    return {};
}

void HomeScreenV2::appendFlippingItems()
{
    ZPLogMessage("HomeScreenV2: the flipping card items are not built yet; nothing happens.");
}

bool HomeScreenV2::touchBegin(float x, float y, long count)
{
    return ZPScreen::touchBegin(x, y, count);
}

bool HomeScreenV2::touchEnd(float x, float y)
{
    return ZPScreen::touchEnd(x, y);
}

bool HomeScreenV2::touchMove(float x, float y)
{
    return ZPScreen::touchMove(x, y);
}

void HomeScreenV2::showcaseBackTapped()
{
    ZPLogMessage("HomeScreenV2: the showcase's back tap is not built yet; nothing happens.");
}

void HomeScreenV2::dropdownTouched()
{
    ZPLogMessage("HomeScreenV2: the chart drop-down is not built yet; nothing happens.");
}

void HomeScreenV2::showcaseUserTouched()
{
    ZPLogMessage("HomeScreenV2: the showcase's designer tap is not built yet; nothing happens.");
}

void HomeScreenV2::favoriteTouched()
{
    ZPLogMessage("HomeScreenV2: the showcase's favourite tap is not built yet; nothing happens.");
}

void HomeScreenV2::upvoteTouched()
{
    ZPLogMessage("HomeScreenV2: the showcase's up vote is not built yet; nothing happens.");
}

void HomeScreenV2::downvoteTouched()
{
    ZPLogMessage("HomeScreenV2: the showcase's down vote is not built yet; nothing happens.");
}

void HomeScreenV2::storeTappedInCarousel()
{
    ZPLogMessage("HomeScreenV2: the showcase's store tap is not built yet; nothing happens.");
}
