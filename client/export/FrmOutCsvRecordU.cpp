/*
 * Collects the conditions of a record export, reads the matching rows in one go and writes them as
 * a CSV file. The kind given at construction picks the window's texts and goes along with each
 * RecordCsv call. A click on the CSV button runs the whole path: read, ask for the target, build
 * the lines in memory, write, then record the export in the access log. A failed read, an empty
 * result, a cancelled dialog or a stop ends it early.
 */
#include "FrmOutCsvRecordU.h"
#include "AccessLog.h"
#include "CsvU.h"
#include "CsvWriterU.h"
#include "DbError.h"
#include "ExportControlsU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "TextLiteral.h"
#include "WorkProgressU.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmOutCsvRecord::TFrmOutCsvRecord(RecordCsvKind kind, QWidget* parent) : TFrmOBase(parent), m_kind(kind)
{
    const bool allergy = kind == RecordCsvKind::Allergy;
    setObjectName(allergy ? S("FrmOutCsvAle") : S("FrmOutCsvDev"));
    setWindowTitle(allergy ? S("患者アレルギー情報CSV出力") : S("患者デバイス情報CSV出力"));
    Body()->addWidget(new QLabel(allergy ? S("以下の条件で抽出した患者アレルギー情報をCSVファイル出力します。")
                                         : S("以下の条件で抽出した患者デバイス情報をCSVファイル出力します。"),
        this));
    Body()->addLayout(PatientIdRow(this, nedtID, bbtnIdSrc));
    cbDispDel = new QCheckBox(S("削除済情報も出力対象とする"), this);
    cbDispDel->setObjectName(S("cbDispDel"));
    Body()->addWidget(cbDispDel);
    Body()->addWidget(
        new QLabel(allergy ? S("※備考内の改行は\\nに変換されます。") : S("※コメント内の改行は\\nに変換されます。"), this));
    Body()->addWidget(new QLabel(S("※未指定は全件対象です。"), this));
    Body()->addStretch(1);
    Body()->addLayout(ExportCommands(this, bbtnCSV, bbtnClose));

    connect(bbtnIdSrc, &QPushButton::clicked, this, &TFrmOutCsvRecord::bbtnIdSrcClick);
    connect(bbtnCSV, &QPushButton::clicked, this, &TFrmOutCsvRecord::bbtnCSVClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QWidget::close);
    resize(480, 260);
    nedtID->setFocus();
}

RecordCsvFilter TFrmOutCsvRecord::Filter() const { return RecordCsvFilter{nedtID->Value(), cbDispDel->isChecked()}; }

void TFrmOutCsvRecord::bbtnIdSrcClick() { ChoosePatientInto(this, nedtID); }

void TFrmOutCsvRecord::bbtnCSVClick()
{
    // Taken once, so the query, the header lines and the log entry all describe the same
    // conditions.
    const RecordCsvFilter f = Filter();
    QVector<TrecCsvRecord> rows;
    try {
        rows = RecordCsv::Read(m_kind, f);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return;
    }
    // Checked before the save dialog, so no file name is asked for when there is nothing to write.
    if (rows.isEmpty()) {
        Msg::Information(S("対象となるデータは抽出されませんでした。"));
        return;
    }
    const QString path = AskExportPath(this, RecordCsv::Title(m_kind), RecordCsv::FileName(m_kind));
    if (path.isEmpty())
        return;
    TCsvFile file;
    AddLines(file, RecordCsv::HeaderLines(m_kind, f));
    {
        // Nothing is written before every line is made: 中止 leaves no file.
        TWorkProgress progress(this, RecordCsv::Title(m_kind) + S("を出力しています"));
        qint64 done = 0;
        for (const TrecCsvRecord& r : rows) {
            file.AddRow(RecordCsv::Line(m_kind, r), S("患者ID %1").arg(r.ID));
            // done counts each row, but Step is called just on multiples of kProgressStep, because
            // && skips it otherwise.
            if (++done % kProgressStep == 0 && !progress.Step(done))
                break;
        }
        if (progress.Stopped()) {
            Msg::Information(StoppedText());
            return;
        }
    }
    // The export is logged only after a successful write. mid(1, size - 2) drops the title line
    // and the column line: of 5 header lines, those at index 1 to 3 remain.
    if (WriteCsvFile(path, file, WrittenText(rows.size()))) {
        const QVector<QStringList> header = RecordCsv::HeaderLines(m_kind, f);
        AccessLog::Record(AccessLog::Kind::Export, f.id, 0, 0,
            ExportDetail(RecordCsv::Title(m_kind), rows.size(), header.mid(1, header.size() - 2)));
    }
}
