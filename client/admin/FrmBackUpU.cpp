/*
 * Runs pg_dump on the settings in the form and keeps the file only if the program reports success.
 * bbtnBackUpClick checks the fields, asks the user, writes the password, settles the file name and
 * creates the file before it starts the program; a step that fails ends the run there. ReportRun
 * then removes the file of a failed run, or records and announces a good one.
 */
#include "FrmBackUpU.h"
#include "AccessLog.h"
#include "CommonU.h"
#include "DbError.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PgCommand.h"
#include "PgPassFile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
const QString kFailure = QStringLiteral("バックアップ障害が発生しました。設定を確認してください。");

QString withoutTrailingSeparator(QString path)
{
    // The length test leaves a lone "/" as it is, since cutting it would turn the root into an
    // empty path.
    while (path.size() > 1 && (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/'))))
        path.chop(1);
    return path;
}
}

TFrmBackUp::TFrmBackUp(QWidget* parent)
    : TFrmPgTool(
        QStringLiteral("データベースバックアップ"), QStringLiteral("pg_dump"), BackupSettingsStore::Window::Backup, parent)
{
    setObjectName(QStringLiteral("FrmBackUp"));
    bbtnBackUp->setToolTip(QStringLiteral("バックアップを実行します。"));
    edtOutPath = TextEdit(this, "edtOutPath", 260,
        QStringLiteral("フォルダを指定すると「KORU」＋サーバーの日時＋「.backup」の名前で作成します。"
                       "ファイル名も指定できます。"));
    spbOutPath = new QToolButton(this);
    spbOutPath->setObjectName(QStringLiteral("spbOutPath"));
    spbOutPath->setText(QStringLiteral("…"));
    spbOutPath->setFocusPolicy(Qt::ClickFocus);
    AddPathRow(QStringLiteral("バックアップファイル保存先を指定してください。"), edtOutPath, spbOutPath);
    // rowCount() is the first row not yet used, so each note lands below what was added before it.
    Form()->addWidget(new QLabel(QStringLiteral("※バックアップ後は必ず作成されたファイルを確認してください。"), this),
        Form()->rowCount(), 1, 1, 2);
    Form()->addWidget(new QLabel(QStringLiteral("サイズが０KBのファイルの場合は正常にバックアップされていません。"), this),
        Form()->rowCount(), 1, 1, 2);
    FinishForm();
    edtOutPath->setText(BackupSettingsStore::Load().outPath);
    connect(spbOutPath, &QToolButton::clicked, this, &TFrmBackUp::PickFolder);
    connect(bbtnBackUp, &QPushButton::clicked, this, &TFrmBackUp::bbtnBackUpClick);
}

void TFrmBackUp::TakeOwnFields(BackupSettings& s) const
{
    s.pgDump = edtExePath->text();
    // Trimmed first, since a space behind the last separator would hide it from the cut.
    s.outPath = withoutTrailingSeparator(edtOutPath->text().trimmed());
}

QWidget* TFrmBackUp::FieldWidget(BackupField field) const
{
    return field == BackupField::OutPath ? edtOutPath : TFrmPgTool::FieldWidget(field);
}

void TFrmBackUp::PickFolder()
{
    const QString dir = QFileDialog::getExistingDirectory(this, QString(), edtOutPath->text());
    // A cancelled dialog gives an empty string, and the path typed before stays.
    if (!dir.isEmpty())
        edtOutPath->setText(withoutTrailingSeparator(QDir::toNativeSeparators(dir)));
}

void TFrmBackUp::bbtnBackUpClick()
{
    const BackupSettings s = FieldValues();
    if (const FieldFault f = CheckBackupFields(s)) {
        ReportFault(f);
        return;
    }
    if (!Msg::Question(QStringLiteral("実行してよろしいですか？"), Msg::Harmless::No))
        return;
    // A file named by the user may be an earlier backup: it is replaced only
    // when the user says so.
    const QString destination = s.outPath.trimmed();
    // For a folder the file name is made below from the server's time, so only a path that names a
    // file is asked about here.
    if (!PgCommand::IsBackupFolder(destination) && QFileInfo::exists(destination)
        && !Msg::Question(
            QDir::toNativeSeparators(destination) + QStringLiteral("は既に存在します。\r\n上書きしてよろしいですか？"),
            Msg::Harmless::No))
        return;
    if (!WritePassword(s))
        return;
    QString file;
    try {
        file = PgCommand::BackupFile(destination, GetServerTime());
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return;
    }
    // Creating the file first shows a destination that cannot be written before the program is
    // started.
    if (!PgCommand::CreateBackupFile(file)) {
        Msg::Warning(kFailure + QStringLiteral("\r\n") + file);
        return;
    }
    SetRunning(true);
    const ChildResult r = RunChild(s.pgDump.trimmed(), PgCommand::BackupArguments(s, file),
        PgCommand::Environment(PgPassFile::Path()), [this](const QString& text) { AppendOutput(text); });
    SetRunning(false);
    ReportRun(r, file);
}

void TFrmBackUp::ReportRun(const ChildResult& r, const QString& file)
{
    if (!r.started) {
        // The file was created before the start, so it would otherwise stay behind with no backup
        // in it.
        QFile::remove(file);
        Msg::Warning(kFailure + QStringLiteral("\r\n") + r.output);
        return;
    }
    // A program that failed may have written part of a file; a partial file
    // must not pass for a backup.
    if (!r.succeeded) {
        QFile::remove(file);
        Msg::Warning(kFailure + QStringLiteral("\r\n") + ErrorTail(r.output));
        return;
    }
    const QFileInfo fi(file);
    // Success alone is not enough: an empty file brings the warning, stays where it is and is not
    // recorded as a backup.
    if (fi.exists() && fi.size() > 0) {
        AccessLog::Record(AccessLog::Kind::Backup, 0, 0, 0, QDir::toNativeSeparators(fi.absoluteFilePath()));
        Msg::Information(QStringLiteral("バックアップ終了しました。"));
    } else
        Msg::Warning(
            QStringLiteral("バックアップファイルのサイズが０です。正常にバックアップされていません。設定を確認してください。"));
}
