// Where the program is and where it keeps its two files.
#pragma once

#include <string>

namespace kelvoro {

// The running executable's full path.
std::string ExePath();
// Its folder, with the trailing "/".
std::string ExeFolder();
// Its file name without folder and extension (the part before the last ".").
std::string ExeTitle();

// A path's folder, with its trailing "/" ("./" when it names none), and the
// name that follows it.
std::string ExtractFilePath(const std::string& path);
std::string ExtractFileName(const std::string& path);

// `path` with its extension (from the last "." after the last "/") replaced by
// `extension`, or `extension` appended when it has none.
std::string ChangeFileExt(const std::string& path, const std::string& extension);

// The folder for the settings file and the saved input: the executable's own
// when this user may write there (a portable copy, a build tree) and it is not
// where programs are installed (under /usr/, or the install prefix), otherwise
// $XDG_CONFIG_HOME/kelvoro/ (~/.config/kelvoro/), created when missing.
// `exePath` and the environment decide; see FilesFolder() for the program's.
std::string ChooseFilesFolder(const std::string& exePath);

// The settings file and the saved input text: the executable's name with
// ".ini" and ".dat", in the folder above. Decided once, at the first call.
const std::string& SettingsFileName();
const std::string& DataFileName();

}  // namespace kelvoro
