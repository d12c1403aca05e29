// Earlier saved inputs: each a file in the saved input's own format, kept in
// a folder of this user's beside the saved input, newest last by name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoro {

class THistory {
public:
    // How many versions and how many bytes together are kept at the most.
    static constexpr std::size_t kMaxVersions = 30;
    static constexpr std::uint64_t kMaxBytes = std::uint64_t{64} << 20;

    // The versions kept in `folder`, made when the first is kept.
    explicit THistory(std::string folder) : FFolder(std::move(folder)) {}
    const std::string& Folder() const { return FFolder; }

    enum class TKept {
        Kept,
        Same,      // equal to the newest version: nothing new to keep
        TooLarge,  // over kMaxBytes alone: not kept, and no older version dropped for it
        Failed,    // could not be written (a full disk, a folder that cannot be made, a link in its place)
    };
    // Keeps `bytes`, a saved input's file as it was, as the newest version,
    // written whole or not at all, with `description` (what the menu says of
    // it, found while its text is at hand) beside it; then drops the oldest
    // versions beyond the limits. Nothing is thrown: a version is never worth
    // a lost save.
    // `corrections`, the corrections saved with it, are kept beside it too.
    TKept Keep(std::string_view bytes, std::int64_t unixSeconds, std::string_view description = {},
               std::string_view corrections = {});
    // Where the corrections kept with a version lie.
    static std::string CorrectionsPath(const std::string& versionPath);

    struct TVersion {
        std::string path;
        std::int64_t unixSeconds = 0;  // when it was kept
        // What Keep was told of it; none for a version kept without one (by
        // an earlier release), whose own file must then be read.
        std::optional<std::string> description;
    };
    // Newest first.
    std::vector<TVersion> Versions() const;
    // Stores the description of a version kept without one.
    void Describe(const TVersion& version, std::string_view description) const;

private:
    std::string FFolder;
};

}  // namespace kelvoro
