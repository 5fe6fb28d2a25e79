#pragma once

// The settings and debug screens' places in the game: the home screen's settings button opens
// the settings, and the test-case runner's menu case shows its layout on the debug screen.
namespace AppSettingsSetup {
void install();
}  // namespace AppSettingsSetup
