// The saved input text and every file the user hands the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/SysUtils.h"

namespace kelvoro {

// Texts are UTF-8 here; file contents are code page 932 or UTF-8.

// Reads the file whole, takes its text by FileText's rule (it ends at the
// first zero character; UTF-16 with a byte-order mark, UTF-8, or code page
// 932), decodes it and makes every CR LF, lone CR and lone LF a CR LF (or the
// line break given). `cut`, when given, tells whether a zero character ended it;
// `replaced`, how many bytes of a text read as UTF-8 were not (each read as U+FFFD).
// Throws Exception("ファイル <path> は開けません") when the file cannot be read
// (missing, no permission, a folder, a FIFO or device, too large).
std::string LoadTextFile(const std::string& path, std::string_view lineBreak = "\r\n", bool* cut = nullptr,
                         std::uint64_t* replaced = nullptr);

// What the user is told when a file cannot be read.
std::string CannotOpenMessage(const std::string& path);
// What the user is told when a zero character ended a file's text.
std::string CutAtZeroMessage(const std::string& path);
// What the user is told when bytes of a file read as UTF-8 were not UTF-8.
std::string ReplacedBytesMessage(const std::string& path, std::uint64_t replaced);

// Writes the text so that LoadTextFile gives it back: as code page 932 bytes
// when every character has a form there and those bytes read back as code page
// 932, otherwise as UTF-8 with a byte-order mark. The previous file stays
// whole until the new one is complete. Throws
// Exception("ファイル <path> を作成できません") when it cannot be written.
void SaveTextFile(const std::string& path, std::string_view text);

// The bytes SaveTextFile writes for a text.
std::string EncodeForSaving(std::string_view text);

// Every CR LF, lone CR and lone LF made a CR LF (or the line break given).
std::string NormalizeLineBreaks(std::string_view text, std::string_view lineBreak = "\r\n");

}  // namespace kelvoro
