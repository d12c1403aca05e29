// The settings file: a Windows-style INI text in code page 932 with CR LF
// lines, read and written one key at a time. Every call goes to the file;
// nothing of it is kept in between.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvoro {

class TIniFile {
public:
    explicit TIniFile(std::string path) : FPath(std::move(path)) {}
    const std::string& FileName() const { return FPath; }

    // The value of `key` in `section` (names matched without regard to case),
    // spaces around it and one pair of enclosing quotes removed; nothing when
    // the file, section or key is missing, cannot be read, or the value is
    // longer than 2047 bytes.
    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;

    // A decimal integer with an optional sign, or hexadecimal after "0x", "0X"
    // or "$"; anything else, or a value outside 32 bits, gives `def`.
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const;

    // Replaces the value of an existing key where it stands, or appends the key
    // at the end of its section, creating section and file when missing. All
    // other bytes stay as they were. The file is replaced atomically; a file
    // the user made read-only is left alone. Returns false on any failure.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

private:
    std::string FPath;
};

// The integer rule of ReadInteger, for a value text on its own.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);

}  // namespace kelvoro
