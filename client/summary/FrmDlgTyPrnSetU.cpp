/*
 * Builds the small dialog shown before a summary is printed: patient, department and admission
 * period at the top, two check boxes for what the printout carries, then OK and cancel. The
 * constructor leaves the value labels empty; the caller fills them before exec() and reads the
 * check boxes once the dialog was accepted. No choice is kept between openings, so a new dialog
 * starts from the same defaults.
 */
#include "FrmDlgTyPrnSetU.h"
#include "KoruWidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TFrmDlgTyPrnSet::TFrmDlgTyPrnSet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDlgTyPrnSet"));
    setWindowTitle(QStringLiteral("退院サマリ作成支援"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, KoruColor::Cream());
    setPalette(pal);
    auto* lay = new QGridLayout(this);
    auto value = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        return l;
    };
    lblID = value("lblID");
    lblID->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblKNJNM = value("lblKNJNM");
    lblKANM = value("lblKANM");
    lblNDTE = value("lblNDTE");
    lblTDTE = value("lblTDTE");
    lay->addWidget(CaptionLabel(QStringLiteral("患　者"), this), 0, 0);
    lay->addWidget(lblID, 0, 1);
    lay->addWidget(lblKNJNM, 0, 2, 1, 2);
    lay->addWidget(CaptionLabel(QStringLiteral("診療科"), this), 1, 0);
    lay->addWidget(lblKANM, 1, 1, 1, 3);
    lay->addWidget(CaptionLabel(QStringLiteral("入院期間"), this), 2, 0);
    lay->addWidget(lblNDTE, 2, 1);
    lay->addWidget(new QLabel(QStringLiteral("～"), this), 2, 2, Qt::AlignCenter);
    lay->addWidget(lblTDTE, 2, 3);
    cbPrnHosp = new QCheckBox(QStringLiteral("当施設情報を印字する"), this);
    cbPrnHosp->setObjectName(QStringLiteral("cbPrnHosp"));
    // The facility starts ticked and the output time, left at QCheckBox's own default, unticked.
    // The main window's print command starts its two flags with the same values.
    cbPrnHosp->setChecked(true);
    cbPrnDtm = new QCheckBox(QStringLiteral("出力日時を印字する"), this);
    cbPrnDtm->setObjectName(QStringLiteral("cbPrnDtm"));
    lay->addWidget(cbPrnHosp, 3, 1, 1, 3);
    lay->addWidget(cbPrnDtm, 4, 1, 1, 3);
    bbtnOk = new QPushButton(QStringLiteral("OK"), this);
    bbtnOk->setObjectName(QStringLiteral("bbtnOk"));
    bbtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    bbtnCancel->setObjectName(QStringLiteral("bbtnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbtnOk);
    buttons->addWidget(bbtnCancel);
    lay->addLayout(buttons, 5, 0, 1, 4);
    lblKNJNM->setMinimumWidth(200);
    // The size is fixed before the values are filled in: leave room for a
    // whole date in each half of the admission period.
    const int dateWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00")) + 2 * lblNDTE->frameWidth() + 8;
    // The labels are still empty here, so without a minimum width the size hint below would leave
    // no room for the dates.
    lblNDTE->setMinimumWidth(dateWidth);
    lblTDTE->setMinimumWidth(dateWidth);
    // Has to follow the minimum widths, which count in the size hint. Texts set later no longer
    // change the window's size.
    setFixedSize(sizeHint());
    connect(bbtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
