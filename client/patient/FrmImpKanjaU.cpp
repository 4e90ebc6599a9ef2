/*
 * Lets the user choose a patient CSV, map its columns to patient fields and import it. Choosing or
 * typing a path leads to LoadMappingLists, which fills the lists from the file's first line and
 * notes that file in FstrPath. The lists put a "not mapped" entry before the columns, so an index
 * of 0 means no column. The import button runs CheckImport and, if it passes, RunImport, which
 * hands the path, the Mapping and the two check boxes to ImportPatientFile. After a completed run
 * the same settings are saved, and RestoreSettings puts them back when the form is next built.
 */
#include "FrmImpKanjaU.h"
#include "AccessLog.h"
#include "CommonU.h"
#include "CsvReadU.h"
#include "FrmDspErrLogU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "Session.h"
#include "TextLiteral.h"
#include "WorkProgressU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
// Added first by ResetLists, so the file's first column is index 1. CheckImport and Mapping both
// rely on this entry staying at index 0.
const QString kNotMapped = QStringLiteral("対象項目無し");

// `required` only picks the label's colour. The fields that CheckImport insists on are listed
// there separately, so a change to one has to be made in both.
struct FieldRow {
    const char* label;
    const char* note;
    bool required;
};
// The order must follow ImportField: the row number here is also the index into cmbFld, the grid
// row and the index into the mapping's columns. Swapping two rows would put a label beside another
// field's list.
const FieldRow kFields[kImportFieldCount] = {
    {"患者番号", "数値以外取込不可", true},
    {"か　　な", "", false},
    {"氏　　名", "", true},
    {"性　　別", "", true},
    {"生年月日", "YYYY/MM/DD 又は YYYYMMDD （西暦）", true},
    {"郵便番号", "999-9999", false},
    {"住所１", "", false},
    {"住所２", "", false},
    {"TEL", "", false},
    {"携帯", "", false},
    {"FAX", "", false},
    {"Email", "", false},
    {"備　考", "", false},
};

QLabel* fieldLabel(QWidget* parent, const FieldRow& f)
{
    auto* l = new QLabel(S(f.label), parent);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(90);
    // A QLabel does not paint its palette's Window colour unless this is set; without it the white
    // text would have no coloured ground.
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, f.required ? KoruColor::Navy() : KoruColor::Green());
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    return l;
}
}

TFrmImpKanja::TFrmImpKanja(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(S("FrmImpKanja"));
    // The widgets must exist before RestoreSettings, which writes into them.
    BuildUi();
    RestoreSettings();
}

