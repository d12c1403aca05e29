/*
 * Turns a text into lines and back. SplitLineViews does the one scan; SplitLines copies its views
 * into strings, so a TStringList does not depend on the caller's text. GetText ends the last line
 * with CR LF too, so a text without a final break comes back longer.
 */
#include "Classes.h"

namespace kelvoro {

std::vector<std::string_view> SplitLineViews(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const size_t start = i;
        while (i < n && text[i] != '\r' && text[i] != '\n')
            ++i;
        lines.push_back(text.substr(start, i - start));
        // At most one CR and then one LF are taken, so "a\n\nb" keeps its empty middle line.
        if (i < n && text[i] == '\r')
            ++i;
        if (i < n && text[i] == '\n')
            ++i;
    }
    return lines;
}

std::vector<std::string> SplitLines(std::string_view text)
{
    const std::vector<std::string_view> views = SplitLineViews(text);
    return std::vector<std::string>(views.begin(), views.end());
}

std::string TStringList::GetText() const
{
    size_t size = 0;
    for (const auto& line : FLines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& line : FLines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void TStringList::SetText(std::string_view text) { FLines = SplitLines(text); }

}  // namespace kelvoro
