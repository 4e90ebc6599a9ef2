/*
 * Builds the rows of controls and the texts that the CSV export windows share. The two row
 * builders create the controls as children of the window, hand them back through the reference
 * parameters and leave connecting their signals to the caller. The rest fills the patient field,
 * asks for the target path and words the access log entry.
 */
#include "ExportControlsU.h"
#include "FrmSrcKanjaU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PatientRecord.h"
#include "TextLiteral.h"

#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* PatientIdRow(QWidget* parent, TNumberEdit*& edit, QPushButton*& search)
{
    edit = new TNumberEdit(parent);
    edit->setObjectName(S("nedtID"));
    edit->setToolTip(S("患者IDを指定します。"));
    edit->SetMaximum(kMaxPatientId);
    UseFocusColour(edit);
    search = CommandButton(parent, "bbtnIdSrc", S("検索"));
    auto* row = new QHBoxLayout;
    row->addWidget(CaptionLabel(S("患者ＩＤ"), parent));
    row->addWidget(edit);
    row->addWidget(search);
    row->addStretch(1);
    return row;
}

void ChoosePatientInto(QWidget* parent, TNumberEdit* edit) { edit->SetValue(TFrmSrcKanja::Choose(parent)); }

QHBoxLayout* ExportCommands(QWidget* parent, QPushButton*& csv, QPushButton*& close)
{
    csv = CommandButton(parent, "bbtnCSV", S(" CSV出力"), S("対象の患者情報のCSV出力を行います。"));
    close = CommandButton(parent, "bbtnClose", S(" 閉じる"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(csv);
    row->addWidget(close);
    return row;
}

QString AskExportPath(QWidget* parent, const QString& title, const QString& fileName)
{
    return FileDlg::SaveFileName(parent, QString(), fileName, title + S(" (*.csv)"));
}

QString ExportDetail(const QString& what, qint64 rows, const QVector<QStringList>& conditions)
{
    // Undoes CSV quoting, doubled quotes included. A field without a quote at both ends, or a lone
    // quote mark, comes back unchanged.
    const auto unquoted = [](QString f) {
        if (f.size() >= 2 && f.startsWith(QLatin1Char('"')) && f.endsWith(QLatin1Char('"')))
            f = f.mid(1, f.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return f;
    };
    // For what = X, 12 rows and one condition line with the fields ID and 5, the result is: X 12件
    // ID:5. Without conditions it ends after the count.
    QStringList parts{what, S("%1件").arg(rows)};
    for (const QStringList& line : conditions) {
        QStringList fields;
        for (const QString& f : line)
            fields << unquoted(f);
        parts << fields.join(QLatin1Char(':'));
    }
    return parts.join(QLatin1Char(' '));
}
