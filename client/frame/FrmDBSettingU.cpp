#include "FrmDBSettingU.h"
#include "CommonU.h"
#include "FrmOBaseU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "Session.h"
#include "TextTrim.h"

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
    auto* Label1 = CaptionLabel(QStringLiteral("DBパスワード"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edtPass = new QLineEdit(this);
    edtPass->setObjectName(QStringLiteral("edtPass"));
    edtPass->setMaxLength(128);
    UsePasswordEcho(edtPass);
    edtPass->setAttribute(Qt::WA_InputMethodEnabled, false);
    UseFocusColour(edtSource);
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
    lay->addWidget(Label1, 1, 0);
    lay->addWidget(edtPass, 1, 1, 1, 2);
    lay->addWidget(Button1, 2, 1);
    lay->addWidget(Button2, 2, 2);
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
    const QString folder = AppDataFolder();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    if (IsBlank(edtSource->text())) {
        Msg::Warning(QStringLiteral("データソースが未設定です。"));
        edtSource->setFocus();
        return;
    }
    if (IsBlank(edtPass->text())) {
        Msg::Warning(QStringLiteral("パスワードが未設定です。"));
        edtPass->setFocus();
        return;
    }
    FSource = edtSource->text();
    FPass = edtPass->text();
    accept();
}

bool ShowDBSettings()
{
    TFrmDBSetting dlg;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    G().dbSource = dlg.FSource;
    G().dbPass = dlg.FPass;
    return true;
}
