/*
 * Remembers, in two process-wide atomics, the first cause of a failed write and whether it has
 * been told. The errno and database forms translate their input to a cause and pass it to note,
 * and takeUntold reads what note kept.
 */
#include "Foundation/ZPStorageTrouble.h"

#include <atomic>
#include <cerrno>

namespace ZPStorageTrouble {

namespace {

std::atomic<Cause> firstCause{Cause::None};
std::atomic<bool> told{false};

}  // namespace

void note(Cause cause)
{
    Cause none = Cause::None;
    // The exchange succeeds only while nothing is recorded: NoSpace followed by ReadOnly stays
    // NoSpace.
    if (cause != Cause::None)
        firstCause.compare_exchange_strong(none, cause);
}

void noteErrno(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        note(Cause::NoSpace);
    else if (error == EROFS)
        note(Cause::ReadOnly);
}

void noteDatabaseError(const std::string& message)
{
    if (message.find("database or disk is full") != std::string::npos)
        note(Cause::NoSpace);
    else if (message.find("attempt to write a readonly database") != std::string::npos)
        note(Cause::ReadOnly);
}

Cause current()
{
    return firstCause.load();
}

std::string message(Cause cause)
{
    switch (cause) {
    case Cause::NoSpace:
        return "There is no space left on this device to save the game. Free some space: until then, nothing new "
               "you do is kept.";
    case Cause::ReadOnly:
        return "The game's folder on this device cannot be written, so the game cannot be saved: until it can, "
               "nothing new you do is kept.";
    case Cause::None:
        break;
    }
    return "";
}

bool takeUntold()
{
    // The cause is tested first, so a call made before any trouble does not use up the telling.
    // The exchange then lets just one of several threads get true.
    return current() != Cause::None && !told.exchange(true);
}

void resetForTesting()
{
    firstCause.store(Cause::None);
    told.store(false);
}

}  // namespace ZPStorageTrouble
