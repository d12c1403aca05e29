#pragma once

#include <exception>

#include "rtl/SysUtils.h"

namespace kelvoro {

template <typename F>
void RunHandler(QWidget* parent, F&& body)
{
    try {
        body();
    } catch (const Exception& e) {
        ShowErrorReport(parent, e.Message());
    } catch (const std::exception& e) {
        ShowErrorReport(parent, e.what());
    }
}

}  // namespace kelvoro
