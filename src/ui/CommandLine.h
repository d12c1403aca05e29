// The files named on the program's command line, told apart from Qt's own
// options (-style Fusion, -stylesheet dark.qss, ...), which Qt takes itself.
#pragma once

#include <string>
#include <vector>

namespace kelvoro {

// The paths among `args` (the arguments after the program's name): every
// argument that does not start with "-", every one after "--", and "-"
// alone. An option is left out, and so is the value of one of Qt's options
// that take a value ("-style Fusion"; "-style=Fusion" is one argument).
std::vector<std::string> PathsOf(const std::vector<std::string>& args);

}  // namespace kelvoro
