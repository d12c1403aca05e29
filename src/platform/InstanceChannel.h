// The running copy's ear: a socket beside the instance lock, through which a
// second start hands over its command line before it ends ("Open with" from
// the desktop starts a new process each time).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "InstanceGuard.h"

namespace kelvoro {

// The socket's path, or "" when there is no safe folder or the path is too
// long for a socket address.
std::string InstanceSocketPath();

// Listens on the socket (closed to other users), removing what a killed copy left there
// first; only the copy that holds the instance guard may call it. Returns a
// non-blocking descriptor, or -1 when it cannot listen (the program runs on
// without it).
int ListenForOtherCopies();

// Hands `paths` (made absolute) to the running copy; an empty list asks it
// only to come to the front. Waits at most about a second for a copy that is
// still starting. False when no copy listens.
bool SendToRunningCopy(const std::vector<std::string>& paths);

// Closes the socket and removes its name: a copy that is ending hears no
// more, so that a second start does not hand it a file it would never show.
void StopListening(int listenFd);

// What a second start does: hands `paths` to the running copy
// (AnotherCopyRuns), or, when that copy has stopped listening because it is
// ending, waits for it to end and takes the guard itself (Guarded), so that
// it runs and loads the paths. Gives up after `patience` (AnotherCopyRuns).
TGuardResult HandOverOrTakeOver(const std::vector<std::string>& paths, std::chrono::milliseconds patience);

// Takes one waiting message from `listenFd`: the paths another copy handed
// over (maybe none). Nothing when no message is waiting, the sender is another
// user, or it sends nothing readable within a second.
std::optional<std::vector<std::string>> ReceiveFromOtherCopy(int listenFd);

}  // namespace kelvoro
