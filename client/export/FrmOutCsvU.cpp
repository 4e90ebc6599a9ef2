/*
 * Exports the discharge summaries that match a set of conditions as a CSV file. The constructor
 * lays out the condition fields and fills the pick lists, Filter() turns them into one value, and
 * the CSV button hands that to SummaryCsv::Read, which passes rows back in batches. The first
 * batch asks for the path and opens the file; later ones append lines and move the progress
 * window. The state the callback leaves behind then decides between a message, a silent end, and
 * finishing and logging the file.
 */
#include "FrmOutCsvU.h"
#include "AccessLog.h"
#include "CommonU.h"
#include "CsvU.h"
#include "CsvWriterU.h"
#include "DbError.h"
#include "ExportControlsU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "SummaryPickListsU.h"
#include "TextLiteral.h"
#include "WorkProgressU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {
TDateEdit* dateEdit(QWidget* parent, const char* name, const QDate& d)
{
    auto* e = new TDateEdit(false, parent);
    e->setObjectName(QLatin1String(name));
    e->SetDate(d);
    return e;
}

QComboBox* list(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

QHBoxLayout* range(QWidget* parent, QWidget* from, QWidget* to)
{
    auto* h = new QHBoxLayout;
    h->addWidget(from);
    h->addWidget(new QLabel(S("～"), parent));
    h->addWidget(to);
    h->addStretch(1);
    return h;
}
}

TFrmOutCsv::TFrmOutCsv(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(S("FrmOutCsv"));
    setWindowTitle(S("退院サマリCSV出力"));
    Body()->addWidget(new QLabel(S("以下の条件で抽出した退院サマリデータをCSVファイル出力します。"), this));

    Body()->addLayout(PatientIdRow(this, nedtID, bbtnIdSrc));
    edtByonm = new QLineEdit(this);
    edtByonm->setObjectName(S("edtByonm"));
    LimitCharacters(edtByonm, 200);
    UseFocusColour(edtByonm);
    edtICD10 = new QLineEdit(this);
    edtICD10->setObjectName(S("edtICD10"));
    LimitCharacters(edtICD10, 10);
    // Input methods are switched off here, so typed keys reach the field directly.
    edtICD10->setAttribute(Qt::WA_InputMethodEnabled, false);
    UseFocusColour(edtICD10);
    cbOnlySyu = new QCheckBox(S("主病名のみ対象"), this);
    cbOnlySyu->setObjectName(S("cbOnlySyu"));
    cmbKA = list(this, "cmbKA");
    dtpNdteF = dateEdit(this, "dtpNdteF", QDate(2000, 1, 1));
    dtpNdteT = dateEdit(this, "dtpNdteT", QDate(2099, 12, 31));
    dtpTdteF = dateEdit(this, "dtpTdteF", QDate(2000, 1, 1));
    dtpTdteT = dateEdit(this, "dtpTdteT", QDate(2099, 12, 31));
    cmbSYUDR = list(this, "cmbSYUDR");
    cmbTANDR = list(this, "cmbTANDR");
    cmbSts = list(this, "cmbSts");
    // Filter() passes the position in this list as the progress value, 0 for the first entry to 4
    // for the last, so reordering the entries changes what is asked for.
    cmbSts->addItems({S("全て"), S("記載完了前"), S("承認前"), S("完成確認前"), S("完成確認済")});
    cbDispDel = new QCheckBox(S("削除済/旧Versionも対象"), this);
    cbDispDel->setObjectName(S("cbDispDel"));
    dtpDate = dateEdit(this, "dtpDate", QDate::currentDate());

    auto* g = new QGridLayout;
    int row = 0;
    // Puts a caption in column 0 of the current row without moving on; the field added after it in
    // column 1 does the row++. Called after its field, a caption would land one row too low.
    auto caption = [this, g, &row](const char* text) { g->addWidget(CaptionLabel(S(text), this), row, 0); };
    caption("病名");
    auto* byo = new QHBoxLayout;
    byo->addWidget(edtByonm, 1);
    byo->addWidget(cbOnlySyu);
    g->addLayout(byo, row++, 1);
    caption("ICD10");
    g->addWidget(edtICD10, row++, 1, Qt::AlignLeft);
    caption("診療科");
    g->addWidget(cmbKA, row++, 1, Qt::AlignLeft);
    caption("入院日");
    g->addLayout(range(this, dtpNdteF, dtpNdteT), row++, 1);
    caption("退院日");
    g->addLayout(range(this, dtpTdteF, dtpTdteT), row++, 1);
    caption("主治医");
    g->addWidget(cmbSYUDR, row++, 1, Qt::AlignLeft);
    caption("担当医");
    g->addWidget(cmbTANDR, row++, 1, Qt::AlignLeft);
    caption("進捗状況");
    g->addWidget(cmbSts, row++, 1, Qt::AlignLeft);
    g->addWidget(cbDispDel, row++, 1);
    caption("経過日数");
    auto* elapsed = new QHBoxLayout;
    elapsed->addWidget(dtpDate);
    elapsed->addWidget(new QLabel(S("左指定日付までの退院後経過日数出力"), this));
    elapsed->addStretch(1);
    g->addLayout(elapsed, row++, 1);
    Body()->addLayout(g);
    Body()->addWidget(new QLabel(S("※各項目の改行は\\nに変換されます。"), this));
    Body()->addWidget(new QLabel(S("※退院時診断は４つ、手術・手技は２つまでの出力となります。"), this));
    Body()->addStretch(1);
    Body()->addLayout(ExportCommands(this, bbtnCSV, bbtnClose));

    connect(bbtnIdSrc, &QPushButton::clicked, this, &TFrmOutCsv::bbtnIdSrcClick);
    connect(bbtnCSV, &QPushButton::clicked, this, &TFrmOutCsv::bbtnCSVClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QWidget::close);
    FillLists();
    resize(640, 520);
    nedtID->setFocus();
}

