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

// The socket's path, or "" when there is no safe folder. A folder of any
// length will do: a path too long for a socket's address is reached
// through the folder's descriptor.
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

enum class THandOver {
    Handed,     // the running copy has the paths
    TookOver,   // the running copy ended: this one holds the guard now, and runs
    Unguarded,  // the guard cannot be had at all: this one runs unguarded
    GaveUp,     // no answer within the patience, said on standard error
};

// What a second start does: hands `paths` to the running copy, or, when that
// copy has stopped listening because it is ending, waits for it to end and
// takes the guard itself, so that it runs and loads the paths. A copy that
// does not answer is asked again every 200 ms or so, never in a busy loop;
// standard error says so after the first round (about a second), and again
// when it gives up after `patience`.
THandOver HandOverOrTakeOver(const std::vector<std::string>& paths, std::chrono::milliseconds patience);

// Takes one waiting message from `listenFd`: the paths another copy handed
// over (maybe none). Nothing when no message is waiting, the sender is another
// user, or it sends nothing readable within a second.
std::optional<std::vector<std::string>> ReceiveFromOtherCopy(int listenFd);

}  // namespace kelvoro
