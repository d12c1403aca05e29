#include "History.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "FileUtils.h"

namespace kelvoro {

namespace {

// A version's name: the seconds it was kept, ten digits or more so that
// names sort as times do, and a count for two in one second.
constexpr const char* kSuffix = ".dat";

std::string VersionName(std::int64_t unixSeconds, int count)
{
    char name[64];
    std::snprintf(name, sizeof name, "%012lld-%02d%s", static_cast<long long>(unixSeconds), count, kSuffix);
    return name;
}

// A version's description lies beside it, named after it: small, so the
// menu reads thirty of them at once where it could not read their versions.
constexpr const char* kAboutSuffix = ".about";
constexpr std::size_t kMaxAbout = 4096;

std::string AboutPath(const std::string& versionPath)
{
    return versionPath.substr(0, versionPath.size() - std::char_traits<char>::length(kSuffix)) + kAboutSuffix;
}

constexpr const char* kCorrectionsSuffix = ".fix";

bool ParseVersionName(const std::string& name, std::int64_t& unixSeconds)
{
    long long seconds = 0;
    int count = 0, used = 0;
    if (std::sscanf(name.c_str(), "%12lld-%2d.dat%n", &seconds, &count, &used) != 2 ||
        static_cast<std::size_t>(used) != name.size())
        return false;
    unixSeconds = seconds;
    return true;
}

// Whether `folder` is a folder itself, not a link to one elsewhere, where
// what the history writes and drops would land outside the program's folder.
bool IsOwnFolder(const std::string& folder)
{
    struct stat st {};
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<THistory::TVersion> THistory::Versions() const
{
    std::vector<std::pair<std::string, std::int64_t>> named;
    if (DIR* dir = opendir(FFolder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            std::int64_t seconds = 0;
            if (ParseVersionName(entry->d_name, seconds))
                named.emplace_back(entry->d_name, seconds);
        }
        closedir(dir);
    }
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<TVersion> versions;
    versions.reserve(named.size());
    for (const auto& [name, seconds] : named) {
        TVersion version{FFolder + "/" + name, seconds, std::nullopt};
        const std::string aboutPath = AboutPath(version.path);
        if (std::string about; ReadWholeFile(aboutPath, about, kMaxAbout))
            version.description = std::move(about);
        versions.push_back(std::move(version));
    }
    return versions;
}

void THistory::Describe(const TVersion& version, std::string_view description) const
{
    if (IsOwnFolder(FFolder))
        ReplaceFileAtomically(AboutPath(version.path), description);
}

std::string THistory::CorrectionsPath(const std::string& versionPath)
{
    return versionPath.substr(0, versionPath.size() - std::char_traits<char>::length(kSuffix)) + kCorrectionsSuffix;
}

THistory::TKept THistory::Keep(std::string_view bytes, std::int64_t unixSeconds, std::string_view description,
                               std::string_view corrections)
{
    // Alone over the limit it would push every older version out, and still not fit.
    if (bytes.size() > kMaxBytes)
        return TKept::TooLarge;
    std::vector<TVersion> versions = Versions();
    struct stat st {};
    if (!versions.empty() && stat(versions.front().path.c_str(), &st) == 0 &&
        static_cast<std::uint64_t>(st.st_size) == bytes.size()) {
        // The same input kept again: once is enough.
        if (std::string newest; ReadWholeFile(versions.front().path, newest) && newest == bytes)
            return TKept::Same;
    }
    if ((mkdir(FFolder.c_str(), 0700) != 0 && errno != EEXIST) || !IsOwnFolder(FFolder))
        return TKept::Failed;
    RemoveLeftoverTemporariesIn(FFolder);  // what a write cut short left
    std::string path;
    for (int count = 0; count < 100 && path.empty(); ++count) {
        const std::string candidate = FFolder + "/" + VersionName(unixSeconds, count);
        if (lstat(candidate.c_str(), &st) != 0 && errno == ENOENT)
            path = candidate;
    }
    // Nothing in the folder is followed where it links: its files are the program's.
    if (path.empty() || !ReplaceFileAtomically(path, bytes))
        return TKept::Failed;
    if (!description.empty())
        ReplaceFileAtomically(AboutPath(path), description);  // without it the menu reads the version
    if (!corrections.empty())
        ReplaceFileAtomically(CorrectionsPath(path), corrections);
    // The newest stay: the oldest go while there are too many or too much.
    std::uint64_t total = 0;
    std::size_t kept = 0;
    bool full = false;
    for (const TVersion& version : Versions()) {
        const std::uint64_t size = stat(version.path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
        full = full || kept == kMaxVersions || total + size > kMaxBytes;
        if (full) {
            unlink(version.path.c_str());
            unlink(AboutPath(version.path).c_str());
            unlink(CorrectionsPath(version.path).c_str());
        } else {
            total += size;
            ++kept;
        }
    }
    return TKept::Kept;
}

}  // namespace kelvoro
