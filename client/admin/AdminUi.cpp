#include "AdminUi.h"
#include "AdminCsv.h"
#include "KoruWidgets.h"
#include "MsgU.h"

#include <QLineEdit>
#include <QPushButton>

namespace AdminUi {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    b->setMinimumHeight(30);
    return b;
}

QLineEdit* Edit(QWidget* parent, const char* name, int maxLength, const QString& hint)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    e->setToolTip(hint);
    UseFocusColour(e);
    return e;
}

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
