#include "Collection/CollectionSetup.h"

#include "Collection/CollectionScreen.h"
#include "Collection/GunWallScreen.h"
#include "Collection/SortScreen.h"
#include "Home/HomeScreenV2.h"

void CollectionSetup::install()
{
    HomeScreenV2::links().showCollection = [](ZPScreen* home) {
        CollectionScreen::screen()->addByReplacing(home, ZPTransitionType::SlideLeftReplace);
    };
    SortScreen::links().gunWallScreen = [] { return static_cast<ZPScreen*>(GunWallScreen::screen()); };
}
