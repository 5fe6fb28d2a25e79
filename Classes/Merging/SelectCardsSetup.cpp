/*
 * Stores lockedCardsFromRows in the card collection's shared links; repeating it changes nothing.
 */
#include "Merging/SelectCardsSetup.h"

#include "Cards/CardCollectionScreen.h"
#include "Merging/SelectCardsCounts.h"

void SelectCardsSetup::install()
{
    CardCollectionScreen::links().lockedCardsFromRows = &lockedCardsFromRows;
}
