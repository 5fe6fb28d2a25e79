#pragma once

#include <string>

// Whether the device has refused to keep the game's data this run: a write that failed for lack
// of space or because the folder is read-only. Any layer notes it where its write fails (any
// thread); the app shell tells the player once, in the words of message().
namespace ZPStorageTrouble {

enum class Cause { None, NoSpace, ReadOnly };

// Records the cause of a failed write by its errno; errors of other kinds are not recorded.
void noteErrno(int error);
// Records the cause of a failed SQLite write by SQLite's message ("database or disk is full",
// "attempt to write a readonly database"); other messages are not recorded.
void noteDatabaseError(const std::string& message);
void note(Cause cause);
// The first cause recorded this run; None while every write succeeded.
Cause current();
// What the player is told.
std::string message(Cause cause);
// True exactly once per run, for the first caller after a cause was recorded: the one that
// tells the player.
bool takeUntold();
// Forgets the causes and the telling (tests).
void resetForTesting();

}  // namespace ZPStorageTrouble
