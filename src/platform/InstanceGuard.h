// One running copy per log-in: the first copy holds an exclusive lock on a
// file named after a fixed GUID; the lock ends with the process, even a crashed one.
#pragma once

#include <string>

namespace kelvoro {

// The guard's fixed name, in registry format.
constexpr const char* kInstanceGuid = "{6B1D9E42-3C7A-4F58-9E21-7D0C4A5B8E13}";

enum class TGuardResult { Guarded, AnotherCopyRuns, Unguarded };

// Takes the guard for the rest of the process. The lock file lies in
// $XDG_RUNTIME_DIR, or else in a folder of this user's own under the system's
// temporary folder (mode 0700; refused when it is a link or someone else's).
// Any failure other than another copy holding the lock runs unguarded.
TGuardResult AcquireInstanceGuard();

// The folder the lock file goes in, or "" when there is no safe one.
std::string InstanceGuardFolder();

}  // namespace kelvoro
