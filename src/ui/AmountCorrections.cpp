#include "ui/AmountCorrections.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>

#include "platform/FileUtils.h"
#include "rtl/Codec.h"

namespace kelvoro {

TCorrectionsOf TAmountCorrections::Reader() const
{
    if (FLines->empty())
        return {};  // most texts: the reading asks nothing of any line
    return [lines = FLines](std::size_t, std::string_view text) -> const TLineCorrection* {
        const auto it = lines->find(text);
        return it == lines->end() ? nullptr : &it->second;
    };
}

const TLineCorrection* TAmountCorrections::Of(std::string_view line) const
{
    const auto it = FLines->find(line);
    return it == FLines->end() ? nullptr : &it->second;
}

TLineCorrection& TAmountCorrections::Edit(const std::string& line)
{
    auto copy = std::make_shared<TLines>(*FLines);
    TLineCorrection& fix = (*copy)[line];
    FLines = copy;
    return fix;
}

void TAmountCorrections::SetNumber(const std::string& line, std::size_t column, bool count)
{
    TLineCorrection& fix = Edit(line);
    std::erase_if(fix.numbers, [&](const auto& n) { return n.first == column; });
    fix.numbers.emplace_back(column, count);
}

void TAmountCorrections::LeaveLine(const std::string& line) { Edit(line).leaveLine = true; }

void TAmountCorrections::SumColumn(const std::string& header, std::size_t field) { Edit(header).sumField = field; }

void TAmountCorrections::Clear() { FLines = std::make_shared<const TLines>(); }

void TAmountCorrections::Merge(const TAmountCorrections& other)
{
    auto merged = std::make_shared<TLines>(*FLines);
    for (const auto& [line, fix] : *other.FLines)
        (*merged)[line] = fix;
    FLines = merged;
}

void TAmountCorrections::Keep(const std::function<bool(const std::string& line)>& holds)
{
    auto kept = std::make_shared<TLines>(*FLines);
    std::erase_if(*kept, [&](const auto& entry) { return !holds(entry.first); });
    FLines = kept;
}

QByteArray TAmountCorrections::ToBytes() const
{
    QJsonArray lines;
    for (const auto& [text, fix] : *FLines) {
        QJsonObject line{{"text", QString::fromStdString(Cp932ToUtf8(text))}};
        QJsonArray count, leave;
        for (const auto& [column, counted] : fix.numbers)
            (counted ? count : leave).append(static_cast<qint64>(column));
        if (!count.isEmpty())
            line["count"] = count;
        if (!leave.isEmpty())
            line["leave"] = leave;
        if (fix.leaveLine)
            line["leaveLine"] = true;
        if (fix.sumField)
            line["sumColumn"] = static_cast<qint64>(*fix.sumField);
        lines.append(line);
    }
    return QJsonDocument(QJsonObject{{"corrections", lines}}).toJson(QJsonDocument::Indented);
}

bool TAmountCorrections::FromBytes(const QByteArray& bytes)
{
    Clear();
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject() || !doc.object()["corrections"].isArray())
        return false;
    auto lines = std::make_shared<TLines>();
    const auto column = [](const QJsonValue& v) {
        return static_cast<std::size_t>(std::max<qint64>(0, v.toInteger()));
    };
    for (const auto& value : doc.object()["corrections"].toArray()) {
        const QJsonObject line = value.toObject();
        if (!line["text"].isString())
            continue;
        TLineCorrection fix;
        for (const auto& c : line["count"].toArray())
            fix.numbers.emplace_back(column(c), true);
        for (const auto& c : line["leave"].toArray())
            fix.numbers.emplace_back(column(c), false);
        fix.leaveLine = line["leaveLine"].toBool();
        if (line["sumColumn"].isDouble())
            fix.sumField = column(line["sumColumn"]);
        (*lines)[Utf8ToCp932(line["text"].toString().toStdString())] = std::move(fix);
    }
    FLines = lines;
    return true;
}

bool TAmountCorrections::Save(const std::string& path) const
{
    struct stat st {};
    if (FLines->empty()) {
        if (lstat(path.c_str(), &st) != 0)
            return errno == ENOENT;
        if (!S_ISLNK(st.st_mode))
            return unlink(path.c_str()) == 0;
        if (stat(path.c_str(), &st) != 0)
            return true;  // a link to nothing holds no corrections already
    }
    return ReplaceFileAtomically(path, ToBytes().toStdString());
}

TAmountCorrections::TFound TAmountCorrections::Load(const std::string& path)
{
    Clear();
    std::string bytes;
    if (!ReadWholeFile(path, bytes, kMaxFileBytes))
        return errno == ENOENT ? TFound::None : TFound::Unreadable;
    return FromBytes(QByteArray::fromStdString(bytes)) ? TFound::Read : TFound::Unreadable;
}

}  // namespace kelvoro
