/*
 * Lets the sort screen reach the gun wall through a link instead of an include.
 */
#include "Collection/CollectionSetup.h"

#include "Collection/CollectionScreen.h"
#include "Collection/GunWallScreen.h"
#include "Collection/SortScreen.h"

void CollectionSetup::install()
{
    SortScreen::links().gunWallScreen = [] { return static_cast<ZPScreen*>(GunWallScreen::screen()); };
}
