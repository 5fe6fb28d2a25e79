#pragma once

// The settings screen's place in the game: the home screen's settings button opens it.
namespace AppSettingsSetup {
void install();
}  // namespace AppSettingsSetup