void TFrmImpKanja::BuildUi()
{
    auto* heading = CaptionLabel(S("患者情報CSV取込処理"), this);
    heading->setFixedHeight(30);
    Body()->addWidget(heading);
    Body()->addWidget(new QLabel(S("患者CSVを指定し、各項目に対応する列を選択してください。"), this));
    Body()->addWidget(new QLabel(S("青色の項目は必須、緑色の項目は任意の項目です。"), this));

    auto* pathRow = new QHBoxLayout;
    edtPath = TextEdit(this, "edtPath", 260);
    // Turns the input method off, so that a path is typed directly and not through Japanese
    // conversion.
    edtPath->setAttribute(Qt::WA_InputMethodEnabled, false);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(S("SpeedButton1"));
    SpeedButton1->setText(S("…"));
    SpeedButton1->setToolTip(S("患者情報インポート用CSVファイルを指定してください。"));
    // Keeps the button out of the Tab order; a click on it still takes the focus away from
    // edtPath.
    SpeedButton1->setFocusPolicy(Qt::ClickFocus);
    pathRow->addWidget(edtPath, 1);
    pathRow->addWidget(SpeedButton1);
    Body()->addLayout(pathRow);

    auto* grid = new QGridLayout;
    for (int i = 0; i < kImportFieldCount; ++i) {
        auto* cmb = new QComboBox(this);
        // Object names count from 1 while the array counts from 0: cmbFld[0] is "cmbFld1" and
        // cmbFld[12] is "cmbFld13".
        cmb->setObjectName(QStringLiteral("cmbFld%1").arg(i + 1));
        cmb->setMinimumWidth(220);
        cmbFld[size_t(i)] = cmb;
        grid->addWidget(fieldLabel(this, kFields[i]), i, 0);
        grid->addWidget(cmb, i, 1);
        if (*kFields[i].note)
            grid->addWidget(new QLabel(S(kFields[i].note), this), i, 2);
    }
    // The values of the sex column, as the other system writes them.
    auto* sexValues = new QHBoxLayout;
    edtSexMale = TextEdit(this, "edtSexMale", 10);
    edtSexFemale = TextEdit(this, "edtSexFemale", 10);
    for (QLineEdit* e : {edtSexMale, edtSexFemale}) {
        e->setFixedWidth(60);
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    // These values stand until RestoreSettings replaces them, which it does only when the saved
    // file could be loaded.
    edtSexMale->setText(S("0"));
    edtSexFemale->setText(S("1"));
    sexValues->addWidget(new QLabel(S("男性:"), this));
    sexValues->addWidget(edtSexMale);
    sexValues->addWidget(new QLabel(S("女性:"), this));
    sexValues->addWidget(edtSexFemale);
    sexValues->addStretch(1);
    // The sex row has an empty note in kFields, so column 2 of that row is free for the two value
    // fields.
    grid->addLayout(sexValues, int(ImportField::Sex), 2);
    grid->setColumnStretch(2, 1);
    Body()->addLayout(grid);

    cbHead = new QCheckBox(S("ヘッダ有りの場合チェックしてください"), this);
    cbHead->setObjectName(S("cbHead"));
    cbHead->setToolTip(S("CSVヘッダ有りならチェックしてください。"));
    cbUpd = new QCheckBox(S("同一患者は上書きする場合チェックしてください"), this);
    cbUpd->setObjectName(S("cbUpd"));
    cbUpd->setToolTip(S("同一患者は上書きするならチェックしてください。"));
    Body()->addWidget(cbHead);
    Body()->addWidget(cbUpd);
    Body()->addStretch(1);

    auto* cmd = new QHBoxLayout;
    bbtnUpdate = CommandButton(this, "bbtnUpdate", S("　取　込"), S("CSV取込を行います。"));
    bbtnClose = CommandButton(this, "bbtnClose", S(" 閉じる"), S("終了します。"));
    cmd->addStretch(1);
    cmd->addWidget(bbtnUpdate);
    cmd->addWidget(bbtnClose);
    Body()->addLayout(cmd);

    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmImpKanja::SpeedButton1Click);
    // editingFinished comes on Enter as well as on leaving the field, so edtPathExit must cope
    // with being called again for an unchanged path.
    connect(edtPath, &QLineEdit::editingFinished, this, &TFrmImpKanja::edtPathExit);
    connect(bbtnUpdate, &QPushButton::clicked, this, &TFrmImpKanja::bbtnUpdateClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QWidget::close);
    resize(600, 620);
}

// Drops the choices made so far and selects "not mapped" everywhere. With the columns A and B each
// list has three entries, A being index 1 and B index 2.
void TFrmImpKanja::ResetLists(const QStringList& columns)
{
    for (QComboBox* cmb : cmbFld) {
        cmb->clear();
        cmb->addItem(kNotMapped);
        cmb->addItems(columns);
        cmb->setCurrentIndex(0);
    }
}

