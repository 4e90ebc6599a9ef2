#include "FrmLoginU.h"
#include "AccessLog.h"
#include "CommonU.h"
#include "ConnectFailure.h"
#include "DbError.h"
#include "FrmOBaseU.h"
#include "IniFile.h"
#include "KoruWidgets.h"
#include "LoginRules.h"
#include "MsgU.h"
#include "PasswordHash.h"
#include "ProtectedText.h"
#include "SaveFailureText.h"
#include "Session.h"
#include "UntDM.h"

#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

TFrmLogin::TFrmLogin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("退院サマリー作成支援"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(166, 202, 240));
    setPalette(pal);
    InstallKeyRouting();
    SetEnterMode(this, EnterMode::NextEverywhere);

    auto* lay = new QGridLayout(this);
    auto navy = [this](const QString& t, const char* name) {
        auto* l = new TShadowLabel(t, QColor(0, 0, 160), KoruColor::Navy(), this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    edtUser = new QLineEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtUser->setMaxLength(kLoginFieldLength);
    edtUser->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtPass = new QLineEdit(this);
    edtPass->setObjectName(QStringLiteral("edtPass"));
    edtPass->setMaxLength(kLoginFieldLength);
    UsePasswordEcho(edtPass);
    edtPass->setAttribute(Qt::WA_InputMethodEnabled, false);
    UseFocusColour(edtUser);
    UseFocusColour(edtPass);
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFocusPolicy(Qt::ClickFocus);
    Button1 = new QPushButton(QStringLiteral("ログイン"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    for (auto* b : {Button1, Button2})
        b->setAutoDefault(false);
    lay->addWidget(navy(QStringLiteral("ユーザーID"), "ShadowLabel1"), 0, 0);
    lay->addWidget(edtUser, 0, 1, 1, 2);
    lay->addWidget(navy(QStringLiteral("パスワード"), "ShadowLabel2"), 1, 0);
    lay->addWidget(edtPass, 1, 1, 1, 2);
    lay->addWidget(Button2, 2, 1);
    lay->addWidget(Button1, 2, 2);
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
    setTabOrder(edtUser, edtPass);
    setTabOrder(edtPass, Button1);
    // The password is the last thing typed: Enter there logs in at once.
    SetEnterPresses(edtPass, Button1);
    connect(Button1, &QPushButton::clicked, this, &TFrmLogin::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    PasswordHash::prepareChecks();
}

void TFrmLogin::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_connected) {
        m_connected = true;
        if (!Connect()) {
            // Ends the application: the caller sees Cancel.
            QTimer::singleShot(0, this, &QDialog::reject);
            return;
        }
    }
    if (edtUser->text().isEmpty())
        edtUser->setFocus();
    else
        edtPass->setFocus();
}

void TFrmLogin::keyPressEvent(QKeyEvent* e)
{
    // Esc does nothing here: only the buttons and the close box end the login.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFrmLogin::Connect()
{
    MakeAppDataFolder();
    try {
        if (!dmMAIN->Connected())
            dmMAIN->Connect(G().dbSource, G().dbUser, G().dbPass);
    } catch (const DbError& e) {
        // Only a data source that does not exist or credentials the server
        // refused are forgotten, so that the next start asks for them; a
        // server that is down or busy leaves them for when it is back.
        m_connectFailed = true;
        const bool refused = dynamic_cast<const ConnectSettingsRefused*>(&e) != nullptr;
        if (refused) {
            WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("PASS"), QString());
            WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), QString());
        }
        // The clients' role's password no longer matches (or the role is
        // gone): nothing on this workstation puts that right, the setup tool
        // does. The owner's password is the database administrator's own.
        if (refused && G().dbUser != QLatin1String("postgres") && IsPasswordRefusal(e.message()))
            Msg::Warning(QStringLiteral("データベースがユーザー「%1」のログインを受け付けませんでした"
                                        "（パスワードが違うか、ユーザーがありません）。\r\n"
                                        "管理者がセットアップツール（KoruSetup）でクライアント用DBユーザーの"
                                        "パスワードを設定し直す必要があります。\r\n"
                                        "次回の起動時に新しいパスワードを入力してください。")
                             .arg(G().dbUser));
        else
            Msg::Warning(QStringLiteral("データベースに障害が発生しました。"));
        return false;
    }
    // A password that earlier versions kept in clear is protected now that it
    // is known to work.
    QString raw;
    if (IniFile::read(IniFilePath(), QStringLiteral("KORUDB"), QStringLiteral("PASS"), raw) && !raw.isEmpty()
        && !ProtectedText::isProtected(raw))
        WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("PASS"), G().dbPass);
    return true;
}

namespace {
// A refused login is recorded under the ID as typed: nobody is logged in.
void RecordFailedLogin(const QString& typedId, const QString& reason)
{
    AccessLog::RecordAs(typedId.isEmpty() ? QStringLiteral("（未入力）") : typedId, AccessLog::Kind::LoginFailed, reason);
}
}

void TFrmLogin::Button1Click()
{
    ++FintCnt;
    bool failed = false;
    try {
        const QDate today = ServerToday();
        const QString userId = edtUser->text().trimmed();
        const LoginAttempt attempt = LoginStore::Attempt(userId, edtPass->text(), today);
        if (!attempt.known) {
            RecordFailedLogin(userId, QStringLiteral("未登録ユーザー"));
            Msg::Warning(QStringLiteral("未登録ユーザーです。"));
            edtUser->setFocus();
            failed = true;
        } else {
            const LoginUserRow& row = attempt.row;
            const LoginDecision& d = attempt.decision;
            if (!d.ok())
                RecordFailedLogin(userId, !d.passwordOk ? QStringLiteral("パスワード相違") : QStringLiteral("利用期間外"));
            if (!d.periodOk) {
                Msg::Warning(d.periodMessage);
                edtUser->setFocus();
                failed = true;
            }
            if (!d.passwordOk) {
                Msg::Warning(QStringLiteral("パスワードが違います。"));
                edtPass->setFocus();
                failed = true;
            }
            if (!failed) {
                LoginState& s = G().login;
                s.userId = userId;
                s.userName = row.userName;
                s.jtyp = row.jtyp;
                s.wok = row.wok;
                s.sok = row.sok;
                s.kok = row.kok;
                s.mntflg = row.mntflg;
                WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("USER"), userId);
                AccessLog::Record(AccessLog::Kind::LoginOk);
                accept();
                return;
            }
        }
    } catch (const DbError& e) {
        // Not a refused login: the error is shown and the window carries on
        // as it was, however many attempts were made.
        const QString refusal = UnstorableTextMessage(e, FieldLabels{{"USERID", "ユーザーID"}}, TextUse::Login);
        Msg::Error(refusal.isEmpty() ? e.displayText() : refusal);
        return;
    }
    if (failed && FintCnt >= 3)
        reject();
}
