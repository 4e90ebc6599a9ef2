/*
 * Builds the menu buttons disabled, then ties each to the window it opens through Wire. Whether a
 * button can be pressed depends on two sets, the wired buttons and those reserved for maintenance
 * users, together with the login's mntflg. ApplyRights combines them after each Wire and whenever
 * the menu is shown.
 */
#include "FrmMntMenuU.h"
#include "AdminUi.h"
#include "FrmAccessLogU.h"
#include "FrmImpKanjaU.h"
#include "FrmMntAllergyU.h"
#include "FrmMntDeviceU.h"
#include "FrmMntDrKaU.h"
#include "FrmMntHospU.h"
#include "FrmMntKaU.h"
#include "FrmMntKanbyoU.h"
#include "FrmMntKanjaU.h"
#include "FrmMntKanopeU.h"
#include "FrmMntUserU.h"
#include "KoruWidgets.h"
#include "Session.h"

#include <QGridLayout>
#include <QPushButton>

TFrmMntMenu::TFrmMntMenu(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(QStringLiteral("FrmMntMenu"));
    Body()->addWidget(CaptionLabel(QStringLiteral("マスタメンテナンスメニュー"), this));
    auto button = [this](const char* name, const QString& caption, const QString& hint) {
        QPushButton* b = CommandButton(this, name, caption, hint);
        b->setMinimumSize(220, 40);
        b->setEnabled(false);
        return b;
    };
    bbtn01 = button("bbtn01", QStringLiteral("ユーザーメンテ"), QStringLiteral("ユーザーのメンテを行います。"));
    bbtn02 = button("bbtn02", QStringLiteral("施設情報メンテ"), QStringLiteral("施設情報のメンテを行います。"));
    bbtn03 = button("bbtn03", QStringLiteral("患者メンテ"), QStringLiteral("患者情報のメンテを行います。"));
    bbtn04 = button("bbtn04", QStringLiteral("医師所属診療科メンテ"), QStringLiteral("医師が所属する診療科のメンテを行います。"));
    bbtn05 = button("bbtn05", QStringLiteral("診療科メンテ"), QStringLiteral("診療科のメンテを行います。"));
    bbtn06 = button("bbtn06", QStringLiteral("患者病名メンテ"), QStringLiteral("患者病名のメンテを行います。"));
    bbtn07 = button("bbtn07", QStringLiteral("患者手術情報メンテ"), QStringLiteral("患者手術情報のメンテを行います。"));
    bbtn08 = button("bbtn08", QStringLiteral("アレルギーメンテ"), QStringLiteral("患者アレルギーのメンテを行います。"));
    bbtn09 = button("bbtn09", QStringLiteral("デバイスメンテ"), QStringLiteral("患者デバイスのメンテを行います。"));
    bbtn99 = button("bbtn99", QStringLiteral("患者CSV取込"), QStringLiteral("患者情報をCSVファイルから取り込みます。"));
    bbtn10 = button("bbtn10", QStringLiteral("アクセスログ照会"), QStringLiteral("患者情報へのアクセスの記録を照会します。"));
    bbtnClose = CommandButton(this, "bbtnClose", QStringLiteral("閉じる"), QStringLiteral("処理を終了します。"));
    // Has to be filled before the first Wire call, which already runs ApplyRights; with an empty
    // set these buttons would be enabled for everyone.
    m_maintenanceOnly = {bbtn01, bbtn02, bbtn04, bbtn05, bbtn99, bbtn10};

    auto* grid = new QGridLayout;
    int i = 0;
    for (QPushButton* b : {bbtn01, bbtn02, bbtn03, bbtn04, bbtn05, bbtn06, bbtn07, bbtn08, bbtn09, bbtn99, bbtn10}) {
        // Fills columns of five from top to bottom. bbtn07 has index 6 and lands in row 1, column
        // 1; bbtn10 has index 10 and starts the third column.
        grid->addWidget(b, i % 5, i / 5);
        ++i;
    }
    Body()->addLayout(grid);
    Body()->addWidget(bbtnClose, 0, Qt::AlignRight);
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::close);

    Wire(bbtn01, AdminUi::OpenModal<TFrmMntUser>);
    Wire(bbtn02, AdminUi::OpenModal<TFrmMntHosp>);
    Wire(bbtn04, AdminUi::OpenModal<TFrmMntDrKa>);
    Wire(bbtn05, AdminUi::OpenModal<TFrmMntKa>);
    Wire(bbtn03, AdminUi::OpenModal<TFrmMntKanja>);
    // The clinical-record lists start without a patient; the user picks one.
    Wire(bbtn06, [](QWidget* parent) { TFrmMntKanbyo::ShowFor(parent, 0); });
    Wire(bbtn07, [](QWidget* parent) { TFrmMntKanope::ShowFor(parent, 0); });
    Wire(bbtn08, [](QWidget* parent) { TFrmMntAllergy::ShowFor(parent, 0); });
    Wire(bbtn09, [](QWidget* parent) { TFrmMntDevice::ShowFor(parent, 0); });
    Wire(bbtn99, AdminUi::OpenModal<TFrmImpKanja>);
    Wire(bbtn10, AdminUi::OpenModal<TFrmAccessLog>);
}

// The menu passes itself as parent at the click. Each call adds a connection, so wiring a button
// twice would run both openers.
void TFrmMntMenu::Wire(QPushButton* button, std::function<void(QWidget*)> open)
{
    m_wired.insert(button);
    connect(button, &QPushButton::clicked, this, [this, open = std::move(open)] { open(this); });
    ApplyRights();
}

void TFrmMntMenu::ApplyRights()
{
    // Walks through all the menu's window buttons, so their pointers must be set before the first
    // Wire. An unwired button stays disabled even for a maintenance user.
    for (QPushButton* b : {bbtn01, bbtn02, bbtn03, bbtn04, bbtn05, bbtn06, bbtn07, bbtn08, bbtn09, bbtn99, bbtn10})
        b->setEnabled(m_wired.contains(b) && (G().login.mntflg || !m_maintenanceOnly.contains(b)));
}

// Rights are worked out again at each showing, because the login may differ from the one at
// construction.
void TFrmMntMenu::showEvent(QShowEvent* e)
{
    ApplyRights();
    TFrmOBase::showEvent(e);
}