// Goes from the path to the lists to the selections, because a saved entry can be selected only
// once its list has been filled from the file. When the file is gone or unreadable, the other
// saved settings are not applied either.
void TFrmImpKanja::RestoreSettings()
{
    const TImportSettings s = LoadImportSettings();
    // Gives the lists their first entry even when one of the early returns below is taken.
    ResetLists();
    if (s.file.isEmpty() || !QFileInfo(s.file).isFile()) {
        edtPath->clear();
        edtPath->setFocus();
        return;
    }
    edtPath->setText(s.file);
    if (!LoadMappingLists()) {
        edtPath->setFocus();
        return;
    }
    for (int i = 0; i < kImportFieldCount; ++i) {
        QComboBox* cmb = cmbFld[size_t(i)];
        const int entry = s.mapping.column[size_t(i)];
        // The file may have fewer columns than when the settings were saved. With 5 columns the
        // count is 6: a saved entry 5 is selected, while a saved 8 falls back to 0, "not mapped".
        cmb->setCurrentIndex(entry < cmb->count() ? entry : 0);
    }
    edtSexMale->setText(s.mapping.sexMale);
    edtSexFemale->setText(s.mapping.sexFemale);
    cbHead->setChecked(s.header);
    cbUpd->setChecked(s.overwrite);
    cmbFld[0]->setFocus();
}

// A failure empties the path, FstrPath and the lists together, so the lists do not go on showing
// the columns of an earlier file.
bool TFrmImpKanja::LoadMappingLists()
{
    const QString path = edtPath->text().trimmed();
    // The whole file is checked for text; only its first line is kept.
    QStringList lines;
    QString error;
    CsvLineReader reader;
    // ReadLines runs only after a successful Open, and `error` holds the text of whichever failed.
    // A file that reads well but has a blank first line is refused as empty too, even if rows
    // follow.
    const bool read = reader.Open(path, &error) && reader.ReadLines(1, &lines, &error);
    if (!read || lines.isEmpty() || lines.first().trimmed().isEmpty()) {
        Msg::Warning(read ? S("空データです。") : error);
        edtPath->clear();
        FstrPath.clear();
        ResetLists();
        return false;
    }
    FstrPath = path;
    ResetLists(SplitCsvLine(lines.first()));
    return true;
}

void TFrmImpKanja::SpeedButton1Click()
{
    const QString path = FileDlg::OpenFileName(this, S("患者インポート用ＣＳＶ指定"), S("患者取込用ＣＳＶ (*.csv)"));
    if (path.isEmpty())
        return;
    // Setting the text from code does not emit editingFinished, so the lists are loaded
    // explicitly. Choosing the same file again reads it afresh and resets the mapping, unlike
    // leaving the path field.
    edtPath->setText(path);
    LoadMappingLists();
}

void TFrmImpKanja::edtPathExit()
{
    const QString path = edtPath->text().trimmed();
    if (path.isEmpty()) {
        FstrPath.clear();
        ResetLists();
        return;
    }
    // The typed text and the present lists stay as they are, so the user can correct the path.
    if (!QFileInfo(path).isFile()) {
        Msg::Warning(S("不正なパスです。"));
        edtPath->setFocus();
        return;
    }
    // An unchanged path is not loaded again, because loading would wipe the columns already chosen
    // each time the field is left.
    if (path != FstrPath)
        LoadMappingLists();
}

TImportMapping TFrmImpKanja::Mapping() const
{
    TImportMapping m;
    // An index is passed on as it stands: the third column gives 3 and "not mapped" gives 0. A
    // list without a selection reports -1, which is raised to 0.
    for (int i = 0; i < kImportFieldCount; ++i)
        m.column[size_t(i)] = std::max(cmbFld[size_t(i)]->currentIndex(), 0);
    m.sexMale = edtSexMale->text().trimmed();
    m.sexFemale = edtSexFemale->text().trimmed();
    return m;
}

