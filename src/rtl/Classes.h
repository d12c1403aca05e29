// Line lists: ordered texts whose whole text is each line followed by CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvoro {

// The interface a calculation reads its input from and writes its report to;
// a window's memo implements it as well as the plain list below.
class TStrings {
public:
    virtual ~TStrings() = default;
    // Every line followed by CR LF.
    virtual std::string GetText() const = 0;
    // Replaces the whole content at once, splitting at CR LF, CR or LF.
    virtual void SetText(std::string_view text) = 0;
    // The same for a text the caller gives away; lists that keep whole texts take it without a copy.
    virtual void SetText(std::string&& text) { SetText(std::string_view(text)); }
};

class TStringList : public TStrings {
public:
    TStringList() = default;
    explicit TStringList(std::vector<std::string> lines) : FLines(std::move(lines)) {}

    std::string GetText() const override;
    using TStrings::SetText;
    void SetText(std::string_view text) override;

    int Count() const { return static_cast<int>(FLines.size()); }
    const std::string& operator[](int index) const { return FLines[static_cast<size_t>(index)]; }
    void Add(std::string line) { FLines.push_back(std::move(line)); }
    void Clear() { FLines.clear(); }
    const std::vector<std::string>& Lines() const { return FLines; }

private:
    std::vector<std::string> FLines;
};

// Splits a text into lines at CR LF, CR or LF; a break at the very end makes no empty line.
std::vector<std::string> SplitLines(std::string_view text);
// The same lines as views into `text`, for callers that only look at them.
std::vector<std::string_view> SplitLineViews(std::string_view text);

// A list that keeps its whole text as one block: what a calculation needs from a
// source or destination when nothing asks for single lines, without the cost of splitting.
class TTextBlock : public TStrings {
public:
    TTextBlock() = default;
    explicit TTextBlock(std::string text) : FText(std::move(text)) {}
    std::string GetText() const override { return FText; }
    void SetText(std::string_view text) override { FText.assign(text); }
    void SetText(std::string&& text) override { FText = std::move(text); }
    const std::string& Text() const { return FText; }

private:
    std::string FText;
};

}  // namespace kelvoro
