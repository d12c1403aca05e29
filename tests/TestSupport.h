// For the tests: a temporary folder and environment variables that are put
// back however a test ends, failed assertions included; Numbers compared bit
// for bit; the named-case tables' printing and naming.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#include "rtl/SysUtils.h"

namespace kelvoro::testing_support {

// The same 80 bits: what "bit for bit" means for a Number, its padding aside.
inline bool SameBits(const Number& a, const Number& b) { return std::memcmp(&a, &b, 10) == 0; }

// A case of a table whose cases have a `name`: a failure prints the name
// (a test file takes it with `using testing_support::PrintTo;` beside its
// cases), and TCaseName makes it the parameterised test's name.
template <typename TCase>
requires requires(const TCase& c) { c.name; }
void PrintTo(const TCase& c, std::ostream* os) { *os << c.name; }
struct TCaseName {
    template <typename TInfo>
    std::string operator()(const TInfo& info) const
    {
        return std::string(info.param.name);
    }
};

// A fresh folder, removed with everything in it (read-only parts included).
class TTempDir {
public:
    TTempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kelvoro-test-XXXXXX").string();
        if (mkdtemp(tmpl.data()) != nullptr)
            FPath = tmpl;
    }
    ~TTempDir()
    {
        if (FPath.empty())
            return;
        std::error_code ec;
        namespace fs = std::filesystem;
        for (auto it = fs::recursive_directory_iterator(FPath, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(FPath, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(FPath, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    bool Made() const { return !FPath.empty(); }
    const std::string& Path() const { return FPath; }
    std::string Path(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

// Sets (or, with nothing, unsets) an environment variable until destroyed.
class TEnvGuard {
public:
    TEnvGuard(const char* name, std::optional<std::string> value) : FName(name)
    {
        if (const char* old = std::getenv(name))
            FOld = old;
        Set(value);
    }
    ~TEnvGuard() { Set(FOld); }
    TEnvGuard(const TEnvGuard&) = delete;
    TEnvGuard& operator=(const TEnvGuard&) = delete;

private:
    void Set(const std::optional<std::string>& value)
    {
        if (value)
            setenv(FName.c_str(), value->c_str(), 1);
        else
            unsetenv(FName.c_str());
    }
    std::string FName;
    std::optional<std::string> FOld;
};

// How many entries a folder holds.
inline std::size_t EntryCount(const std::string& folder)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

#ifdef KELVORO_SOURCE_DIR  // the tests' own; the fuzz targets that share this header have none
// The part of README.md between "<!-- NAME -->" and "<!-- end of NAME -->",
// or none when the markers are missing: where a list made from a table stands.
inline std::optional<std::string> ReadmePart(const std::string& name)
{
    std::ifstream in(std::filesystem::path(KELVORO_SOURCE_DIR) / "README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), {});
    const std::string begin = "<!-- " + name + " -->\n", end = "<!-- end of " + name + " -->";
    const std::size_t from = readme.find(begin), to = readme.find(end);
    if (from == std::string::npos || to == std::string::npos || to < from)
        return std::nullopt;
    return readme.substr(from + begin.size(), to - from - begin.size());
}
#endif

}  // namespace kelvoro::testing_support
