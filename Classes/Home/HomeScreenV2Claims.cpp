#include "Home/HomeScreenV2.h"

#include "Foundation/ZPMessages.h"

// The free claims and the timing operations. Not built yet: each operation logs one line and
// gives a neutral answer.

double HomeScreenV2::getSecondsUntilFreeCoins()
{
    ZPLogMessage("HomeScreenV2: the free coin timer is not built yet; reporting it due.");
    return 0.0;
}

double HomeScreenV2::getSecondsUntilFreeCardPack()
{
    ZPLogMessage("HomeScreenV2: the free pack timer is not built yet; reporting it due.");
    return 0.0;
}

int HomeScreenV2::getRemainingRangeUses()
{
    ZPLogMessage("HomeScreenV2: the range use count is not built yet; reporting 3.");
    return 3;
}

void HomeScreenV2::updateFreeCoinsButton()
{
}

void HomeScreenV2::updateFreePackButton()
{
}

void HomeScreenV2::updateStoreBadge()
{
}

void HomeScreenV2::freeCoinsTapped()
{
    ZPLogMessage("HomeScreenV2: the free coin claim is not built yet; nothing happens.");
}

void HomeScreenV2::freePackTapped()
{
    ZPLogMessage("HomeScreenV2: the free pack claim is not built yet; nothing happens.");
}
