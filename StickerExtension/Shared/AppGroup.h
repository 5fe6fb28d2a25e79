#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "Foundation/ZPRegularFile.h"

// The folder and settings the game shares with the sticker extension, in both deliverables.
// Plain POSIX and the standard library only: the extension links nothing of the engine (it
// compiles the engine's checked file reader and JSON nesting scan, which need nothing else).
//
// The container is $KALOVEX_APP_GROUP_DIR, else $XDG_DATA_HOME/<group id>, else
// ~/.local/share/<group id>; folders made here are 0700 and files 0600, since stickers and
// settings are the player's own. Main thread only within a process; the file coordinator keeps
// the two processes' reads and writes of one file apart.
namespace AppGroup {

// The identifier both deliverables use (the game's HostPaths carries the same value).
constexpr const char* kDefaultIdentifier = "group.com.kalovex.game";

// The identifier in use; the extension takes the host's.
const std::string& identifier();
void setIdentifier(const std::string& identifier);

// Where log lines go: stderr until the deliverable installs its own sink.
void setLogSink(std::function<void(const std::string&)> sink);
void log(const std::string& text);

// The container folder without a trailing "/", made (0700, with any missing parents) when
// missing. "" when no location is known (no variable and no HOME).
std::string containerPath();
// Makes a folder (0700) when missing; true when it is a directory afterwards.
bool makeFolder(const std::string& path);

// The file coordinator: an flock on the hidden sidecar ".<name>.lock" beside the file, shared to
// read, exclusive to write. The accessor runs synchronously while the lock is held. False (the
// accessor did not run) when the sidecar cannot be opened or locked.
bool coordinateReading(const std::string& path, const std::function<void(const std::string&)>& accessor);
bool coordinateWriting(const std::string& path, const std::function<void(const std::string&)>& accessor);

// Whole-file helpers for use inside a coordinated accessor. Anything may stand in the shared
// folder, so readFile is the engine's checked reader: a regular file of at most
// kMaxFileBytes (a pipe or device is never read); contents is cleared unless Ok.
// writeFileAtomically writes a temporary file (0600) beside the target and renames it over, so
// a reader sees the old or the new content, never a part.
constexpr std::size_t kMaxFileBytes = 16u << 20;
zpfile::ReadResult readFile(const std::string& path, std::string& contents);
bool writeFileAtomically(const std::string& path, const std::string& contents);
// Copies bytes; refuses (false, reason set) when the destination exists already.
bool copyFileExclusive(const std::string& from, const std::string& to, std::string& reason);

// The shared settings suite, Library/Preferences/<group id>.json in the container.
bool settingsBool(const std::string& key, bool fallback = false);
void setSettingsBool(const std::string& key, bool value);

}  // namespace AppGroup
