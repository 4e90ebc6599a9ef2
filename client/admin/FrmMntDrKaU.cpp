/*
 * Maintains which departments a doctor belongs to. FillChoices fills both combo boxes and, in the
 * same order, FslDR and FslKA, so a combo index leads to the user ID or department code. Choosing
 * a doctor loads the grid through LoadList, and moving in the grid sets the department combo.
 * Insert and delete change one pair and load the list again. FillChoices and LoadList let database
 * errors through to their callers, which show them.
 */
#include "FrmMntDrKaU.h"
#include "AdminUi.h"
#include "DbError.h"
#include "DeptMaster.h"
#include "KoruWidgets.h"
#include "MsgU.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>

TFrmMntDrKa::TFrmMntDrKa(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(QStringLiteral("FrmMntDrKa"));
    setWindowFlags(Qt::Window);
    resize(560, 520);
    BuildUi();
    try {
        FillChoices();
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    cmbDR->setFocus();
}

void TFrmMntDrKa::BuildUi()
{
    Body()->addWidget(CaptionLabel(QStringLiteral("医師所属診療科メンテナンス"), this));
    auto caption = [this](const QString& t) {
        auto* l = CaptionLabel(t, this);
        l->setMinimumWidth(90);
        return l;
    };
    cmbDR = new QComboBox(this);
    cmbDR->setObjectName(QStringLiteral("cmbDR"));
    cmbDR->setToolTip(QStringLiteral("医師を選択してください。"));
    cmbKA = new QComboBox(this);
    cmbKA->setObjectName(QStringLiteral("cmbKA"));
    cmbKA->setToolTip(QStringLiteral("所属診療科を選択してください。"));
    auto* form = new QGridLayout;
    form->addWidget(caption(QStringLiteral("医　師")), 0, 0);
    form->addWidget(cmbDR, 0, 1);
    form->addWidget(caption(QStringLiteral("所属診療科")), 1, 0);
    form->addWidget(cmbKA, 1, 1);
    form->setColumnStretch(1, 1);
    Body()->addLayout(form);

    dbgMei = new TKoruGrid(this);
    dbgMei->setToolTip(QStringLiteral("所属診療科一覧"));
    dbgMei->SetColumns({{QStringLiteral("KACD"), QStringLiteral(" 診療科CD"), 80, Qt::AlignRight},
        {QStringLiteral("KANM"), QStringLiteral("診療科"), 160, Qt::AlignLeft},
        {QStringLiteral("DSPMK"), QStringLiteral("表示"), 60, Qt::AlignHCenter}});
    dbgMei->FitShares({0.3, 0.5, 0.2}, 22);
    Body()->addWidget(dbgMei, 1);
    // This ties the handler to the selection model the grid has now. In Qt, setModel() on a view
    // brings a new one, and the connection would have to be made again.
    connect(dbgMei->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFrmMntDrKa::ADOQMeiAfterScroll);

    bbtnInsert = CommandButton(this, "bbtnInsert", QStringLiteral("　登　録"), QStringLiteral("所属診療科を登録します。"));
    bbtnDelete = CommandButton(this, "bbtnDelete", QStringLiteral("　削　除"), QStringLiteral("所属診療科を削除します。"));
    bbtnClose = CommandButton(this, "bbtnClose", QStringLiteral("閉じる"), QStringLiteral("処理を終了します。"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {bbtnInsert, bbtnDelete, bbtnClose})
        buttons->addWidget(b);
    Body()->addLayout(buttons);
    connect(bbtnInsert, &QPushButton::clicked, this, &TFrmMntDrKa::bbtnInsertClick);
    connect(bbtnDelete, &QPushButton::clicked, this, &TFrmMntDrKa::bbtnDeleteClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(cmbDR, &QComboBox::currentIndexChanged, this, &TFrmMntDrKa::cmbDRChange);
}

void TFrmMntDrKa::FillChoices()
{
    // Adding the first item to an empty combo box makes it current and sends currentIndexChanged.
    // Blocked, this does not run cmbDRChange before the user has chosen anyone.
    const QSignalBlocker block(cmbDR);
    const TRowSet doctors = DoctorDeptStore::Doctors();
    for (int r = 0; r < doctors.rowCount(); ++r) {
        const QString id = doctors.value(r, QStringLiteral("USERID")).toString();
        cmbDR->addItem(doctors.value(r, QStringLiteral("USERNM")).toString() + QLatin1Char('(') + id + QLatin1Char(')'));
        FslDR << id;
    }
    // Takes back the automatic choice of the first item, so that a doctor has to be chosen on
    // purpose.
    cmbDR->setCurrentIndex(-1);
    const TRowSet depts = DoctorDeptStore::Departments();
    for (int r = 0; r < depts.rowCount(); ++r) {
        cmbKA->addItem(depts.value(r, QStringLiteral("KANM")).toString());
        // Has to grow in step with cmbKA: an item added to one alone would shift the codes of
        // those after it.
        FslKA << depts.value(r, QStringLiteral("KACD")).toInt();
    }
    cmbKA->setCurrentIndex(-1);
}

QString TFrmMntDrKa::ChosenDoctor() const
{
    const int i = cmbDR->currentIndex();
    // With nothing chosen the index is -1 and the result an empty string, which the callers take
    // as no doctor.
    return i >= 0 && i < FslDR.size() ? FslDR[i] : QString();
}

void TFrmMntDrKa::LoadList(int moveToCode)
{
    const QString id = ChosenDoctor();
    // Without a doctor the grid is emptied and the database is not asked.
    dbgMei->SetRowSet(id.isEmpty() ? TRowSet() : DoctorDeptStore::LoadList(id));
    // 0 means that no particular row is to be looked for.
    if (moveToCode != 0)
        dbgMei->Locate(QStringLiteral("KACD"), moveToCode);
}

void TFrmMntDrKa::cmbDRChange()
{
    try {
        LoadList(0);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
}

void TFrmMntDrKa::ADOQMeiAfterScroll()
{
    // An empty list has no current row; the department combo then keeps its choice.
    if (dbgMei->CurrentRow() < 0)
        return;
    const int i = FslKA.indexOf(dbgMei->CurrentValue(QStringLiteral("KACD")).toInt());
    // A code that is not among the choices leaves the combo as it was.
    if (i >= 0)
        cmbKA->setCurrentIndex(i);
}

void TFrmMntDrKa::bbtnInsertClick()
{
    const QString id = ChosenDoctor();
    if (id.isEmpty()) {
        Msg::Warning(QStringLiteral("医師が選択されていません。"));
        cmbDR->setFocus();
        return;
    }
    const int k = cmbKA->currentIndex();
    if (k < 0 || k >= FslKA.size()) {
        Msg::Warning(QStringLiteral("所属診療科が選択されていません。"));
        cmbKA->setFocus();
        return;
    }
    const int code = FslKA[k];
    try {
        // Asked first, so that a pair already there gets its own message instead of a database
        // error.
        if (DoctorDeptStore::Exists(id, code)) {
            Msg::Warning(QStringLiteral("既に登録済みの診療科です。"));
            cmbKA->setFocus();
            return;
        }
        DoctorDeptStore::Insert(id, code);
        // Reads the list again and goes to the row just added.
        LoadList(code);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
}

void TFrmMntDrKa::bbtnDeleteClick()
{
    // Nothing is listed, so there is no pair to remove.
    if (dbgMei->CurrentRow() < 0)
        return;
    if (!Msg::Question(QStringLiteral("削除してよりしいですか？"), Msg::Harmless::No))
        return;
    try {
        // The pair comes from the grid's current row, not from the combo boxes: the department
        // combo may have been changed since the row was selected.
        DoctorDeptStore::Delete(
            dbgMei->CurrentValue(QStringLiteral("USERID")).toString(), dbgMei->CurrentValue(QStringLiteral("KACD")).toInt());
        LoadList(0);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
}
