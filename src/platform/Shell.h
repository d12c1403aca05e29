// What the windows ask of the desktop: whether a path is a folder, and
// opening a document, folder or address with its default program.
#pragma once

#include <string>

namespace kelvoro {

// True for an existing folder, false for an existing file (or any other
// entry that is not a folder); throws Exception("is not path") otherwise.
bool IsFolder(const std::string& path);

// Opens a document, folder or address with the desktop's default handler
// (xdg-open, given the target as an argument, never through a shell), with
// the executable's folder as working folder. Returns at once: true when the
// handler was started, false when it could not be (no xdg-open). The handler
// is reaped whenever it ends.
bool ShellOpen(const std::string& target);

}  // namespace kelvoro
