#pragma once

// Wires the clan screens into the pieces that reach them without including them: the clan
// manager's screen links (the banner overlay at start-up, whether the chat is shown). Called
// once by the game's start-up set-up.
namespace ClanAreaSetup {
void install();
}
