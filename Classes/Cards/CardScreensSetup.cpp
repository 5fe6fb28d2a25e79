#include "Cards/CardScreensSetup.h"

#include "Product/KaloPopupManager.h"
#include "Cards/NewCardPackPopup.h"

void CardScreensSetup::install()
{
    KaloPopupManager::sharedManager()->steps.showNewCardSet = &NewCardPackPopup::showPopupIfNeeded;
}
