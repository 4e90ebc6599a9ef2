/*
 * Builds the form in two stages, so that a derived window can put its own rows in the middle. The
 * constructor creates the shared widgets and places the connection and program rows; the derived
 * constructor then adds its rows and calls FinishForm, which places the rest and fills in the
 * stored settings. From then on the fields are the source: FieldValues gathers them for saving and
 * for a run. A run is bracketed by SetRunning, whose flag also decides whether the window may
 * close.
 */
#include "PgToolFormU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PgCommand.h"
#include "PgPassFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
QLabel* note(QWidget* parent, const QString& text) { return new QLabel(text, parent); }
}

// Keeps at most five lines that hold text: of eight such lines the first three are dropped, and of
// two both stay, as the start index is held at 0. Trimming also takes off the '\r' of Windows line
// ends. Lines of nothing but blanks become empty only then, so they are removed in a second pass
// after the split.
QString ErrorTail(const QString& output)
{
    QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& l : lines)
        l = l.trimmed();
    lines.removeAll(QString());
    return lines.mid(qMax(0, int(lines.size()) - 5)).join(QStringLiteral("\r\n"));
}

TFrmPgTool::TFrmPgTool(const QString& title, const QString& program, BackupSettingsStore::Window window, QWidget* parent)
    : TFrmOBase(parent), m_program(program), m_window(window)
{
    setWindowTitle(QStringLiteral("退院サマリ作成支援"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, KoruColor::Cream());
    setPalette(pal);
    Body()->addWidget(CaptionLabel(title, this));

    edtServer = TextEdit(this, "edtServer", 128, QStringLiteral("サーバー名を入力してください。"));
    edtDb = TextEdit(this, "edtDb", 128, QStringLiteral("データベースを入力してください。"));
    edtPort = TextEdit(this, "edtPort", 10, QStringLiteral("Port番号を入力してください。"));
    edtUser = TextEdit(this, "edtUser", 128, QStringLiteral("ユーザーIDを入力してください。"));
    edtPass = TextEdit(this, "edtPass", 128, QStringLiteral("パスワードを入力してください。"));
    UsePasswordEcho(edtPass);
    // Turns the input method off in these fields, so that typing goes in directly and is not
    // composed into Japanese text.
    for (QLineEdit* e : {edtServer, edtDb, edtPort, edtUser, edtPass})
        e->setAttribute(Qt::WA_InputMethodEnabled, false);

    m_form = new QGridLayout;
    // Places one row and moves m_rows on. The five calls below use rows 0 to 4, the program path
    // takes 5 and 6 and the folder example 7, so a derived window's first row is 8.
    auto field = [&](const QString& label, QLineEdit* e, QWidget* extra = nullptr) {
        auto* l = CaptionLabel(label, this);
        l->setMinimumWidth(90);
        m_form->addWidget(l, m_rows, 0);
        m_form->addWidget(e, m_rows, 1);
        if (extra)
            m_form->addWidget(extra, m_rows, 2);
        ++m_rows;
    };
    field(QStringLiteral("サーバー名"), edtServer);
    field(QStringLiteral("DataBase"), edtDb);
    field(QStringLiteral("Port"), edtPort);
    field(QStringLiteral("ユーザーID"), edtUser, note(this, QStringLiteral("ユーザーIDとパスワードはデータベース設計時の")));
    field(QStringLiteral("パスワード"), edtPass, note(this, QStringLiteral("ユーザーIDとパスワードです。")));

    edtExePath = TextEdit(this, "edtExePath", 260);
    epbExePath = new QToolButton(this);
    epbExePath->setObjectName(QStringLiteral("epbExePath"));
    epbExePath->setText(QStringLiteral("…"));
    // The button takes focus by click only, so the Tab key passes over it.
    epbExePath->setFocusPolicy(Qt::ClickFocus);
    // The notes name the program and its folder as this platform has them.
    const QString pickProgram = PgCommand::ProgramFileName(program) + QStringLiteral("を指定してください。");
    if (window == BackupSettingsStore::Window::Backup)
        epbExePath->setToolTip(pickProgram);
    AddPathRow(pickProgram, edtExePath, epbExePath);
    m_form->addWidget(note(this, QStringLiteral("(参考)　") + PgCommand::ProgramFolderExample()), m_rows++, 1, 1, 2);
    m_form->setColumnStretch(1, 1);
    Body()->addLayout(m_form);

    // From here on the widgets are created but not yet laid out; FinishForm adds them, which
    // leaves room above them for the derived window's rows.
    cbPostVer = new QCheckBox(QStringLiteral("PostgreSQLのバージョンが9.2以前の場合はチェックしてください。"), this);
    cbPostVer->setObjectName(QStringLiteral("cbPostVer"));
    memLog = new QPlainTextEdit(this);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    memLog->setMinimumHeight(120);

    bbtnParamSave = CommandButton(this, "bbtnParamSave", QStringLiteral("　保　存"), QStringLiteral("設定を保存します。"));
    // No handler is connected here: the derived window connects its own, as the work differs.
    bbtnBackUp = CommandButton(this, "bbtnBackUp", QStringLiteral("　実　行"));
    bbtnClose = CommandButton(this, "bbtnClose", QStringLiteral(" 閉じる"), QStringLiteral("処理を終了します。"));
    connect(epbExePath, &QToolButton::clicked, this, &TFrmPgTool::PickProgram);
    connect(bbtnParamSave, &QPushButton::clicked, this, &TFrmPgTool::bbtnParamSaveClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::close);
    resize(640, 560);
}

// Uses two grid rows, the note above and the edit with its button below. Both calls that end a row
// advance m_rows, so the next caller starts on a free one.
void TFrmPgTool::AddPathRow(const QString& noteText, QLineEdit* edit, QToolButton* button)
{
    m_form->addWidget(note(this, noteText), m_rows++, 1, 1, 2);
    m_form->addWidget(edit, m_rows, 1);
    m_form->addWidget(button, m_rows++, 2, Qt::AlignLeft);
}

// Call this once, from the derived constructor and after its own rows. The base constructor cannot
// do it, because ProgramPath is pure virtual there.
void TFrmPgTool::FinishForm()
{
    Body()->addWidget(cbPostVer);
    Body()->addWidget(memLog, 1);
    auto* strip = new QWidget(this);
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, QColor(224, 233, 254));
    strip->setPalette(pal);
    auto* buttons = new QHBoxLayout(strip);
    buttons->addStretch(1);
    buttons->addWidget(bbtnParamSave);
    buttons->addWidget(bbtnBackUp);
    buttons->addWidget(bbtnClose);
    Body()->addWidget(strip);

    const BackupSettings s = BackupSettingsStore::Load(BackupSettingsStore::FromConnection());
    edtServer->setText(s.server);
    edtDb->setText(s.db);
    edtPort->setText(s.port);
    edtUser->setText(s.user);
    edtPass->setText(s.pass);
    const QString path = ProgramPath(s);
    // A proposed program is only put into the field; this method does not store it.
    edtExePath->setText(path.isEmpty() ? PgCommand::ProposedProgram(m_program) : path);
    cbPostVer->setChecked(s.postVer);
}

