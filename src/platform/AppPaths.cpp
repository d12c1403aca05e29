/*
 * Finds the running executable through /proc and derives from its path the names of the settings
 * and data files. FileNameIn joins the steps: ExePath gives the path, ChooseFilesFolder picks a
 * folder and creates it if need be, and ChangeFileExt sets the extension. Folders are passed
 * around with their trailing "/", so a file name can be appended directly.
 */
#include "AppPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "BuildInfo.h"

namespace kelvoro {

std::string ExePath()
{
    // readlink writes no terminating zero, so the string is built from the returned length. On
    // failure the bare name makes ExtractFilePath answer "./".
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string("kelvoro");
}

std::string ExtractFilePath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExeFolder() { return ExtractFilePath(ExePath()); }

std::string ExeTitle()
{
    std::string name = ExtractFileName(ExePath());
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

std::string ChangeFileExt(const std::string& path, const std::string& extension)
{
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "/a.b/calc" with ".ini" becomes
    // "/a.b/calc.ini", not "/a.ini".
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return path.substr(0, dot) + extension;
    return path + extension;
}

namespace {

bool MakeFolders(const std::string& folder)
{
    // Starts at 1 so that the leading "/" is not taken for an empty folder name. "/a/b" makes
    // "/a", then "/a/b"; parents must come first, and those that exist are passed over.
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

}  // namespace

std::string ChooseFilesFolder(const std::string& exePath)
{
    std::string exeFolder = ExtractFilePath(exePath);
    // An installed program's folder is the system's, even where root may write to it.
    const bool installed = exeFolder.starts_with("/usr/") || exeFolder == std::string(kInstallBinDir) + "/";
    if (!installed && access(exeFolder.c_str(), W_OK) == 0)
        return exeFolder;
    std::string base;
    // A relative or empty value is ignored and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        base = std::string(home) + "/.config";
    else
        return exeFolder;  // nowhere better; saving will report the failure
    std::string folder = base + "/kelvoro/";
    // The result is not checked: the folder is returned either way, and a failure shows once a
    // file is written there.
    MakeFolders(folder);
    return folder;
}

namespace {

std::string FileNameIn(const std::string& extension)
{
    const std::string exe = ExePath();
    return ChangeFileExt(ChooseFilesFolder(exe) + ExtractFileName(exe), extension);
}

}  // namespace

const std::string& SettingsFileName()
{
    // Initialised on the first call, even with several threads calling; later changes to the
    // environment have no effect on it.
    static const std::string path = FileNameIn(".ini");
    return path;
}

const std::string& DataFileName()
{
    static const std::string path = FileNameIn(".dat");
    return path;
}

}  // namespace kelvoro
