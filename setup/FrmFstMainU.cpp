#include "FrmFstMainU.h"
#include "AppRole.h"
#include "CommonU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "SetupUpdate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
QColor ButtonStripGreen() { return QColor(221, 255, 221); }

void fill(QWidget* w, const QColor& c)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}

QLabel* FormCaption(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new TShadowLabel(text, QColor(0, 0, 160), KoruColor::Navy(), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Names and passwords are typed with the input method off; a password shows
// "*" for each character.
QLineEdit* FormEdit(const char* name, int maxLength, bool password, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    if (password)
        UsePasswordEcho(edit);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    UseFocusColour(edit);
    return edit;
}

// The hourglass for the length of an update, restored however it ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The normal pointer while a question waits for its answer.
class NormalCursor {
public:
    NormalCursor() : m_had(QApplication::overrideCursor() != nullptr)
    {
        if (m_had)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~NormalCursor()
    {
        if (m_had)
            QApplication::restoreOverrideCursor();
    }
    NormalCursor(const NormalCursor&) = delete;
    NormalCursor& operator=(const NormalCursor&) = delete;

private:
    bool m_had;
};
}

TFrmFstMain::TFrmFstMain(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmFstMain"));
    setWindowTitle(QStringLiteral("退院サマリ作成支援システム"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    fill(this, KoruColor::Cream());

    slblTitle = CaptionLabel(QStringLiteral("退院サマリ作成支援システムＤＢ更新"), this);
    slblTitle->setObjectName(QStringLiteral("slblTitle"));
    QFont titleFont(QStringLiteral("ＭＳ Ｐゴシック"));
    titleFont.setPixelSize(16);
    slblTitle->setFont(titleFont);
    slblTitle->setMinimumHeight(32);

    Label2 = new QLabel(QStringLiteral("退院サマリ作成支援システムを使用するためにデータベース更新作業を行います。"), this);
    Label2->setObjectName(QStringLiteral("Label2"));

    ShadowLabel1 = FormCaption(QStringLiteral("データソース名"), "ShadowLabel1", this);
    edtOdbc = FormEdit("edtOdbc", 254, false, this);
    Label1 = new QLabel(QStringLiteral("※ODBC データソース名を入力してください。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    // The first administrator's password is never built in: whoever installs
    // the system types it. The login takes at most ten characters.
    ShadowLabel2 = FormCaption(QStringLiteral("初期管理者パスワード"), "ShadowLabel2", this);
    edtAdminPass = FormEdit("edtAdminPass", SetupUpdate::kAdminPasswordMaxLength, true, this);
    Label3 = new QLabel(QStringLiteral("※管理者ユーザー(admin)を作成する場合に使用します。"), this);
    Label3->setObjectName(QStringLiteral("Label3"));

    // The workstations connect as this role, never as an owner of the
    // database; its password is needed when the role is created and
    // whenever it is to change.
    ShadowLabel3 = FormCaption(QStringLiteral("クライアント用DBユーザー"), "ShadowLabel3", this);
    edtAppUser = FormEdit("edtAppUser", 63, false, this);
    edtAppUser->setText(AppRole::DefaultName);
    ShadowLabel4 = FormCaption(QStringLiteral("クライアント用DBパスワード"), "ShadowLabel4", this);
    edtAppPass = FormEdit("edtAppPass", AppRole::kPasswordMaxLength, true, this);
    Label4 = new QLabel(QStringLiteral("※ユーザーを作成する場合とパスワードを変更する場合に入力します。"), this);
    Label4->setObjectName(QStringLiteral("Label4"));

    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    fill(lblMsg, Qt::white);
    lblMsg->setFrameShape(QFrame::StyledPanel);
    lblMsg->setMinimumHeight(24);
    pbCnt = new QProgressBar(this);
    pbCnt->setObjectName(QStringLiteral("pbCnt"));
    pbCnt->setTextVisible(false);
    pbCnt->hide();
    // Keep the window's size whether or not the progress bar shows.
    QSizePolicy keep = pbCnt->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    pbCnt->setSizePolicy(keep);

    auto* form = new QGridLayout;
    form->addWidget(ShadowLabel1, 0, 0);
    form->addWidget(edtOdbc, 0, 1);
    form->addWidget(Label1, 1, 1);
    form->addWidget(ShadowLabel2, 2, 0);
    form->addWidget(edtAdminPass, 2, 1);
    form->addWidget(Label3, 3, 1);
    form->addWidget(ShadowLabel3, 4, 0);
    form->addWidget(edtAppUser, 4, 1);
    form->addWidget(ShadowLabel4, 5, 0);
    form->addWidget(edtAppPass, 5, 1);
    form->addWidget(Label4, 6, 1);
    form->setColumnMinimumWidth(0, 150);
    form->setColumnMinimumWidth(1, 300);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 8);
    body->addWidget(Label2);
    body->addLayout(form);
    body->addWidget(lblMsg);
    body->addWidget(pbCnt);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("pnlButtons"));
    fill(strip, ButtonStripGreen());
    bbtnUpdate = new QPushButton(QStringLiteral(" 実　行"), strip);
    bbtnUpdate->setObjectName(QStringLiteral("bbtnUpdate"));
    bbtnUpdate->setToolTip(QStringLiteral("データベース設定を行います。"));
    bbtnClose = new QPushButton(QStringLiteral(" 閉じる"), strip);
    bbtnClose->setObjectName(QStringLiteral("bbtnClose"));
    bbtnClose->setToolTip(QStringLiteral("処理を終了します。"));
    // Only the clients' password, for when the workstations' one is lost or
    // refused: nothing else of the database is touched.
    bbtnAppPass = new QPushButton(QStringLiteral("パスワード再設定"), strip);
    bbtnAppPass->setObjectName(QStringLiteral("bbtnAppPass"));
    bbtnAppPass->setToolTip(QStringLiteral("クライアント用DBユーザーのパスワードだけを設定し直します。"));
    for (auto* b : {bbtnAppPass, bbtnUpdate, bbtnClose}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
    }
    auto* buttons = new QHBoxLayout(strip);
    buttons->addWidget(bbtnAppPass);
    buttons->addStretch();
    buttons->addWidget(bbtnUpdate);
    buttons->addWidget(bbtnClose);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(slblTitle);
    top->addLayout(body);
    top->addWidget(strip);
    setFixedSize(sizeHint());

    connect(bbtnUpdate, &QPushButton::clicked, this, &TFrmFstMain::bbtnUpdateClick);
    connect(bbtnAppPass, &QPushButton::clicked, this, &TFrmFstMain::bbtnAppPassClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::close);
}

void TFrmFstMain::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    FormShow();
}

void TFrmFstMain::FormShow()
{
    // The data source and database user the client uses on this
    // workstation, when it has them; an owner is never offered as the
    // client's user.
    const QString folder = AppDataFolder();
    QString source;
    if (QDir(folder).exists() && QFile::exists(IniFilePath())
        && ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), source)) {
        edtOdbc->setText(source);
        const QString user = ReadDbUser();
        if (user != QLatin1String("postgres"))
            edtAppUser->setText(user);
    }
}

void TFrmFstMain::closeEvent(QCloseEvent* e)
{
    // An update runs to its end; the window closes only between runs.
    if (m_running) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFrmFstMain::reject()
{
    if (!m_running)
        QDialog::reject();
}

void TFrmFstMain::Repaint()
{
    // Paint the label and the bar without taking input in the middle of a run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrmFstMain::Step(const QString& text)
{
    // The standby's state is kept for the closing message: the steps after
    // it pass too quickly to be read.
    if (text.startsWith(SetupUpdate::Text::StandbyPrefix))
        m_standby = text;
    lblMsg->setText(text);
    Repaint();
}

void TFrmFstMain::ProgressStart(int maximum)
{
    pbCnt->setRange(0, std::max(0, maximum));
    pbCnt->setValue(0);
    pbCnt->show();
    Repaint();
}

void TFrmFstMain::Progress(int position)
{
    pbCnt->setValue(position);
    Repaint();
}

bool TFrmFstMain::Confirm(const QString& question)
{
    NormalCursor normal;
    return Msg::Question(question, Msg::Harmless::No);
}

void TFrmFstMain::Notice(const QString& text)
{
    NormalCursor normal;
    Msg::Information(text);
}

void TFrmFstMain::Failure(const QString& message, const QString& detail)
{
    // The details (the line and column of a master, the columns that differ,
    // the database's words) are shown as the console form prints them.
    NormalCursor normal;
    Msg::Warning(detail.isEmpty() ? message : message + QStringLiteral("\r\n\r\n") + detail);
}

void TFrmFstMain::bbtnUpdateClick()
{
    if (!Msg::Question(SetupUpdate::Text::Confirm, Msg::Harmless::No))
        return;
    if (RunStep([this] { return SetupUpdate::Run(edtAdminPass->text(), {edtAppUser->text(), edtAppPass->text()}, *this); })) {
        Msg::Information(
            m_standby.isEmpty() ? SetupUpdate::Text::Success : SetupUpdate::Text::Success + QStringLiteral("\r\n") + m_standby);
        close();
    }
}

void TFrmFstMain::bbtnAppPassClick()
{
    const QString name = edtAppUser->text().trimmed();
    if (!Msg::Question(SetupUpdate::Text::ConfirmPasswordReset.arg(name), Msg::Harmless::No))
        return;
    if (RunStep([this] { return SetupUpdate::ResetClientPassword({edtAppUser->text(), edtAppPass->text()}, *this); })) {
        edtAppPass->clear();
        bbtnClose->setEnabled(true);
        Msg::Information(SetupUpdate::Text::ClientPasswordReset.arg(name));
    }
}

bool TFrmFstMain::RunStep(const std::function<SetupUpdate::Outcome()>& work)
{
    bbtnClose->setEnabled(false);
    m_running = true;
    SetupUpdate::Outcome outcome = SetupUpdate::Connect(edtOdbc->text(), QString(), *this);
    if (outcome == SetupUpdate::Outcome::Done) {
        WaitCursor wait;
        outcome = work();
    }
    m_running = false;
    switch (outcome) {
    case SetupUpdate::Outcome::Done:
        return true;
    case SetupUpdate::Outcome::NoDataSource:
        edtOdbc->setFocus();
        break;
    case SetupUpdate::Outcome::NoAdminPassword:
        edtAdminPass->setFocus();
        break;
    case SetupUpdate::Outcome::NoClientPassword:
        edtAppPass->setFocus();
        break;
    case SetupUpdate::Outcome::BadClientRole:
        edtAppUser->setFocus();
        break;
    case SetupUpdate::Outcome::Failed:
        break;
    }
    bbtnClose->setEnabled(true);
    return false;
}
