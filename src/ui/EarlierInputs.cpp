#include "ui/EarlierInputs.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <cstdio>

#include "calc/iCalc.h"
#include "platform/FileUtils.h"
#include "platform/TextFile.h"
#include "rtl/Codec.h"

namespace kelvoro {

namespace {

// Characters of a version's first line shown in its entry.
constexpr qsizetype kFirstLineChars = 24;

}  // namespace

TEarlierInputs::TEarlierInputs(std::string folder, QObject* parent) : QObject(parent), FHistory(std::move(folder)) {}

void TEarlierInputs::KeepBefore(const std::string& savedInput, const std::string& bytes)
{
    std::string before;
    if (!FOn || !ReadWholeFile(savedInput, before) || before == bytes)
        return;  // nothing saved yet, or nothing changed
    if (!FHistory.Keep(before, QDateTime::currentSecsSinceEpoch()))
        std::fprintf(stderr, "kelvoro: the earlier input could not be kept in %s\n", FHistory.Folder().c_str());
}

QString TEarlierInputs::Describe(const THistory::TVersion& version)
{
    if (const auto known = FDescribed.find(version.path); known != FDescribed.end())
        return known->second;
    QString described;
    try {
        const std::string text = LoadTextFile(version.path, "\n");
        QString first = QString::fromStdString(text.substr(0, text.find('\n'))).trimmed();
        if (first.size() > kFirstLineChars)
            first = first.left(kFirstLineChars) + QString::fromUtf8("…");
        Number total = 0;
        AddItems(Utf8ToCp932(text), &total, 1);
        described = QString::fromUtf8("%1　合計 %2")
                        .arg(first.isEmpty() ? QString::fromUtf8("（空）") : first,
                             QString::fromStdString(TotalText(total, LocaleFormatSettings())));
    } catch (const std::exception&) {
        // left empty: the entry says the version cannot be read
    }
    FDescribed[version.path] = described;
    return described;
}

QMenu* TEarlierInputs::AddTo(QMenu* menu)
{
    if (!FOn)
        return menu;
    QMenu* earlier = menu->addMenu(QString::fromUtf8("以前の入力"));
    const std::vector<THistory::TVersion> versions = FHistory.Versions();
    earlier->setEnabled(!versions.empty());
    for (const THistory::TVersion& version : versions) {
        const QString when = QDateTime::fromSecsSinceEpoch(version.unixSeconds).toString("yyyy-MM-dd HH:mm");
        const QString what = Describe(version);
        QAction* entry = earlier->addAction(when + QString::fromUtf8("　") +
                                            (what.isEmpty() ? QString::fromUtf8("（読めません）") : what));
        entry->setEnabled(!what.isEmpty());
        connect(entry, &QAction::triggered, this, [this, path = version.path] { emit Chosen(path); });
    }
    return menu;
}

}  // namespace kelvoro
