/*
 * Keeps the rule that a "none" record never stands beside another current allergy record. The Asks
 * functions and CompareNone tell, before a save, what it would replace; Superseded picks the rows
 * that must go, and AfterSave gives the resulting list. They work on the rows passed in, and only
 * NoneRecordedOn reads the database.
 */
#include "AllergyRules.h"
#include "KoruQuery.h"

namespace Allergy {

QString KindText(int hkbn)
{
    switch (hkbn) {
    case None:
        return QStringLiteral("なし");
    case Present:
        return QStringLiteral("あり");
    case Unclear:
        return QStringLiteral("不詳");
    default:
        return QString();
    }
}

bool Describes(int hkbn) { return hkbn == Present || hkbn == Unclear; }

bool AsksReplaceNone(int hkbn, const QVector<Row>& current)
{
    if (!Describes(hkbn))
        return false;
    for (const Row& r : current)
        if (r.hkbn == None)
            return true;
    return false;
}

bool AsksLoseAllergies(int hkbn, const QVector<Row>& current)
{
    if (hkbn != None)
        return false;
    for (const Row& r : current)
        if (r.hkbn != None)
            return true;
    return false;
}

NoneOverNone CompareNone(int hkbn, const QDate& adddte, const QVector<Row>& current)
{
    if (hkbn != None)
        return NoneOverNone::NoOther;
    for (const Row& r : current)
        if (r.hkbn == None)
            return r.adddte == adddte ? NoneOverNone::SameDate : NoneOverNone::OtherDate;
    return NoneOverNone::NoOther;
}

// The row numbered `frno`, the one being edited, is skipped so that it does not count as its own
// duplicate. The texts must match exactly.
bool SameSubstanceExists(const QString& allehin, int frno, const QVector<Row>& current)
{
    for (const Row& r : current)
        if (r.rno != frno && r.allehin == allehin)
            return true;
    return false;
}

// Saving "none" removes every current row; saving another kind removes only "none" rows. With rows
// 1 and 2 present, "none" gives both, and a further allergy gives neither.
QVector<int> Superseded(int hkbn, const QVector<Row>& current)
{
    QVector<int> out;
    for (const Row& r : current)
        if (hkbn == None || r.hkbn == None)
            out << r.rno;
    return out;
}

// The edited row is dropped as well, because `saved` takes its place at the end of the list.
QVector<Row> AfterSave(const QVector<Row>& current, int frno, const Row& saved)
{
    const QVector<int> gone = Superseded(saved.hkbn, current);
    QVector<Row> out;
    for (const Row& r : current)
        if (r.rno != frno && !gone.contains(r.rno))
            out << r;
    out << saved;
    return out;
}

bool IsConsistent(const QVector<Row>& current)
{
    int none = 0;
    for (const Row& r : current)
        if (r.hkbn == None)
            ++none;
    // An empty list passes, and so does a single "none"; a "none" with one more row fails.
    return none == 0 || (none == 1 && current.size() == 1);
}

QString ReplaceNoneQuestion(const QDate& current, const QDate& adddte)
{
    return QStringLiteral(
        "登録日%1でアレルギーなし登録された情報があります。\r\n登録日%2のアレルギーなしに置き換えてよろしいですか？")
        .arg(current.toString(QStringLiteral("yyyy/MM/dd")), adddte.toString(QStringLiteral("yyyy/MM/dd")));
}

// Gives a null date when the patient has no current "none" record.
QDate NoneRecordedOn(qint64 id)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"ADDDTE\" FROM \"KORU\".\"M_ALLERGY\""));
    q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"HKBN\" = 0 AND \"DELKBN\" = 0"));
    q.ParamInt64(QStringLiteral("ID"), id);
    q.Open();
    return q.Eof() ? QDate() : q.AsDate(QStringLiteral("ADDDTE"));
}
}
