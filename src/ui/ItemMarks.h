// The items of an input line as the input pane shows it: their places in the
// line's characters, for marking them, their tips and selecting them.
#pragma once

#include <QString>
#include <vector>

#include "calc/Sheet.h"

namespace kelvoro {

struct TShownItem {
    int from = 0, to = 0;  // UTF-16 positions in the line
    TEvalError error = TEvalError::None;
    bool commaSplit = false;
};

// The line's code page 932 text as the sheet reads it: a no-break space is a
// blank and any other break inside a line separates as the blank does.
std::string LineAsCp932(const QString& line);

// The items of the line, in order, as the sheet counts them.
std::vector<TShownItem> ShownItems(const QString& line);

// The message of the error class behind a failed item.
QString ErrorMessage(TEvalError error);

}  // namespace kelvoro