void TFrmOutCsv::FillLists()
{
    try {
        // Replaces the PC's own date, set in the constructor, with the server's. If a DbError
        // comes first, the PC's date stays and the window still opens, with lists that may be
        // unfilled.
        dtpDate->SetDate(ServerToday());
        FillSummaryPickLists(cmbKA, cmbSYUDR, cmbTANDR, FslDR);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    cmbSts->setCurrentIndex(0);
}

SummaryCsvFilter TFrmOutCsv::Filter() const
{
    SummaryCsvFilter f;
    f.id = nedtID->Value();
    f.kacd = cmbKA->currentIndex() > 0 ? cmbKA->currentData().toInt() : -1;
    f.kaName = cmbKA->currentText();
    const int syu = cmbSYUDR->currentIndex();
    // The position in the combo is also the position in FslDR: entry 3 gives FslDR[3]. Entry 0, no
    // selection, or a position past the end of FslDR gives an empty string.
    f.syudr = syu > 0 && syu < FslDR.size() ? FslDR[syu] : QString();
    f.syudrName = cmbSYUDR->currentText();
    const int tan = cmbTANDR->currentIndex();
    f.tandr = tan > 0 && tan < FslDR.size() ? FslDR[tan] : QString();
    f.tandrName = cmbTANDR->currentText();
    f.byonm = edtByonm->text();
    f.icd10 = edtICD10->text();
    f.onlyMain = cbOnlySyu->isChecked();
    f.ndteFrom = dtpNdteF->Date();
    f.ndteTo = dtpNdteT->Date();
    f.tdteFrom = dtpTdteF->Date();
    f.tdteTo = dtpTdteT->Date();
    f.progress = cmbSts->currentIndex();
    f.withDeleted = cbDispDel->isChecked();
    f.elapsedTo = dtpDate->Date();
    return f;
}

void TFrmOutCsv::bbtnIdSrcClick() { ChoosePatientInto(this, nedtID); }

void TFrmOutCsv::bbtnCSVClick()
{
    const SummaryCsvFilter f = Filter();
    TCsvFile file;
    // One line buffer for all lines: ten years of summaries are millions of fields.
    TCsvLine line;
    const QString place = S("管理番号 ");
    // Tells an empty result from a cancelled save dialog: both leave opened false, but just the
    // empty result gets a message.
    bool any = false;
    bool opened = false;
    qint64 written = 0;
    std::unique_ptr<TWorkProgress> progress;
    QString error;
    try {
        // The lines go to a temporary file beside the target as they are
        // made; the target is replaced only once everything is written, so an
        // error on the way or 中止 leaves no file and an earlier one untouched.
        SummaryCsv::Read(f, [&](const QVector<TrecCsv>& rows) {
            if (!any) {
                any = true;
                const QString path = AskExportPath(this, S("退院サマリCSV"), S("退院サマリCSV.csv"));
                // false has to end the read: any is already set, so a further batch would skip
                // this block and use a progress window that was never made.
                if (path.isEmpty())
                    return false;
                if (!file.Open(path, &error))
                    return false;
                opened = true;
                AddLines(file, SummaryCsv::HeaderLines(f));
                progress = std::make_unique<TWorkProgress>(this, S("退院サマリを出力しています"));
            }
            for (const TrecCsv& r : rows) {
                // The buffer is reused; without this the fields of earlier rows would stay in the
                // line.
                line.Clear();
                SummaryCsv::AddLine(line, r, f.elapsedTo);
                file.AddLine(line, place + QString::number(r.KNO));
            }
            // Progress moves once per batch, not per row: batches of 500 and 120 rows report 500,
            // then 620.
            written += rows.size();
            return progress->Step(written);
        });
    } catch (const DbError& e) {
        progress.reset();
        Msg::SearchFailure(e, {{"BYONM", "病名"}, {"ICD", "ICD10"}});
        return;
    }
    // Asked before the reset, as the flag goes with the window. The window is then gone before any
    // of the messages below appears.
    const bool stopped = progress && progress->Stopped();
    progress.reset();
    if (!any) {
        Msg::Information(S("対象となるデータは抽出されませんでした。"));
        return;
    }
    if (!error.isEmpty()) {
        Msg::Error(error);
        return;
    }
    if (stopped) {
        Msg::Information(StoppedText());
        return;
    }
    // A cancelled save dialog gets here with opened false and ends without a message. The log
    // entry follows only a finished file and leaves out the first and last header lines: of 20,
    // those at index 1 to 18 remain.
    if (opened && FinishCsvFile(file, WrittenText(written))) {
        const QVector<QStringList> header = SummaryCsv::HeaderLines(f);
        AccessLog::Record(
            AccessLog::Kind::Export, f.id, 0, 0, ExportDetail(S("退院サマリCSV"), written, header.mid(1, header.size() - 2)));
    }
}
