/*
 * Writes lines as a CSV file and tells the user how it went; characters the file's encoding cannot
 * hold bring a warning and false, although the writing itself succeeded.
 */
#include "AdminUi.h"
#include "AdminCsv.h"
#include "KoruWidgets.h"
#include "MsgU.h"

#include <QLineEdit>
#include <QPushButton>

namespace AdminUi {

bool WriteCsv(const QString& path, const QStringList& lines)
{
    QString unencodable;
    QString error;
    if (!AdminCsv::WriteFile(path, lines, &unencodable, &error)) {
        Msg::Error(error);
        return false;
    }
    if (!unencodable.isEmpty()) {
        Msg::Warning(QStringLiteral("次の文字はCSVファイルの文字コードで表せないため「?」で出力しました。\r\n") + unencodable);
        return false;
    }
    Msg::Information(QStringLiteral("正常に出力しました。"));
    return true;
}

}
