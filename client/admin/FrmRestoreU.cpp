/*
 * Turns the press of the run button into a restore of the whole database, as a chain of steps that
 * each return early when they fail or are refused. The fields are checked, the archive is
 * inspected, the user confirms, the password entry is written, and only then does the restore run.
 * Inspection and run give the same kind of outcome, so both end in one report. The connection and
 * program fields come from the base form, which this window extends with a backup file row.
 */
#include "FrmRestoreU.h"
#include "AccessLog.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PgPassFile.h"
#include "SafeRestore.h"
#include "WorkProgressU.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TFrmRestore::TFrmRestore(QWidget* parent)
    : TFrmPgTool(
        QStringLiteral("データベースリストア"), QStringLiteral("pg_restore"), BackupSettingsStore::Window::Restore, parent)
{
    setObjectName(QStringLiteral("FrmRestore"));
    edtBackFile = TextEdit(this, "edtBackFile", 260);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("…"));
    SpeedButton1->setFocusPolicy(Qt::ClickFocus);
    AddPathRow(QStringLiteral("バックアップファイルを指定してください。"), edtBackFile, SpeedButton1);
    // This comes after the file row, since it closes the layout below it. It also calls the
    // virtual ProgramPath, which reaches this class's override only once the base constructor has
    // finished.
    FinishForm();
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmRestore::PickFile);
    connect(bbtnBackUp, &QPushButton::clicked, this, &TFrmRestore::bbtnBackUpClick);
}

void TFrmRestore::TakeOwnFields(BackupSettings& s) const { s.pgRestore = edtExePath->text(); }

QWidget* TFrmRestore::FieldWidget(BackupField field) const
{
    return field == BackupField::BackFile ? edtBackFile : TFrmPgTool::FieldWidget(field);
}

void TFrmRestore::PickFile()
{
    const QString path
        = FileDlg::OpenFileName(this, QStringLiteral("バックアップファイル指定"), QStringLiteral("バックアップファイル (*.*)"));
    if (!path.isEmpty())
        edtBackFile->setText(path);
}

void TFrmRestore::bbtnBackUpClick()
{
    // The run uses what the fields show now, whether or not it was saved.
    const BackupSettings s = FieldValues();
    const QString file = edtBackFile->text().trimmed();
    if (const FieldFault f = CheckRestoreFields(s, file)) {
        ReportFault(f);
        return;
    }
    const SafeRestore::Archive archive = SafeRestore::Inspect(s, file, PgPassFile::Path());
    // Restored is also the success value of the inspection: here it means only that the archive
    // could be read, and no data has been replaced yet.
    if (archive.result != SafeRestore::Result::Restored) {
        Report(SafeRestore::Outcome{archive.result, archive.detail});
        return;
    }
    if (!Msg::Question(
            SafeRestore::Describe(archive) + QStringLiteral("\r\n全てのデータが置き換えられます。実行してよろしいですか？"),
            Msg::Harmless::No))
        return;
    // A backup of another database (a test system, another hospital) loaded
    // by mistake replaces every patient: it is asked once more.
    const QString target = s.db.trimmed();
    // The comparison is exact after trimming the field: " koru " matches an archive of "koru",
    // while "Koru" brings the second question.
    if (archive.database != target
        && !Msg::Question(QStringLiteral("このバックアップファイルは別のデータベース「%1」のものです。\r\n"
                                         "データベース「%2」のデータを置き換えてよろしいですか？")
                              .arg(archive.database, target),
            Msg::Harmless::No))
        return;
    if (!WritePassword(s))
        return;
    SetRunning(true);
    SafeRestore::Outcome o;
    {
        // Declared before the progress window and so destroyed after it: the stop callback and
        // `follow` both refer to this flag. The block ends before the report, so the progress
        // window is gone when the message appears.
        std::atomic_bool stop = false;
        TWorkProgress progress(this, QStringLiteral("リストアーしています"),
            SafeRestore::CanStop(s) ? TWorkProgress::Stop::Offered : TWorkProgress::Stop::NotOffered, archive.entries);
        progress.OnStop([&stop] { stop = true; });
        SafeRestore::Follow follow;
        follow.onStep = [&progress](int done) { progress.Step(done); };
        follow.stop = &stop;
        o = SafeRestore::Run(
            s, file, PgPassFile::Path(), [this](const QString& text) { AppendOutput(text); }, follow);
    }
    SetRunning(false);
    // Written into the restored database: the log it brings back is the
    // backup's, and this row says when and by whom it replaced the data.
    if (o.result == SafeRestore::Result::Restored)
        AccessLog::Record(AccessLog::Kind::Restore, 0, 0, 0,
            QStringLiteral("%1（%2）").arg(QDir::toNativeSeparators(file), SafeRestore::Describe(archive)));
    Report(o);
}

// Only the unreadable and failed cases shorten the program's output to its last lines; a failed
// start shows its detail whole.
void TFrmRestore::Report(const SafeRestore::Outcome& o)
{
    switch (o.result) {
    case SafeRestore::Result::Restored:
        Msg::Information(QStringLiteral("リストアー終了しました。"));
        break;
    case SafeRestore::Result::CannotStart:
        Msg::Warning(QStringLiteral("リストアー障害が発生しました。設定を確認してください。\r\n") + o.detail);
        break;
    case SafeRestore::Result::NotAnArchive:
        Msg::Warning(
            QStringLiteral("バックアップファイルを読み込めません。データは変更していません。\r\n") + ErrorTail(o.detail));
        break;
    case SafeRestore::Result::Stopped:
        Msg::Information(QStringLiteral("リストアーを中止しました。データは元のままです。"));
        break;
    case SafeRestore::Result::Failed:
        Msg::Warning(QStringLiteral("リストアーに失敗しました。データは元のままです。\r\n") + ErrorTail(o.detail));
        break;
    }
}
