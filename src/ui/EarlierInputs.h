// 「以前の入力」: the earlier saved inputs (platform/History.h) as a submenu
// of the input's context menu, each with its date and time, its first line
// and its total; and the keeping of the saved input as a version when an
// exit is about to replace it.
#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <string>

#include "platform/History.h"

class QMenu;

namespace kelvoro {

class TEarlierInputs : public QObject {
    Q_OBJECT
public:
    TEarlierInputs(std::string folder, QObject* parent);
    // Off (History=0), nothing is kept and the submenu is not offered; on at first.
    void SetOn(bool on) { FOn = on; }
    bool On() const { return FOn; }

    // Before `savedInput` is replaced by `bytes`: its present bytes become
    // the newest version, described as the menu shows it, unless they are
    // the same as `bytes` or as the newest version. Says on standard error
    // when that fails or they are too large to keep; the save goes on. The
    // corrections saved with it (the file `corrections`) are kept with it.
    void KeepBefore(const std::string& savedInput, const std::string& bytes, const std::string& corrections = {});
    // Appends the submenu to `menu`, which it returns.
    QMenu* AddTo(QMenu* menu);

signals:
    // A version chosen from the submenu.
    void Chosen(const std::string& path);

private:
    // The entry's text; empty for a version that cannot be read.
    QString Describe(const THistory::TVersion& version);

    THistory FHistory;
    bool FOn = true;
    // What a version kept without a description says, found once: it never changes.
    std::map<std::string, QString> FDescribed;
};

}  // namespace kelvoro
