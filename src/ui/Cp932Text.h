// The window's text and the engine's: QString on one side, code page 932 on
// the other.
#pragma once

#include <QString>
#include <string_view>

#include "rtl/Codec.h"

namespace kelvoro {

// A text's UTF-16 units, as the code page 932 conversions take them.
inline std::u16string_view Utf16Of(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Text in code page 932, as the engine writes it, for the window to show.
inline QString FromCp932(std::string_view cp932)
{
    const std::string utf8 = Cp932ToUtf8(cp932);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace kelvoro
