// The busy pointer while a slow load runs, so that it never looks like a hang.
#pragma once

#include <string>

namespace kelvoro {

// Files of this size and more take a noticeable time (about 0.3 s and more)
// to load and compute.
bool LoadsSlowly(const std::string& path);

// Shows the busy pointer for its lifetime, when `shown`.
class TBusyPointer {
public:
    explicit TBusyPointer(bool shown = true);
    ~TBusyPointer();
    TBusyPointer(const TBusyPointer&) = delete;
    TBusyPointer& operator=(const TBusyPointer&) = delete;
    TBusyPointer(TBusyPointer&&) = delete;
    TBusyPointer& operator=(TBusyPointer&&) = delete;

private:
    bool FShown;
};

}  // namespace kelvoro
