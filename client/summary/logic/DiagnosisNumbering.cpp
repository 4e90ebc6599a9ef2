/*
 * Works out, on copies of a version's rows, what the "#" numbers become when a link is removed or
 * its group is moved up, and decides whether a new link may join. Each function takes values and
 * returns values, so the caller stores the difference itself. Removal and moving both look the
 * disease up through find first and hand back the rows unchanged when it is missing. The row order
 * stays as given; after a move the caller has to sort again by number.
 */
#include "DiagnosisNumbering.h"

namespace {
const DiagnosisMark* find(const QVector<DiagnosisMark>& rows, int bno)
{
    for (const DiagnosisMark& r : rows)
        if (r.bno == bno)
            return &r;
    return nullptr;
}
}

QVector<DiagnosisMark> RemoveDiagnosisMark(const QVector<DiagnosisMark>& rows, int bno)
{
    const DiagnosisMark* removed = find(rows, bno);
    if (!removed)
        return rows;
    const int s = removed->sno;
    // Counts the removed row too, so 1 means nobody else holds the number. Numbers 1, 2, 3 without
    // the 2 become 1, 2; numbers 1, 2, 2, 3 without one 2 become 1, 2, 3 with no renumbering.
    int sharing = 0;
    for (const DiagnosisMark& r : rows)
        if (r.sno == s)
            ++sharing;
    QVector<DiagnosisMark> out;
    for (DiagnosisMark r : rows) {
        if (r.bno == bno)
            continue;
        if (sharing == 1 && r.sno > s)
            --r.sno;
        out << r;
    }
    return out;
}

QVector<DiagnosisMark> MoveDiagnosisGroupUp(const QVector<DiagnosisMark>& rows, int bno)
{
    const DiagnosisMark* moved = find(rows, bno);
    if (!moved || moved->sno <= 1)
        return rows;
    const int s = moved->sno;
    QVector<DiagnosisMark> out = rows;
    // Both numbers change in a single pass, so no row is swapped twice: 1, 2, 2, 3 with a 2 moved
    // up becomes 2, 1, 1, 3.
    for (DiagnosisMark& r : out) {
        if (r.sno == s - 1)
            r.sno = s;
        else if (r.sno == s)
            r.sno = s - 1;
    }
    return out;
}

bool CanMoveDiagnosisUp(int rowCount, int currentSno) { return rowCount > 1 && currentSno != 1; }

QString DiagnosisAddRefusal(
    bool listEmpty, bool alreadyLinked, const QVector<DiagnosisMark>& version, int sno, const QString& sno1, const QString& sno2)
{
    if (listEmpty)
        return QStringLiteral("この患者で登録されている病名がありません。まずは患者病名登録を行ってください。");
    if (alreadyLinked)
        return QStringLiteral("この病名は既に登録されています。");
    // A "#0" would sort above the main diagnosis and break the numbering
    // that starts at 1.
    if (sno < 1)
        return QStringLiteral("#は1以上の値を入力してください。");
    // The rows may come in any order, so a gap is known only after the whole loop, while a
    // duplicate refuses at once.
    bool previousUsed = false;
    for (const DiagnosisMark& r : version) {
        if (r.sno == sno && r.sno1.trimmed() == sno1.trimmed() && r.sno2.trimmed() == sno2.trimmed())
            return QStringLiteral("既に同一の#が存在します。#を変更してください。");
        if (r.sno == sno - 1)
            previousUsed = true;
    }
    if (sno >= 2 && !previousUsed)
        return QStringLiteral("#が値が飛び番号になっています。#の値を正しく設定してください。");
    return QString();
}

QString DiagnosisMarkText(int sno, const QString& sno1, const QString& sno2)
{
    return QString::number(sno) + sno1.trimmed() + sno2.trimmed();
}

QString OutcomeText(int tenki)
{
    switch (tenki) {
    case 1:
        return QStringLiteral("軽快");
    case 2:
        return QStringLiteral("不変");
    case 3:
        return QStringLiteral("悪化");
    case 4:
        return QStringLiteral("死亡");
    default:
        return QString();
    }
}
