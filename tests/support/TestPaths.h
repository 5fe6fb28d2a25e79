#pragma once

#include <string>

namespace zptest {

// The checkout the tests were built from, and its shared test fixtures. Kept out of the
// compile flags of every test file so a cache warmed in one checkout serves another.
std::string sourceDir();
std::string fixturesDir();
// The app bundle the build assembles beside the program: copies of Resources/ plus the
// generated "empty.db".
std::string builtBundleDir();
// The locales de_DE.UTF-8 and en_US.UTF-8, built with the tests; point LOCPATH here to use them.
std::string testLocaleDir();
// The local game server program (tools/game_server).
std::string gameServerProgram();
// The pictures the build drew for the game server to serve.
std::string gameServerWebDir();
// The content files (pictures, package archives) the build drew for its CDN path.
std::string gameServerCdnDir();
// The game server's row-signing settings the build made from the bundle's store configuration.
std::string gameServerRowSigningFile();
// The game program, built beside its assembled bundle (KALOVEX_PROGRAM names another build's).
std::string kalovexProgram();
// The messaging app's stand-in and the sticker extension plug-in it loads.
std::string messagesHostProgram();
std::string stickerPlugin();

}  // namespace zptest
