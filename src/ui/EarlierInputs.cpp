#include "ui/EarlierInputs.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>

#include "calc/iCalc.h"
#include "platform/FileUtils.h"
#include "platform/TextFile.h"
#include "rtl/Codec.h"
#include "ui/AmountCorrections.h"
#include "ui/Cp932Text.h"

namespace kelvoro {

namespace {

// Characters of a version's first line shown in its entry.
constexpr qsizetype kFirstLineChars = 24;

// What an entry says of a text (line feeds only): its first line and its total.
QString DescribeText(const std::string& text)
{
    QString first = QString::fromStdString(text.substr(0, text.find('\n'))).trimmed();
    if (first.size() > kFirstLineChars)
        first = first.left(kFirstLineChars) + QString::fromUtf8("…");
    Number total = 0;
    AddItems(Utf8ToCp932(text), &total, 1);
    return QString::fromUtf8("%1　合計 %2")
        .arg(first.isEmpty() ? QString::fromUtf8("（空）") : first,
             FromCp932(TotalText(total, LocaleFormatSettings())));
}

}  // namespace

TEarlierInputs::TEarlierInputs(std::string folder, QObject* parent) : QObject(parent), FHistory(std::move(folder)) {}

std::optional<TEarlierInputs::TBefore> TEarlierInputs::Before(const std::string& savedInput, const std::string& bytes,
                                                              const std::string& corrections) const
{
    TBefore before;
    if (!FOn || !ReadWholeFile(savedInput, before.bytes) || before.bytes == bytes)
        return std::nullopt;  // nothing saved yet, or nothing changed
    if (!corrections.empty() && !ReadWholeFile(corrections, before.corrections, TAmountCorrections::kMaxFileBytes))
        before.corrections.clear();  // none were saved with it
    return before;
}

void TEarlierInputs::Keep(const TBefore& before)
{
    // Described now, while its bytes are in hand, so that the menu never reads a version.
    std::string description;
    if (before.bytes.size() <= THistory::kMaxBytes) {
        const TFileText file = FileText(before.bytes);
        description = DescribeText(NormalizeLineBreaks(DecodeText(file.bytes, file.encoding), "\n")).toStdString();
    }
    switch (FHistory.Keep(before.bytes, QDateTime::currentSecsSinceEpoch(), description, before.corrections)) {
    case THistory::TKept::Kept:
    case THistory::TKept::Same: break;
    case THistory::TKept::TooLarge:
        qWarning(
            "kelvoro: the earlier input (%llu bytes) is larger than the %llu MB the history keeps; it was not "
            "kept, and the older versions stay in %s",
            static_cast<unsigned long long>(before.bytes.size()),
            static_cast<unsigned long long>(THistory::kMaxBytes >> 20), FHistory.Folder().c_str());
        break;
    case THistory::TKept::Failed:
        qWarning("kelvoro: the earlier input could not be kept in %s", FHistory.Folder().c_str());
        break;
    }
}

QString TEarlierInputs::Describe(const THistory::TVersion& version)
{
    if (version.description)
        return QString::fromStdString(*version.description);
    if (const auto known = FDescribed.find(version.path); known != FDescribed.end())
        return known->second;
    // Kept by an earlier release without a description: read once, then described beside it.
    QString described;
    try {
        described = DescribeText(LoadTextFile(version.path, "\n"));
        FHistory.Describe(version, described.toStdString());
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
