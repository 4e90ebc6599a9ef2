/*
 * Implements the onset inputs: a year, month and day lists whose first item "頃" stands for
 * unknown, and a box for a wholly unknown onset. Data passes through OnsetInput: Input reads the
 * widgets, SetInput writes them, and Decode and Clear both end in SetInput. Three handlers keep
 * the widgets consistent: an unknown month hides the day, an unknown day hides its label, and the
 * box disables the year and both lists.
 */
#include "OnsetEdit.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PatientRecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

TOnsetEdit::TOnsetEdit(QWidget* parent) : QWidget(parent)
{
    nedtHY = new TNumberEdit(this);
    nedtHY->setObjectName(QStringLiteral("nedtHY"));
    nedtHY->setToolTip(QStringLiteral("発生年を入力してください。"));
    nedtHY->SetMaximum(9999);
    nedtHY->setFixedWidth(60);
    UseFocusColour(nedtHY);
    cmbHM = new QComboBox(this);
    cmbHM->setObjectName(QStringLiteral("cmbHM"));
    cmbHM->setToolTip(QStringLiteral("発生月（不明な場合は頃）を選択してください。"));
    cmbHD = new QComboBox(this);
    cmbHD->setObjectName(QStringLiteral("cmbHD"));
    cmbHD->setToolTip(QStringLiteral("発生日（不明な場合は頃）を選択してください。"));
    // "頃" must stay the first item: index 0 then means unknown and each other index equals the
    // month itself, so index 3 is March. The day list works the same way.
    cmbHM->addItem(QStringLiteral("頃"));
    for (int m = 1; m <= 12; ++m)
        cmbHM->addItem(QString::number(m));
    cmbHD->addItem(QStringLiteral("頃"));
    for (int d = 1; d <= 31; ++d)
        cmbHD->addItem(QString::number(d));
    lblHM = new QLabel(QStringLiteral("月"), this);
    lblHM->setObjectName(QStringLiteral("lblHM"));
    lblHD = new QLabel(QStringLiteral("日"), this);
    lblHD->setObjectName(QStringLiteral("lblHD"));
    cbHJIKIH = new QCheckBox(QStringLiteral("発生時期不詳の場合はチェック"), this);
    cbHJIKIH->setObjectName(QStringLiteral("cbHJIKIH"));

    auto* g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(nedtHY);
    row->addWidget(new QLabel(QStringLiteral("年"), this));
    row->addWidget(cmbHM);
    row->addWidget(lblHM);
    row->addWidget(cmbHD);
    row->addWidget(lblHD);
    row->addSpacing(12);
    row->addWidget(cbHJIKIH);
    row->addStretch(1);
    g->addLayout(row, 0, 0);
    auto* notes = new QHBoxLayout;
    notes->addWidget(new QLabel(QStringLiteral("年は西暦で入力"), this));
    notes->addSpacing(12);
    notes->addWidget(new QLabel(QStringLiteral("※月・日が不明な場合は「頃」を選択"), this));
    notes->addStretch(1);
    g->addLayout(notes, 1, 0);

    // The connections follow the filling of the lists, because adding the first item already
    // changes the current index and the handlers use labels created after that.
    connect(cbHJIKIH, &QCheckBox::clicked, this, &TOnsetEdit::cbHJIKIHClick);
    connect(cmbHM, &QComboBox::currentIndexChanged, this, &TOnsetEdit::cmbHMChange);
    connect(cmbHD, &QComboBox::currentIndexChanged, this, &TOnsetEdit::cmbHDChange);
    Clear();
}

void TOnsetEdit::cbHJIKIHClick()
{
    const bool on = !cbHJIKIH->isChecked();
    nedtHY->setEnabled(on);
    cmbHM->setEnabled(on);
    cmbHD->setEnabled(on);
}

void TOnsetEdit::cmbHMChange()
{
    const bool shown = cmbHM->currentIndex() != 0;
    lblHM->setVisible(shown);
    cmbHD->setVisible(shown);
    lblHD->setVisible(shown);
}

// isVisibleTo asks whether the day list would show once its parent does, so the answer is right
// even before the window is on screen, when isVisible would still be false.
void TOnsetEdit::cmbHDChange() { lblHD->setVisible(cmbHD->isVisibleTo(this) && cmbHD->currentIndex() != 0); }

OnsetInput TOnsetEdit::Input() const
{
    OnsetInput in;
    in.unknown = cbHJIKIH->isChecked();
    in.year = int(nedtHY->Value());
    // The index is the month number, 0 for "頃", and the day is read likewise. The values are taken
    // as they stand, even from disabled inputs.
    in.month = cmbHM->currentIndex();
    in.day = cmbHD->currentIndex();
    return in;
}

void TOnsetEdit::SetInput(const OnsetInput& in)
{
    nedtHY->SetValue(in.year);
    cmbHM->setCurrentIndex(in.month);
    cmbHD->setCurrentIndex(in.day);
    cbHJIKIH->setChecked(in.unknown);
    // The handlers are called by hand because setting an unchanged index emits nothing and
    // setChecked does not emit clicked. cmbHMChange must come before cmbHDChange: it shows the day
    // label for any known month, and the latter hides it again for an unknown day. With month 3
    // and day 0 the row ends as "3 月 頃".
    cmbHMChange();
    cmbHDChange();
    cbHJIKIHClick();
}

void TOnsetEdit::Decode(const QString& stored) { SetInput(Onset::Decode(stored, Input())); }

void TOnsetEdit::Clear() { SetInput(OnsetInput{}); }

QWidget* TOnsetEdit::PartInput(RecordChecks::OnsetPart part) const
{
    switch (part) {
    case RecordChecks::OnsetPart::Month:
        return cmbHM;
    case RecordChecks::OnsetPart::Day:
        return cmbHD;
    case RecordChecks::OnsetPart::Year:
        // The year is also the fallback, so the result is never null.
        break;
    }
    return nedtHY;
}
