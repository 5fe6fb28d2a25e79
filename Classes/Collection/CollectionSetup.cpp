#include "Collection/CollectionSetup.h"

#include "Collection/CollectionScreen.h"
#include "Home/HomeScreenV2.h"

void CollectionSetup::install()
{
    HomeScreenV2::links().showCollection = [](ZPScreen* home) {
        CollectionScreen::screen()->addByReplacing(home, ZPTransitionType::SlideLeftReplace);
    };
}
