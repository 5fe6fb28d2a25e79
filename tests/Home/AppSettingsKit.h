#pragma once

// The settings screen over its bundled layout, with the game's own command queue against the
// loopback game server (HomeClaimsKit.h). Each test fills the link slots it needs; they are
// emptied after it.

#include "../Home/HomeClaimsKit.h"

#include "Home/AppSettingsScreen.h"

namespace app_settings_kit {

class AppSettingsFixture : public home_claims_kit::HomeWithGameServer {
protected:
    void TearDown() override
    {
        AppSettingsScreen::links() = AppSettingsLinks();
        HomeWithGameServer::TearDown();
    }

    AppSettingsScreen* showSettings()
    {
        AppSettingsScreen* settings = AppSettingsScreen::screen();
        settings->showWithTransition(ZPTransitionType::LayDown);
        settle();
        EXPECT_TRUE(shown("AppSettingsScreen"));
        return settings;
    }
};

}  // namespace app_settings_kit