BackupSettings TFrmPgTool::FieldValues() const
{
    // Starting from the stored settings keeps the values this window has no field for, such as
    // those of the other window, which a save would otherwise hand over empty.
    BackupSettings s = BackupSettingsStore::Load();
    s.server = edtServer->text();
    s.db = edtDb->text();
    s.port = edtPort->text();
    s.user = edtUser->text();
    s.pass = edtPass->text();
    TakeOwnFields(s);
    s.postVer = cbPostVer->isChecked();
    return s;
}

void TFrmPgTool::bbtnParamSaveClick()
{
    if (!BackupSettingsStore::Save(FieldValues(), m_window)) {
        Msg::Error(QStringLiteral("設定を保存できません。"));
        return;
    }
    Msg::Information(QStringLiteral("設定保存しました。"));
}

void TFrmPgTool::PickProgram()
{
    const QString file = PgCommand::ProgramFileName(m_program);
    // The pattern in the parentheses is the program's file name itself, so the filter offers only
    // files of that name.
    const QString path = FileDlg::OpenFileName(this, file + QStringLiteral("指定"), QStringLiteral("%1 (%1)").arg(file));
    if (!path.isEmpty())
        edtExePath->setText(path);
}

// Returns null for a field the shared form does not have. A derived window answers for its own
// fields first and passes the others on to this method.
QWidget* TFrmPgTool::FieldWidget(BackupField field) const
{
    switch (field) {
    case BackupField::Server:
        return edtServer;
    case BackupField::Db:
        return edtDb;
    case BackupField::Port:
        return edtPort;
    case BackupField::User:
        return edtUser;
    case BackupField::Pass:
        return edtPass;
    case BackupField::ExePath:
        return edtExePath;
    default:
        return nullptr;
    }
}

void TFrmPgTool::ReportFault(const FieldFault& f)
{
    // A fault without a message only moves the focus. The focus is set after the message box has
    // closed, so it stays on the field.
    if (!f.message.isEmpty())
        Msg::Warning(f.message);
    if (QWidget* w = FieldWidget(f.field))
        w->setFocus();
}

bool TFrmPgTool::WritePassword(const BackupSettings& s)
{
    const QString path = PgPassFile::Path();
    if (PgPassFile::WriteEntry(path, s.server, s.port, s.db, s.user, s.pass))
        return true;
    Msg::Warning(QStringLiteral("パスワードファイルを書き込めません。\r\n") + path);
    return false;
}

// The log is cleared at the start of a run and not at its end, so the output can still be read
// afterwards.
void TFrmPgTool::SetRunning(bool running)
{
    m_running = running;
    bbtnBackUp->setEnabled(!running);
    if (running)
        memLog->clear();
}

void TFrmPgTool::AppendOutput(const QString& text)
{
    // Text goes in at the cursor, which a click in the log may have moved, hence the move to the
    // end first. No line break is added, so output arriving in pieces joins up as it was written.
    // The second move keeps the newest text in view.
    memLog->moveCursor(QTextCursor::End);
    memLog->insertPlainText(text);
    memLog->moveCursor(QTextCursor::End);
}

bool TFrmPgTool::CanClose() { return !m_running; }
