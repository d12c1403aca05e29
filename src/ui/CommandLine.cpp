#include "ui/CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kelvoro {

namespace {

// Qt's options that take the next argument as their value (QGuiApplication,
// QApplication and the X11 platform); Qt also accepts them with two dashes.
constexpr std::array<std::string_view, 16> kQtOptionsWithValue = {
    "style",         "stylesheet",   "platform",      "platformpluginpath",
    "platformtheme", "plugin",       "qmljsdebugger", "qwindowgeometry",
    "qwindowicon",   "qwindowtitle", "session",       "display",
    "geometry",      "name",         "title",         "visual"};

}  // namespace

std::vector<std::string> PathsOf(const std::vector<std::string>& args)
{
    std::vector<std::string> paths;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (!options || arg.size() < 2 || arg[0] != '-') {
            paths.push_back(args[i]);
            continue;
        }
        if (arg == "--") {
            options = false;
            continue;
        }
        arg.remove_prefix(arg.substr(0, 2) == "--" ? 2 : 1);
        const bool hasValue =
            std::find(kQtOptionsWithValue.begin(), kQtOptionsWithValue.end(), arg) != kQtOptionsWithValue.end();
        if (hasValue)
            ++i;  // its value is no path either
    }
    return paths;
}

}  // namespace kelvoro
