#include "Home/AppSettingsSetup.h"

#include "Home/AppSettingsScreen.h"
#include "Home/HomeScreenV2.h"

void AppSettingsSetup::install()
{
    HomeScreenV2::links().showSettings = [] {
        AppSettingsScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
    };
}
