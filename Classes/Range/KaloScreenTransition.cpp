/*
 * Forwards the transition type and both screen lists, unchanged, to the shared screen manager.
 */
#include "Range/KaloScreenTransition.h"

#include "Screens/ZPScreenManager.h"

void transitionScreens(ZPTransitionType type, std::vector<ZPScreen*> screensIn, std::vector<ZPScreen*> screensOut)
{
    ZPScreenManager::sharedManager()->transitionScreens(type, screensIn, screensOut);
}
