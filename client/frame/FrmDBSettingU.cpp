#include "FrmDBSettingU.h"
#include "CommonU.h"
#include "DbError.h"
#include "FrmOBaseU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "Session.h"
#include "TextTrim.h"
#include "UntDM.h"

#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

TFrmDBSetting::TFrmDBSetting(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDBSetting"));
    setWindowTitle(QStringLiteral("データベース設定"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, KoruColor::Cream());
    setPalette(pal);
    InstallKeyRouting();
    SetEnterMode(this, EnterMode::NextEverywhere);

    auto* lay = new QGridLayout(this);
    auto* Label2 = CaptionLabel(QStringLiteral("データソース名"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    edtSource = new QLineEdit(this);
    edtSource->setObjectName(QStringLiteral("edtSource"));
    edtSource->setMaxLength(128);
    edtSource->setAttribute(Qt::WA_InputMethodEnabled, false);
    auto* Label3 = CaptionLabel(QStringLiteral("DBユーザー"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    edtUser = new QLineEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtUser->setMaxLength(63);
    edtUser->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Workstations connect as the clients' own user, which the setup tool
    // creates; a koru.ini that names one keeps it.
    QString user;
    ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("DBUSER"), user);
    edtUser->setText(user.trimmed().isEmpty() ? QStringLiteral("koru_app") : user.trimmed());
    auto* Label1 = CaptionLabel(QStringLiteral("DBパスワード"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edtPass = new QLineEdit(this);
    edtPass->setObjectName(QStringLiteral("edtPass"));
    edtPass->setMaxLength(128);
    UsePasswordEcho(edtPass);
    edtPass->setAttribute(Qt::WA_InputMethodEnabled, false);
    UseFocusColour(edtSource);
    UseFocusColour(edtUser);
    UseFocusColour(edtPass);
    Button1 = new QPushButton(QStringLiteral("設　定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFocusPolicy(Qt::ClickFocus);
    for (auto* b : {Button1, Button2})
        b->setAutoDefault(false);
    lay->addWidget(Label2, 0, 0);
    lay->addWidget(edtSource, 0, 1, 1, 2);
    lay->addWidget(Label3, 1, 0);
    lay->addWidget(edtUser, 1, 1, 1, 2);
    lay->addWidget(Label1, 2, 0);
    lay->addWidget(edtPass, 2, 1, 1, 2);
    lay->addWidget(Button1, 3, 1);
    lay->addWidget(Button2, 3, 2);
    edtSource->setMinimumWidth(240);
    setFixedSize(sizeHint());
    connect(Button1, &QPushButton::clicked, this, &TFrmDBSetting::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmDBSetting::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    edtSource->setFocus();
}

void TFrmDBSetting::keyPressEvent(QKeyEvent* e)
{
    // Esc does nothing here: only the buttons and the close box end the dialog.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFrmDBSetting::Button1Click()
{
    // The per-user folder is made with any missing parent: a fresh account
    // need not have its configuration folder yet, and koru.ini must be
    // writable once the dialog closes.
    MakeAppDataFolder();
    if (IsBlank(edtSource->text())) {
        Msg::Warning(QStringLiteral("データソースが未設定です。"));
        edtSource->setFocus();
        return;
    }
    if (IsBlank(edtUser->text())) {
        Msg::Warning(QStringLiteral("DBユーザーが未設定です。"));
        edtUser->setFocus();
        return;
    }
    if (IsBlank(edtPass->text())) {
        Msg::Warning(QStringLiteral("パスワードが未設定です。"));
        edtPass->setFocus();
        return;
    }
    FSource = edtSource->text();
    FUser = edtUser->text().trimmed();
    FPass = edtPass->text();
    accept();
}

bool ShowDBSettings()
{
    // koru.ini is written only once the settings have connected: a failed
    // first connection leaves it as it was, and the dialog comes back with
    // what was typed and the server's reason.
    TFrmDBSetting dlg;
    for (;;) {
        if (dlg.exec() != QDialog::Accepted)
            return false;
        try {
            dmMAIN->Disconnect();
            dmMAIN->Connect(dlg.FSource, dlg.FUser, dlg.FPass);
            break;
        } catch (const DbError& e) {
            dmMAIN->Disconnect();
            Msg::Warning(QStringLiteral("データベースに接続できません。\r\n") + e.message());
        }
    }
    G().dbSource = dlg.FSource;
    G().dbUser = dlg.FUser;
    G().dbPass = dlg.FPass;
    WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), G().dbSource);
    WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("DBUSER"), G().dbUser);
    WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("PASS"), G().dbPass);
    return true;
}
