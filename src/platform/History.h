// Earlier saved inputs: each a file in the saved input's own format, kept in
// a folder of this user's beside the saved input, newest last by name.
#pragma once

#include <cstdint>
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

    // Keeps `bytes`, a saved input's file as it was, as the newest version,
    // written whole or not at all; then drops the oldest versions beyond the
    // limits. False when it could not be kept (nothing is thrown: a version
    // is never worth a lost save).
    bool Keep(std::string_view bytes, std::int64_t unixSeconds);

    struct TVersion {
        std::string path;
        std::int64_t unixSeconds = 0;  // when it was kept
    };
    // Newest first.
    std::vector<TVersion> Versions() const;

private:
    std::string FFolder;
};

}  // namespace kelvoro
