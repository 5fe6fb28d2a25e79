#pragma once

#include <string>

// A start-up that cannot go on: the message is logged; a headless run, with nobody to tell,
// ends with the launch-failure exit code; a windowed run shows it in a dialog when `dialog`
// (when the game's own screens cannot show it).
void ZPReportCannotStart(const std::string& message, bool dialog);
