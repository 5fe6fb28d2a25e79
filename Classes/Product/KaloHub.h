#pragma once

#include <functional>

class ZPScreen;

// What the areas ask of the hub (the home screen), which stands above them all: the hub's own
// set-up fills the slots at start-up. A slot left empty (a process that installed nothing) logs
// "KaloHub: no link is installed for <what>; nothing happens." and does nothing.
struct KaloHubLinks {
    // The hub screen, made on first use.
    std::function<ZPScreen*()> screen;
    // Claims the finished season tasks and brings in the pass bar; caller (may be null) leaves
    // together with the hub.
    std::function<void(ZPScreen* caller)> openSeasonPass;
};

namespace KaloHub {
KaloHubLinks& links();
// The hub screen; null (after the one log line) while no link is installed.
ZPScreen* screen();
// Slides the hub back in, replacing from.
void returnFrom(ZPScreen* from);
void openSeasonPass(ZPScreen* caller);
}  // namespace KaloHub
