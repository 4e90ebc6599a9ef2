#include "CsvWriterU.h"
#include "CsvU.h"
#include "MsgU.h"

namespace {
// How many places the warning lists before it stops; a whole export full of
// foreign characters must still fit on the screen.
constexpr qsizetype kListedPlaces = 10;

bool Report(bool written, const QString& error, const TCsvFile& file, const QString& successText)
{
    if (!written) {
        Msg::Error(error);
        return false;
    }
    // The user hears where the "?" are instead of finding them later.
    const QStringList unencodable = file.Unencodable();
    if (!unencodable.isEmpty()) {
        QStringList listed = unencodable.mid(0, kListedPlaces);
        if (unencodable.size() > kListedPlaces)
            listed << QStringLiteral("…");
        Msg::Warning(QStringLiteral("CSVに出力できない文字を「?」に置き換えました。\r\n") + listed.join(QStringLiteral("\r\n")));
    }
    Msg::Information(successText);
    return true;
}
}

bool WriteCsvFile(const QString& path, const TCsvFile& file, const QString& successText)
{
    QString error;
    const bool written = file.Save(path, &error);
    return Report(written, error, file, successText);
}

bool FinishCsvFile(TCsvFile& file, const QString& successText)
{
    QString error;
    const bool written = file.Commit(&error);
    return Report(written, error, file, successText);
}