// Stops at the first failure with its own message. The confirmation comes last, so the user is
// asked only about input that has passed the checks.
bool TFrmImpKanja::CheckImport()
{
    if (edtPath->text().trimmed().isEmpty()) {
        Msg::Warning(S("CSVファイルが指定されていません。"));
        return false;
    }
    for (ImportField f : {ImportField::Id, ImportField::Name, ImportField::Sex, ImportField::Birth}) {
        QComboBox* cmb = cmbFld[size_t(f)];
        // Covers both "not mapped" (0) and a list with no selection (-1).
        if (cmb->currentIndex() <= 0) {
            Msg::Warning(S("必須項目未選択です。項目を選択してください。"));
            cmb->setFocus();
            return false;
        }
    }
    const TImportMapping m = Mapping();
    // Mapping has trimmed both values, so "1" and "1 " count as equal here. Equal values could not
    // tell the two sexes apart.
    if (m.sexMale.isEmpty() || m.sexFemale.isEmpty() || m.sexMale == m.sexFemale) {
        Msg::Warning(S("性別の値が不正です。男性と女性に別々の値を入力してください。"));
        edtSexMale->setFocus();
        return false;
    }
    return Msg::Question(S("実行します。よろしいですか？"), Msg::Harmless::No);
}

// Returns true for a completed run even when some rows were rejected; false means the run was
// stopped or failed as a whole, and the user has been told why.
bool TFrmImpKanja::RunImport()
{
    // Cleared first, so that a run that fails does not leave the log of the one before.
    FstrlLog.clear();
    TImportOutcome done;
    try {
        // The transaction ends inside; the messages come after it and after
        // the progress window is gone.
        TWorkProgress progress(this, S("患者情報を取り込んでいます"));
        // The callback hands the row count to the progress window and returns that window's answer
        // to the import.
        done = ImportPatientFile(edtPath->text().trimmed(), Mapping(), cbHead->isChecked(), cbUpd->isChecked(), G().login.userId,
            nullptr, [&progress](int rows) { return progress.Step(rows); });
    } catch (const ImportStopped&) {
        Msg::Information(S("中止しました。患者情報は取り込んでいません。"));
        return false;
    } catch (const ImportFileUnreadable& e) {
        // An unreadable file is refused with nothing written.
        Msg::Warning(e.message());
        return false;
    } catch (const ImportConflict& e) {
        Msg::Warning(e.message());
        return false;
    } catch (const DbError&) {
        Msg::Warning(S("更新に失敗しました。"));
        return false;
    }
    // Only the log is moved out; done.counts is still read below.
    FstrlLog = std::move(done.log);
    // Reached only when the import has returned normally, so stopped and failed runs leave no
    // entry here. The entry names the file without its folder.
    AccessLog::Record(AccessLog::Kind::Import, 0, 0, 0,
        S("患者CSV取込 %1 取込%2件 エラー%3件")
            .arg(QFileInfo(edtPath->text().trimmed()).fileName())
            .arg(done.counts.inserted)
            .arg(FstrlLog.size()));
    // The run stands; only the settings for the next one are lost.
    if (!SaveImportSettings({edtPath->text().trimmed(), Mapping(), cbHead->isChecked(), cbUpd->isChecked()}))
        Msg::Warning(S("取込設定を保存できませんでした。\r\n") + QDir::toNativeSeparators(IniFilePath()));
    // The size of the log serves as the number of rejected rows, in the access log entry as well
    // as in the message below, so it has to hold one entry for each such row.
    if (FstrlLog.isEmpty()) {
        Msg::Information(S("取込終了しました。\r\n取込件数：%1件").arg(done.counts.inserted));
        return true;
    }
    Msg::Warning(S("取込時にエラーがありました。エラーログを表示します。\r\n")
        + S("取込件数：%1件　エラーで取り込まなかった件数：%2件").arg(done.counts.inserted).arg(FstrlLog.size()));
    TFrmDspErrLog log(this);
    // Handed over before exec, which does not return until the log window is closed.
    log.FslErrLog = FstrlLog;
    log.exec();
    return true;
}

void TFrmImpKanja::bbtnUpdateClick()
{
    // Neither result needs handling here, since both methods show their own messages.
    if (CheckImport())
        RunImport();
}
