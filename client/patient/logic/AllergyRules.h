#pragma once
#include <QDate>
#include <QString>
#include <QVector>

// The kinds of an allergy record and the rules that keep a patient's current
// rows consistent: either one "なし" row and nothing else, or any number of
// "あり"/"不詳" rows, or nothing.
namespace Allergy {
enum Kind { None = 0, Present = 1, Unclear = 2 };
QString KindText(int hkbn);
bool Describes(int hkbn); // あり or 不詳: a record with details

// A current row of the patient as the rules see it.
struct Row {
    int rno = 0;
    int hkbn = 0;
    QDate adddte;
    QString allehin;
};

// "あり"/"不詳" over a current "なし" row: ask before replacing the finding.
bool AsksReplaceNone(int hkbn, const QVector<Row>& current);
// "なし" over current "あり"/"不詳" rows: ask before they are lost.
bool AsksLoseAllergies(int hkbn, const QVector<Row>& current);

// "なし" over a current "なし" row.
enum class NoneOverNone { NoOther, OtherDate, SameDate };
NoneOverNone CompareNone(int hkbn, const QDate& adddte, const QVector<Row>& current);

// Another current row (not the one being changed) with exactly this substance.
bool SameSubstanceExists(const QString& allehin, int frno, const QVector<Row>& current);

// The current rows a save of kind `hkbn` supersedes besides the row being
// changed: every row for "なし", the "なし" rows for the others.
QVector<int> Superseded(int hkbn, const QVector<Row>& current);
// The current rows after saving `saved` (its rno the new one) over the row
// `frno` (0 for a new record).
QVector<Row> AfterSave(const QVector<Row>& current, int frno, const Row& saved);
bool IsConsistent(const QVector<Row>& current);

// The question before a "なし" record replaces one of another registration date.
QString ReplaceNoneQuestion(const QDate& current, const QDate& adddte);
// The registration date of the patient's current なし row; an invalid date
// when there is none. Throws DbError.
QDate NoneRecordedOn(qint64 id);
}
