/*
 * Judges a load slow from the file's size alone, 2 MiB or more, and ties Qt's stacked override
 * cursor to an object's lifetime.
 */
#include "ui/BusyPointer.h"

#include <sys/stat.h>

#include <QApplication>

namespace kelvoro {

bool LoadsSlowly(const std::string& path)
{
    constexpr off_t kSlowLoadBytes = off_t{2} << 20;
    struct stat st {};
    // A path that stat cannot examine counts as quick.
    return stat(path.c_str(), &st) == 0 && st.st_size >= kSlowLoadBytes;
}

TBusyPointer::TBusyPointer(bool shown) : FShown(shown)
{
    if (FShown)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyPointer::~TBusyPointer()
{
    if (FShown)
        QApplication::restoreOverrideCursor();
}

}  // namespace kelvoro
