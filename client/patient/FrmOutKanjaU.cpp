/*
 * Exports patients that match the entered conditions to a CSV file. One click runs the whole
 * sequence: query, choice of file name, building the lines with a progress window, writing, and an
 * entry in the access log. Each step can end the sequence, so the log entry is made only for a
 * file that was written.
 */
#include "FrmOutKanjaU.h"
#include "AccessLog.h"
#include "CsvWriterU.h"
#include "DbError.h"
#include "ExportControlsU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PatientCsv.h"
#include "PatientRecord.h"
#include "TextLiteral.h"
#include "WorkProgressU.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Number box with the same upper limit as in the maintenance window, so the same patient numbers
// can be entered in both.
TNumberEdit* idEdit(QWidget* parent, const char* name, const QString& hint)
{
    auto* e = new TNumberEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(hint);
    e->SetMaximum(kMaxPatientId);
    UseFocusColour(e);
    return e;
}

TDateEdit* dateEdit(QWidget* parent, const char* name, const QString& hint, const QDate& d)
{
    auto* e = new TDateEdit(false, parent);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(hint);
    e->SetDate(d);
    return e;
}
}

TFrmOutKanja::TFrmOutKanja(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(S("FrmOutKanja"));
    auto* heading = CaptionLabel(S("患者情報出力処理"), this);
    heading->setFixedHeight(30);
    Body()->addWidget(heading);
    Body()->addWidget(new QLabel(S("以下の出力条件を入力し、実行ボタンをクリックしてください。"), this));

    nedtIDFr = idEdit(this, "nedtIDFr", S("患者番号範囲（開始）を入力してください。"));
    nedtIDTo = idEdit(this, "nedtIDTo", S("患者番号範囲（終了）を入力してください。"));
    // The initial ranges are wide, so a user who changes nothing does not have to think about
    // limits. This number is larger than 32 bits can hold, which is why patient numbers are
    // qint64.
    nedtIDTo->SetValue(9999999999LL);
    dtpBIRTHFr = dateEdit(this, "dtpBIRTHFr", S("生年月日範囲（開始）を指定してください。"), QDate(1900, 1, 1));
    dtpBIRTHTo = dateEdit(this, "dtpBIRTHTo", S("生年月日範囲（終了）を指定してください。"), QDate(2099, 12, 31));
    cmbSEX = new QComboBox(this);
    cmbSEX->setObjectName(S("cmbSEX"));
    cmbSEX->addItems({S("全て"), S("男性"), S("女性")});
    edtPost = new QLineEdit(this);
    edtPost->setObjectName(S("edtPost"));
    edtPost->setToolTip(S("郵便番号を入力してください。"));
    LimitCharacters(edtPost, 10);
    edtPost->setAttribute(Qt::WA_InputMethodEnabled, false);
    UseFocusColour(edtPost);
    edtAdr = new QLineEdit(this);
    edtAdr->setObjectName(S("edtAdr"));
    edtAdr->setToolTip(S("出力したい患者住所を入力してください。"));
    LimitCharacters(edtAdr, 100);
    UseFocusColour(edtAdr);

    auto* g = new QGridLayout;
    auto caption = [this](const QString& t) {
        auto* l = CaptionLabel(t, this);
        l->setMinimumWidth(90);
        return l;
    };
    // Puts two boxes on one line with a ～ between them; the stretch keeps them together at the
    // left.
    auto range = [this](QWidget* a, QWidget* b) {
        auto* h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(new QLabel(S("～"), this));
        h->addWidget(b);
        h->addStretch(1);
        return h;
    };
    g->addWidget(caption(S("患者番号")), 0, 0);
    g->addLayout(range(nedtIDFr, nedtIDTo), 0, 1);
    g->addWidget(caption(S("生年月日")), 1, 0);
    g->addLayout(range(dtpBIRTHFr, dtpBIRTHTo), 1, 1);
    g->addWidget(caption(S("性　別")), 2, 0);
    g->addWidget(cmbSEX, 2, 1, Qt::AlignLeft);
    g->addWidget(caption(S("郵便番号")), 3, 0);
    auto* post = new QHBoxLayout;
    post->addWidget(edtPost);
    post->addWidget(new QLabel(S("(XXX-XXXX)"), this));
    post->addStretch(1);
    g->addLayout(post, 3, 1);
    g->addWidget(caption(S("住　　所")), 4, 0);
    g->addWidget(edtAdr, 4, 1);
    Body()->addLayout(g);
    Body()->addWidget(new QLabel(S("※郵便番号は前方一致、住所は部分一致で抽出します"), this));
    Body()->addStretch(1);

    auto* cmd = new QHBoxLayout;
    bbtnOut = CommandButton(this, "bbtnOut", S("　実　行"), S("患者情報の出力（CSV）を実行します。"));
    bbtnClose = CommandButton(this, "bbtnClose", S(" 閉じる"), S("処理を終了します。"));
    cmd->addStretch(1);
    cmd->addWidget(bbtnOut);
    cmd->addWidget(bbtnClose);
    Body()->addLayout(cmd);

    connect(bbtnOut, &QPushButton::clicked, this, &TFrmOutKanja::bbtnOutClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QWidget::close);
    resize(560, 360);
    nedtIDFr->setFocus();
}

