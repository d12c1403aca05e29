// 「以前の入力」: the earlier saved inputs (platform/History.h) as a submenu
// of the input's context menu, each with its date and time, its first line
// and its total; and the keeping of the saved input as a version when an
// exit has replaced it.
#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <optional>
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

    // The saved input as it was before an exit replaced it, and the
    // corrections saved with it: read before the save, kept after it, so
    // that the copy never takes the room the save needs.
    struct TBefore {
        std::string bytes;
        std::string corrections;
    };
    // What to keep before `savedInput` is replaced by `bytes`: its present
    // bytes, and the corrections of the file `corrections`; none when they
    // are the same as `bytes`, when there is no saved input, or when off.
    std::optional<TBefore> Before(const std::string& savedInput, const std::string& bytes,
                                  const std::string& corrections = {}) const;
    // Keeps `before` as the newest version, described as the menu shows it,
    // unless it is the same as the newest version. Says on standard error
    // when that fails or it is too large to keep.
    void Keep(const TBefore& before);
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
