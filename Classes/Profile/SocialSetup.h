#pragma once

// Wires the news feed, the knowledge base, the chat-service link and the account screen into
// the screens that open them without including them (home, settings, collection, trading,
// contests). Called once by the game's start-up set-up.
namespace SocialSetup {
void install();
}