// Collects the form as it stands, without checking it.
PatientExportCondition TFrmOutKanja::Condition() const
{
    PatientExportCondition c;
    c.idFrom = nedtIDFr->Value();
    c.idTo = nedtIDTo->Value();
    c.birthFrom = dtpBIRTHFr->Date();
    c.birthTo = dtpBIRTHTo->Date();
    // The list position minus one gives the sex value: 全て becomes -1, 男性 0 and 女性 1. The order of
    // the entries in cmbSEX must therefore stay as it is.
    c.sex = cmbSEX->currentIndex() - 1;
    c.post = edtPost->text();
    c.adr = edtAdr->text();
    return c;
}

void TFrmOutKanja::bbtnOutClick()
{
    QVector<TPatient> rows;
    try {
        rows = ReadExportRows(Condition());
    } catch (const DbError& e) {
        // Gives the form's names for the two free-text conditions, so the message need not use the
        // column names.
        Msg::SearchFailure(e, {{"POSTCD", "郵便番号"}, {"ADR", "住所"}});
        return;
    }
    // Checked before the file dialog, so nobody is asked for a name when there is nothing to
    // write.
    if (rows.isEmpty()) {
        Msg::Information(S("出力対象データがありません。"));
        nedtIDFr->setFocus();
        return;
    }
    const QString path = FileDlg::SaveFileName(this, QString(), S("患者情報CSV.csv"), S("患者情報CSV (*.csv)"));
    if (path.isEmpty())
        return;
    // Nothing is written before every line is made: 中止 leaves no file.
    TWorkProgress progress(this, S("患者情報を出力しています"));
    // The result of Step goes back to the line builder after each report, which is how pressing 中止
    // reaches it.
    const TCsvFile file = PatientCsvFile(rows, [&progress](qint64 done) { return progress.Step(done); });
    progress.Finish();
    // Has to be asked before writing, because after a stop `file` may hold only part of the rows.
    if (progress.Stopped()) {
        Msg::Information(StoppedText());
        return;
    }
    if (!WriteCsvFile(path, file, WrittenText(rows.size())))
        return;
    const PatientExportCondition c = Condition();
    const auto date = [](const QDate& d) { return d.toString(QStringLiteral("yyyy/MM/dd")); };
    QVector<QStringList> conditions{{S("患者ID"), S("%1～%2").arg(c.idFrom).arg(c.idTo)},
        {S("生年月日"), date(c.birthFrom) + S("～") + date(c.birthTo)}, {S("性別"), cmbSEX->currentText()}};
    // Post code and address are logged only when they were filled in; the three conditions above
    // are always logged.
    if (!c.post.isEmpty())
        conditions.append({S("郵便番号"), c.post});
    if (!c.adr.isEmpty())
        conditions.append({S("住所"), c.adr});
    // The entry belongs to a patient only when the range is exactly one number: 12 to 12 is logged
    // under 12, while 12 to 15 or 0 to 0 is logged under 0.
    AccessLog::Record(AccessLog::Kind::Export, c.idFrom > 0 && c.idFrom == c.idTo ? c.idFrom : 0, 0, 0,
        ExportDetail(S("患者情報CSV"), rows.size(), conditions));
}
