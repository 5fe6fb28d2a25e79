#include "Cards/CardGroupAndSetDetailsScreen.h"

#include "Foundation/ZPMessages.h"

CardGroupAndSetDetailsScreen* CardGroupAndSetDetailsScreen::screen()
{
    return sharedScreen<CardGroupAndSetDetailsScreen>("CardGroupAndSetDetailsScreen");
}

void CardGroupAndSetDetailsScreen::showScreenForKeys(const std::string& setKey, const std::string& groupKey,
                                                     const std::string& variantKey, ZPScreen*)
{
    ZPLogMessage("CardGroupAndSetDetailsScreen: the set and group details are not built yet; nothing happens (set " +
                 setKey + ", group " + groupKey + ", variant " + variantKey + ").");
}
