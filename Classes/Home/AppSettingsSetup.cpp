/*
 * Puts lambdas into two link slots of other classes; each looks its screen up when called, so
 * install itself asks for no screen.
 */
#include "Home/AppSettingsSetup.h"

#include "Home/AppSettingsScreen.h"
#include "Home/DebugScreen.h"
#include "Home/HomeScreenV2.h"
#include "Home/KaloTestCaseManager.h"

void AppSettingsSetup::install()
{
    HomeScreenV2::links().showSettings = [] {
        AppSettingsScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
    };
    KaloTestCaseManager::links().showMenuLayout = [](const std::string& resourceID) {
        DebugScreen::screenForLayout(resourceID)->show();
    };
}
