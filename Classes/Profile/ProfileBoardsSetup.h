#pragma once

// Wires the avatar selection and the leaderboards into the screens that open them without
// including them: the home screen's avatar slot, the card set details' fastest claims and the
// contests' top players. Called once by the game's start-up set-up.
namespace ProfileBoardsSetup {
void install();
}
