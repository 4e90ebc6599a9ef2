/*
 * Shows a patient's allergy records in the list form shared through TRecordListBase and supplies
 * what is particular to allergies: columns, query, editor, printout and delete question.
 * ShowPatient extends the base with two header labels that appear only when a date of "no allergy"
 * is on record. For printing, LoadPrintData fills aryData and PrintList lays out those same rows,
 * so the data has to be loaded before the layout is composed.
 */
#include "FrmMntAllergyU.h"
#include "CommonU.h"
#include "DbError.h"
#include "FrmUpdAllergyU.h"
#include "KoruQuery.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "Onset.h"
#include "RecordPrintData.h"
#include "RecordPrintU.h"
#include "RecordStore.h"

#include <QHBoxLayout>
#include <QLabel>

TFrmMntAllergy::TFrmMntAllergy(QWidget* parent)
    : TRecordListBase(RecordKinds::Allergy(), QStringLiteral("患者アレルギーメンテナンス"), parent)
{
    setObjectName(QStringLiteral("FrmMntAllergy"));
    lblAlle = ValueLabel(this, "lblAlle", 100);
    lblAlle->setText(QStringLiteral("アレルギー無"));
    lblAlle->setAlignment(Qt::AlignCenter);
    lblInsDte = new QLabel(this);
    lblInsDte->setObjectName(QStringLiteral("lblInsDte"));
    HeaderExtras()->addSpacing(10);
    HeaderExtras()->addWidget(lblAlle);
    HeaderExtras()->addWidget(lblInsDte);
    // Both labels start hidden; ShowPatient decides on them for the patient shown.
    lblAlle->setVisible(false);
    lblInsDte->setVisible(false);
}

void TFrmMntAllergy::ShowFor(QWidget* parent, qint64 id) { ShowRecordList<TFrmMntAllergy>(parent, id); }

bool TFrmMntAllergy::LoadPrintData()
{
    const qint64 id = nedtID->Value();
    // The id is copied into the lambda, so the query uses the number read from the field just
    // above.
    return LoadPrintRows<TrecData>(aryData, [id] { return RecordPrintData::Allergies(id); });
}

bool TFrmMntAllergy::PrintList(TplPrev* target)
{
    // The lambda captures this form and reads aryData when it is called, not when it is created,
    // so it prints the rows held at that moment.
    const RecordListPrintout printout{QStringLiteral("アレルギー印刷"), QMargins(43, 43, 42, 42),
        [this](TplPrev& p, const RecordListHead& head) { ComposeAllergyList(p, head, aryData); }};
    return PrintRecordList(this, nedtID->Value(), printout, target);
}

void TFrmMntAllergy::ShowPatient()
{
    // The base goes first, so that PatientShown and nedtID are read after it has dealt with the
    // patient.
    TRecordListBase::ShowPatient();
    // Stays an empty date when no patient is shown or the query fails. Both labels are then
    // hidden, and the date of an earlier patient does not linger.
    QDate found;
    if (PatientShown()) {
        try {
            found = Allergy::NoneRecordedOn(nedtID->Value());
        } catch (const DbError& e) {
            Msg::Error(e.displayText());
        }
    }
    const bool shown = !IsEmptyDate(found);
    lblInsDte->setText(shown ? QStringLiteral("登録日：") + found.toString(QStringLiteral("yyyy/MM/dd")) : QString());
    lblAlle->setVisible(shown);
    lblInsDte->setVisible(shown);
}

QVector<TGridColumn> TFrmMntAllergy::Columns() const
{
    // FlexColumn in the header names the comment column, COMM, by its position 8 counted from 0.
    // Adding or removing a column before it means changing that number too.
    return {
        {QStringLiteral("RNO"), QStringLiteral("№"), 32, Qt::AlignRight},
        {QStringLiteral("HKBNNM"), QStringLiteral("反応区分"), 70, Qt::AlignLeft},
        {QStringLiteral("ADDDTE"), QStringLiteral("登録日"), 100, Qt::AlignLeft},
        {QStringLiteral("ALLEHIN"), QStringLiteral("対象品"), 200, Qt::AlignLeft},
        {QStringLiteral("HANNOU"), QStringLiteral("反応"), 200, Qt::AlignLeft},
        {QStringLiteral("HJIKINM"), QStringLiteral("発生時期"), 140, Qt::AlignLeft},
        {QStringLiteral("KAFAMYMK"), QStringLiteral("本人家族申告"), 86, Qt::AlignHCenter},
        {QStringLiteral("KAHOSPMK"), QStringLiteral("医療者確認"), 86, Qt::AlignHCenter},
        {QStringLiteral("COMM"), QStringLiteral("コメント"), 60, Qt::AlignLeft},
        {QStringLiteral("INSDTM"), QStringLiteral("更新日時"), 144, Qt::AlignLeft, true},
        {QStringLiteral("INSUNM"), QStringLiteral("更新者"), 120, Qt::AlignLeft},
        {QStringLiteral("DELDTM"), QStringLiteral("削除日時"), 144, Qt::AlignLeft, true},
        {QStringLiteral("DELUNM"), QStringLiteral("削除者"), 120, Qt::AlignLeft},
    };
}

TRowSet TFrmMntAllergy::ReadList(qint64 id, bool all) { return RecordStore::AllergyList(id, all); }

EditorOutcome TFrmMntAllergy::RunEditor(qint64 id, const RecordKey& opened, RecordKey& saved)
{
    // `saved` is passed by reference, so the editor can report the key of the record it saved.
    return RunRecordEditor<TFrmUpdAllergy>(this, id, opened, saved);
}

bool TFrmMntAllergy::ConfirmDelete(int row)
{
    const TRowSet& s = dbgMei->RowSet();
    // HKBN 0 marks a record stating that there is no allergy, so the question uses a fixed text
    // for it; any other value names the item in ALLEHIN. HKBN is not among the grid's columns and
    // is read from the row set behind it.
    const QString what = s.value(row, QStringLiteral("HKBN")).toInt() == 0 ? QStringLiteral("アレルギーなし")
                                                                           : s.value(row, QStringLiteral("ALLEHIN")).toString();
    // Deletion is not blocked; the user is warned that summaries printed earlier may differ from
    // later printouts and then decides.
    return Msg::Question(
        QStringLiteral(
            "削除前に印刷した退院サマリがあった場合、今後の印刷と差異が出てしまいます。\r\n「%1」を削除してよろしいですか？")
            .arg(what),
        Msg::Harmless::No);
}
