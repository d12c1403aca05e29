// For the tests and the fuzz targets: the report's items found the long way,
// to check the engine's one-pass scan against.
#pragma once

#include <string>
#include <vector>

#include "calc/Items.h"
#include "calc/jstrm.h"

namespace kelvoro {

// Normalises the whole text, then cuts it at every byte that is not an
// expression byte (line breaks included).
inline std::vector<std::string> ItemsByDefinition(const std::string& cp932)
{
    const std::string normal = NormalizeWidth(cp932);
    std::vector<std::string> items;
    std::string item;
    for (char c : normal) {
        if (IsExpressionChar(static_cast<unsigned char>(c))) {
            item += c;
        } else if (!item.empty()) {
            items.push_back(item);
            item.clear();
        }
    }
    if (!item.empty())
        items.push_back(item);
    return items;
}

}  // namespace kelvoro
