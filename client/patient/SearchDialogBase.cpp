/*
 * Builds the common frame of the search dialogs and controls when a row can be taken. A derived
 * dialog adds its conditions and sets its columns before the first showing, and its bbtnSrcClick
 * fills the list and then calls ShowFound. The select button and a double click both end in
 * bbtnOkClick, which lets the derived class copy the row before the dialog closes.
 */
#include "SearchDialogBase.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSearchDialogBase::TSearchDialogBase(const char* name, const QString& title, const QString& okHint, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(title);
    resize(900, 600);
    auto* lay = new QVBoxLayout(this);
    m_conditions = new QHBoxLayout;
    bbtnSrc = CommandButton(this, "bbtnSrc", QStringLiteral(" 絞込"), QStringLiteral("絞込みを行います。"));
    m_conditions->addWidget(bbtnSrc);
    lay->addLayout(m_conditions);

    dbgMei = new TKoruGrid(this);
    lay->addWidget(dbgMei, 1);

    auto* cmd = new QHBoxLayout;
    bbtnOk = CommandButton(this, "bbtnOk", QStringLiteral(" 選 択"), okHint);
    bbtnOk->setEnabled(false);
    bbtnCancel = CommandButton(this, "bbtnCancel", QStringLiteral("キャンセル"), QStringLiteral("キャンセルします。"));
    cmd->addStretch(1);
    cmd->addWidget(bbtnOk);
    cmd->addWidget(bbtnCancel);
    lay->addLayout(cmd);

    connect(bbtnSrc, &QPushButton::clicked, this, [this] { bbtnSrcClick(); });
    connect(bbtnOk, &QPushButton::clicked, this, &TSearchDialogBase::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(dbgMei, &TKoruGrid::rowDoubleClicked, this, &TSearchDialogBase::bbtnOkClick);
}

QLineEdit* TSearchDialogBase::ConditionEdit(const char* name, const QString& hint)
{
    // A search text has no limit beyond a line edit's own default.
    return TextEdit(this, name, 32767, hint);
}

void TSearchDialogBase::AddCondition(const QString& caption, QWidget* input, int stretch)
{
    // Inserting at the button's place pushes it to the right, so conditions appear in the order
    // they are added.
    const int at = m_conditions->indexOf(bbtnSrc);
    m_conditions->insertWidget(at, CaptionLabel(caption, this));
    m_conditions->insertWidget(at + 1, input, stretch);
}

void TSearchDialogBase::SetListColumns(const QVector<TGridColumn>& columns, const QVector<double>& shares)
{
    m_columns = columns;
    m_shares = shares;
}

void TSearchDialogBase::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    // A dialog hidden and shown again gets this event again; the flag keeps the columns, the
    // sorting and FirstShow from being redone.
    m_shown = true;
    dbgMei->SetColumns(m_columns);
    dbgMei->FitShares(m_shares, 21);
    dbgMei->ResetSort();
    FirstShow();
}

void TSearchDialogBase::ShowFound(int sortColumn)
{
    bbtnOk->setEnabled(dbgMei->RowCount() > 0);
    if (dbgMei->RowCount() > 0 && dbgMei->FOldField().isEmpty())
        dbgMei->TitleClick(sortColumn);
}

void TSearchDialogBase::bbtnOkClick()
{
    // A double click does not depend on the button being enabled, so an empty list or a missing
    // current row is caught here and the dialog stays open.
    if (dbgMei->RowCount() == 0 || dbgMei->CurrentRow() < 0)
        return;
    TakeSelected();
    accept();
}
